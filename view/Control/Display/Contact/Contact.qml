import QtQuick
import QtQuick.Controls.Basic as Control
import QtQuick.Layouts
import CustomControls
import SettingsCpp
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// MINIMAL PLACEHOLDER of the contact displays' account row: the avatar button, the display name
// over the identity (masked in privacy mode), the registration state and the account-settings
// button. The presence button, the unread badge and the row's own voicemail button come with
// the contact displays.
Control.Control {
    id: root

    property var account: null
    property bool isSelected: false
    property var style: ButtonStyle.whiteSelected
    readonly property var core: account ? account.core : null
    readonly property string displayName: core ? core.displayName : ""
    readonly property string identity: core ? core.identityAddress : ""
    readonly property string maskedName: UtilsCpp.maskPhone(displayName, SettingsCpp.privacyMode)
    readonly property string maskedIdentity: UtilsCpp.maskPhone(identity, SettingsCpp.privacyMode)
    readonly property bool keyboardFocus: FocusHelper.keyboardFocus

    signal avatarClicked()
    signal backgroundClicked()
    signal edit()

    function colorOf(entry: var, state: string, fallback: color): color {
        return entry && entry[state] !== undefined ? entry[state] : fallback
    }

    activeFocusOnTab: true
    hoverEnabled: true
    leftPadding: Utils.getSizeWithScreenRatio(8)
    rightPadding: Utils.getSizeWithScreenRatio(8)
    topPadding: Utils.getSizeWithScreenRatio(10)
    bottomPadding: Utils.getSizeWithScreenRatio(10)

    Accessible.role: Accessible.RadioButton
    Accessible.checkable: true
    Accessible.checked: isSelected
    Accessible.name: maskedIdentity !== "" ? maskedName + ", " + maskedIdentity : maskedName
    Accessible.onPressAction: backgroundClicked()

    Keys.onPressed: event => {
        if (event.key === Qt.Key_Space || event.key === Qt.Key_Enter || event.key === Qt.Key_Return) {
            root.backgroundClicked()
            event.accepted = true
        }
    }

    background: Rectangle {
        readonly property var colors: root.style ? root.style.color : null
        readonly property var borders: root.style ? root.style.borderColor : null
        readonly property color normalColor: root.colorOf(colors, "normal", "#000000")

        radius: Utils.getSizeWithScreenRatio(10)
        color: root.isSelected ? root.colorOf(colors, "selected", normalColor)
                               : root.hovered ? root.colorOf(colors, "hovered", normalColor) : normalColor
        border.width: root.keyboardFocus ? 3 : 1
        border.color: root.keyboardFocus ? root.colorOf(borders, "keybaordFocused", "#FFFFFF")
                                         : root.isSelected ? root.colorOf(borders, "selected", "transparent")
                                         : root.hovered ? root.colorOf(borders, "hovered", "transparent")
                                         : root.colorOf(borders, "normal", "transparent")

        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: root.backgroundClicked()
        }
    }

    contentItem: RowLayout {
        spacing: Utils.getSizeWithScreenRatio(10)

        Control.AbstractButton {
            id: avatarButton

            objectName: "accountAvatarButton"
            implicitWidth: Utils.getSizeWithScreenRatio(45)
            implicitHeight: Utils.getSizeWithScreenRatio(45)
            activeFocusOnTab: false
            Accessible.name: Utils.textOr(qsTr("account_change_avatar_accessible_name"), "account_change_avatar_accessible_name",
                                          "Change the picture of %1").arg(root.maskedName)
            onClicked: root.avatarClicked()

            contentItem: Avatar {
                displayNameVal: root.displayName
            }
        }
        ColumnLayout {
            spacing: 0
            Layout.preferredWidth: Utils.getSizeWithScreenRatio(200)

            Text {
                objectName: "accountDisplayName"
                text: root.maskedName
                color: DefaultStyle.textPrimary
                font.pixelSize: Typography.p1.pixelSize
                font.weight: Typography.p1.weight
                maximumLineCount: 1
                Layout.fillWidth: true
            }
            Text {
                objectName: "accountIdentity"
                text: root.maskedIdentity
                color: DefaultStyle.textSecondary
                font.pixelSize: Utils.getSizeWithScreenRatio(12)
                maximumLineCount: 1
                Layout.fillWidth: true
            }
        }
        Text {
            objectName: "accountRegistration"
            text: root.core && root.core.registrationState === TavrelEnums.RegistrationState.Ok ? "Online" : "Connecting"
            color: DefaultStyle.textSecondary
            font.pixelSize: Typography.p3.pixelSize
        }
        Item {
            Layout.fillWidth: true
        }
        Button {
            objectName: "accountSettingsButton"
            visible: !SettingsCpp.hideAccountSettings
            style: ButtonStyle.noBackground
            icon.source: AppIcons.manageProfile
            icon.width: Utils.getSizeWithScreenRatio(24)
            icon.height: Utils.getSizeWithScreenRatio(24)
            implicitWidth: Utils.getSizeWithScreenRatio(30)
            implicitHeight: Utils.getSizeWithScreenRatio(30)
            padding: 0
            Accessible.name: Utils.textOr(qsTr("account_settings_name_accessible_name"), "account_settings_name_accessible_name",
                                          "Account settings of %1").arg(root.maskedName)
            onClicked: root.edit()
        }
    }
}
