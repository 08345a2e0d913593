import QtQuick
import UtilsCpp
import Tavrel

// The picture of a message's only file: its thumbnail, fitted and turned by its orientation.
// A press opens the file with the desktop's handler; clicks go on to the bubble below.
Image {
    id: root

    property ChatMessageContentGui contentGui: null

    source: contentGui && contentGui.core && contentGui.core.thumbnail ? contentGui.core.thumbnail : ""
    fillMode: Image.PreserveAspectFit
    autoTransform: true
    mipmap: false

    MouseArea {
        objectName: "imageFileViewMouseArea"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        propagateComposedEvents: true
        onEntered: UtilsCpp.setGlobalCursor(Qt.PointingHandCursor)
        onExited: UtilsCpp.restoreGlobalCursor()
        onPressed: mouse => {
            mouse.accepted = true
            if (root.contentGui && root.contentGui.core)
                root.contentGui.core.lOpenFile()
        }
        onClicked: mouse => mouse.accepted = false
        onDoubleClicked: mouse => mouse.accepted = false
        onPressAndHold: mouse => mouse.accepted = false
    }
}
