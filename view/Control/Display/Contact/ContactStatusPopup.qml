import QtQuick
import QtQuick.Layouts
import SettingsCpp
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// The status pill of an account card and its presence picker: the pill shows the account's
// presence, or its registration state while it is not registered (then it is disabled and an
// open picker closes); the picker switches between the status list and the note editor.
PopupButton {
    id: root

    property var account: null
    property bool editCustomStatus: false
    readonly property var core: account && account.core ? account.core : null
    readonly property bool registered: core !== null && core.registrationState === TavrelEnums.RegistrationState.Ok
    readonly property bool registering: core !== null && (core.registrationState === TavrelEnums.RegistrationState.Progress
                                                          || core.registrationState === TavrelEnums.RegistrationState.Refreshing)
    readonly property string pillText: !core ? "" : registered ? (core.presenceStatus || "") : (core.humaneReadableRegistrationState || "")

    enabled: registered
    onEnabledChanged: {
        if (!enabled)
            close()
    }
    height: Utils.getSizeWithScreenRatio(24)
    implicitHeight: Utils.getSizeWithScreenRatio(24)
    implicitWidth: statusText.implicitWidth + Utils.getSizeWithScreenRatio(50)
    popUpTitle: Utils.textOr(qsTr("contact_status_accessible_name"), "contact_status_accessible_name", "Status of %1: %2")
                .arg(core ? UtilsCpp.maskPhone(core.displayName || "", SettingsCpp.privacyMode) : "").arg(pillText)
    background: Rectangle {
        radius: Utils.getSizeWithScreenRatio(15)
        color: !root.core ? "transparent"
               : root.registered ? (root.core.presence === TavrelEnums.Presence.Undefined
                                    ? "transparent" : UtilsCpp.getPresenceBackgroundColor(root.core.presence))
               : root.registering ? DefaultStyle.account_status_background_green : DefaultStyle.account_status_background_red
        border.width: root.activeFocus && root.keyboardFocus ? Utils.getSizeWithScreenRatio(2) : 0
        border.color: DefaultStyle.focusRingColor
    }
    contentItem: RowLayout {
        spacing: Utils.getSizeWithScreenRatio(4)

        // The presence and registration icons are glyphs: tinted like the text.
        EffectImage {
            objectName: "statusPillIcon"
            Layout.leftMargin: Utils.getSizeWithScreenRatio(8)
            Layout.preferredWidth: Utils.getSizeWithScreenRatio(11)
            Layout.preferredHeight: Utils.getSizeWithScreenRatio(11)
            imageSource: !root.core ? "" : root.registered ? root.core.presenceIcon : root.core.registrationIcon
            colorizationColor: statusText.color

            RotationAnimation on rotation {
                running: root.core !== null && root.core.registrationState === TavrelEnums.RegistrationState.Progress
                from: 0
                to: 360
                duration: 10000
                loops: Animation.Infinite
            }
        }
        Text {
            id: statusText

            objectName: "statusPillText"
            visible: root.core !== null
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            identityText: root.pillText
            color: !root.core ? DefaultStyle.main2_600 : root.registered ? root.core.presenceColor : root.core.registrationColor
            font.pixelSize: Utils.getSizeWithScreenRatio(12)
            font.weight: 300
            wrapMode: Text.NoWrap
        }
        EffectImage {
            Layout.rightMargin: Utils.getSizeWithScreenRatio(8)
            Layout.preferredWidth: Utils.getSizeWithScreenRatio(14)
            Layout.preferredHeight: Utils.getSizeWithScreenRatio(14)
            imageSource: AppIcons.downArrow
            colorizationColor: DefaultStyle.main2_600
        }
    }
    popup.onClosed: editCustomStatus = false
    popup.contentItem: FocusScope {
        implicitWidth: Utils.getSizeWithScreenRatio(280)
        implicitHeight: Utils.getSizeWithScreenRatio(20) + (root.editCustomStatus ? Utils.getSizeWithScreenRatio(240) : presenceList.implicitHeight)

        Presence {
            id: presenceList

            objectName: "presenceList"
            anchors.fill: parent
            anchors.margins: Utils.getSizeWithScreenRatio(10)
            visible: !root.editCustomStatus
            accountGui: root.account
            onSetCustomStatusClicked: root.editCustomStatus = true
            onIsSet: root.close()
        }
        PresenceSetCustomStatus {
            id: editor

            objectName: "presenceEditor"
            anchors.fill: parent
            anchors.margins: Utils.getSizeWithScreenRatio(10)
            visible: root.editCustomStatus
            accountGui: root.account
            onIsSet: root.close()
            onVisibleChanged: {
                if (!visible)
                    root.editCustomStatus = false
            }
        }
    }
}
