import QtQuick
import QtTest
import Tavrel
import "../Finder.js" as Finder

TestCase {
    id: root
    name: "CheckBox"
    when: windowShown
    // Shown, so that its controls take hover and focus.
    visible: true
    width: 300
    height: 300

    Component {
        id: checkBox
        CheckBox {
            width: 40
            height: 40
        }
    }

    function test_states_data() {
        return [
            { tag: "rest", checked: false, state: "rest", frame: "#c7f542", width: 2, fill: "#00000000", tick: false },
            { tag: "checked", checked: true, state: "rest", frame: "#c7f542", width: 2, fill: "#c7f542", tick: true },
            { tag: "checked hovered", checked: true, state: "hovered", frame: "#b2df2e", width: 3, fill: "#c7f542", tick: true },
            { tag: "focus by code", checked: false, state: "focused", frame: "#b2df2e", width: 3, fill: "#00000000", tick: false },
            { tag: "focus by tab", checked: false, state: "tab", frame: "#ffffff", width: 3, fill: "#00000000", tick: false },
            { tag: "focus by tab hovered", checked: true, state: "tabHovered", frame: "#ffffff", width: 3, fill: "#c7f542", tick: true },
            { tag: "disabled hovered", checked: false, state: "disabledHovered", frame: "#c7f542", width: 2, fill: "#00000000", tick: false }
        ]
    }
    function test_states(data) {
        var box = createTemporaryObject(checkBox, root, { "checked": data.checked, "x": 60 })
        if (data.state === "tab" || data.state === "tabHovered") {
            var before = createTemporaryObject(checkBox, root)
            before.forceActiveFocus()
            keyClick(Qt.Key_Tab)
            tryCompare(box, "keyboardFocus", true)
        }
        if (data.state === "focused")
            box.forceActiveFocus()
        if (data.state === "disabledHovered")
            box.enabled = false
        if (data.state === "hovered" || data.state === "tabHovered" || data.state === "disabledHovered") {
            mouseMove(box, 5, 5)
            if (data.state !== "disabledHovered")
                tryCompare(box, "hovered", true)
        }
        var rect = Finder.find(box.indicator, "box")
        compare(Finder.hex(rect.border.color), data.frame)
        compare(rect.border.width, data.width)
        compare(Finder.hex(rect.color), data.fill)
        compare(Finder.find(box.indicator, "tick").visible, data.tick)
    }

    function test_toggle() {
        var box = createTemporaryObject(checkBox, root)
        box.forceActiveFocus()
        keyClick(Qt.Key_Space)
        verify(box.checked)
        mouseClick(box)
        verify(!box.checked)
        compare(box.indicator.width, 20)
        compare(box.indicator.x, 10)
    }
}
