import QtQml
import QtQuick
import Tavrel

// The calls page wired to the main layout's router: a request to show a call, the dialer or a
// conversation is applied at once while the page is open, and a pending one when the page is
// created.
CallPage {
    id: root

    property var navigation: null

    Component.onCompleted: {
        if (navigation && navigation.pendingCallSelect) {
            navigation.pendingCallSelect = false
            selectCallByAddress(navigation.pendingCallAddress)
        }
        if (navigation && navigation.pendingChat) {
            const chat = navigation.pendingChat
            navigation.pendingChat = null
            // Once the page's first panel is in place: the conversation goes above it.
            Qt.callLater(() => root.showChat(chat))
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
        function onOpenChatRequest(chat: var): void {
            root.navigation.pendingChat = null
            root.showChat(chat)
        }
    }
}
