import QtQuick
import QtTest
import Tavrel
import "../Finder.js" as Finder

TestCase {
    id: root
    name: "Switch"
    when: windowShown
    // Shown, so that its controls take hover and focus.
    visible: true
    width: 300
    height: 300

    Component {
        id: switchComponent
        Switch {
            text: "Privacy mode"
        }
    }

    function cleanup() {
        DefaultStyle.dp = 0.98
    }

    function test_geometry_data() {
        return [
            { tag: "0.98", dp: 0.98, w: 39, h: 22, radius: 11, knob: 14, knobRadius: 7, off: 4, on: 21 },
            { tag: "0.75", dp: 0.75, w: 30, h: 17, radius: 9, knob: 11, knobRadius: 6, off: 3, on: 16 }
        ]
    }
    function test_geometry(data) {
        DefaultStyle.dp = data.dp
        var control = createTemporaryObject(switchComponent, root)
        compare(control.indicator.width, data.w)
        compare(control.indicator.height, data.h)
        var track = Finder.find(control.indicator, "track")
        compare(track.radius, data.radius)
        var knob = Finder.find(control.indicator, "knob")
        compare(knob.width, data.knob)
        compare(knob.radius, data.knobRadius)
        compare(knob.x, data.off)
        control.checked = true
        tryCompare(knob, "x", data.on)
        compare(control.indicator.x, control.leftPadding)
        compare(control.contentItem.leftPadding, control.indicator.width + control.spacing)
    }

    function test_track_data() {
        return [
            { tag: "unchecked", checked: false, tab: false, fill: "#161616", border: "#2a2a2a", width: 1, knob: "#f4f1e9" },
            { tag: "checked", checked: true, tab: false, fill: "#c7f542", border: "#c7f542", width: 1, knob: "#000000" },
            { tag: "tab unchecked", checked: false, tab: true, fill: "#161616", border: "#c7f542", width: 2, knob: "#f4f1e9" },
            { tag: "tab checked", checked: true, tab: true, fill: "#c7f542", border: "#c7f542", width: 2, knob: "#000000" }
        ]
    }
    function test_track(data) {
        var control = createTemporaryObject(switchComponent, root, { "checked": data.checked, "y": 50 })
        if (data.tab) {
            var before = createTemporaryObject(switchComponent, root)
            before.forceActiveFocus()
            keyClick(Qt.Key_Tab)
            tryCompare(control, "keyboardFocus", true)
            verify(!control.shadowEnabled)
        }
        var track = Finder.find(control.indicator, "track")
        compare(Finder.hex(track.color), data.fill)
        compare(Finder.hex(track.border.color), data.border)
        compare(track.border.width, data.width)
        compare(Finder.hex(Finder.find(control.indicator, "knob").color), data.knob)
    }

    function test_shadow() {
        var control = createTemporaryObject(switchComponent, root)
        var shadow = Finder.find(control.indicator, "shadow")
        verify(!shadow.visible)
        mouseClick(control.indicator)
        verify(control.activeFocus)
        verify(!control.keyboardFocus)
        verify(shadow.visible)
        compare(shadow.opacity, 0.5)
        control.focus = false
        control.enabled = false
        mouseMove(control.indicator, 3, 3)
        verify(!shadow.visible)
    }

    function test_label() {
        var control = createTemporaryObject(switchComponent, root)
        compare(control.contentItem.opacity, 1.0)
        compare(control.font.pixelSize, 14)
        control.enabled = false
        compare(control.contentItem.opacity, 0.3)
        compare(control.indicator.opacity, 1.0)
    }

    function test_toggle() {
        var control = createTemporaryObject(switchComponent, root)
        var spy = createTemporaryQmlObject("import QtTest; SignalSpy { signalName: \"toggled\" }", root)
        spy.target = control
        control.forceActiveFocus()
        keyClick(Qt.Key_Space)
        verify(control.checked)
        compare(spy.count, 1)
        control.checked = false
        compare(spy.count, 1, "a binding change is no user toggle")
    }
}
