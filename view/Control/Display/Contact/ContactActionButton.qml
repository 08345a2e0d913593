import QtQuick
import QtQuick.Controls.Basic as Control
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// A round action of a contact row (call, video call, message): the look of an IconButton in the
// grey style (background by state, keyboard-focus ring, veil while disabled, tinted icon,
// pointing hand) in four objects and a dozen bindings. The styled button evaluates some forty
// bindings and makes its loaders and layouts for each of the three actions of every row a list
// makes as it scrolls; these rows need none of its styles, texts, tooltips or shadow.
Control.AbstractButton {
    id: root

    // As the styled button's: the focus ring shows while this is true.
    property bool keyboardFocus: FocusHelper.keyboardFocus
    // The grey set, read once: its colours are the engine's constants.
    readonly property var look: ButtonStyle.grey
    readonly property color restingColor: look.color.normal

    // The round's size, the rows' 45 units by default. The implicit size is this alone: made
    // of the paddings below, which follow the size, it changed with every placing by the row's
    // layout (and as the icon loaded) and cost each new row another layout pass.
    property real diameter: Utils.getSizeWithScreenRatio(45)

    implicitWidth: diameter
    implicitHeight: diameter
    hoverEnabled: enabled
    activeFocusOnTab: true
    // The content is the icon's own square, centred whatever size the button is given and on
    // whole pixels, as the styled button's centring anchors put it: at half a pixel (45 units
    // round a 24 icon) its strokes were drawn blurred over two pixels.
    leftPadding: Math.round((width - icon.width) / 2)
    rightPadding: width - icon.width - leftPadding
    topPadding: Math.round((height - icon.height) / 2)
    bottomPadding: height - icon.height - topPadding
    icon.width: Utils.getSizeWithScreenRatio(24)
    icon.height: Utils.getSizeWithScreenRatio(24)

    background: Rectangle {
        // Fully round, as the styled button's radius beyond half the height draws it.
        radius: height / 2
        color: root.pressed ? root.look.color.pressed
                            : root.hovered || (root.enabled && root.activeFocus) ? root.look.color.hovered : root.look.color.normal
        border.color: root.keyboardFocus ? root.look.borderColor.keybaordFocused : root.look.borderColor.normal
        border.width: root.keyboardFocus ? Utils.getSizeWithScreenRatio(DefaultStyle.focusRingWidth ?? 2)
                                         : String(root.look.borderColor.normal) !== "#00000000" ? 1 : 0
    }
    // The icon comes tinted from the application's image provider, at its size.
    contentItem: Image {
        objectName: "icon"
        readonly property color tint: root.pressed ? root.look.image.pressed
                                                   : root.hovered ? root.look.image.hovered : root.look.image.normal
        fillMode: Image.PreserveAspectFit
        sourceSize.width: Math.floor(root.icon.width)
        sourceSize.height: Math.floor(root.icon.height)
        source: String(root.icon.source) === "" ? ""
                                                : String(root.icon.source) + (String(root.icon.source).includes("?") ? "&" : "?")
                                                  + "color=" + String(tint).replace("#", "%23")
        smooth: true
    }
    // The veil over a disabled button, as the styled button's over its opaque background.
    Rectangle {
        objectName: "veil"
        anchors.fill: parent
        z: 1
        radius: height / 2
        color: root.restingColor.hslLightness > 0.5 ? DefaultStyle.grey_0 : DefaultStyle.grey_400
        opacity: 0.5
        visible: !root.enabled
    }
    // The pointing hand while the pointer is over the button; passive, presses still reach it.
    HoverHandler {
        objectName: "pointer"
        enabled: root.enabled
        cursorShape: Qt.PointingHandCursor
    }
}
