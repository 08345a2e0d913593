import QtQuick
import QtQuick.Controls.Basic as Control
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// The module's spinner: the busy icon in indicatorColor, one turn every 15000 ms while it is
// effectively visible, 60 by 60 (scaled) unless the host sizes it.
Item {
    id: root

    property color indicatorColor: DefaultStyle.main1_500_main
    property alias indicatorWidth: busyIndicator.width
    property alias indicatorHeight: busyIndicator.height

    width: busyIndicator.width
    height: busyIndicator.height

    Control.BusyIndicator {
        id: busyIndicator
        objectName: "busyIndicator"
        anchors.centerIn: parent
        width: Utils.getSizeWithScreenRatio(60)
        height: width
        running: root.visible
        contentItem: EffectImage {
            id: busyImage
            objectName: "busyImage"
            imageWidth: root.width
            imageHeight: root.height
            imageSource: AppIcons.busyIndicator
            colorizationColor: root.indicatorColor
            RotationAnimator on rotation {
                objectName: "rotation"
                running: busyIndicator.running
                from: 0
                to: 360
                duration: 15000
                loops: Animation.Infinite
            }
        }
    }
}
