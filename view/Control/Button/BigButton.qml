import QtQuick
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// Preset of the button: the b1 font, fixed paddings and a 24 by 24 icon.
Button {
    textSize: Typography.b1.pixelSize
    textWeight: Typography.b1.weight
    leftPadding: Utils.getSizeWithScreenRatio(20)
    rightPadding: Utils.getSizeWithScreenRatio(20)
    topPadding: Utils.getSizeWithScreenRatio(11)
    bottomPadding: Utils.getSizeWithScreenRatio(11)
    icon.width: Utils.getSizeWithScreenRatio(24)
    icon.height: Utils.getSizeWithScreenRatio(24)
}
