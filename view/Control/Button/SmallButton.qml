import QtQuick
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// Preset of the button: the b3 font, fixed paddings and a 14 by 14 icon.
Button {
    textSize: Typography.b3.pixelSize
    textWeight: Typography.b3.weight
    leftPadding: Utils.getSizeWithScreenRatio(12)
    rightPadding: Utils.getSizeWithScreenRatio(12)
    topPadding: Utils.getSizeWithScreenRatio(6)
    bottomPadding: Utils.getSizeWithScreenRatio(6)
    icon.width: Utils.getSizeWithScreenRatio(14)
    icon.height: Utils.getSizeWithScreenRatio(14)
}
