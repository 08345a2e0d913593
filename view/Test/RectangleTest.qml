import QtQuick
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// Developer item: a fill and a 2 wide border in two random colours, at 20 % opacity.
Rectangle {
    color: Utils.genRandomColor()
    border.color: Utils.genRandomColor()
    border.width: 2
    opacity: 0.2
}
