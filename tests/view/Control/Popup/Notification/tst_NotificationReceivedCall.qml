import QtQuick
import QtTest
import SettingsCpp
import Tavrel

// The incoming-call window with a simulated call object (state, requests): masking, title,
// the action latch and closing when the call stops ringing.
TestCase {
    id: root
    name: "NotificationReceivedCall"
    when: windowShown

    Component {
        id: callComponent
        QtObject {
            property QtObject core: QtObject {
                property int state: TavrelEnums.CallState.IncomingReceived
                property bool isConference: false
                property int accepts: 0
                property var acceptArgs: []
                property int declines: 0
                function lAccept(withVideo) { accepts += 1; acceptArgs = acceptArgs.concat([withVideo]) }
                function lDecline() { declines += 1 }
            }
        }
    }
    Component {
        id: windowComponent
        NotificationReceivedCall {}
    }

    function init() {
        SettingsCpp.privacyMode = false
    }
    function cleanup() {
        SettingsCpp.privacyMode = false
    }
    function make(data) {
        const window = createTemporaryObject(windowComponent, root)
        window.notificationData = data
        window.visible = true
        return window
    }
    // The card is a popup: its items appear once the shown window has opened it.
    function find(window, name) {
        tryVerify(() => findChild(window.contentItem, name) !== null, 5000, name)
        return findChild(window.contentItem, name)
    }

    // Name, number and title masked under privacy mode, a conference subject's digits too.
    function test_masking_data() {
        return [
            { tag: "plain", privacy: false, data: { displayName: "0612345678", remoteNumber: "+33 6 12 34 56 78" },
              name: "0612345678", number: "+33 6 12 34 56 78", title: "0612345678, Incoming call" },
            { tag: "privacy", privacy: true, data: { displayName: "0612345678", remoteNumber: "+33 6 12 34 56 78" },
              name: "*******678", number: "+** * ** ** *6 78", title: "*******678, Incoming call" },
            { tag: "conference subject", privacy: true, data: { displayName: "Team 42 sync", isConferenceSubject: true, remoteNumber: "" },
              name: "Team ** sync", number: "", title: "Team ** sync, Incoming call" },
            { tag: "empty name", privacy: false, data: { displayName: "", remoteNumber: "" },
              name: "", number: "", title: "Incoming call" }
        ]
    }
    function test_masking(data) {
        SettingsCpp.privacyMode = data.privacy
        const window = make(data.data)
        compare(window.objectName, "incomingCallNotification")
        compare(find(window, "incomingCallName").text, data.name)
        compare(find(window, "incomingCallNumber").text, data.number)
        compare(find(window, "incomingCallNumber").visible, data.number !== "")
        compare(window.title, data.title)
    }

    // Switching privacy mode while the window is up re-masks at once.
    function test_maskingLive() {
        const window = make({ displayName: "0612345678", remoteNumber: "0612345678" })
        compare(window.title, "0612345678, Incoming call")
        SettingsCpp.privacyMode = true
        compare(find(window, "incomingCallName").text, "*******678")
        compare(find(window, "incomingCallNumber").text, "*******678")
        compare(window.title, "*******678, Incoming call")
    }

    // A double click sends one request and disables both buttons until the latch runs out;
    // then a second click sends again.
    function test_latch_data() {
        return [ { tag: "decline", button: "declineCallPopupButton" }, { tag: "accept", button: "acceptCallPopupButton" } ]
    }
    function test_latch(data) {
        const call = createTemporaryObject(callComponent, root)
        const window = make({ call: call, displayName: "Bob" })
        window.actionLatchTimeoutMs = 200
        const button = find(window, data.button)
        const other = find(window, data.button === "acceptCallPopupButton" ? "declineCallPopupButton" : "acceptCallPopupButton")
        verify(button.enabled)
        mouseClick(button)
        mouseClick(button)
        verify(window.actionInFlight)
        verify(!button.enabled)
        verify(!other.enabled)
        const count = () => data.button === "acceptCallPopupButton" ? call.core.accepts : call.core.declines
        compare(count(), 1)
        if (data.button === "acceptCallPopupButton")
            compare(call.core.acceptArgs, [false])
        tryCompare(window, "actionInFlight", false, 5000)
        verify(button.enabled)
        mouseClick(button)
        compare(count(), 2)
        verify(window.visible)
    }

    // Leaving IncomingReceived, whatever the cause, releases the latch and closes every window
    // of the call.
    function test_closesWhenRingingStops() {
        const call = createTemporaryObject(callComponent, root)
        const first = make({ call: call, displayName: "Bob" })
        const second = make({ call: call, displayName: "Bob" })
        mouseClick(find(first, "acceptCallPopupButton"))
        verify(!find(first, "acceptCallPopupButton").enabled)
        verify(find(second, "acceptCallPopupButton").enabled, "only the clicked window is latched")
        call.core.state = TavrelEnums.CallState.IncomingEarlyMedia
        verify(!first.actionInFlight)
        tryCompare(first, "visible", false)
        tryCompare(second, "visible", false)
    }

    // Without a call the buttons stay enabled, a click only latches, and the window stays.
    function test_noCall() {
        const window = make({ displayName: "Nobody" })
        window.actionLatchTimeoutMs = 100
        compare(window.state, TavrelEnums.CallState.IncomingReceived)
        const accept = find(window, "acceptCallPopupButton")
        verify(accept.enabled)
        mouseClick(accept)
        verify(window.actionInFlight)
        tryCompare(window, "actionInFlight", false, 5000)
        verify(window.visible)
    }

    // A new call in the data releases the latch.
    function test_newCallReleasesLatch() {
        const call = createTemporaryObject(callComponent, root)
        const window = make({ call: call })
        mouseClick(find(window, "declineCallPopupButton"))
        verify(window.actionInFlight)
        const other = createTemporaryObject(callComponent, root)
        window.notificationData = { call: other }
        verify(!window.actionInFlight)
    }
}
