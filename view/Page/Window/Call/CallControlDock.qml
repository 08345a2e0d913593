import QtQuick
import QtQuick.Layouts
import AnnouncerCpp
import SettingsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// The card of controls at the bottom of the call window: the media controls, the actions of a
// connected call with the more-options menu, and the answer and end controls. It shows the
// groups that fit the shown call's state and acts on that call only.
Rectangle {
    id: root

    readonly property var callCore: mainWindow.callCore
    readonly property int callState: mainWindow.callState
    readonly property alias bottomButtonsLayout: bottomButtonsLayout
    readonly property alias controlCallButtons: controlCallButtons
    readonly property alias connectedCallButtons: connectedCallButtons
    readonly property alias videoCameraButton: videoCameraButton
    readonly property alias audioMicrophoneButton: audioMicrophoneButton
    readonly property alias dtmfPadButton: dtmfPadButton
    readonly property alias dtmfPadPopup: dtmfPadPopup
    readonly property alias audioDevicesButton: audioDevicesButton
    readonly property alias screencastPanelButton: screencastPanelButton
    readonly property alias chatPanelButton: chatPanelButton
    readonly property alias participantListButton: participantListButton
    readonly property alias pauseButton: pauseButton
    readonly property alias transferCallButton: transferCallButton
    readonly property alias newCallButton: newCallButton
    readonly property alias callListButton: callListButton
    readonly property alias moreOptionsButton: moreOptionsButton
    readonly property alias acceptCallButton: acceptCallButton
    readonly property alias endCallButton: endCallButton

    function refreshLayout(): void {
        bottomButtonsLayout.refreshLayout()
    }
    function setButtonsEnabled(enabled: bool): void {
        bottomButtonsLayout.setButtonsEnabled(enabled)
    }
    // A page toggle: on shows its page in the side panel, off hides the panel.
    function togglePage(button: var, component: var): void {
        if (button.checked) {
            mainWindow.rightPanel.visible = true
            mainWindow.rightPanel.replace(component)
        } else {
            mainWindow.rightPanel.visible = false
        }
    }
    function accept(): void {
        if (!root.callCore || mainWindow.acceptingCall === mainWindow.call)
            return
        mainWindow.acceptingCall = mainWindow.call
        root.callCore.lAccept(false)
    }
    // No hang-up goes to a call that has already ended.
    function end(): void {
        if (mainWindow.terminatingCall === mainWindow.call || !root.callCore || mainWindow.isFinishedState(root.callState))
            return
        mainWindow.terminatingCall = mainWindow.call
        mainWindow.callTerminatedByUser = true
        mainWindow.endCall(mainWindow.call)
    }

    objectName: "callControlDock"
    visible: mainWindow.middleItemStackView.currentItem !== null && mainWindow.middleItemStackView.currentItem !== undefined
             && mainWindow.middleItemStackView.currentItem.objectName === "inCallItem"
    color: DefaultStyle.surfaceCard
    border.color: DefaultStyle.borderDefault
    border.width: Utils.getSizeWithScreenRatio(1)
    radius: Utils.getSizeWithScreenRatio(DefaultStyle.radiusLg)
    implicitWidth: bottomButtonsLayout.implicitWidth + Utils.getSizeWithScreenRatio(32)
    implicitHeight: bottomButtonsLayout.implicitHeight + Utils.getSizeWithScreenRatio(28)

    onVisibleChanged: {
        if (!visible)
            dtmfPadPopup.close()
    }
    Connections {
        target: mainWindow
        function onCallStateChanged() { bottomButtonsLayout.refreshLayout() }
        function onCallChanged() { bottomButtonsLayout.refreshLayout() }
    }
    // Microphone and tone results for assistive technology.
    Connections {
        target: root.callCore
        ignoreUnknownSignals: true
        function onMicrophoneMutedChanged() {
            if (audioMicrophoneButton.keyboardFocus)
                return
            AnnouncerCpp.announce(audioMicrophoneButton, root.callCore.microphoneMuted
                                  ? Utils.textOr(qsTr("call_microphone_muted_announcement"), "call_microphone_muted_announcement", "Microphone muted")
                                  : Utils.textOr(qsTr("call_microphone_unmuted_announcement"), "call_microphone_unmuted_announcement",
                                                 "Microphone unmuted"), AnnouncerCpp.Polite)
        }
        function onDtmfProcessed(key, sent) {
            if (key === ",")
                return
            const name = dtmfPadPopup.keyName(key)
            AnnouncerCpp.announce(dtmfPadButton, sent ? name
                                  : Utils.textOr(qsTr("dtmf_pad_key_failed_announcement"), "dtmf_pad_key_failed_announcement",
                                                 "%1 not transmitted").arg(name), AnnouncerCpp.Polite)
        }
    }

    RowLayout {
        id: bottomButtonsLayout

        property bool moreOptionsButtonVisibility: true

        function refreshLayout(): void {
            const inCall = mainWindow.middleItemStackView.currentItem && mainWindow.middleItemStackView.currentItem.objectName === "inCallItem"
            const state = mainWindow.callState
            if (state === TavrelEnums.CallState.Connected || state === TavrelEnums.CallState.StreamsRunning
                    || state === TavrelEnums.CallState.Paused || state === TavrelEnums.CallState.PausedByRemote) {
                connectedCallButtons.visible = !!inCall
                moreOptionsButtonVisibility = !!inCall
            } else if (mainWindow.isStartingState(state)) {
                connectedCallButtons.visible = false
                moreOptionsButtonVisibility = false
            }
            layoutDirection = Qt.LeftToRight
        }
        function setButtonsEnabled(enabled: bool): void {
            for (let i = 0; i < children.length; ++i)
                children[i].enabled = enabled
        }

        objectName: "bottomButtonsLayout"
        anchors.centerIn: parent
        anchors.verticalCenterOffset: -Utils.getSizeWithScreenRatio(6)
        spacing: Utils.getSizeWithScreenRatio(14)
        layoutDirection: Qt.LeftToRight
        Component.onCompleted: refreshLayout()

        RowLayout {
            id: controlCallButtons

            objectName: "controlCallButtons"
            spacing: Utils.getSizeWithScreenRatio(10)

            CallDockButton {
                id: videoCameraButton

                visible: SettingsCpp.videoEnabled && !mainWindow.isLocalConference
                enabled: root.callState === TavrelEnums.CallState.Connected || root.callState === TavrelEnums.CallState.StreamsRunning
                checked: !mainWindow.cameraEnabled
                iconUrl: AppIcons.videoCamera
                checkedIconUrl: AppIcons.videoCameraSlash
                accessibleCheckedState: false
                toolTipText: mainWindow.cameraEnabled
                             ? Utils.textOr(qsTr("call_deactivate_video_hint"), "call_deactivate_video_hint", "Turn off video")
                             : Utils.textOr(qsTr("call_activate_video_hint"), "call_activate_video_hint", "Enable video")
                Accessible.name: toolTipText
                onClicked: {
                    if (root.callCore)
                        root.callCore.lSetCameraEnabled(!root.callCore.cameraEnabled)
                }
            }
            CallDockButton {
                id: audioMicrophoneButton

                readonly property bool muted: root.callCore ? root.callCore.microphoneMuted === true : false
                readonly property string actionText: muted
                    ? Utils.textOr(qsTr("call_activate_microphone"), "call_activate_microphone", "Activate microphone")
                    : Utils.textOr(qsTr("call_deactivate_microphone"), "call_deactivate_microphone", "Mute microphone")

                objectName: "audioMicrophoneButton"
                checked: muted
                iconUrl: AppIcons.microphone
                checkedIconUrl: AppIcons.microphoneSlash
                accessibleCheckedState: false
                caption: checked ? qsTr("Muted") : qsTr("Mute")
                toolTipText: actionText + " (" + mainWindow.muteShortcutLabel + ")"
                Accessible.name: actionText
                KeyNavigation.backtab: videoCameraButton.visible && videoCameraButton.enabled ? videoCameraButton : null
                onClicked: {
                    if (root.callCore)
                        root.callCore.lSetMicrophoneMuted(!root.callCore.microphoneMuted)
                }
            }
            CallDockButton {
                id: dtmfPadButton

                objectName: "dtmfPadButton"
                visible: mainWindow.dtmfPadAvailable
                checked: dtmfPadPopup.visible
                iconUrl: AppIcons.dialer
                caption: qsTr("Keypad")
                // Named as its caption: it opens the tone keypad, not the dialer of new calls.
                toolTipText: qsTr("Keypad")
                Accessible.name: toolTipText
                onVisibleChanged: {
                    if (!visible)
                        dtmfPadPopup.close()
                }
                onToggled: checked ? dtmfPadPopup.open() : dtmfPadPopup.close()

                DtmfPadPopup {
                    id: dtmfPadPopup

                    objectName: "dtmfPadPopup"
                    call: mainWindow.call
                }
            }
            CallDockButton {
                id: audioDevicesButton

                objectName: "audioDevicesButton"
                iconUrl: AppIcons.speaker
                caption: qsTr("Audio")
                toolTipText: qsTr("Audio devices")
                Accessible.name: toolTipText
                onToggled: root.togglePage(audioDevicesButton, mainWindow.settingsPanel)
            }
            CallDockButton {
                id: screencastPanelButton

                objectName: "screencastPanelButton"
                // Neither engine carries video, and a shared screen is video: the control would
                // open a picker whose choice nothing can send.
                visible: false
                iconUrl: AppIcons.screencast
                toolTipText: Utils.textOr(qsTr("call_share_screen_hint"), "call_share_screen_hint", "Share screen…")
                Accessible.name: toolTipText
                onToggled: root.togglePage(screencastPanelButton, mainWindow.screencastPanel)
            }
            CallDockButton {
                id: chatPanelButton

                objectName: "chatPanelButton"
                visible: !SettingsCpp.disableChatFeature
                         && (!mainWindow.conference || (mainWindow.conference.core && mainWindow.conference.core.isChatEnabled === true))
                iconUrl: AppIcons.chatTeardropText
                caption: qsTr("Chat")
                toolTipText: Utils.textOr(qsTr("call_open_chat_hint"), "call_open_chat_hint", "Open conversation…")
                Accessible.name: toolTipText
                KeyNavigation.tab: participantListButton.visible ? participantListButton
                                   : (moreOptionsButton.visible ? moreOptionsButton : endCallButton)
                onToggled: root.togglePage(chatPanelButton, mainWindow.chatPanel)

                UnreadNotification {
                    anchors.top: parent.top
                    anchors.right: parent.right
                    anchors.topMargin: -Utils.getSizeWithScreenRatio(4)
                    anchors.rightMargin: -Utils.getSizeWithScreenRatio(4)
                    unread: mainWindow.chat && mainWindow.chat.core ? mainWindow.chat.core.unreadMessagesCount : 0
                    kind: "unreadMessages"
                }
            }
            CallDockButton {
                id: participantListButton

                objectName: "participantListButton"
                visible: !!mainWindow.conference && !mainWindow.isLocalConference
                iconUrl: AppIcons.usersTwo
                caption: qsTr("Participants")
                toolTipText: Utils.textOr(qsTr("call_manage_participants_hint"), "call_manage_participants_hint", "Manage participants")
                Accessible.name: toolTipText
                onToggled: root.togglePage(participantListButton, mainWindow.participantListPanel)
            }
        }
        RowLayout {
            id: connectedCallButtons

            objectName: "connectedCallButtons"
            visible: false
            spacing: Utils.getSizeWithScreenRatio(10)

            CallDockButton {
                id: pauseButton

                readonly property string actionText: checked
                    ? Utils.textOr(qsTr("call_action_resume_call"), "call_action_resume_call", "Resume call")
                    : Utils.textOr(qsTr("call_action_pause_call"), "call_action_pause_call", "Pause call")

                objectName: "pauseButton"
                visible: !mainWindow.isLocalConference
                enabled: !!mainWindow.conference || root.callState !== TavrelEnums.CallState.PausedByRemote
                checked: mainWindow.call !== null && (root.callState === TavrelEnums.CallState.Paused
                                                      || root.callState === TavrelEnums.CallState.Pausing
                                                      || (root.callState === TavrelEnums.CallState.PausedByRemote && !mainWindow.conference))
                iconUrl: enabled && checked ? AppIcons.play : AppIcons.phonePause
                checkedIconUrl: enabled && checked ? AppIcons.play : AppIcons.phonePause
                accessibleCheckedState: false
                caption: checked ? qsTr("Resume") : qsTr("Hold")
                toolTipText: actionText + " (" + mainWindow.holdShortcutLabel + ")"
                Accessible.name: actionText
                KeyNavigation.backtab: audioDevicesButton
                onClicked: {
                    if (root.callCore)
                        root.callCore.lSetPaused(!root.callCore.paused)
                }
            }
            CallDockButton {
                id: transferCallButton

                objectName: "transferCallButton"
                visible: !mainWindow.conference
                enabled: mainWindow.transferCall === null
                iconUrl: AppIcons.transferCall
                caption: qsTr("Transfer")
                toolTipText: Utils.textOr(qsTr("call_action_transfer_call"), "call_action_transfer_call", "Transfer call")
                Accessible.name: toolTipText
                onToggled: root.togglePage(transferCallButton, mainWindow.callTransferPanel)
            }
            CallDockButton {
                id: newCallButton

                objectName: "newCallButton"
                iconUrl: AppIcons.newCall
                caption: qsTr("Add call")
                toolTipText: Utils.textOr(qsTr("call_action_start_new_call_hint"), "call_action_start_new_call_hint", "Start new call")
                Accessible.name: toolTipText
                onToggled: root.togglePage(newCallButton, mainWindow.newCallPanel)
            }
            CallDockButton {
                id: callListButton

                objectName: "callListButton"
                iconUrl: AppIcons.callList
                caption: qsTr("Calls")
                toolTipText: Utils.textOr(qsTr("call_display_call_list_hint"), "call_display_call_list_hint", "View call list")
                Accessible.name: toolTipText
                KeyNavigation.tab: moreOptionsButton.visible ? moreOptionsButton : endCallButton
                onToggled: root.togglePage(callListButton, mainWindow.callListPanel)
            }
            CallMoreOptionsButton {
                id: moreOptionsButton

                visible: bottomButtonsLayout.moreOptionsButtonVisibility
                KeyNavigation.tab: endCallButton
            }
        }
        Rectangle {
            objectName: "dockSeparator"
            visible: connectedCallButtons.visible || controlCallButtons.visible
            Layout.preferredWidth: Utils.getSizeWithScreenRatio(1)
            Layout.preferredHeight: Utils.getSizeWithScreenRatio(32)
            color: DefaultStyle.borderDefault
        }
        RowLayout {
            objectName: "answerEndButtons"
            spacing: Utils.getSizeWithScreenRatio(10)

            BigButton {
                id: acceptCallButton

                objectName: "acceptCallButton"
                visible: root.callState === TavrelEnums.CallState.IncomingReceived
                enabled: mainWindow.acceptingCall !== mainWindow.call
                Layout.preferredWidth: Utils.getSizeWithScreenRatio(68)
                Layout.preferredHeight: Utils.getSizeWithScreenRatio(48)
                leftPadding: 0
                rightPadding: 0
                topPadding: 0
                bottomPadding: 0
                radius: Utils.getSizeWithScreenRatio(DefaultStyle.radiusPill)
                style: ButtonStyle.phoneGreenLightBorder
                icon.source: AppIcons.phone
                icon.width: Utils.getSizeWithScreenRatio(26)
                icon.height: Utils.getSizeWithScreenRatio(26)
                keyboardFocusedBorderColor: DefaultStyle.main2_900
                ToolTip.text: Utils.textOr(qsTr("call_action_accept_call"), "call_action_accept_call", "Accept the call") + " (Ctrl+Shift+A)"
                Accessible.name: Utils.textOr(qsTr("call_action_accept_call"), "call_action_accept_call", "Accept the call")
                KeyNavigation.tab: videoCameraButton.visible && videoCameraButton.enabled ? videoCameraButton : audioMicrophoneButton
                KeyNavigation.backtab: endCallButton
                onClicked: root.accept()
            }
            BigButton {
                id: endCallButton

                objectName: "endCallButton"
                focus: true
                enabled: mainWindow.terminatingCall !== mainWindow.call
                Layout.preferredWidth: Utils.getSizeWithScreenRatio(68)
                Layout.preferredHeight: Utils.getSizeWithScreenRatio(48)
                leftPadding: 0
                rightPadding: 0
                topPadding: 0
                bottomPadding: 0
                radius: Utils.getSizeWithScreenRatio(DefaultStyle.radiusPill)
                style: ButtonStyle.phoneRedLightBorder
                icon.source: AppIcons.endCall
                icon.width: Utils.getSizeWithScreenRatio(26)
                icon.height: Utils.getSizeWithScreenRatio(26)
                ToolTip.text: Utils.textOr(qsTr("call_action_end_call"), "call_action_end_call", "End call") + " (Ctrl+Shift+H)"
                Accessible.name: Utils.textOr(qsTr("call_action_end_call"), "call_action_end_call", "End call")
                KeyNavigation.tab: mainWindow.startingCall
                                   ? (acceptCallButton.visible ? acceptCallButton
                                      : videoCameraButton.visible && videoCameraButton.enabled ? videoCameraButton : audioMicrophoneButton)
                                   : (mainWindow.headerItem.encryptionStatusText.activeFocusOnTab
                                      ? mainWindow.headerItem.encryptionStatusText : mainWindow.headerItem.openStatisticPanelButton)
                KeyNavigation.backtab: mainWindow.startingCall
                                       ? (mainWindow.rightPanel.visible ? (Utils.getLastFocusableItemInItem(mainWindow.rightPanel) ?? null) : null)
                                       : (moreOptionsButton.visible ? moreOptionsButton : callListButton)
                onClicked: root.end()

                Text {
                    anchors.top: parent.bottom
                    anchors.topMargin: Utils.getSizeWithScreenRatio(3)
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: qsTr("End")
                    color: DefaultStyle.danger_500_main
                    font.pixelSize: Utils.getSizeWithScreenRatio(10)
                    wrapMode: Text.NoWrap
                    Accessible.ignored: true
                }
            }
        }
    }
}
