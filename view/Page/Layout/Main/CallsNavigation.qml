import QtQuick

// Requests for the calls tab from outside it: show the tab, then its history at an address, its
// dialer or a conversation. A request made while the page does not exist waits in the pending
// properties.
QtObject {
    id: root

    property string pendingCallAddress: ""
    property bool pendingCallSelect: false
    // A handle of its own: the asker's (a notification's) goes with the asker.
    property var pendingChat: null

    signal showCallsTab()
    signal openCallHistory(string address)
    signal openNewCallRequest()
    signal openChatRequest(var chat)

    function goToCallHistory(address: string): void {
        pendingCallAddress = address ?? ""
        pendingCallSelect = true
        showCallsTab()
        openCallHistory(pendingCallAddress)
    }
    function openChat(chat: var): void {
        if (!chat || typeof chat.newHandle !== "function")
            return
        pendingChat = chat.newHandle()
        showCallsTab()
        openChatRequest(pendingChat)
    }
    function goToNewCall(): void {
        showCallsTab()
        openNewCallRequest()
    }
}
