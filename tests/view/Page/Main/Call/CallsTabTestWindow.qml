import QtQuick
import QtQuick.Controls.Basic as Control
import Tavrel

// Test fixture, not a product window: the main layout with the services of the application's
// windows it calls (toasts, the confirmation dialog, a call to a contact, the relay of
// callCreated), recording what it was asked, and beside it a stand-in for the call window's
// side panel holding the new-call form, which dials through the layout's shared latch.
Control.ApplicationWindow {
    id: mainWindow

    property var toasts: []
    property var dialogs: []
    property int contactCalls: 0
    readonly property alias mainPage: mainPage

    signal callCreated()

    function showInformationPopup(title, description, isSuccess) {
        toasts.push({ "title": title, "description": description, "isSuccess": isSuccess === undefined ? true : isSuccess })
        toastsChanged()
    }
    function toastCount() {
        return toasts.length
    }
    function lastToast() {
        return toasts.length > 0 ? toasts[toasts.length - 1] : null
    }
    // Untyped, as the application's windows: native code calls them by name with variants.
    // As the window base: with a title the first button rejects and the second accepts.
    function showConfirmationLambdaPopup(title, text, details, callback, firstButtonText, secondButtonText) {
        const hasTitle = title !== ""
        const properties = { "title": title, "text": text, "details": details,
                             "firstButtonAccept": !hasTitle, "secondButtonAccept": hasTitle }
        if (firstButtonText)
            properties.firstButtonText = firstButtonText
        if (secondButtonText)
            properties.secondButtonText = secondButtonText
        const dialog = dialogComponent.createObject(mainWindow.contentItem, properties)
        dialog.accepted.connect(() => callback(1))
        dialog.rejected.connect(() => callback(0))
        dialogs.push(dialog)
        dialog.open()
    }
    function dialogCount() {
        let open = 0
        for (const dialog of dialogs) {
            if (dialog && dialog.visible)
                ++open
        }
        return open
    }
    function lastDialog() {
        return dialogs.length > 0 ? dialogs[dialogs.length - 1] : null
    }
    function startCallWithContact(contact, videoEnabled) {
        ++contactCalls
    }
    function currentPageName() {
        return "mainPage"
    }

    width: 1400
    height: 900
    visible: true
    color: DefaultStyle.surfaceCanvas

    onCallCreated: mainPage.callCreated()

    MainLayout {
        id: mainPage

        objectName: "mainPage"
        anchors.fill: parent
    }
    CallSettingsPanel {
        id: sidePanel

        objectName: "callSidePanel"
        visible: false
        z: 10
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: 393
        headerTitleText: "New call"
        headerValidateButtonText: "Add"
        contentLoader.sourceComponent: NewCallForm {
            objectName: "newCallPanel"
            width: sidePanel.contentLoader.width
            height: sidePanel.contentItemHeight
            numPadPopup: formPad
            dialGuard: (number, options) => mainPage.dialFromScreen(number, options)
        }

        NumericPadPopup {
            id: formPad

            objectName: "formNumericPadPopup"
            roundedBottom: true
            y: sidePanel.height - height - 20
            width: sidePanel.width - 40
            x: 20
            visible: false
            onLaunchCall: {
                const form = sidePanel.contentLoader.item
                if (form && form.launchCallOrRedial())
                    sidePanel.visible = false
            }
        }
    }
    Component {
        id: dialogComponent

        Dialog {
            objectName: "confirmationDialog"
            width: 637
        }
    }
}
