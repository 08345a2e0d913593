import QtQuick
import QtQuick.Controls.Basic as Control
import QtQuick.Layouts
import EdgeStatusCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// The sign-in form: user name, password, the edge-server picker and Connect. It starts an
// attempt of the sign-in object and shows that attempt's state; the main window leaves the
// page once the line is registered.
LoginLayout {
    id: mainItem

    readonly property bool busy: LoginPageCpp.busy
    readonly property string errorMessage: LoginPageCpp.errorMessage
    // Leading and trailing blanks decide only whether there is a password at all: the
    // password goes to the sign-in exactly as typed.
    readonly property bool hasPassword: passwordField.text.trim() !== ""
    readonly property bool canConnect: !busy && usernameField.text.trim() !== "" && hasPassword
    readonly property alias usernameField: usernameField
    readonly property alias passwordField: passwordField
    readonly property alias connectButton: connectButton

    function connectNow(): void {
        if (!canConnect)
            return
        LoginPageCpp.signIn(usernameField.text.trim(), passwordField.text)
    }
    function focusUsername(): void {
        usernameField.forceActiveFocus(FocusNavigator.doesLastFocusWasKeyboard() ? Qt.TabFocusReason : Qt.OtherFocusReason)
    }

    // Activated in a page stack: the user-name field takes the focus once the stack has settled.
    Control.StackView.onActivated: Qt.callLater(focusUsername)

    centerContent: Flickable {
        id: flickable

        anchors.fill: parent
        clip: true
        contentWidth: width
        contentHeight: card.height
        boundsBehavior: Flickable.StopAtBounds
        Control.ScrollBar.vertical: Control.ScrollBar {}

        Rectangle {
            id: card

            anchors.horizontalCenter: parent.horizontalCenter
            y: 0
            width: Math.min(flickable.width - Utils.getSizeWithScreenRatio(32), Utils.getSizeWithScreenRatio(420))
            height: form.implicitHeight + Utils.getSizeWithScreenRatio(64)
            color: DefaultStyle.surfaceCard
            border.width: 1
            border.color: DefaultStyle.borderDefault
            radius: Utils.getSizeWithScreenRatio(DefaultStyle.radiusLg)

            Rectangle {
                anchors.top: parent.top
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: Utils.getSizeWithScreenRatio(16)
                anchors.rightMargin: Utils.getSizeWithScreenRatio(16)
                height: 2
                radius: 1
                color: DefaultStyle.accentLime
            }

            ColumnLayout {
                id: form

                anchors.fill: parent
                anchors.margins: Utils.getSizeWithScreenRatio(32)
                spacing: Utils.getSizeWithScreenRatio(14)

                Image {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.preferredWidth: Utils.getSizeWithScreenRatio(56)
                    Layout.preferredHeight: Utils.getSizeWithScreenRatio(56)
                    source: AppIcons.brandSymbolLime
                    sourceSize.width: Utils.getSizeWithScreenRatio(56)
                    sourceSize.height: Utils.getSizeWithScreenRatio(56)
                    fillMode: Image.PreserveAspectFit
                    Accessible.ignored: true
                }
                Text {
                    Layout.fillWidth: true
                    Layout.bottomMargin: Utils.getSizeWithScreenRatio(10)
                    identityText: "Business calling, private by design."
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    color: DefaultStyle.main1_500_main
                    font.pixelSize: Typography.h2.pixelSize
                    font.weight: Typography.h2.weight
                    Accessible.role: Accessible.Heading
                }
                Text {
                    objectName: "usernameLabel"
                    identityText: "Username"
                    color: DefaultStyle.main2_600
                    font.pixelSize: Typography.p2.pixelSize
                    Accessible.ignored: true
                }
                TextField {
                    id: usernameField

                    objectName: "usernameField"
                    Layout.fillWidth: true
                    privacySensitive: true
                    enabled: !mainItem.busy
                    isError: mainItem.errorMessage !== ""
                    accessibleName: "Username"
                    accessibleError: mainItem.errorMessage
                    KeyNavigation.tab: passwordField
                    Keys.onReturnPressed: passwordField.forceActiveFocus(Qt.TabFocusReason)
                    Keys.onEnterPressed: passwordField.forceActiveFocus(Qt.TabFocusReason)
                }
                Text {
                    objectName: "passwordLabel"
                    identityText: "Password"
                    color: DefaultStyle.main2_600
                    font.pixelSize: Typography.p2.pixelSize
                    Accessible.ignored: true
                }
                TextField {
                    id: passwordField

                    objectName: "passwordField"
                    Layout.fillWidth: true
                    hidden: true
                    enabled: !mainItem.busy
                    isError: mainItem.errorMessage !== ""
                    accessibleName: "Password"
                    accessibleError: mainItem.errorMessage
                    KeyNavigation.tab: serverPicker.focusTarget
                    Keys.onReturnPressed: mainItem.connectNow()
                    Keys.onEnterPressed: mainItem.connectNow()
                }
                Text {
                    objectName: "signInError"
                    Layout.fillWidth: true
                    visible: mainItem.errorMessage !== ""
                    identityText: mainItem.errorMessage
                    wrapMode: Text.WordWrap
                    color: DefaultStyle.danger_500_main
                    font.pixelSize: Typography.p1.pixelSize
                    Accessible.role: Accessible.AlertMessage
                }
                ServerPicker {
                    id: serverPicker

                    objectName: "loginServerPicker"
                    Layout.fillWidth: true
                    backend: EdgeStatusCpp
                    nextFocusItem: connectButton
                }
                BigButton {
                    id: connectButton

                    objectName: "connectButton"
                    Layout.fillWidth: true
                    Layout.preferredHeight: Utils.getSizeWithScreenRatio(47)
                    style: ButtonStyle.main
                    enabled: mainItem.canConnect
                    text: mainItem.busy ? "Connecting\u2026" : "Connect"
                    Accessible.name: text
                    onClicked: mainItem.connectNow()
                }
            }
        }
    }
}
