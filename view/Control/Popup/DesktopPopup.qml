import QtQuick

// A bare, transparent, top-level window whose children are the popup's content; as large as
// its first content child. The host shows it.
Window {
    id: root

    // The data list, so that popups as well as items can be declared in a derived window.
    default property alias _content: content.data

    color: "transparent"
    objectName: "__internalWindow"
    opacity: 1.0
    transientParent: null
    height: content.children.length > 0 ? content.children[0].height : 0
    width: content.children.length > 0 ? content.children[0].width : 0

    Item {
        id: content
        anchors.fill: parent
        focus: false
    }
}
