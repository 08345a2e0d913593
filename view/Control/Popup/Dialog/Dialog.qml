import QtQuick
import QtQuick as Quick
import QtQuick.Controls.Basic as Control
import QtQuick.Layouts
import AnnouncerCpp
import CustomControls
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// The modal dialog: an optional heading over a divider, a message, an italic details line, the
// host's content and a row of buttons, by default Confirm and Cancel, each of which emits
// accepted() or rejected() and closes. Escape closes without either signal. The focus goes to
// the primary button on opening and, after a keyboard quit, back to the item that had it.
Popup {
    id: root

    property string title: ""
    property var titleColor: DefaultStyle.main2_900
    property string text: ""
    property string details: ""
    property bool firstButtonAccept: true
    property bool secondButtonAccept: false
    property string firstButtonText: firstButtonAccept ? confirmText : cancelText
    property string secondButtonText: secondButtonAccept ? confirmText : cancelText
    property alias content: contentLayout.children
    property alias buttons: buttonsLayout.children
    readonly property alias firstButton: firstButtonId
    readonly property alias secondButton: secondButtonId
    property string accessibleMessage: [title, text, details].filter(part => part !== "").join(", ")
    property Item itemToFocusOnClose: null
    property bool quitWithKeyboard: false

    readonly property string confirmText: Utils.textOr(qsTr("dialog_confirm"), "dialog_confirm", "Confirm")
    readonly property string cancelText: Utils.textOr(qsTr("dialog_cancel"), "dialog_cancel", "Cancel")
    readonly property bool hasTitle: title !== ""
    readonly property bool defaultPairShown: buttonsLayout.children.length === 2
    readonly property Item primaryButton: firstButtonAccept ? firstButtonId : secondButtonId

    signal accepted()
    signal rejected()

    function announce(): void {
        if (accessibleMessage !== "")
            AnnouncerCpp.announce(dialogContent, accessibleMessage, AnnouncerCpp.Assertive)
        else if (dialogContent.Accessible.name !== "")
            AnnouncerCpp.announce(dialogContent, dialogContent.Accessible.name, AnnouncerCpp.Assertive)
    }
    function updateQuitWithKeyboardPress(event: var): void {
        if (!visible)
            return
        if (event.key === Qt.Key_Escape || event.key === Qt.Key_Enter || event.key === Qt.Key_Space
                || event.key === Qt.Key_Return)
            quitWithKeyboard = true
    }
    function buttonClicked(accept: bool): void {
        if (accept)
            accepted()
        else
            rejected()
        close()
    }

    modal: true
    focus: true
    anchors.centerIn: parent
    closePolicy: Control.Popup.NoAutoClose
    leftPadding: Utils.getSizeWithScreenRatio(hasTitle ? 28 : 16)
    rightPadding: Utils.getSizeWithScreenRatio(hasTitle ? 28 : 16)
    topPadding: Utils.getSizeWithScreenRatio(hasTitle ? 28 : 16)
    bottomPadding: Utils.getSizeWithScreenRatio(hasTitle ? 28 : 16)
    underlineColor: DefaultStyle.hairline
    radius: Utils.getSizeWithScreenRatio(DefaultStyle.radiusLg ?? 12)

    // The item to give back is taken before the dialog's own button takes the focus.
    onAboutToShow: {
        itemToFocusOnClose = FocusNavigator.lastFocusItem
        if (defaultPairShown)
            primaryButton.focus = true
        dialogContent.forceActiveFocus(FocusNavigator.doesLastFocusWasKeyboard() ? Qt.TabFocusReason : Qt.OtherFocusReason)
    }
    onOpened: {
        // The popup's own focus handling may have moved the focus meanwhile.
        if (!dialogContent.activeFocus)
            dialogContent.forceActiveFocus(FocusNavigator.doesLastFocusWasKeyboard() ? Qt.TabFocusReason : Qt.OtherFocusReason)
    }
    onAboutToHide: {
        const item = itemToFocusOnClose
        itemToFocusOnClose = null
        if (item && item.visible && quitWithKeyboard)
            item.forceActiveFocus(Qt.TabFocusReason)
    }

    contentItem: FocusScope {
        id: dialogContent
        objectName: "dialogContent"
        implicitWidth: child.implicitWidth
        implicitHeight: child.implicitHeight
        Accessible.role: Accessible.Dialog
        Accessible.name: root.title !== "" ? root.title : root.text
        Accessible.description: root.details
        Keys.onPressed: event => {
            root.updateQuitWithKeyboardPress(event)
            if (event.key === Qt.Key_Escape && dialogContent.visible) {
                root.close()
                event.accepted = true
            }
        }

        ColumnLayout {
            id: child
            anchors.fill: parent
            spacing: Utils.getSizeWithScreenRatio(15)

            Text {
                id: titleText
                objectName: "titleText"
                visible: root.title !== ""
                text: root.title
                Layout.fillWidth: true
                wrapMode: Quick.Text.Wrap
                horizontalAlignment: Quick.Text.AlignLeft
                font.pixelSize: Typography.h3.pixelSize
                font.weight: Typography.h3.weight
                color: root.titleColor
            }
            Rectangle {
                objectName: "titleDivider"
                visible: titleText.visible
                Layout.fillWidth: true
                Layout.preferredHeight: 1
                color: DefaultStyle.main2_400
            }
            Text {
                id: defaultText
                objectName: "defaultText"
                visible: root.text !== ""
                text: root.text
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignHCenter
                wrapMode: Quick.Text.Wrap
                horizontalAlignment: root.hasTitle ? Quick.Text.AlignLeft : Quick.Text.AlignHCenter
                font.pixelSize: Typography.p1.pixelSize
                font.weight: Typography.p1.weight
                color: DefaultStyle.textIvory
            }
            Text {
                id: detailsText
                objectName: "detailsText"
                visible: root.details !== ""
                text: root.details
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignHCenter
                wrapMode: Quick.Text.Wrap
                horizontalAlignment: Quick.Text.AlignHCenter
                font.pixelSize: Typography.p1.pixelSize
                font.weight: Typography.p1.weight
                font.italic: true
                color: DefaultStyle.textSecondary
            }
            ColumnLayout {
                id: contentLayout
                objectName: "contentLayout"
                Layout.alignment: Qt.AlignHCenter
                Layout.fillHeight: false
            }
            RowLayout {
                id: buttonsLayout
                objectName: "buttonsLayout"
                Layout.alignment: Qt.AlignBottom | (root.hasTitle ? Qt.AlignRight : Qt.AlignHCenter)
                spacing: Utils.getSizeWithScreenRatio(root.hasTitle ? 20 : 10)

                MediumButton {
                    id: firstButtonId
                    objectName: "firstButton"
                    visible: root.defaultPairShown
                    enabled: root.defaultPairShown
                    text: root.firstButtonText
                    style: root.firstButtonAccept ? ButtonStyle.main : ButtonStyle.secondary
                    focusPolicy: Qt.StrongFocus
                    activeFocusOnTab: true
                    keyboardFocus: FocusHelper.keyboardFocus || FocusHelper.otherFocus
                    Accessible.name: root.primaryButton === firstButtonId && root.accessibleMessage !== ""
                        ? root.accessibleMessage + ", " + text : text
                    KeyNavigation.left: secondButtonId
                    KeyNavigation.right: secondButtonId
                    Keys.onPressed: event => {
                        root.updateQuitWithKeyboardPress(event)
                        event.accepted = false
                    }
                    onClicked: root.buttonClicked(root.firstButtonAccept)
                }
                MediumButton {
                    id: secondButtonId
                    objectName: "secondButton"
                    visible: root.defaultPairShown
                    enabled: root.defaultPairShown
                    text: root.secondButtonText
                    style: root.firstButtonAccept ? ButtonStyle.secondary : ButtonStyle.main
                    focusPolicy: Qt.StrongFocus
                    activeFocusOnTab: true
                    keyboardFocus: FocusHelper.keyboardFocus || FocusHelper.otherFocus
                    Accessible.name: root.primaryButton === secondButtonId && root.accessibleMessage !== ""
                        ? root.accessibleMessage + ", " + text : text
                    KeyNavigation.left: firstButtonId
                    KeyNavigation.right: firstButtonId
                    Keys.onPressed: event => {
                        root.updateQuitWithKeyboardPress(event)
                        event.accepted = false
                    }
                    onClicked: root.buttonClicked(root.secondButtonAccept)
                }
            }
        }
    }
}
