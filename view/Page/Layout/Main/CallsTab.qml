import QtQml
import QtQuick
import Tavrel

// PLACEHOLDER of the calls page (call history, dialer, call details): its title, and the
// interface the main layout drives. It keeps the last request so that a screen test can see it.
PlaceholderPage {
    id: root

    property var navigation: null
    // The page's numeric pad popup; the placeholder has none.
    property var numericPadPopup: null
    // "history", "dialer" or "select:<address>": the last request the page took.
    property string lastRequest: ""

    signal createContactRequested(string name, string address)

    function goToCallHistory(): void {
        lastRequest = "history"
    }
    function resetToDialer(): void {
        lastRequest = "dialer"
    }
    function selectCallByAddress(address: string): void {
        lastRequest = "select:" + address
    }

    objectName: "callsPage"
    title: "Calls"

    Component.onCompleted: {
        if (navigation && navigation.pendingCallSelect) {
            navigation.pendingCallSelect = false
            selectCallByAddress(navigation.pendingCallAddress)
        }
    }
    Connections {
        target: root.navigation
        ignoreUnknownSignals: true

        function onOpenCallHistory(address: string): void {
            root.navigation.pendingCallSelect = false
            root.selectCallByAddress(address)
        }
        function onOpenNewCallRequest(): void {
            root.resetToDialer()
        }
    }
}
