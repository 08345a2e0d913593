import QtQuick
import QtQuick as Quick
import QtQuick.Controls.Basic as Control
import QtQuick.Layouts
import AnnouncerCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// The modal "please wait" card: a busy indicator over one line of text and, on request, a
// Cancel button that runs the caller's function first. Neither Escape nor a press outside
// closes it. With Cancel shown the focus goes to Cancel and back on close; without it the text
// is announced on opening and at each change while open.
Popup {
    id: root

    property string text: ""
    property bool cancelButtonVisible: false
    // The button's word when it does something else than cancel (it only closes the popup).
    property string cancelButtonText: ""
    property var callback
    property Item focusBeforeOpen: null

    function announceText(): void {
        if (text !== "")
            AnnouncerCpp.announce(contentLayout, text, AnnouncerCpp.Assertive)
    }
    function focusCancelButton(): void {
        if (cancelButton.activeFocus)
            return
        if (!focusBeforeOpen)
            focusBeforeOpen = contentLayout.Window.activeFocusItem
        cancelButton.forceActiveFocus(Qt.PopupFocusReason)
    }

    modal: true
    closePolicy: Control.Popup.NoAutoClose
    anchors.centerIn: parent
    padding: Utils.getSizeWithScreenRatio(20)
    underlineColor: DefaultStyle.hairline
    radius: Utils.getSizeWithScreenRatio(15)

    onOpened: {
        if (cancelButtonVisible)
            focusCancelButton()
        else
            announceText()
    }
    onCancelButtonVisibleChanged: {
        if (opened && cancelButtonVisible)
            focusCancelButton()
    }
    onTextChanged: {
        if (opened)
            announceText()
    }
    onClosed: {
        const item = focusBeforeOpen
        focusBeforeOpen = null
        if (item && item.visible && item.enabled)
            item.forceActiveFocus(Qt.OtherFocusReason)
    }

    contentItem: ColumnLayout {
        id: contentLayout
        objectName: "loadingContent"
        spacing: Utils.getSizeWithScreenRatio(15)
        Accessible.role: Accessible.Dialog
        Accessible.name: root.text

        BusyIndicator {
            objectName: "loadingIndicator"
            width: Utils.getSizeWithScreenRatio(33)
            height: width
            Layout.preferredWidth: width
            Layout.preferredHeight: width
            Layout.alignment: Qt.AlignHCenter
        }
        Text {
            id: contentText
            objectName: "contentText"
            text: root.text
            font.pixelSize: Utils.getSizeWithScreenRatio(14)
            horizontalAlignment: Quick.Text.AlignHCenter
            Layout.alignment: Qt.AlignHCenter
            Layout.fillWidth: true
            Layout.fillHeight: true
        }
        MediumButton {
            id: cancelButton
            objectName: "cancelButton"
            style: ButtonStyle.main
            text: root.cancelButtonText !== "" ? root.cancelButtonText : Utils.textOr(qsTr("cancel"), "cancel", "Cancel")
            visible: root.cancelButtonVisible
            Layout.alignment: Qt.AlignHCenter
            Accessible.name: root.text !== "" ? root.text + ", " + text : text
            onClicked: {
                if (root.callback)
                    root.callback()
                root.close()
            }
        }
    }
}
