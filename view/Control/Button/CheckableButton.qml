import QtQuick
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// A button every activation toggles; the state shows in fill, border and icon.
Button {
    id: root

    property string iconUrl: ""
    property string checkedIconUrl: ""
    // False: presented to assistive technology as a plain button, never checkable or checked.
    property bool accessibleCheckedState: true

    style: ButtonStyle.checkable
    checkable: true
    color: styleValue("color", "normal") ?? DefaultStyle.surfaceControl
    pressedColor: styleValue("color", "pressed") ?? DefaultStyle.borderDefault
    checkedColor: styleValue("color", "checked") ?? DefaultStyle.main1_100
    hoveredColor: checked ? DefaultStyle.main1_200 : styleValue("color", "hovered") ?? DefaultStyle.surfaceHover
    borderColor: checked ? DefaultStyle.accent : styleValue("borderColor", "normal") ?? DefaultStyle.hairline
    // No pressed fill: pressing keeps the fill of the current state.
    backgroundColor: hovered ? hoveredColor : checked ? checkedColor : color
    contentImageColor: styleValue("image", "normal") ?? DefaultStyle.main2_900
    icon.source: checkedIconUrl !== "" && checked ? checkedIconUrl : iconUrl
    icon.width: Math.round(width * 0.58)
    icon.height: Math.round(width * 0.58)

    Accessible.role: Accessible.Button
    Accessible.checkable: accessibleCheckedState && checkable
    Accessible.checked: accessibleCheckedState && checked
    Accessible.onPressAction: {
        if (!root.enabled)
            return
        root.toggle()
        root.toggled()
        root.clicked()
    }
}
