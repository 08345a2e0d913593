import QtQuick
import QtQuick.Controls.Basic as Control
import QtQuick.Layouts
import CustomControls
import SettingsCpp
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// The account card of the account list: avatar, name over address, presence pill (shown for
// an account that publishes presence), unread counter, voicemail button and settings button.
// It behaves as one radio button of a group; a click asks its host to make the account default.
// The voicemail button calls the line's own box: latched, without the pre-dial gate.
Control.Control {
    id: root

    property var account: null
    property bool isSelected: false
    property var style: ButtonStyle.whiteSelected
    readonly property var core: account ? account.core : null
    readonly property string displayName: description.topText
    readonly property string identity: description.bottomText
    readonly property string maskedName: UtilsCpp.maskPhone(displayName, SettingsCpp.privacyMode)
    readonly property string maskedIdentity: UtilsCpp.maskPhone(identity, SettingsCpp.privacyMode)
    readonly property bool keyboardFocus: FocusHelper.keyboardFocus
    property real borderWidth: 1
    property real keyboardFocusedBorderWidth: 3
    // Dials the line's own box (an address): the host's latched dial without the gate. Without
    // one, the hosting window's dispatch, which knows the lines' boxes as internal.
    property var voicemailDialer: null
    readonly property int unreadCount: core ? (core.unreadNotifications || 0) : 0

    function callVoicemail(): void {
        const address = core ? (core.voicemailAddress || "") : ""
        if (address === "") {
            UtilsCpp.showInformationPopup(Utils.textOr(qsTr("information_popup_error_title"), "information_popup_error_title", "Error"),
                                          Utils.textOr(qsTr("information_popup_voicemail_address_undefined_message"),
                                                       "information_popup_voicemail_address_undefined_message",
                                                       "The voicemail URI is not defined."), false)
            return
        }
        if (voicemailDialer) {
            voicemailDialer(address)
            return
        }
        const w = root.Window.window
        if (w && typeof w.dialThroughGate === "function")
            w.dialThroughGate(address, {}, false)
        else
            console.warn("[Contact] no guarded dial in this host: voicemail not called")
    }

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
        border.width: root.keyboardFocus ? root.keyboardFocusedBorderWidth : root.borderWidth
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
        spacing: 0

        Control.AbstractButton {
            id: avatarButton

            objectName: "accountAvatarButton"
            // Read from the start: the attached object sees focus events only once it exists.
            readonly property bool keyboardFocus: FocusHelper.keyboardFocus
            implicitWidth: Utils.getSizeWithScreenRatio(45)
            implicitHeight: Utils.getSizeWithScreenRatio(45)
            Layout.rightMargin: Utils.getSizeWithScreenRatio(10)
            activeFocusOnTab: false
            Accessible.name: Utils.textOr(qsTr("account_change_avatar_accessible_name"), "account_change_avatar_accessible_name",
                                          "Change the picture of %1").arg(root.maskedName)
            onClicked: root.avatarClicked()

            contentItem: Item {
                Avatar {
                    objectName: "accountAvatar"
                    anchors.fill: parent
                    account: root.account
                }
                Rectangle {
                    objectName: "accountAvatarFocusRing"
                    anchors.fill: parent
                    visible: avatarButton.activeFocus && avatarButton.keyboardFocus
                    radius: width / 2
                    color: "transparent"
                    border.width: Utils.getSizeWithScreenRatio(3)
                    border.color: DefaultStyle.main2_900
                }
            }
        }
        ContactDescription {
            id: description

            objectName: "accountDescription"
            account: root.account
            Layout.preferredWidth: Utils.getSizeWithScreenRatio(200)
            Layout.fillHeight: true
            Layout.rightMargin: Utils.getSizeWithScreenRatio(10)
        }
        Item {
            objectName: "accountStatusArea"
            Layout.minimumWidth: Utils.getSizeWithScreenRatio(86)
            Layout.maximumWidth: Utils.getSizeWithScreenRatio(150)
            Layout.preferredWidth: statusPill.implicitWidth
            Layout.preferredHeight: statusPill.implicitHeight

            ContactStatusPopup {
                id: statusPill

                objectName: "accountRegistration"
                anchors.fill: parent
                visible: root.core !== null && root.core.publishEnabled
                account: root.account
            }
            MouseArea {
                objectName: "accountRegisterArea"
                anchors.fill: parent
                enabled: root.core !== null && root.core.registrationState !== TavrelEnums.RegistrationState.Ok
                cursorShape: Qt.PointingHandCursor
                onClicked: root.core.lSetRegisterEnabled(true)
            }
        }
        Item {
            objectName: "accountUnreadSlot"
            visible: root.unreadCount > 0
            Layout.leftMargin: Utils.getSizeWithScreenRatio(40)
            Layout.preferredWidth: Utils.getSizeWithScreenRatio(26)
            Layout.fillHeight: true

            Rectangle {
                id: unreadDisc

                anchors.verticalCenter: parent.verticalCenter
                width: Utils.getSizeWithScreenRatio(26)
                height: width
                radius: width / 2
                color: DefaultStyle.danger_500_main
                border.width: Utils.getSizeWithScreenRatio(2)
                border.color: DefaultStyle.grey_0

                Text {
                    objectName: "accountUnreadCount"
                    anchors.fill: parent
                    anchors.margins: Utils.getSizeWithScreenRatio(2)
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    identityText: root.unreadCount >= 100 ? "99+" : String(root.unreadCount)
                    color: DefaultStyle.main2_900
                    font.pixelSize: Utils.getSizeWithScreenRatio(11)
                    font.weight: 700
                    fontSizeMode: Text.Fit
                    minimumPixelSize: 5
                    wrapMode: Text.NoWrap
                }
            }
        }
        Voicemail {
            objectName: "accountVoicemail"
            visible: root.core !== null && ((root.core.voicemailAddress || "") !== "" || root.core.showMwi)
            Layout.leftMargin: Utils.getSizeWithScreenRatio(18)
            Layout.rightMargin: Utils.getSizeWithScreenRatio(20)
            Layout.preferredWidth: Utils.getSizeWithScreenRatio(30)
            Layout.preferredHeight: Utils.getSizeWithScreenRatio(26)
            scaleFactor: 0.7
            showMwi: root.core ? root.core.showMwi : false
            voicemailCount: root.core ? root.core.voicemailCount : 0
            onClicked: root.callVoicemail()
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
