import QtQuick
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// The animated picture of a message's only file, drawn from the file itself. A press opens it
// with the desktop's handler; clicks go on to the bubble below.
AnimatedImage {
    id: root

    property ChatMessageContentGui contentGui: null
    readonly property string filePath: contentGui && contentGui.core ? contentGui.core.filePath : ""

    source: filePath !== "" && UtilsCpp.isAnimatedImage(filePath) ? Utils.fileUrl(filePath) : ""
    fillMode: Image.PreserveAspectFit
    autoTransform: true
    mipmap: false

    MouseArea {
        objectName: "animatedImageFileViewMouseArea"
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
