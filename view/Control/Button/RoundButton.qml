import QtQuick
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// A circular button: as high as it is wide, its radius following the width.
Button {
    id: root

    textSize: Typography.p1s.pixelSize
    textWeight: Typography.p1s.weight
    padding: Utils.getSizeWithScreenRatio(16)
    radius: width * 2
    height: width
}
