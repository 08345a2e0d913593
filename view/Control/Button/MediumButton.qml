import QtQuick
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// Preset of the button: the b2 font, fixed paddings and a 16 by 16 icon.
Button {
    textSize: Typography.b2.pixelSize
    textWeight: Typography.b2.weight
    leftPadding: Utils.getSizeWithScreenRatio(16)
    rightPadding: Utils.getSizeWithScreenRatio(16)
    topPadding: Utils.getSizeWithScreenRatio(10)
    bottomPadding: Utils.getSizeWithScreenRatio(10)
    icon.width: Utils.getSizeWithScreenRatio(16)
    icon.height: Utils.getSizeWithScreenRatio(16)
}
