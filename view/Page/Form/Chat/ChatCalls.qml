import QtQuick
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// The calls a conversation places: its peer, or a group call to its participants. Every one
// passes the window's pre-dial gate and takes the window's dial latch, as any other dial does.
// A group call asks first, then the gate for each participant: a refused one is left out with
// its reason, one to confirm waits for the user's yes; the user's own entry is never invited.
// The conversation of a meeting calls the meeting: its waiting room in the call window, where
// Join dials the meeting's focus, as the meeting's history entry does; never its members.
Item {
    id: root

    // The window whose gate, latch and popups the calls use.
    required property var window
    property var chat: null
    // The contact behind the peer, when one is found: called through its addresses.
    property var contact: null
    property Item popupParent: null
    // The meeting the conversation belongs to (its ConferenceInfoGui), when the host knows it.
    property var meeting: null
    // The participants of the group call being asked for, one at a time, and those let through.
    property var pending: []
    property var approved: []
    property string subject: ""
    // The participant the gate is being asked about: invited by its own address when let through.
    property string current: ""
    property bool asking: false
    property bool stepping: false
    readonly property alias groupDispatch: groupDispatch

    function joinMeeting(): void {
        const calls = UtilsCpp.getOrCreateCallsWindow()
        if (calls && typeof calls.setupConference === "function")
            calls.setupConference(meeting)
        UtilsCpp.smartShowWindow(calls)
    }
    function oneOneCall(video: bool): void {
        if (meeting) {
            joinMeeting()
            return
        }
        const options = { "localVideoEnabled": video }
        if (contact) {
            window.startCallWithContact(contact, video, popupParent ?? window.contentItem, {})
            return
        }
        const core = chat ? chat.core : null
        const peer = core ? String(core.peerAddress ?? "") : ""
        if (peer !== "")
            window.dialThroughGate(peer, options, false)
    }
    function groupCall(): void {
        if (meeting) {
            joinMeeting()
            return
        }
        const core = chat ? chat.core : null
        if (!core || asking)
            return
        const room = String(core.chatRoomAddress ?? "")
        if (room !== "" && window.dialLatch.holds(room))
            return
        asking = true
        const popup = window.showConfirmationLambdaPopup("", Utils.textOr(qsTr("chat_view_group_call_toast_message"), "chat_view_group_call_toast_message",
                                                                          "Start a group call ?"), "", answer => {
            if (answer === 1)
                startGroupCall(core)
            else
                asking = false
        })
        if (popup)
            popup.closed.connect(() => Qt.callLater(() => {
                if (root.pending.length === 0 && groupDispatch.pending.id === undefined && !root.stepping)
                    root.asking = false
            }))
        else
            asking = false
    }
    function startGroupCall(core: var): void {
        const room = String(core.chatRoomAddress ?? "")
        if (room !== "" && !window.dialLatch.take(room)) {
            asking = false
            return
        }
        const addresses = []
        for (const participant of core.participants || []) {
            const participantCore = participant ? participant.core : null
            if (!participantCore || participantCore.isMe)
                continue
            const address = String(participantCore.sipAddress ?? "").trim()
            if (address !== "")
                addresses.push(address)
        }
        subject = String(core.title ?? "")
        approved = []
        pending = addresses
        askNext()
    }
    // The gate is asked about each participant in turn; a question to the user or a number still
    // being checked holds the others until it is decided.
    function askNext(): void {
        if (stepping || groupDispatch.pending.id !== undefined)
            return
        stepping = true
        while (pending.length > 0 && groupDispatch.pending.id === undefined) {
            const queue = pending.slice()
            const next = queue.shift()
            pending = queue
            current = next
            groupDispatch.dial(next, true, {})
        }
        stepping = false
        if (pending.length === 0 && groupDispatch.pending.id === undefined)
            finish()
    }
    function finish(): void {
        const invited = approved
        approved = []
        asking = false
        if (invited.length > 0)
            UtilsCpp.createGroupCall(subject, invited)
        else if (chat && chat.core)
            window.dialLatch.releaseFailed(String(chat.core.chatRoomAddress ?? ""))
    }

    visible: false

    DialGuard {
        id: groupGuard

        preDial: root.window.preDial
    }
    DialDispatch {
        id: groupDispatch

        objectName: "chatGroupCallDispatch"
        guard: groupGuard
        placesCalls: false
        onDialled: target => {
            if (root.current !== "")
                root.approved = root.approved.concat([root.current])
        }
        onPendingChanged: {
            if (pending.id === undefined && !root.stepping && root.asking)
                Qt.callLater(root.askNext)
        }
        onConfirmationRequested: (questionId, title, text, acceptText, rejectText) => {
            const popup = root.window.showConfirmationLambdaPopup(title, text, "", answer => groupDispatch.answer(questionId, answer === 1),
                                                                  rejectText, acceptText)
            // Closed without an answer: that participant is left out, the others go on.
            if (popup)
                popup.closed.connect(() => Qt.callLater(() => {
                    if (groupDispatch.pending && groupDispatch.pending.id === questionId)
                        groupDispatch.dropPending()
                }))
        }
        onRefused: (title, text, retry) => root.window.showInformationPopup(title, text, false)
    }
}
