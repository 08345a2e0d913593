import QtQuick
import QtTest
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle
import "../Finder.js" as Finder

TestCase {
    id: root
    name: "IconLabelButton"
    when: windowShown
    // Shown, so that its controls take hover and focus.
    visible: true
    width: 400
    height: 300

    // Style sets are compared by identity, which initial properties would not keep.
    function makeWith(component, props) {
        var style = props ? props.style : undefined
        var rest = {}
        for (var key in props || {}) {
            if (key !== "style")
                rest[key] = props[key]
        }
        var made = createTemporaryObject(component, root, rest)
        verify(made)
        if (style !== undefined)
            made.style = style
        return made
    }

    Component {
        id: row
        IconLabelButton {
            width: 240
            height: 40
            text: "Settings"
            icon.source: AppIcons.settings
        }
    }

    function test_states_data() {
        return [
            { tag: "rest", state: "rest", bg: "#00000000", label: "#f4f1e9", icon: "#a0a0a0", shadow: false },
            { tag: "hovered", state: "hovered", bg: "#1f1f1f", label: "#ffffff", icon: "#ffffff", shadow: true },
            { tag: "pressed", state: "pressed", bg: "#2a2a2a", label: "#ffffff", icon: "#ffffff", shadow: true },
            { tag: "checked keeps rest colours", state: "checked", bg: "#2a2a2a", label: "#f4f1e9", icon: "#a0a0a0", shadow: false },
            { tag: "focused", state: "focused", bg: "#00000000", label: "#f4f1e9", icon: "#a0a0a0", shadow: true }
        ]
    }
    function test_states(data) {
        var button = createTemporaryObject(row, root)
        if (data.state === "hovered" || data.state === "pressed") {
            mouseMove(button, 5, 5)
            tryCompare(button, "hovered", true)
        }
        if (data.state === "pressed")
            mousePress(button, 5, 5)
        if (data.state === "checked") {
            button.checkable = true
            button.checked = true
        }
        if (data.state === "focused")
            button.forceActiveFocus()
        compare(Finder.hex(button.backgroundColor), data.bg)
        compare(Finder.hex(Finder.find(button, "label").color), data.label)
        compare(Finder.hex(Finder.find(button, "icon").colorizationColor), data.icon)
        compare(button.shadowEnabled, data.shadow)
        if (data.state === "pressed")
            mouseRelease(button, 5, 5)
    }

    function test_checkedNoBackground() {
        var button = makeWith(row, { "style": ButtonStyle.noBackground, "checkable": true, "checked": true })
        compare(Finder.hex(button.backgroundColor), "#1f260d")
        compare(Finder.hex(Finder.find(button, "label").color), "#a0a0a0")
    }

    function test_layout() {
        var button = createTemporaryObject(row, root)
        var icon = Finder.find(button, "icon")
        var label = Finder.find(button, "label")
        verify(icon.x < label.x)
        compare(label.horizontalAlignment, Text.AlignLeft)
        button.inverseLayout = true
        frames.waitForRendering(button)
        verify(icon.x > label.x, "the icon sits at the right end")
        compare(label.horizontalAlignment, Text.AlignLeft)
        button.inverseLayout = false
        button.centerContent = true
        button.text = "Go"
        frames.waitForRendering(button)
        compare(label.horizontalAlignment, Text.AlignHCenter)
        var middle = (icon.x + label.x + label.width) / 2
        fuzzyCompare(middle, button.contentItem.width / 2, 2)
    }

    function test_label() {
        var button = makeWith(row, { "text": "<b>bold</b> and a very very long label that cannot fit in the row" })
        var label = Finder.find(button, "label")
        compare(label.textFormat, Text.PlainText)
        verify(label.truncated)
        compare(label.lineCount, 1)
        button.text = ""
        verify(Finder.find(button, "icon").visible)
    }

    function test_bold_data() {
        return [
            { tag: "noBackground", style: "noBackground", bold: true },
            { tag: "noBackgroundRed", style: "noBackgroundRed", bold: true },
            { tag: "hoveredBackground", style: "hoveredBackground", bold: false },
            { tag: "copy", style: "noBackgroundLightBorder", bold: false }
        ]
    }
    function test_bold(data) {
        var button = makeWith(row, { "style": ButtonStyle[data.style] })
        var label = Finder.find(button, "label")
        compare(label.font.weight, Font.Normal)
        mouseMove(button, 5, 5)
        tryCompare(button, "hovered", true)
        compare(label.font.weight, data.bold ? Font.Bold : Font.Normal)
    }

    function test_ownColours() {
        var button = makeWith(row, { "contentImageColor": undefined, "hoveredImageColor": undefined, "pressedImageColor": undefined })
        compare(Finder.find(button, "icon").colorizationColor, undefined)
        mouseMove(button, 5, 5)
        tryCompare(button, "hovered", true)
        compare(Finder.find(button, "icon").colorizationColor, undefined)
    }
}
