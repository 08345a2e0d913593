import QtQuick
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// The call window's request latches: the call whose end, accept or transfer request is in
// flight, the merge in flight, the releases that do not wait for an acknowledgement that may be
// lost, and the pending-action notice that explains a refused click. Transfers and merges leave
// only through the functions here.
Item {
    id: root

    property var terminatingCall: null
    property int terminateLatchTimeoutMs: 5000
    property var acceptingCall: null
    // Released by its own time-out too: a lost accept would otherwise leave Accept dead for good.
    property int acceptLatchTimeoutMs: 5000
    property var transferCall: null
    property var transferRequestedCall: null
    // Whom the transfer in flight hands the correspondent to, as the screens name that party:
    // the success toast says it.
    property string transferTargetName: ""
    // The call of the blind transfer in flight: its core names the target from the address the
    // transfer went to, as the call list names a call to it ("agent2", not "Private number").
    property var blindTransferCore: null
    property int transferLatchTimeoutMs: 5000
    property bool mergeInFlight: false
    property bool mergeUnconfirmed: false
    property int mergeLatchTimeoutMs: 5000
    property bool mergeRetryArmed: false
    property string pendingActionNotice: ""
    property int pendingActionNoticeMs: 4000
    readonly property string transferPendingNotice: qsTr("Transfer still pending, wait for the result or end the call")
    readonly property string mergePendingNotice: qsTr("Merge still pending, try again or end the call")

    function showPendingActionNotice(text: string): void {
        pendingActionNotice = text
        pendingActionNoticeTimer.restart()
    }
    function clearTransferLatch(): void {
        transferCall = null
        const window = UtilsCpp.getOrCreateCallsWindow()
        if (window)
            window.closeLoadingPopup()
    }
    // The result of a transfer; its success is shown only for a transfer this window sent.
    function showTransferState(transferState: int, sentHere: bool): void {
        const window = UtilsCpp.getOrCreateCallsWindow()
        if (transferState === TavrelEnums.CallState.OutgoingInit) {
            if (window)
                window.showLoadingPopup(Utils.textOr(qsTr("call_transfer_in_progress_toast"), "call_transfer_in_progress_toast",
                                                     "Transferring call..."))
            return
        }
        if (!mainWindow.isFinishedState(transferState) && transferState !== TavrelEnums.CallState.Connected)
            return
        transferRequestedCall = null
        clearTransferLatch()
        if (transferState === TavrelEnums.CallState.Error && window) {
            window.showInformationPopup(Utils.textOr(qsTr("call_transfer_failed_toast_title"), "call_transfer_failed_toast_title", "Call"),
                                        Utils.textOr(qsTr("call_transfer_failed_toast_message"), "call_transfer_failed_toast_message",
                                                     "Transfer failed"), false)
        } else if (transferState === TavrelEnums.CallState.Connected && sentHere) {
            const main = UtilsCpp.getMainWindow()
            if (main) {
                UtilsCpp.smartShowWindow(main)
                const named = blindTransferCore && blindTransferCore.transferTargetName !== ""
                    ? blindTransferCore.transferTargetName : transferTargetName
                if (typeof main.transferCallSucceed === "function")
                    main.transferCallSucceed(named)
            }
        }
    }
    function canStartTransferOn(sourceCall: var): bool {
        if (!sourceCall || !sourceCall.core || transferCall)
            return false
        const core = sourceCall.core
        if (mainWindow.isFinishedState(core.state) || core.state === TavrelEnums.CallState.Referred || core.isConference || core.conference)
            return false
        const ts = core.transferState
        if (mainWindow.isFinishedState(ts) && transferRequestedCall && transferRequestedCall.core === core)
            transferRequestedCall = null
        if (transferRequestedCall && transferRequestedCall.core === core) {
            showPendingActionNotice(transferPendingNotice)
            return false
        }
        // A call already handed on: nothing more to send, and no second success message.
        if (ts === TavrelEnums.CallState.Connected)
            return false
        if (ts === TavrelEnums.CallState.OutgoingInit || ts === TavrelEnums.CallState.OutgoingProgress
                || ts === TavrelEnums.CallState.OutgoingRinging || ts === TavrelEnums.CallState.StreamsRunning) {
            transferRequestedCall = sourceCall
            transferCall = sourceCall
            showPendingActionNotice(transferPendingNotice)
            return false
        }
        return true
    }
    function initiateBlindTransfer(sourceCall: var, address: var): bool {
        if (address === undefined || address === null || String(address) === "" || !canStartTransferOn(sourceCall))
            return false
        transferRequestedCall = sourceCall
        transferCall = sourceCall
        const party = UtilsCpp.formatRemoteParty(String(address))
        transferTargetName = party && party.primaryText ? party.primaryText : ""
        blindTransferCore = sourceCall.core
        sourceCall.core.lTransferCall(String(address))
        return true
    }
    function initiateAttendedTransfer(sourceCall: var, destCall: var): bool {
        if (!destCall || !destCall.core || mainWindow.isFinishedState(destCall.core.state) || !canStartTransferOn(sourceCall))
            return false
        transferRequestedCall = sourceCall
        transferCall = sourceCall
        transferTargetName = destCall.core.remoteName
        blindTransferCore = null
        sourceCall.core.lTransferCallToAnother(destCall.core.callId)
        return true
    }
    // A blind transfer to an outside number asks the pre-dial gate first, as a call would: the
    // transferee calls the target on our behalf. A block sends nothing. An extension or address
    // (isAddress) is asked about as a stored address: by its number when it holds one.
    property var pendingTransferSource: null
    function transferThroughGate(sourceCall: var, target: string, isAddress: var): bool {
        if (!target || target === "" || !canStartTransferOn(sourceCall))
            return false
        // The line's own voicemail box is internal: no gate to ask.
        if (mainWindow.isOwnVoicemailBox(target))
            return initiateBlindTransfer(sourceCall, target)
        pendingTransferSource = sourceCall
        return transferDispatch.dial(target, isAddress === true, {}) && transferCall === sourceCall
    }
    function initiateMergeCalls(): bool {
        if (mergeInFlight)
            return false
        if (mainWindow.conference || mainWindow.isConference || mainWindow.callCount < 2 || !mainWindow.callsConnected
                || mainWindow.anyWatchedCallInConference())
            return false
        if (mergeUnconfirmed) {
            if (!mergeRetryArmed) {
                mergeRetryArmed = true
                showPendingActionNotice(mergePendingNotice)
                return false
            }
            mergeRetryArmed = false
            pendingActionNotice = ""
        }
        mergeUnconfirmed = true
        mergeInFlight = true
        mainWindow.callsModel.lMergeAll()
        return true
    }
    function releaseMergeLatch(): void {
        mergeInFlight = false
        mergeUnconfirmed = false
    }

    onTerminatingCallChanged: terminatingCall ? terminateLatchTimer.restart() : terminateLatchTimer.stop()
    onAcceptingCallChanged: acceptingCall ? acceptLatchTimer.restart() : acceptLatchTimer.stop()
    onTransferCallChanged: transferCall ? transferLatchTimer.restart() : transferLatchTimer.stop()
    onMergeInFlightChanged: mergeInFlight ? mergeLatchTimer.restart() : mergeLatchTimer.stop()
    onPendingActionNoticeChanged: pendingActionNotice !== "" ? pendingActionNoticeTimer.restart() : pendingActionNoticeTimer.stop()
    onTransferRequestedCallChanged: {
        if (!transferRequestedCall && pendingActionNotice === transferPendingNotice)
            pendingActionNotice = ""
    }
    onMergeUnconfirmedChanged: {
        if (!mergeUnconfirmed) {
            mergeRetryArmed = false
            if (pendingActionNotice === mergePendingNotice)
                pendingActionNotice = ""
        }
    }

    // Follows the transfer of the latched call, else of the marked one, else of the shown one.
    Connections {
        readonly property var trackedCall: root.transferCall ?? root.transferRequestedCall ?? mainWindow.call
        readonly property bool sentHere: root.transferCall !== null || root.transferRequestedCall !== null

        target: trackedCall && trackedCall.core ? trackedCall.core : null
        ignoreUnknownSignals: true
        function onTransferStateChanged() {
            root.showTransferState(target.transferState, sentHere)
        }
        function onStateChanged() {
            const held = root.transferCall ?? root.transferRequestedCall
            if (held && held.core && mainWindow.isFinishedState(held.core.state)) {
                root.transferRequestedCall = null
                root.clearTransferLatch()
            }
        }
    }
    DialGuard {
        id: transferGuard

        preDial: mainWindow.preDial
    }
    DialDispatch {
        id: transferDispatch

        objectName: "transferDispatch"
        guard: transferGuard
        placesCalls: false
        onDialled: target => {
            const source = root.pendingTransferSource
            root.pendingTransferSource = null
            root.initiateBlindTransfer(source, target)
        }
        onConfirmationRequested: (questionId, title, text, acceptText, rejectText) => {
            mainWindow.showConfirmationLambdaPopup(title, text, "", answer => transferDispatch.answer(questionId, answer === 1),
                                                   rejectText, acceptText)
        }
        onRefused: (title, text, retry) => {
            root.pendingTransferSource = null
            mainWindow.showInformationPopup(title, text, false)
        }
    }

    Timer {
        id: pendingActionNoticeTimer
        interval: root.pendingActionNoticeMs
        onTriggered: root.pendingActionNotice = ""
    }
    Timer {
        id: terminateLatchTimer
        interval: root.terminateLatchTimeoutMs
        onTriggered: root.terminatingCall = null
    }
    Timer {
        id: acceptLatchTimer
        interval: root.acceptLatchTimeoutMs
        onTriggered: root.acceptingCall = null
    }
    Timer {
        id: transferLatchTimer
        interval: root.transferLatchTimeoutMs
        onTriggered: root.clearTransferLatch()
    }
    Timer {
        id: mergeLatchTimer
        interval: root.mergeLatchTimeoutMs
        onTriggered: root.mergeInFlight = false
    }
}
