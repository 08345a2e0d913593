import QtQml
import QtQuick
import QtQuick.Layouts
import SettingsCpp
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// The right of the main layout's top row: registration state, automatic answer, do-not-disturb,
// the voicemail button, the account list behind the avatar and the application options menu.
RowLayout {
    id: root

    required property var mainLayout
    readonly property var accountProxy: mainLayout.accountProxy
    readonly property var defaultCore: accountProxy.defaultAccount ? accountProxy.defaultAccount.core : null
    readonly property alias settingsMenuButton: settingsMenuButton
    readonly property alias avatarButton: avatarButton
    readonly property alias voicemail: voicemail

    // Sums the message-waiting counts of every line; the button shows while any line has
    // waiting messages or a voicemail box.
    function updateCumulatedMwi(): void {
        let count = 0
        let showMwi = false
        let supportsVoicemail = false
        for (let i = 0; i < accountProxy.count; ++i) {
            const account = accountProxy.getAt(i)
            const core = account ? account.core : null
            if (!core)
                continue
            count += core.voicemailCount
            showMwi = showMwi || core.showMwi
            supportsVoicemail = supportsVoicemail || core.voicemailAddress !== ""
        }
        voicemail.showMwi = showMwi
        voicemail.voicemailCount = count
        voicemail.visible = showMwi || supportsVoicemail
    }
    // The line's own voicemail box is internal: no pre-dial gate, the latch only.
    function callVoicemail(): void {
        if (accountProxy.count > 1) {
            avatarButton.open()
            return
        }
        const address = defaultCore ? defaultCore.voicemailAddress : ""
        if (address !== "") {
            mainLayout.dialInternal(address, voicemailLatch)
            return
        }
        UtilsCpp.showInformationPopup(Utils.textOr(qsTr("information_popup_error_title"), "information_popup_error_title", "Error"),
                                      Utils.textOr(qsTr("no_voicemail_uri_error_message"), "no_voicemail_uri_error_message",
                                                   "The voicemail URI is not defined."), false)
    }

    spacing: Utils.getSizeWithScreenRatio(10)

    DialLatch {
        id: voicemailLatch

        objectName: "voicemailLatch"
        calls: AppCpp.calls ?? null
    }
    Instantiator {
        model: root.accountProxy
        delegate: Connections {
            required property var modelData

            target: modelData ? modelData.core : null
            ignoreUnknownSignals: true

            function onShowMwiChanged(): void {
                root.updateCumulatedMwi()
            }
            function onVoicemailAddressChanged(): void {
                root.updateCumulatedMwi()
            }
            function onVoicemailCountChanged(): void {
                root.updateCumulatedMwi()
            }
        }
        onObjectAdded: root.updateCumulatedMwi()
        onObjectRemoved: root.updateCumulatedMwi()
    }

    RowLayout {
        id: presenceStatus

        readonly property bool online: root.defaultCore !== null
                                       && root.defaultCore.registrationState === TavrelEnums.RegistrationState.Ok
        // Reachable but turning callers away: the dot takes the do-not-disturb colour and the
        // indicator beside it says so; "Online" in green would contradict it.
        readonly property bool dnd: online && SettingsCpp.dnd
        // The line's registration, named as the line's: the agent's own status (Available,
        // Wrap-up, Break) is the statistics strip's, and a bare "Online" beside a "Wrap-up"
        // reads as a second status that contradicts it.
        readonly property string label: online ? "Line connected" : "Connecting"

        objectName: "presenceStatus"
        visible: root.accountProxy.haveAccount
        spacing: Utils.getSizeWithScreenRatio(4)
        Accessible.role: Accessible.StaticText
        Accessible.name: dnd ? Utils.textOr(qsTr("do_not_disturb_accessible_name"), "do_not_disturb_accessible_name", "Do not disturb")
                             : label

        Rectangle {
            objectName: "presenceStatusDot"
            implicitWidth: Utils.getSizeWithScreenRatio(8)
            implicitHeight: Utils.getSizeWithScreenRatio(8)
            radius: width / 2
            color: presenceStatus.dnd ? DefaultStyle.danger_500_main
                 : presenceStatus.online ? DefaultStyle.success_500_main : DefaultStyle.main2_500_main
        }
        Text {
            objectName: "presenceStatusText"
            visible: !presenceStatus.dnd
            text: presenceStatus.label
            color: DefaultStyle.main2_600
            font.pixelSize: Typography.p2.pixelSize
            font.weight: Typography.p2.weight
        }
    }
    EffectImage {
        id: autoAnswerStatus

        readonly property string label: Utils.textOr(qsTr("main_auto_answer_enabled_accessible_name"),
                                                     "main_auto_answer_enabled_accessible_name",
                                                     "Automatic call answering is enabled")

        objectName: "autoAnswerStatus"
        visible: SettingsCpp.autoAnswerActive
        imageSource: AppIcons.autoAnswer
        colorizationColor: DefaultStyle.main2_900
        Layout.preferredWidth: Utils.getSizeWithScreenRatio(32)
        Layout.preferredHeight: Utils.getSizeWithScreenRatio(32)
        Accessible.role: Accessible.StaticText
        Accessible.name: label

        HoverHandler {
            id: autoAnswerHover
        }
        ToolTip {
            visible: autoAnswerHover.hovered
            text: autoAnswerStatus.label
        }
    }
    Text {
        objectName: "dndFavoritesIndicator"
        visible: SettingsCpp.dnd
        text: Utils.textOr(qsTr("main_dnd_favorites_indicator"), "main_dnd_favorites_indicator",
                           "Do not disturb · favorites can reach you")
        color: DefaultStyle.main2_900
        font.pixelSize: Utils.getSizeWithScreenRatio(12)
        font.weight: Font.DemiBold
        maximumLineCount: 1
        wrapMode: Text.NoWrap
        Layout.alignment: Qt.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    PopupButton {
        id: deactivateDndButton

        objectName: "deactivateDndButton"
        visible: SettingsCpp.dnd
        popUpTitle: Utils.textOr(qsTr("do_not_disturb_accessible_name"), "do_not_disturb_accessible_name", "Do not disturb")
        icon.source: AppIcons.bellDnd
        icon.width: Utils.getSizeWithScreenRatio(32)
        icon.height: Utils.getSizeWithScreenRatio(32)
        contentImageColor: DefaultStyle.main2_900
        Layout.preferredWidth: Utils.getSizeWithScreenRatio(32)
        Layout.preferredHeight: Utils.getSizeWithScreenRatio(32)
        popup.padding: Utils.getSizeWithScreenRatio(14)
        popup.contentItem: IconLabelButton {
            objectName: "disableDndButton"
            focus: true
            text: Utils.textOr(qsTr("contact_presence_status_disable_do_not_disturb"), "contact_presence_status_disable_do_not_disturb",
                               "Disable do not disturb")
            icon.source: AppIcons.bellDnd
            icon.width: Utils.getSizeWithScreenRatio(32)
            icon.height: Utils.getSizeWithScreenRatio(32)
            onClicked: {
                deactivateDndButton.close()
                SettingsCpp.dnd = false
            }
        }
    }
    Voicemail {
        id: voicemail

        objectName: "voicemail"
        visible: false
        Layout.preferredWidth: Utils.getSizeWithScreenRatio(42)
        Layout.preferredHeight: Utils.getSizeWithScreenRatio(36)
        onClicked: root.callVoicemail()
        Component.onCompleted: root.updateCumulatedMwi()
    }
    PopupButton {
        id: avatarButton

        objectName: "avatarButton"
        popUpTitle: Utils.textOr(qsTr("account_list_accessible_name"), "account_list_accessible_name", "Account list")
        icon.source: ""
        Layout.preferredWidth: Utils.getSizeWithScreenRatio(54)
        Layout.preferredHeight: Utils.getSizeWithScreenRatio(54)
        popup.topPadding: Utils.getSizeWithScreenRatio(23)
        popup.bottomPadding: Utils.getSizeWithScreenRatio(23)
        popup.leftPadding: Utils.getSizeWithScreenRatio(24)
        popup.rightPadding: Utils.getSizeWithScreenRatio(24)
        contentItem: Item {
            Avatar {
                objectName: "defaultAccountAvatar"
                anchors.fill: parent
                account: root.accountProxy.defaultAccount ?? null
            }
            Rectangle {
                objectName: "avatarFocusRing"
                anchors.fill: parent
                visible: avatarButton.keyboardFocus
                radius: width / 2
                color: "transparent"
                border.color: DefaultStyle.main2_900
                border.width: Utils.getSizeWithScreenRatio(3)
            }
        }
        popup.contentItem: AccountListView {
            popupId: avatarButton
            // A card's voicemail button calls its line's own box as the top bar's does.
            voicemailDialer: address => root.mainLayout.dialInternal(address, voicemailLatch)
            onAddAccountRequest: root.mainLayout.addAccountRequest()
            onEditAccount: account => {
                avatarButton.close()
                root.mainLayout.openAccountSettings(account)
            }
        }
    }
    OptionsMenuButton {
        id: settingsMenuButton

        mainLayout: root.mainLayout
    }
}
