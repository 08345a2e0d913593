import QtQuick
import SettingsCpp
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// The call window's invitations into its conference. Invitees wait here for the pre-dial gate,
// one at a time: an invitation calls the address on our behalf, so a refused one is not invited
// and one to confirm waits for the user's answer in the window's question popup. They live in
// the window, not in the participants page: the page closes when the window moves to an invited
// party's call, and the invitees still queued, or the question being asked, must not go with it.
Item {
    id: root

    // The calls window: its pre-dial gate and its popups.
    required property var window
    // The participants page's list while it is open: its rows show each invitation at once.
    property var shownList: null
    // {address, conference}: the conference (its core) each invitee was asked for. Not the call
    // handle: the window drops the handle it showed when it moves to another call.
    property var inviteQueue: []
    property string invitee: ""
    property var inviteeConference: null
    property bool inviting: false
    property var toldConferences: []
    readonly property alias dispatch: inviteDispatch

    // Queues the addresses for the conference of that call (the window's shown call).
    function inviteThroughGate(addresses: var, call: var): void {
        const conference = call && call.core && call.core.conference ? call.core.conference.core : null
        if (!conference)
            return
        const queue = inviteQueue.slice()
        for (let i = 0; i < (addresses ? addresses.length : 0); ++i)
            if (String(addresses[i]).trim() !== "")
                queue.push({ "address": String(addresses[i]).trim(), "conference": conference })
        inviteQueue = queue
        inviteNext()
    }
    function inviteNext(): void {
        if (inviting || inviteDispatch.pending.id !== undefined)
            return
        inviting = true
        while (inviteQueue.length > 0) {
            const queue = inviteQueue.slice()
            const next = queue.shift()
            inviteQueue = queue
            invitee = next.address
            inviteeConference = next.conference
            inviteDispatch.dial(invitee, true, {})
            if (inviteDispatch.pending.id !== undefined)
                break
        }
        if (inviteDispatch.pending.id === undefined) {
            invitee = ""
            inviteeConference = null
        }
        inviting = false
    }
    // The gate let the invitee through: the shown list gives it a pending row and invites it
    // when it shows that conference; else the conference itself is asked. A conference gone
    // meanwhile invites nobody.
    function invite(address: string, conference: var): void {
        if (!conference)
            return
        // Each conference tells its failed invitations here once connected, whether or not the
        // participants page is still open; a conference that goes takes its connection.
        if (toldConferences.indexOf(conference) < 0) {
            conference.invitationFailed.connect(root.invitationFailed)
            toldConferences = toldConferences.concat([conference])
        }
        const shownCall = shownList && shownList.currentCall ? shownList.currentCall.core : null
        if (shownCall && shownCall.conference && shownCall.conference.core === conference) {
            shownList.addAddresses([address])
            return
        }
        conference.inviteAddresses([address])
    }

    // An invitation refused, blocked or not answered: one toast says whom it was for and why,
    // the number masked in privacy mode. The conference tells refusals; the participants page the
    // invitations nobody answered. The invitation's own call, when it fails, tells nothing
    // itself (CallsWindow.callEnded).
    function invitationFailed(address: string, reason: string): void {
        const party = UtilsCpp.formatRemoteParty(address)
        const name = party && party.primaryText ? party.primaryText : address
        const message = Utils.textOr(qsTr("conference_invitation_failed_message"), "conference_invitation_failed_message",
                                     "%1 did not join the meeting").arg(name)
        // The reason after the party: some reasons are sentences of their own.
        const told = reason ? message + ": " + reason : message
        window.showInformationPopup(Utils.textOr(qsTr("conference_invitation_failed_title"), "conference_invitation_failed_title",
                                                 "Invitation failed"),
                                    UtilsCpp.maskPhone(/[.!?]$/.test(told) ? told : told + ".", SettingsCpp.privacyMode), false)
    }

    visible: false


    DialGuard {
        id: inviteGuard

        preDial: root.window.preDial
    }
    DialDispatch {
        id: inviteDispatch

        objectName: "participantInviteDispatch"
        guard: inviteGuard
        placesCalls: false
        onDialled: target => {
            if (root.invitee !== "" && root.inviteeConference)
                root.invite(root.invitee, root.inviteeConference)
        }
        // A question answered, decided or dropped: the next invitee's turn.
        onPendingChanged: {
            if (pending.id === undefined && !root.inviting)
                Qt.callLater(root.inviteNext)
        }
        onConfirmationRequested: (questionId, title, text, acceptText, rejectText) => {
            const popup = root.window.showConfirmationLambdaPopup(title, text, "", answer => inviteDispatch.answer(questionId, answer === 1),
                                                                  rejectText, acceptText)
            // Closed without an answer (Escape): that invitee is dropped and the others go on.
            if (popup)
                popup.closed.connect(() => Qt.callLater(() => {
                    if (inviteDispatch.pending && inviteDispatch.pending.id === questionId)
                        inviteDispatch.dropPending()
                }))
        }
        onRefused: (title, text, retry) => root.window.showInformationPopup(title, text, false)
    }
}
