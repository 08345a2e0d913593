import QtQuick
import QtQuick as Quick
import QtQuick.Controls.Basic as Control
import QtQuick.Layouts
import CustomControls
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// The styled push button: colours per state from a style set, a keyboard-focus ring, a veil
// over a disabled button, an optional shadow, two tooltips and a pointing-hand cursor.
Control.Button {
    id: root

    property var style
    property bool asynchronous: false

    // A style entry counts as given when it is neither undefined, null, false nor "".
    function styleValue(group: string, key: string): var {
        if (!root.style || !root.style[group])
            return undefined
        const value = root.style[group][key]
        return value === undefined || value === null || value === false || value === "" ? undefined : value
    }
    function darker(value: var, factor: real): var {
        return value === undefined || value === null ? undefined : Qt.darker(value, factor)
    }

    property color color: styleValue("color", "normal") ?? DefaultStyle.main1_500_main
    property color hoveredColor: styleValue("color", "hovered") ?? Qt.darker(color, 1.05)
    property color pressedColor: styleValue("color", "pressed") ?? Qt.darker(color, 1.1)
    property color checkedColor: styleValue("color", "checked") ?? styleValue("color", "pressed") ?? Qt.darker(color, 1.1)
    property color backgroundColor: checkable && checked ? checkedColor : pressed ? pressedColor : hovered ? hoveredColor : color

    property color textColor: styleValue("text", "normal") ?? DefaultStyle.grey_0
    property color hoveredTextColor: styleValue("text", "hovered") ?? Qt.darker(textColor, 1.05)
    property color pressedTextColor: styleValue("text", "pressed") ?? Qt.darker(textColor, 1.1)
    readonly property color stateTextColor: (checkable && checked) || pressed ? pressedTextColor : hovered ? hoveredTextColor : textColor

    property var contentImageColor: style && style.image ? style.image.normal : DefaultStyle.main2_600
    property var hoveredImageColor: styleValue("image", "hovered") ?? darker(contentImageColor, 1.05)
    property var pressedImageColor: styleValue("image", "pressed") ?? darker(contentImageColor, 1.1)
    property var checkedImageColor: styleValue("image", "checked") ?? darker(contentImageColor, 1.1)
    property var colorizationColor: checkable && checked ? checkedImageColor : pressed ? pressedImageColor : hovered ? hoveredImageColor : contentImageColor

    property color borderColor: styleValue("borderColor", "normal") ?? "transparent"
    property real borderWidth: styleValue("borderColor", "normal") !== undefined && String(styleValue("borderColor", "normal")) !== "#00000000" ? 1 : 0
    property color keyboardFocusedBorderColor: styleValue("borderColor", "keybaordFocused") ?? DefaultStyle.focusRingColor ?? DefaultStyle.main2_900
    property real keyboardFocusedBorderWidth: Utils.getSizeWithScreenRatio(DefaultStyle.focusRingWidth ?? 2)
    property bool keyboardFocus: FocusHelper.keyboardFocus
    property bool hasNavigationFocus: enabled && (activeFocus || hovered)
    property color disabledFilterColor: color.hslLightness > 0.5 ? DefaultStyle.grey_0 : DefaultStyle.grey_400
    property bool shadowEnabled: false
    property real radius: Utils.getSizeWithScreenRatio(DefaultStyle.radius ?? 8)
    property real textSize: Utils.getSizeWithScreenRatio(18)
    property real textWeight: Typography.b1.weight
    property int capitalization: Font.MixedCase
    property bool underline: false
    property var textFormat: Quick.Text.AutoText
    property var textHAlignment: Quick.Text.AlignHCenter

    // The text turns bold on hover or press only for these two sets themselves.
    readonly property bool boldOnHover: (hovered || pressed) && (style === ButtonStyle.noBackground || style === ButtonStyle.noBackgroundRed)
    // Which content the button shows: 0 icon and text, 1 text, 2 icon, 3 nothing.
    readonly property int contentKind: text !== "" && String(icon.source) !== "" ? 0 : text !== "" ? 1 : String(icon.source) !== "" ? 2 : 3
    readonly property Item contentLayout: contentLoader ? contentLoader.item : null

    hoverEnabled: enabled
    activeFocusOnTab: true
    icon.source: style && style.iconSource ? style.iconSource : ""
    spacing: Utils.getSizeWithScreenRatio(DefaultStyle.spaceSm ?? 8)
    ToolTip.visible: false
    ToolTip.delay: 500

    background: Loader {
        asynchronous: root.asynchronous
        sourceComponent: Item {
            width: root.width
            height: root.height
            Rectangle {
                id: fill
                objectName: "fill"
                anchors.fill: parent
                color: root.backgroundColor
                radius: root.radius
                border.color: root.keyboardFocus ? root.keyboardFocusedBorderColor : root.borderColor
                border.width: root.keyboardFocus ? root.keyboardFocusedBorderWidth : root.borderWidth
                // A fill with neither colour nor border (a flat button at rest) draws nothing:
                // hidden then, no node the software scene graph walks at every frame.
                visible: color.a > 0 || (border.width > 0 && border.color.a > 0)
            }
            // Made only while shown: each blur bakes its shaders when it is created.
            ShadowLoader {
                objectName: "shadow"
                anchors.fill: fill
                active: root.shadowEnabled
                visible: root.shadowEnabled
                opacity: root.shadowEnabled ? 0.5 : 0
                shadowSource: fill
                shadowColor: DefaultStyle.grey_1000
                shadowRadius: 4
                shadowSamples: 9
            }
        }
    }

    contentItem: Item {
        // Nothing to show (the dial pad's *, 0 and # draw their own texts) is no shown item: the
        // software scene graph walks every shown item's node at each frame.
        visible: root.contentKind !== 3
        implicitWidth: contentLoader.item ? contentLoader.item.implicitWidth : 0
        implicitHeight: contentLoader.item ? contentLoader.item.implicitHeight : 0
        Loader {
            id: contentLoader
            anchors.fill: parent
            // The same kind keeps the shown layout, which follows text and icon by binding.
            // A text alone is the label itself, with no item around it, and nothing to show is
            // no item at all: the software scene graph walks every shown item's node at each
            // frame, the text cursor's blinks too.
            sourceComponent: [iconTextLayout, textElement, iconLayout, null][root.contentKind]
        }
    }

    Component {
        id: textElement
        Text {
            objectName: "label"
            property bool cut: implicitWidth > width + 0.5
            readonly property bool textCut: cut
            // The loader's size, always: the module's text sizes itself to its text, and that
            // binding outlives the loader's resize, so a new text (Connect after "Connecting…")
            // shrank the label to its own width, cut it and drew it at the left.
            width: parent ? parent.width : implicitWidth
            height: parent ? parent.height : implicitHeight
            text: root.text
            textFormat: root.textFormat
            horizontalAlignment: root.textHAlignment
            verticalAlignment: Quick.Text.AlignVCenter
            maximumLineCount: 1
            wrapMode: Quick.Text.WrapAnywhere
            elide: Quick.Text.ElideRight
            color: root.stateTextColor
            font.family: DefaultStyle.defaultFont
            font.pixelSize: root.textSize
            font.weight: root.boldOnHover ? Font.Bold : root.textWeight
            font.capitalization: root.capitalization
            font.underline: root.underline
        }
    }
    Component {
        id: iconTextLayout
        Item {
            readonly property bool textCut: label.item ? label.item.cut : false
            // The whole text's width, not the row's: the row's label is capped by the button's
            // own width, which follows this width, so a button laid out before it had a width
            // kept its label at nothing.
            implicitWidth: root.icon.width + root.spacing + (label.item ? label.item.implicitWidth : 0)
            implicitHeight: row.implicitHeight
            RowLayout {
                id: row
                anchors.centerIn: parent
                spacing: root.spacing
                EffectImage {
                    objectName: "icon"
                    Layout.preferredWidth: root.icon.width
                    Layout.preferredHeight: root.icon.height
                    imageSource: root.icon.source
                    colorizationColor: root.colorizationColor
                }
                Loader {
                    id: label
                    sourceComponent: textElement
                    Layout.preferredWidth: item ? item.implicitWidth : 0
                    Layout.maximumWidth: Math.max(0, root.availableWidth - root.icon.width - root.spacing)
                    Layout.fillHeight: true
                }
            }
        }
    }
    Component {
        id: iconLayout
        // The icon itself, with no item around it; the disabled one lies over it, as its child.
        EffectImage {
            readonly property bool textCut: false
            objectName: "icon"
            imageWidth: root.icon.width
            imageHeight: root.icon.height
            imageSource: root.icon.source
            colorizationColor: root.colorizationColor
            EffectImage {
                objectName: "disabledIcon"
                anchors.fill: parent
                visible: !root.enabled
                opacity: 0.5
                imageWidth: root.icon.width
                imageHeight: root.icon.height
                imageSource: root.icon.source
                colorizationColor: DefaultStyle.grey_0
            }
        }
    }

    // The veil over a disabled button whose resting background is not fully transparent.
    Rectangle {
        objectName: "veil"
        anchors.fill: parent
        z: 1
        radius: root.radius
        color: root.disabledFilterColor
        opacity: 0.5
        visible: !root.enabled && root.color.a !== 0
    }

    // Each tooltip is made while the pointer is over the button and it has something to say,
    // not with every button: a list's rows hold many buttons, and a tooltip is a popup. A
    // loader holds nothing while it is off (a tooltip is no item: an item carries it), and is
    // hidden then: a shown item, empty or not, is a node the software scene graph walks at
    // every frame. The tooltip's parent is the button, so the loader's own visibility is not its.
    Loader {
        objectName: "toolTipMaker"
        visible: active
        active: root.hovered && root.ToolTip.text !== ""
        sourceComponent: Item {
            readonly property alias tip: buttonToolTip

            ToolTip {
                id: buttonToolTip

                objectName: "buttonToolTip"
                parent: root
                text: root.ToolTip.text
                delay: root.ToolTip.delay
                visible: root.hovered && root.ToolTip.text !== ""
            }
        }
    }
    Loader {
        objectName: "cutTextToolTipMaker"
        visible: active
        active: root.hovered && root.contentLayout !== null && root.contentLayout.textCut
        sourceComponent: Item {
            readonly property alias tip: cutTextToolTip

            ToolTip {
                id: cutTextToolTip

                objectName: "cutTextToolTip"
                parent: root
                text: root.text
                delay: 500
                visible: root.hovered && root.contentLayout !== null && root.contentLayout.textCut
            }
        }
    }

    // The pointing hand while the pointer is over the control; passive, so presses, clicks
    // and hover still reach the control.
    HoverHandler {
        id: pointer
        objectName: "pointer"
        enabled: root.enabled
        cursorShape: Qt.PointingHandCursor
    }
}
