import QtQuick as Quick

// A clipped area that scrolls vertically over content sized to its children.
Quick.Flickable {
    width: parent ? parent.width : 0
    contentWidth: contentItem.childrenRect.width
    contentHeight: contentItem.childrenRect.height
    clip: true
    flickableDirection: Quick.Flickable.VerticalFlick
}
