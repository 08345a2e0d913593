import QtQuick
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// A message's only file when it is a video: a black square with a play mark. Nothing plays
// here; a left press opens the file with the desktop's handler.
Rectangle {
    id: root

    property ChatMessageContentGui contentGui: null

    color: DefaultStyle.grey_1000

    // Every bubble holds this view, hidden unless its message is one video: the icon is made
    // only where it shows.
    Loader {
        anchors.centerIn: parent
        width: Utils.getSizeWithScreenRatio(24)
        height: width
        active: root.visible
        sourceComponent: EffectImage {
            objectName: "videoPlayIcon"
            imageSource: AppIcons.playFill
            colorizationColor: DefaultStyle.main2_900
        }
    }
    MouseArea {
        objectName: "videoFileViewMouseArea"
        anchors.fill: parent
        enabled: root.visible
        acceptedButtons: Qt.LeftButton
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onEntered: UtilsCpp.setGlobalCursor(Qt.PointingHandCursor)
        onExited: UtilsCpp.restoreGlobalCursor()
        onPressed: mouse => {
            mouse.accepted = true
            if (root.contentGui && root.contentGui.core)
                root.contentGui.core.lOpenFile()
        }
    }
}
