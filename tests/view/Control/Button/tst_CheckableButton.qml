import QtQuick
import QtTest
import Tavrel
import "../Finder.js" as Finder

TestCase {
    id: root
    name: "CheckableButton"
    when: windowShown
    // Shown, so that its controls take hover and focus.
    visible: true
    width: 300
    height: 300

    Component {
        id: checkable
        CheckableButton {
            width: 55
            height: 55
            iconUrl: AppIcons.microphone
            checkedIconUrl: AppIcons.microphoneSlash
        }
    }

    function test_states_data() {
        return [
            { tag: "unchecked", checked: false, state: "rest", fill: "#161616", border: "#2a2a2a", icon: "#f4f1e9" },
            { tag: "unchecked hovered", checked: false, state: "hovered", fill: "#1f1f1f", border: "#2a2a2a", icon: "#ffffff" },
            { tag: "unchecked pressed by mouse", checked: false, state: "pressed", fill: "#1f1f1f", border: "#2a2a2a", icon: "#c7f542" },
            { tag: "checked", checked: true, state: "rest", fill: "#1f260d", border: "#c7f542", icon: "#c7f542" },
            { tag: "checked hovered", checked: true, state: "hovered", fill: "#2c3712", border: "#c7f542", icon: "#c7f542" }
        ]
    }
    function test_states(data) {
        var button = createTemporaryObject(checkable, root, { "checked": data.checked })
        if (data.state !== "rest") {
            mouseMove(button, 5, 5)
            tryCompare(button, "hovered", true)
        }
        if (data.state === "pressed")
            mousePress(button, 5, 5)
        var fill = Finder.find(button.background, "fill")
        compare(Finder.hex(fill.color), data.fill)
        compare(Finder.hex(fill.border.color), data.border)
        compare(fill.border.width, 1)
        compare(Finder.hex(button.colorizationColor), data.icon)
        if (data.state === "pressed")
            mouseRelease(button, 5, 5)
    }

    // A keyboard press away from the pointer changes only the icon colour.
    function test_keyboardPress() {
        var button = createTemporaryObject(checkable, root)
        button.forceActiveFocus()
        keyPress(Qt.Key_Space)
        verify(button.pressed)
        compare(Finder.hex(button.backgroundColor), "#161616")
        compare(Finder.hex(button.colorizationColor), "#c7f542")
        keyRelease(Qt.Key_Space)
        verify(button.checked)
    }

    function test_icons() {
        var button = createTemporaryObject(checkable, root)
        compare(String(button.icon.source), AppIcons.microphone)
        mouseClick(button)
        verify(button.checked)
        compare(String(button.icon.source), AppIcons.microphoneSlash)
        button.checkedIconUrl = ""
        compare(String(button.icon.source), AppIcons.microphone)
    }

    function test_iconSize_data() {
        return [
            { tag: "55", width: 55, icon: 32 },
            { tag: "48", width: 48, icon: 28 }
        ]
    }
    function test_iconSize(data) {
        var button = createTemporaryObject(checkable, root, { "width": data.width })
        compare(button.icon.width, data.icon)
        compare(button.icon.height, data.icon)
    }

    // With no visible resting border, the accent border of the checked state is not drawn.
    function test_invisibleBorder() {
        var button = createTemporaryObject(checkable, root, { "checked": true, "style": { "borderColor": { "normal": "#00000000" } } })
        var fill = Finder.find(button.background, "fill")
        compare(Finder.hex(button.borderColor), "#c7f542")
        compare(fill.border.width, 0)
    }

    function test_notCheckable() {
        var button = createTemporaryObject(checkable, root, { "checkable": false })
        mouseClick(button)
        verify(!button.checked)
        button.checked = true
        compare(Finder.hex(button.backgroundColor), "#1f260d")
        compare(Finder.hex(button.borderColor), "#c7f542")
        compare(String(button.icon.source), AppIcons.microphoneSlash)
        compare(Finder.hex(button.colorizationColor), "#f4f1e9")
    }

    function test_accessibility() {
        var button = createTemporaryObject(checkable, root, { "checked": true })
        compare(button.Accessible.role, Accessible.Button)
        verify(button.Accessible.checkable)
        verify(button.Accessible.checked)
        button.accessibleCheckedState = false
        verify(!button.Accessible.checkable)
        verify(!button.Accessible.checked)
    }

    function test_keyboardRing() {
        var first = createTemporaryObject(checkable, root)
        var second = createTemporaryObject(checkable, root, { "x": 80 })
        first.forceActiveFocus()
        keyClick(Qt.Key_Tab)
        tryCompare(second, "keyboardFocus", true)
        var fill = Finder.find(second.background, "fill")
        compare(Finder.hex(fill.border.color), "#c7f542")
        compare(fill.border.width, 2)
    }
}
