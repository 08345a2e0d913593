import QtQuick

// Requests for the calls tab from outside it: show the tab, then its history at an address or
// its dialer. A request made while the page does not exist waits in the pending properties.
QtObject {
    id: root

    property string pendingCallAddress: ""
    property bool pendingCallSelect: false

    signal showCallsTab()
    signal openCallHistory(string address)
    signal openNewCallRequest()

    function goToCallHistory(address: string): void {
        pendingCallAddress = address ?? ""
        pendingCallSelect = true
        showCallsTab()
        openCallHistory(pendingCallAddress)
    }
    function goToNewCall(): void {
        showCallsTab()
        openNewCallRequest()
    }
}
