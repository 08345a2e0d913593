import QtQuick
import QtQuick.Controls.Basic as Control
import QtQuick.Layouts
import AnnouncerCpp
import CustomControls
import DesktopToolsCpp
import SettingsCpp
import SupervisorCpp
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// The call window: every live call runs here from the moment it becomes current (or is
// accepted) until the last call has left the call list. It follows the list's current call,
// counts and watches every call, latches the requests it sends against a second click, and
// closes itself 1500 ms (the user ended the call) or 2500 ms after the last call. It owns no
// call: every request is a request signal of the call's core, every outcome a property of it.
AbstractWindow {
    id: mainWindow

    // The shown call. Handles are compared by identity: another handle of the same call counts
    // as another call for the latches.
    property var call: null
    readonly property var callCore: call && call.core ? call.core : null
    property var conference: callCore ? callCore.conference : null
    property bool isConference: callCore ? callCore.isConference === true : false
    property var joiningConferenceInfo: null
    // The conversation of the call, once asked on StreamsRunning.
    property var chatObj: null
    property var chat: chatObj && chatObj.value ? chatObj.value : null
    property bool cameraEnabled: callCore ? callCore.cameraEnabled === true : false
    property bool callTerminatedByUser: false
    // How long the reason of a failed call stays in view before the window closes.
    property int failedCallCloseMs: 6000
    property int callState: callCore ? callCore.state : TavrelEnums.CallState.Idle
    property bool startingCall: isStartingState(callState)
    property bool isLocalConference: conference !== null && conference !== undefined
                                     && (!AppCpp.currentAccount || !AppCpp.currentAccount.core
                                         || !AppCpp.currentAccount.core.audioVideoConferenceFactoryAddress)
    readonly property bool encryptedLive: callCore !== null
                                          && (callState === TavrelEnums.CallState.Connected
                                              || callState === TavrelEnums.CallState.StreamsRunning)
                                          && callCore.encryption === TavrelEnums.MediaEncryption.Srtp
    property int callCount: 0
    property int connectedCallCount: 0
    property bool callsConnected: callCount > 0 && connectedCallCount === callCount
    property bool severalCalls: callCount >= 2

    // The request latches (CallActionLatches), read and set here by the window's parts.
    readonly property alias latches: latches
    property alias terminatingCall: latches.terminatingCall
    property alias terminateLatchTimeoutMs: latches.terminateLatchTimeoutMs
    property alias acceptingCall: latches.acceptingCall
    property alias acceptLatchTimeoutMs: latches.acceptLatchTimeoutMs
    property alias transferCall: latches.transferCall
    property alias transferRequestedCall: latches.transferRequestedCall
    property alias transferLatchTimeoutMs: latches.transferLatchTimeoutMs
    property alias mergeInFlight: latches.mergeInFlight
    property alias mergeUnconfirmed: latches.mergeUnconfirmed
    property alias mergeLatchTimeoutMs: latches.mergeLatchTimeoutMs
    property alias mergeRetryArmed: latches.mergeRetryArmed
    property alias pendingActionNotice: latches.pendingActionNotice
    property alias pendingActionNoticeMs: latches.pendingActionNoticeMs
    readonly property alias transferPendingNotice: latches.transferPendingNotice
    readonly property alias mergePendingNotice: latches.mergePendingNotice

    // Keyboard control.
    property string platformOs: Qt.platform.os
    readonly property bool isMacPlatform: platformOs === "osx" || platformOs === "macos"
    readonly property string muteShortcutSequence: isMacPlatform ? "Meta+M" : "Ctrl+M"
    readonly property string holdShortcutSequence: isMacPlatform ? "Meta+H" : "Ctrl+H"
    readonly property string muteShortcutLabel: isMacPlatform ? "Control+M" : "Ctrl+M"
    readonly property string holdShortcutLabel: isMacPlatform ? "Control+H" : "Ctrl+H"
    property bool isSupervisionCall: callCore !== null && SupervisorCpp.session !== null && SupervisorCpp.session !== undefined
                                     && SupervisorCpp.session.active && SupervisorCpp.session.callId !== ""
                                     && SupervisorCpp.session.callId === callCore.callId
    property bool dtmfPadAvailable: callCore !== null && !isConference && !conference && !isSupervisionCall
                                    && [TavrelEnums.CallState.IncomingReceived, TavrelEnums.CallState.PushIncomingReceived,
                                        TavrelEnums.CallState.End, TavrelEnums.CallState.Error,
                                        TavrelEnums.CallState.Released].indexOf(callState) < 0
    property var firstButtonInBottomTab: startingCall ? callControlDock.endCallButton
                                         : callControlDock.videoCameraButton.visible && callControlDock.videoCameraButton.enabled
                                           ? callControlDock.videoCameraButton : callControlDock.audioMicrophoneButton
    property var lastButtonInBottomTab: startingCall ? Utils.getLastFocusableItemInItem(callControlDock.controlCallButtons)
                                                     : callControlDock.endCallButton

    readonly property alias allCallsModel: allCallsModel
    readonly property alias callsModel: callsModel
    readonly property alias rightPanel: rightPanel
    readonly property alias middleItemStackView: middleItemStackView
    readonly property alias headerItem: headerItem
    readonly property alias callControlDock: callControlDock
    readonly property alias bottomButtonsLayout: callControlDock.bottomButtonsLayout
    readonly property alias zrtpValidation: zrtpValidation
    readonly property alias terminateAllCallsDialog: terminateAllCallsDialog
    readonly property alias autoCloseWindow: autoCloseWindow
    readonly property alias callTransferPanel: callTransferPanel
    readonly property alias newCallPanel: newCallPanel
    readonly property alias changeLayoutPanel: changeLayoutPanel
    readonly property alias callListPanel: callListPanel
    readonly property alias chatPanel: chatPanel
    readonly property alias settingsPanel: settingsPanel
    readonly property alias screencastPanel: screencastPanel
    readonly property alias participantListPanel: participantListPanel
    readonly property alias invitations: invitations
    readonly property alias encryptionPanel: encryptionPanel
    readonly property alias statsPanel: statsPanel
    readonly property alias agentModePanel: agentModePanel

    signal setUpConferenceRequested(var conferenceInfo)

    // A conversation asked for elsewhere (a message's notification): when it is the shown call's,
    // the chat panel opens on it and true comes back; false leaves it to the main window.
    function openConversation(chat: var): bool {
        if (!chat || !chat.core || !mainWindow.chat || !mainWindow.chat.core
                || String(chat.core.identifier ?? "") === "" || chat.core.identifier !== mainWindow.chat.core.identifier)
            return false
        // As the dock's Chat button opens it, so that the button shows the panel open.
        if (!rightPanel.visible || rightPanel.loadedPageName() !== "chatPanel") {
            callControlDock.chatPanelButton.checked = true
            callControlDock.togglePage(callControlDock.chatPanelButton, chatPanel)
        }
        return true
    }
    function isStartingState(state: int): bool {
        return state === TavrelEnums.CallState.OutgoingInit || state === TavrelEnums.CallState.OutgoingProgress
            || state === TavrelEnums.CallState.OutgoingRinging || state === TavrelEnums.CallState.OutgoingEarlyMedia
            || state === TavrelEnums.CallState.IncomingReceived
    }
    function isFinishedState(state: int): bool {
        return state === TavrelEnums.CallState.End || state === TavrelEnums.CallState.Error
            || state === TavrelEnums.CallState.Released
    }
    // An outgoing call that ended before it connected, with the reason its answer gave: the
    // window keeps that reason in view longer before it closes.
    function callFailed(handle: var): bool {
        const core = handle && handle.core ? handle.core : null
        return core !== null && core.dir === TavrelEnums.CallDir.Outgoing && core.isStarted !== true
            && (core.lastErrorMessage ?? "") !== ""
    }
    function middleItemName(): string {
        return middleItemStackView.currentItem ? middleItemStackView.currentItem.objectName : ""
    }
    function showInCallItem(): void {
        middleItemStackView.replace(inCallItem)
    }

    // Call tracking ------------------------------------------------------------------------

    function refreshCallCount(): void {
        callCount = allCallsModel.count
    }
    function recountConnectedCalls(): void {
        let connected = 0
        for (let i = 0; i < callWatchers.count; ++i) {
            const watcher = callWatchers.objectAt(i)
            if (watcher && watcher.connected)
                ++connected
        }
        connectedCallCount = connected
    }
    function anyWatchedCallInConference(): bool {
        for (let i = 0; i < callWatchers.count; ++i) {
            const watcher = callWatchers.objectAt(i)
            if (watcher && watcher.inConference)
                return true
        }
        return false
    }
    // Shows a call the application hands over. The application calls this rather than writing
    // the property from C++: such a write leaves the property watching the object it held before
    // (here a handle written in QML), and the collector deleting that handle later would empty
    // the property while the call goes on.
    function showCall(handle: var): void {
        call = handle
    }
    // The call to show while calls remain: the list's current call while it is live, else the
    // first watched call that is, so that no request goes to a call already gone.
    function liveCall(): var {
        const current = callsModel.currentCall
        if (current && current.core && !isFinishedState(current.core.state))
            return current
        for (let i = 0; i < callWatchers.count; ++i) {
            const watcher = callWatchers.objectAt(i)
            if (watcher && watcher.callGui && watcher.callGui.core && !isFinishedState(watcher.callState))
                return watcher.callGui
        }
        return current
    }
    function showCallList(): void {
        if (rightPanel.visible && rightPanel.loadedPageName() === "callListPanel")
            return
        rightPanel.visible = true
        rightPanel.replace(callListPanel)
        callControlDock.callListButton.checked = true
    }
    function hideCallList(): void {
        if (!rightPanel.visible || rightPanel.loadedPageName() !== "callListPanel")
            return
        rightPanel.visible = false
        callControlDock.callListButton.checked = false
    }
    // Ends the call; in a call merged on this device, the calls of that conference only (a
    // separate held call stays). Without a call, closes an empty window.
    function endCall(callToFinish: var): void {
        if (callToFinish && callToFinish.core) {
            if (isLocalConference) {
                let ended = 0
                for (let i = 0; i < callWatchers.count; ++i) {
                    const watcher = callWatchers.objectAt(i)
                    if (watcher && watcher.inConference && watcher.callGui && watcher.callGui.core) {
                        watcher.callGui.core.lTerminate()
                        ++ended
                    }
                }
                if (ended === 0)
                    callToFinish.core.lTerminate()
            } else {
                callToFinish.core.lTerminate()
            }
            return
        }
        if (!callsModel.haveCall)
            UtilsCpp.closeCallsWindow()
    }
    // Ends that call only, as a row of the call list asks: a member of a conference merged here
    // leaves it and the other members stay connected.
    function endOneCall(callToFinish: var): void {
        if (callToFinish && callToFinish.core)
            callToFinish.core.lTerminate()
    }
    function callEnded(endedCall: var): void {
        if (endedCall && endedCall.core && endedCall.core.state === TavrelEnums.CallState.Error)
            showInCallItem()
        if (!callsModel.haveCall) {
            if (endedCall && endedCall.core && endedCall.core.isConference) {
                UtilsCpp.closeCallsWindow()
            } else {
                callControlDock.setButtonsEnabled(false)
                autoCloseWindow.interval = callTerminatedByUser ? 1500 : callFailed(endedCall ?? call) ? failedCallCloseMs : 2500
                autoCloseWindow.restart()
            }
            return
        }
        if (middleItemName() === "waitingRoom")
            showInCallItem()
        const next = liveCall()
        if (next)
            call = next
        // A second call that failed (a consult call nobody took) leaves the window at once: its
        // reason is told here, and the call on hold stays on hold and shown. A call that invited
        // its party into the conference is told by the invitations, once, with the party named.
        if (callFailed(endedCall) && endedCall !== call && !endedCall.core.conferenceInvitation) {
            const party = UtilsCpp.maskPhone(endedCall.core.remoteName, SettingsCpp.privacyMode)
            const held = next && next.core && (next.core.paused === true || next.core.state === TavrelEnums.CallState.Paused
                                               || next.core.state === TavrelEnums.CallState.Pausing)
            // The reason first, in words, and the party named as whom the call was to: a
            // number or extension before a colon read as a code of the failure.
            showInformationPopup(qsTr("Call failed"),
                                 qsTr("%1: the call to %2 did not connect.").arg(endedCall.core.lastErrorMessage).arg(party)
                                 + (held ? " " + qsTr("Your other call is still on hold.") : ""), false)
        }
    }
    function setupConference(conferenceInfo: var): void {
        // The window a call that just ended was about to close now holds the waiting room.
        autoCloseWindow.stop()
        joiningConferenceInfo = conferenceInfo
        middleItemStackView.replace(waitingRoom)
        setUpConferenceRequested(conferenceInfo)
    }
    function joinConference(uri: string, options: var): void {
        if (!uri || uri === "") {
            UtilsCpp.showInformationPopup(Utils.textOr(qsTr("information_popup_error_title"), "information_popup_error_title", "Error"),
                                          Utils.textOr(qsTr("conference_error_empty_uri"), "conference_error_empty_uri",
                                                       "Meeting could not start: its address is empty."),
                                          false, mainWindow)
            return
        }
        // Through the window's gate and latch, and only to a SIP address.
        meetingDial.join(uri, options)
    }
    function cancelJoinConference(): void {
        joiningConferenceInfo = null
        if (!callsModel.haveCall)
            UtilsCpp.closeCallsWindow()
        else
            call = callsModel.currentCall
        showInCallItem()
    }
    function cancelAfterJoin(): void {
        // A join the gate refused placed no call: nothing to end, the window goes as before joining.
        if (!callsModel.haveCall) {
            cancelJoinConference()
            return
        }
        endCall(call)
    }
    function changeLayout(layoutIndex: int): void {
        if (!callCore)
            return
        if (layoutIndex === 0) {
            console.info("Set Grid layout")
            callCore.lSetConferenceVideoLayout(TavrelEnums.ConferenceLayout.Grid)
        } else if (layoutIndex === 1) {
            console.info("Set AS layout")
            callCore.lSetConferenceVideoLayout(TavrelEnums.ConferenceLayout.ActiveSpeaker)
        } else {
            console.info("Set audio-only layout", layoutIndex)
            callCore.lSetConferenceVideoLayout(TavrelEnums.ConferenceLayout.AudioOnly)
        }
    }

    // Latches -------------------------------------------------------------------------------

    function showPendingActionNotice(text: string): void { latches.showPendingActionNotice(text) }
    function clearTransferLatch(): void { latches.clearTransferLatch() }
    function showTransferState(transferState: int, sentHere: bool): void { latches.showTransferState(transferState, sentHere) }
    function canStartTransferOn(sourceCall: var): bool { return latches.canStartTransferOn(sourceCall) }
    function initiateBlindTransfer(sourceCall: var, address: var): bool { return latches.initiateBlindTransfer(sourceCall, address) }
    function initiateAttendedTransfer(sourceCall: var, destCall: var): bool { return latches.initiateAttendedTransfer(sourceCall, destCall) }
    function transferThroughGate(sourceCall: var, target: string, isAddress: var): bool {
        return latches.transferThroughGate(sourceCall, target, isAddress)
    }
    function initiateMergeCalls(): bool { return latches.initiateMergeCalls() }
    function releaseMergeLatch(): void { latches.releaseMergeLatch() }

    // Keyboard ------------------------------------------------------------------------------

    function isInPopup(item: var): bool {
        for (let it = item; it; it = it.parent) {
            if (it === mainWindow.overlay)
                return true
        }
        return false
    }
    function sendDtmfFromKeyboard(event: var): void {
        if (!dtmfPadAvailable || event.isAutoRepeat)
            return
        const shortcut = (event.modifiers & Qt.MetaModifier)
            || ((event.modifiers & Qt.ControlModifier) && !(event.modifiers & Qt.AltModifier))
        if (shortcut || event.text.length !== 1 || "0123456789*#".indexOf(event.text) < 0 || isInPopup(activeFocusItem))
            return
        if (callCore.dtmfSendable)
            callCore.lSendDtmf(event.text)
        else
            AnnouncerCpp.announce(callControlDock.dtmfPadButton, callControlDock.dtmfPadPopup.unavailableMessage,
                                  AnnouncerCpp.Assertive)
        event.accepted = true
    }
    function focusReason(): int {
        return FocusNavigator.doesLastFocusWasKeyboard() ? Qt.TabFocusReason : Qt.OtherFocusReason
    }

    objectName: "callsWindow"
    flags: Qt.Window
    minimumWidth: Utils.getSizeWithScreenRatio(1020)
    minimumHeight: Utils.getSizeWithScreenRatio(700)
    visible: false
    color: DefaultStyle.surfaceCanvas
    title: {
        const appName = typeof applicationName === "string" ? applicationName : ""
        const meetingTitle = Utils.textOr(qsTr("call_window_conference_title"), "call_window_conference_title", "%1 - Meeting %2")
        if (callCore) {
            if (isConference && (conference || joiningConferenceInfo))
                return meetingTitle.arg(appName).arg(conference && conference.core ? conference.core.subject
                                                     : joiningConferenceInfo.core.subject)
            return Utils.textOr(qsTr("call_window_title"), "call_window_title", "%1 - Call with %2")
                .arg(appName).arg(UtilsCpp.maskPhone(callCore.remoteName, SettingsCpp.privacyMode))
        }
        if (joiningConferenceInfo && joiningConferenceInfo.core)
            return meetingTitle.arg(appName).arg(joiningConferenceInfo.core.subject)
        return appName
    }

    Component.onCompleted: refreshCallCount()
    onCallStateChanged: {
        // 1. latch releases, before anything else reads them.
        if (callState !== TavrelEnums.CallState.IncomingReceived)
            acceptingCall = null
        if (isFinishedState(callState))
            terminatingCall = null
        if (callState === TavrelEnums.CallState.Connected) {
            if (middleItemName() !== "inCallItem")
                showInCallItem()
            if (callCore && callCore.encryption === TavrelEnums.MediaEncryption.Zrtp && !isConference
                    && (!callCore.tokenVerified || callCore.isMismatch))
                zrtpValidation.open()
        } else if (callState === TavrelEnums.CallState.StreamsRunning) {
            // No value while chat is off (the default): the facade makes no room then.
            if (!chat && (!conference || conference.core.isChatEnabled))
                chatObj = UtilsCpp.getCurrentCallChat(call)
        } else if (callState === TavrelEnums.CallState.Error || callState === TavrelEnums.CallState.End) {
            zrtpValidation.close()
            // After this change has settled: callEnded may move the window to another call.
            const ended = call
            Qt.callLater(() => mainWindow.callEnded(ended))
        }
    }
    onCallChanged: {
        if (acceptingCall !== call)
            acceptingCall = null
        if (terminatingCall !== call)
            terminatingCall = null
    }
    onSeveralCallsChanged: {
        if (severalCalls && !conference)
            showCallList()
    }
    onConferenceChanged: {
        if (conference)
            hideCallList()
        releaseMergeLatch()
    }
    onCallCountChanged: {
        if (callCount < 2)
            releaseMergeLatch()
    }
    onCallsConnectedChanged: {
        if (!callsConnected)
            releaseMergeLatch()
    }
    onClosing: close => {
        DesktopToolsCpp.screenSaverStatus = true
        if (callsModel.haveCall) {
            close.accepted = false
            terminateAllCallsDialog.open()
        }
        if (middleItemName() === "waitingRoom")
            showInCallItem()
    }

    CallProxy {
        id: allCallsModel

        sourceModel: AppCpp.calls
        showCurrentCall: true
        onRowsInserted: mainWindow.refreshCallCount()
        onRowsRemoved: mainWindow.refreshCallCount()
        onModelReset: mainWindow.refreshCallCount()
    }
    CallInvitations {
        id: invitations

        objectName: "callInvitations"
        window: mainWindow
    }
    CallProxy {
        id: callsModel

        sourceModel: AppCpp.calls
        onHaveCallChanged: {
            if (!haveCall)
                mainWindow.callEnded(undefined)
            else
                callControlDock.setButtonsEnabled(true)
        }
        onCurrentCallChanged: {
            if (currentCall)
                mainWindow.call = currentCall
        }
    }
    Connections {
        target: AppCpp.calls ?? null
        ignoreUnknownSignals: true
        function onMergeCallsFailed() { mainWindow.releaseMergeLatch() }
        function onHaveCallChanged() {
            if (AppCpp.calls.haveCall)
                return
            mainWindow.releaseMergeLatch()
            mainWindow.transferRequestedCall = null
            mainWindow.clearTransferLatch()
        }
    }
    Instantiator {
        id: callWatchers

        model: allCallsModel
        onObjectAdded: mainWindow.recountConnectedCalls()
        onObjectRemoved: mainWindow.recountConnectedCalls()
        delegate: QtObject {
            required property var modelData
            readonly property var callGui: modelData
            readonly property int callState: modelData && modelData.core ? modelData.core.state : -1
            readonly property bool connected: callState === TavrelEnums.CallState.StreamsRunning
                                              || callState === TavrelEnums.CallState.Connected
                                              || callState === TavrelEnums.CallState.Paused
                                              || callState === TavrelEnums.CallState.PausedByRemote
            readonly property bool inConference: modelData && modelData.core
                                                 ? modelData.core.isConference === true || !!modelData.core.conference : false

            onConnectedChanged: mainWindow.recountConnectedCalls()
            onInConferenceChanged: {
                if (inConference)
                    mainWindow.releaseMergeLatch()
            }
        }
    }
    // A focus names its chat room in its notifications, which may come after the call runs.
    Connections {
        target: mainWindow.conference && mainWindow.conference.core ? mainWindow.conference.core : null
        ignoreUnknownSignals: true
        function onIsChatEnabledChanged() {
            if (!mainWindow.conference.core.isChatEnabled)
                mainWindow.chatObj = null
            else if (mainWindow.callState === TavrelEnums.CallState.StreamsRunning)
                mainWindow.chatObj = UtilsCpp.getCurrentCallChat(mainWindow.call)
        }
    }
    // The shown call hung up from here by any path (a control, a shortcut, the bye command, the
    // quit): the window closes as after its End button.
    Connections {
        target: mainWindow.callCore
        ignoreUnknownSignals: true
        function onEndedByUserChanged() {
            if (mainWindow.callCore.endedByUser)
                mainWindow.callTerminatedByUser = true
        }
    }
    // The ZRTP check of the shown call.
    Connections {
        target: mainWindow.callCore
        ignoreUnknownSignals: true
        function onSecurityUpdated() {
            if (mainWindow.callCore.encryption === TavrelEnums.MediaEncryption.Zrtp) {
                if (mainWindow.callCore.tokenVerified) {
                    zrtpValidation.close()
                    zrtpValidationToast.open()
                } else {
                    zrtpValidation.open()
                }
            } else {
                zrtpValidation.close()
            }
        }
    }

    CallActionLatches {
        id: latches
    }
    Timer {
        id: autoCloseWindow
        interval: 2500
        onTriggered: UtilsCpp.closeCallsWindow()
    }

    Shortcut {
        sequence: mainWindow.muteShortcutSequence
        autoRepeat: false
        context: Qt.WindowShortcut
        enabled: mainWindow.callCore !== null && [TavrelEnums.CallState.IncomingReceived, TavrelEnums.CallState.End,
                                                  TavrelEnums.CallState.Error, TavrelEnums.CallState.Released].indexOf(mainWindow.callState) < 0
        onActivated: mainWindow.callCore.lSetMicrophoneMuted(!mainWindow.callCore.microphoneMuted)
    }
    Shortcut {
        sequence: mainWindow.holdShortcutSequence
        autoRepeat: false
        context: Qt.WindowShortcut
        enabled: callControlDock.pauseButton.enabled && callControlDock.pauseButton.visible && mainWindow.callCore !== null
                 && (mainWindow.callState === TavrelEnums.CallState.Connected
                     || mainWindow.callState === TavrelEnums.CallState.StreamsRunning
                     || mainWindow.callState === TavrelEnums.CallState.Paused)
        onActivated: mainWindow.callCore.lSetPaused(!mainWindow.callCore.paused)
    }
    // Escape or Return leaves full screen, and the press still goes on to the focused control
    // (Escape closes a side page, Return acts in the transfer field or presses a button).
    WindowKeyWatcher {
        window: mainWindow
        onPressed: (key, modifiers) => {
            if ((key === Qt.Key_Escape || key === Qt.Key_Return) && mainWindow.visibility === Window.FullScreen)
                mainWindow.showNormal()
        }
    }

    FocusScope {
        id: windowContent

        anchors.fill: parent
        focus: true
        Keys.onPressed: event => mainWindow.sendDtmfFromKeyboard(event)

        ColumnLayout {
            id: mainColumn

            anchors.fill: parent
            anchors.bottomMargin: Utils.getSizeWithScreenRatio(16)
            spacing: Utils.getSizeWithScreenRatio(10)

            CallHeader {
                id: headerItem

                Layout.fillWidth: true
            }
            CallNoticeStrip {
                id: callMicMissingBanner

                objectName: "callMicMissingBanner"
                Layout.fillWidth: true
                Layout.leftMargin: Utils.getSizeWithScreenRatio(20)
                Layout.rightMargin: Utils.getSizeWithScreenRatio(20)
                visible: !SettingsCpp.captureDevices || SettingsCpp.captureDevices.length === 0
                iconSource: AppIcons.microphoneSlash
                text: qsTr("No microphone detected — callers cannot hear you.")
                buttonText: qsTr("Audio settings")
                onButtonClicked: {
                    rightPanel.visible = true
                    rightPanel.replace(settingsPanel)
                }
            }
            CallNoticeStrip {
                id: pendingActionNoticeBanner

                objectName: "pendingActionNotice"
                textObjectName: "pendingActionNoticeText"
                Layout.fillWidth: true
                Layout.leftMargin: Utils.getSizeWithScreenRatio(20)
                Layout.rightMargin: Utils.getSizeWithScreenRatio(20)
                visible: mainWindow.pendingActionNotice !== ""
                text: mainWindow.pendingActionNotice
            }
            RowLayout {
                id: contentRow

                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: Utils.getSizeWithScreenRatio(23)

                Control.StackView {
                    id: middleItemStackView

                    objectName: "middleItemStackView"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    initialItem: inCallItem
                    // Swaps are instant: nothing of the previous item is kept or animated.
                    replaceEnter: null
                    replaceExit: null
                    onCurrentItemChanged: callControlDock.refreshLayout()
                }
                CallSidePanelHost {
                    id: rightPanel

                    Layout.fillHeight: true
                    Layout.preferredWidth: Utils.getSizeWithScreenRatio(393)
                    Layout.rightMargin: Utils.getSizeWithScreenRatio(20)
                    Layout.topMargin: Utils.getSizeWithScreenRatio(10)
                    pageToggles: ({
                        "callTransferPanel": callControlDock.transferCallButton,
                        "newCallPanel": callControlDock.newCallButton,
                        "callListPanel": callControlDock.callListButton,
                        "chatPanel": callControlDock.chatPanelButton,
                        "settingsPanel": callControlDock.audioDevicesButton,
                        "screencastPanel": callControlDock.screencastPanelButton,
                        "participantListPanel": callControlDock.participantListButton,
                        "agentModePanel": headerItem.agentModeButton
                    })
                    onVisibleChanged: {
                        if (!visible && middleItemStackView.currentItem && middleItemStackView.currentItem.objectName === "waitingRoom")
                            middleItemStackView.currentItem.settingsButtonChecked = false
                    }
                }
            }
            // The supervision leg's Listen, Whisper and Join, over the session's controller while
            // the shown call is that leg (the DTMF pad is hidden on it: the bar sends the digits).
            SupervisorModeBar {
                id: supervisorModeBar

                objectName: "supervisorModeBar"
                visible: mainWindow.isSupervisionCall
                controller: mainWindow.isSupervisionCall ? SupervisorCpp.session.controller : null
                Layout.alignment: Qt.AlignHCenter
                // Its buttons fill it, which would make it fill the column too.
                Layout.fillWidth: false
                Layout.preferredWidth: Math.min(Utils.getSizeWithScreenRatio(480), mainColumn.width)
                accentColor: DefaultStyle.accent
                surfaceColor: DefaultStyle.surfaceCanvas
                textColor: DefaultStyle.textPrimary
                borderColor: DefaultStyle.borderDefault
                errorColor: DefaultStyle.danger_500_main
                cardColor: DefaultStyle.surfaceCard
                controlColor: DefaultStyle.surfaceControl
                mutedTextColor: DefaultStyle.textSecondary
                inkOnAccentColor: DefaultStyle.inkOnLime
                controlFont: Typography.p1
            }
            CallCenterStrip {
                id: callCenterStrip

                Layout.alignment: Qt.AlignHCenter
                // Room for the dock's tooltips, which open above their controls: none is laid
                // over the big timer.
                Layout.bottomMargin: Utils.getSizeWithScreenRatio(28)
            }
            CallControlDock {
                id: callControlDock

                Layout.alignment: Qt.AlignHCenter
            }
        }
        VoicemailMessagesDialog {
            objectName: "voicemailControls"
            z: 5
            service: AppCpp.voicemail ?? null
            call: mainWindow.call
            anchors.horizontalCenter: parent.horizontalCenter
            // Above the call's timer, never over it: it floats over the foot of the call's area.
            y: callCenterStrip.y - height - Utils.getSizeWithScreenRatio(12)
        }
        CallTrustedToast {
            id: zrtpValidationToast

            z: 1
        }
    }

    ZrtpAuthenticationDialog {
        id: zrtpValidation

        objectName: "zrtpValidation"
        parent: mainWindow.contentItem
        call: mainWindow.call
        modal: true
        closePolicy: Control.Popup.NoAutoClose
        anchors.centerIn: parent
        onClosed: {
            if (!mainWindow.call)
                return
            const target = mainWindow.firstButtonInBottomTab
            if (target && target.visible && target.enabled)
                target.forceActiveFocus(mainWindow.focusReason())
        }
    }
    Connections {
        target: mainWindow.callCore
        ignoreUnknownSignals: true
        function onTokenVerified() {
            if (!zrtpValidation.isTokenVerified)
                zrtpValidation.securityError = true
            else
                zrtpValidation.close()
        }
    }
    Dialog {
        id: terminateAllCallsDialog

        objectName: "terminateAllCallsDialog"
        parent: mainWindow.contentItem
        anchors.centerIn: parent
        width: Utils.getSizeWithScreenRatio(278)
        title: Utils.textOr(qsTr("call_close_window_dialog_title"), "call_close_window_dialog_title", "End all current calls ?")
        text: Utils.textOr(qsTr("call_close_window_dialog_message"), "call_close_window_dialog_message",
                           "The window is about to be closed. This will end all current calls.")
        onAccepted: {
            mainWindow.callTerminatedByUser = true
            const target = mainWindow.liveCall() ?? mainWindow.call
            if (target && target.core)
                target.core.lTerminateAllCalls()
        }
    }

    // The centre items: swapped only by replacing, so nothing of the previous one survives.
    Component {
        id: inCallItem

        // Made at once, not incubated: on the threaded render loop (OpenGL) the incubated call
        // view was never laid out nor drawn, and the screen stayed empty between the header and
        // the buttons (no party, no state, no ringing).
        Loader {
            objectName: "inCallItem"
            sourceComponent: Item {
                CallLayout {
                    anchors.fill: parent
                    anchors.leftMargin: Utils.getSizeWithScreenRatio(20)
                    anchors.topMargin: Utils.getSizeWithScreenRatio(10)
                    anchors.rightMargin: rightPanel.visible ? 0 : Utils.getSizeWithScreenRatio(10)
                    call: mainWindow.call
                    // The shown call's own word, told before its end state: a hang-up of ours by
                    // any path reads as ours, and one call ended here leaves another call's end,
                    // by its caller, read as the caller's.
                    callTerminatedByUser: mainWindow.callCore !== null && mainWindow.callCore.endedByUser === true
                }
            }
        }
    }
    Component {
        id: waitingRoom

        WaitingRoom {
            id: waitingRoomIn

            objectName: "waitingRoom"
            onSettingsButtonCheckedChanged: {
                if (settingsButtonChecked) {
                    rightPanel.visible = true
                    rightPanel.replace(settingsPanel, { "forceUpdatingDeviceWithoutSaving": true })
                } else {
                    rightPanel.visible = false
                }
            }
            onJoinConfRequested: uri => mainWindow.joinConference(uri, { "microEnabled": microEnabled,
                                                                         "localVideoEnabled": localVideoEnabled })
            onCancelJoiningRequested: mainWindow.cancelJoinConference()
            onCancelAfterJoinRequested: mainWindow.cancelAfterJoin()
            Connections {
                target: mainWindow
                function onSetUpConferenceRequested(conferenceInfo) {
                    waitingRoomIn.conferenceInfo = conferenceInfo
                }
            }
            Component.onCompleted: conferenceInfo = mainWindow.joiningConferenceInfo
        }
    }

    MeetingDial {
        id: meetingDial

        objectName: "meetingDial"
        dialDispatch: mainWindow.dialDispatch
        onConfirmationRequested: (questionId, title, text, acceptText, rejectText) => {
            mainWindow.showConfirmationLambdaPopup(title, text, "", answer => meetingDial.answer(questionId, answer === 1),
                                                   rejectText, acceptText)
        }
        onRefused: (title, text) => mainWindow.showInformationPopup(title, text, false)
    }

    // The side panel's pages: a fresh instance at each opening.
    Component {
        id: callTransferPanel

        CallTransferPanel {}
    }
    Component {
        id: newCallPanel

        CallNewCallPage {}
    }
    Component {
        id: changeLayoutPanel

        ChangeLayoutForm {
            objectName: "changeLayoutPanel"
            width: rightPanel.contentLoader.width
            call: mainWindow.call
            onChangeLayoutRequested: index => mainWindow.changeLayout(index)
            Keys.onEscapePressed: rightPanel.visible = false
            Connections {
                target: mainWindow
                function onConferenceChanged() {
                    if (mainWindow.conference)
                        rightPanel.visible = false
                }
            }
        }
    }
    Component {
        id: callListPanel

        CallListPage {}
    }
    Component {
        id: chatPanel

        // The conversation of the call: its header content goes into the panel's header row,
        // beside the close button, with no title of its own.
        Control.Control {
            objectName: "chatPanel"
            width: rightPanel.contentLoader.width
            height: rightPanel.contentItemHeight
            contentItem: SelectedChatView {
                id: chatView

                call: mainWindow.call
                chat: mainWindow.chat
                surfaceColor: DefaultStyle.surfaceCard
                composerColor: DefaultStyle.surfaceCard
                Keys.onEscapePressed: rightPanel.visible = false
                Component.onCompleted: {
                    rightPanel.customHeaderButtons = [chatView.callHeaderContent]
                    forceActiveFocus()
                }
            }
        }
    }
    Component {
        id: settingsPanel

        MultimediaSettings {
            objectName: "settingsPanel"
            width: rightPanel.contentLoader.width
            call: mainWindow.call
            Keys.onEscapePressed: rightPanel.visible = false
        }
    }
    Component {
        id: screencastPanel

        Control.Control {
            id: screencastControl

            property bool loaded: false

            objectName: "screencastPanel"
            width: rightPanel.contentLoader.width
            Keys.onEscapePressed: rightPanel.visible = false
            Component.onCompleted: loaded = true
            contentItem: ScreencastSettings {
                call: mainWindow.call
                onIsLocalScreenSharingChanged: {
                    if (isLocalScreenSharing && screencastControl.loaded)
                        rightPanel.visible = false
                }
            }
            Connections {
                target: mainWindow
                function onConferenceChanged() {
                    if (mainWindow.conference && screencastControl.visible)
                        rightPanel.visible = false
                }
            }
        }
    }
    Component {
        id: participantListPanel

        CallParticipantsPage {}
    }
    Component {
        id: encryptionPanel

        EncryptionSettings {
            objectName: "encryptionPanel"
            width: rightPanel.contentLoader.width
            call: mainWindow.call
        }
    }
    Component {
        id: statsPanel

        CallStatistics {
            objectName: "statsPanel"
            width: rightPanel.contentLoader.width
            call: mainWindow.call
        }
    }
    Component {
        id: agentModePanel

        AgentModePanel {
            width: rightPanel.contentLoader.width
            availableHeight: rightPanel.contentItemHeight
            headingVisible: false // the side panel's title names it
            client: AppCpp.agentModeClient ?? null
            callId: mainWindow.callCore ? mainWindow.callCore.callId : ""
            surfaceCardColor: DefaultStyle.surfaceCard
            surfaceControlColor: DefaultStyle.surfaceControl
            textPrimaryColor: DefaultStyle.textIvory
            textSecondaryColor: DefaultStyle.textSecondary
            accentColor: DefaultStyle.accent
            inkOnAccentColor: DefaultStyle.inkOnLime
            borderColor: DefaultStyle.borderDefault
        }
    }
}
