import QtQuick
import Tavrel

// Test fixture, not a product window: the conversations page, which no window of the program
// places, in a window of the application's own kind (its toasts and waiting popup).
AbstractWindow {
    id: mainWindow

    readonly property alias page: chatPage

    objectName: "chatPageTestWindow"
    width: 1200
    height: 800
    visible: true
    color: DefaultStyle.grey_0

    ChatPage {
        id: chatPage

        anchors.fill: parent
    }
}
