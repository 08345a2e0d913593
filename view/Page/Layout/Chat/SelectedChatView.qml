import QtQuick
import Tavrel

// PLACEHOLDER of the chat pages' conversation view: it takes the call and the chat and offers
// an empty header content, until the chat pages land (chat is off by default).
FocusScope {
    id: root

    property var call: null
    property var chat: null
    readonly property alias callHeaderContent: headerContent

    Item {
        id: headerContent

        implicitHeight: 0
    }
}
