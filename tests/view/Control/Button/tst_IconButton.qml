import QtQuick
import QtTest
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle
import "../Finder.js" as Finder

TestCase {
    id: root
    name: "IconButton"
    when: windowShown
    // Shown, so that its controls take hover and focus.
    visible: true
    width: 300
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
        id: iconButton
        IconButton {
            width: 36
            height: 36
            icon.source: AppIcons.star
        }
    }

    // Fill and icon by state: pressed wins, then hovered or focused; checked changes nothing.
    function test_states_data() {
        return [
            { tag: "rest", state: "rest", fill: "#00000000", icon: "#a0a0a0" },
            { tag: "hovered", state: "hovered", fill: "#1f1f1f", icon: "#ffffff" },
            { tag: "pressed", state: "pressed", fill: "#2a2a2a", icon: "#ffffff" },
            { tag: "focused by code", state: "focused", fill: "#1f1f1f", icon: "#a0a0a0" },
            { tag: "checked", state: "checked", fill: "#00000000", icon: "#a0a0a0" }
        ]
    }
    function test_states(data) {
        var button = createTemporaryObject(iconButton, root)
        if (data.state === "hovered" || data.state === "pressed") {
            mouseMove(button, 5, 5)
            tryCompare(button, "hovered", true)
        }
        if (data.state === "pressed")
            mousePress(button, 5, 5)
        if (data.state === "focused")
            button.forceActiveFocus()
        if (data.state === "checked") {
            button.checkable = true
            button.checked = true
        }
        compare(Finder.hex(button.background.color), data.fill)
        compare(Finder.hex(button.contentItem.colorizationColor), data.icon)
        compare(button.background.border.width, 0)
        if (data.state === "pressed")
            mouseRelease(button, 5, 5)
    }

    function test_defaults() {
        var button = makeWith(iconButton, { "text": "hidden" })
        compare(button.icon.width, 24)
        compare(button.radius, 5)
        compare(button.style, ButtonStyle.hoveredBackground)
        compare(Finder.find(button, "label"), null)
        button.width = undefined
        button.height = undefined
        compare(button.implicitWidth, button.leftPadding + button.rightPadding)
    }

    // The veil covers only an opaque resting fill.
    function test_disabled_data() {
        return [
            { tag: "transparent", style: "noBackground", veil: false },
            { tag: "grey", style: "grey", veil: true }
        ]
    }
    function test_disabled(data) {
        var button = makeWith(iconButton, { "style": ButtonStyle[data.style], "enabled": false })
        compare(Finder.find(button, "veil").visible, data.veil)
        mouseMove(button, 5, 5)
        verify(!button.hovered)
    }

    function test_keyboardRing() {
        var first = createTemporaryObject(iconButton, root)
        var second = makeWith(iconButton, { "x": 50 })
        first.forceActiveFocus()
        keyClick(Qt.Key_Tab)
        tryCompare(second, "keyboardFocus", true)
        compare(Finder.hex(second.background.border.color), "#c7f542")
        compare(second.background.border.width, 2)
    }
}
