import QtQuick
import QtQuick as Quick
import QtQuick.Controls.Basic as Control
import QtQuick.Layouts
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// Asks for a line's password again: Connect with a non-empty password hands it to the
// callback object's cb and closes; Cancel and Escape close and hand nothing over. The password
// is never logged nor put in an accessible name, and the field is cleared when the dialog
// closes. The callback object goes with the dialog.
Dialog {
    id: root

    property string identity: ""
    property string domain: ""
    readonly property string password: passwordEdit.text
    property var callback

    readonly property string titleText: Utils.textOr(qsTr("account_settings_dialog_invalid_password_title"),
                                                     "account_settings_dialog_invalid_password_title", "Authentication required")
    readonly property string sentence: "Password not accepted. Enter it again or ask your team lead."
    readonly property string passwordLabel: Utils.textOr(qsTr("password"), "password", "Password")

    function submit(): void {
        passwordItem.errorMessage = ""
        if (passwordEdit.text === "") {
            passwordItem.errorMessage = Utils.textOr(qsTr("assistant_account_login_missing_password"),
                                                     "assistant_account_login_missing_password", "Please enter a password")
            return
        }
        accepted()
    }

    topPadding: Utils.getSizeWithScreenRatio(20)
    bottomPadding: Utils.getSizeWithScreenRatio(20)
    leftPadding: Utils.getSizeWithScreenRatio(20)
    rightPadding: Utils.getSizeWithScreenRatio(20)
    width: Utils.getSizeWithScreenRatio(637)
    modal: true
    closePolicy: Control.Popup.NoAutoClose
    accessibleMessage: titleText + ", " + sentence

    onAccepted: {
        if (callback)
            callback.cb(password)
        close()
    }
    onRejected: close()
    // Nothing typed outlives the dialog.
    onClosed: passwordEdit.text = ""
    Component.onDestruction: {
        if (callback)
            callback.destroy()
    }

    content: [
        ColumnLayout {
            id: contentLayout
            objectName: "authenticationContent"
            spacing: Utils.getSizeWithScreenRatio(20)
            Layout.fillWidth: true
            Text {
                objectName: "authenticationTitle"
                Layout.fillWidth: true
                Layout.preferredWidth: Utils.getSizeWithScreenRatio(280)
                Layout.alignment: Qt.AlignHCenter
                horizontalAlignment: Quick.Text.AlignHCenter
                wrapMode: Quick.Text.Wrap
                color: DefaultStyle.main2_900
                font.pixelSize: Typography.h3.pixelSize
                font.weight: Typography.h3.weight
                text: root.titleText
            }
            Text {
                objectName: "authenticationSentence"
                Layout.fillWidth: true
                Layout.preferredWidth: Utils.getSizeWithScreenRatio(320)
                Layout.alignment: Qt.AlignHCenter
                horizontalAlignment: Quick.Text.AlignHCenter
                wrapMode: Quick.Text.Wrap
                color: DefaultStyle.textIvory
                font.pixelSize: Typography.p1.pixelSize
                font.weight: Typography.p1.weight
                text: root.sentence
            }
            FormItemLayout {
                id: passwordItem
                objectName: "passwordItem"
                Layout.fillWidth: true
                label: root.passwordLabel
                mandatory: true
                contentItem: TextField {
                    id: passwordEdit
                    objectName: "passwordEdit"
                    hidden: true
                    width: parent ? parent.width : implicitWidth
                    isError: passwordItem.errorTextVisible
                    accessibleName: Utils.textOr(qsTr("mandatory_field_accessible_name"), "mandatory_field_accessible_name", "%1, required")
                                    .arg(root.passwordLabel)
                    KeyNavigation.down: cancelButton
                }
            }
        }
    ]

    buttons: [
        MediumButton {
            id: cancelButton
            objectName: "cancelButton"
            Layout.topMargin: Utils.getSizeWithScreenRatio(10)
            style: ButtonStyle.secondary
            text: Utils.textOr(qsTr("cancel"), "cancel", "Cancel")
            KeyNavigation.up: passwordEdit
            KeyNavigation.right: connectButton
            onClicked: root.rejected()
        },
        MediumButton {
            id: connectButton
            objectName: "connectButton"
            Layout.topMargin: Utils.getSizeWithScreenRatio(10)
            style: ButtonStyle.main
            text: Utils.textOr(qsTr("assistant_account_login"), "assistant_account_login", "Connection")
            KeyNavigation.up: passwordEdit
            KeyNavigation.right: cancelButton
            onClicked: root.submit()
        }
    ]
}
