import QtQuick
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// An icon-only push button: a plain background and one tinted icon; no text is drawn.
Button {
    id: root

    icon.width: Utils.getSizeWithScreenRatio(24)
    icon.height: Utils.getSizeWithScreenRatio(24)
    radius: Utils.getSizeWithScreenRatio(5)
    style: ButtonStyle.hoveredBackground

    background: Rectangle {
        radius: root.radius
        color: root.pressed ? root.pressedColor : root.hovered || root.hasNavigationFocus ? root.hoveredColor : root.color
        border.color: root.keyboardFocus ? root.keyboardFocusedBorderColor : root.borderColor
        border.width: root.keyboardFocus ? root.keyboardFocusedBorderWidth : root.borderWidth
    }
    contentItem: EffectImage {
        imageSource: root.icon.source
        imageWidth: root.icon.width
        imageHeight: root.icon.height
        colorizationColor: root.pressed ? root.pressedImageColor : root.hovered ? root.hoveredImageColor : root.contentImageColor
    }
}
