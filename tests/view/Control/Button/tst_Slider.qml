import QtQuick
import QtTest
import Tavrel
import "../Finder.js" as Finder

TestCase {
    id: root
    name: "Slider"
    when: windowShown
    // Shown, so that its controls take hover and focus.
    visible: true
    width: 300
    height: 300

    Component {
        id: sliderComponent
        Slider {
            width: 200
            from: 0
            to: 100
            stepSize: 5
            snapMode: Slider.SnapAlways
        }
    }

    function test_homeEnd_data() {
        return [
            { tag: "home moves", value: 40, key: Qt.Key_Home, result: 0, moved: 1 },
            { tag: "end moves", value: 40, key: Qt.Key_End, result: 100, moved: 1 },
            { tag: "home at from", value: 0, key: Qt.Key_Home, result: 0, moved: 0 },
            { tag: "end at to", value: 100, key: Qt.Key_End, result: 100, moved: 0 }
        ]
    }
    function test_homeEnd(data) {
        var slider = createTemporaryObject(sliderComponent, root, { "value": data.value })
        var spy = createTemporaryQmlObject("import QtTest; SignalSpy { signalName: \"moved\" }", root)
        spy.target = slider
        slider.forceActiveFocus()
        keyClick(data.key)
        compare(slider.value, data.result)
        compare(spy.count, data.moved)
        keyClick(data.key)
        compare(spy.count, data.moved, "a second press emits nothing")
    }

    function test_geometry() {
        var slider = createTemporaryObject(sliderComponent, root, { "value": 0 })
        slider.width = undefined
        compare(slider.background.implicitWidth, 196)
        compare(slider.background.implicitHeight, 6)
        compare(Finder.find(slider.background, "track").radius, 3)
        compare(slider.handle.width, 16)
        compare(Finder.find(slider.handle, "disc").radius, 8)
        slider.width = 200
        compare(Finder.find(slider.background, "fill").width, 0)
        compare(slider.handle.x, slider.leftPadding)
        slider.value = 100
        compare(Finder.find(slider.background, "fill").width, slider.background.width)
        compare(slider.handle.x, slider.leftPadding + slider.availableWidth - slider.handle.width)
    }

    function test_focus() {
        var before = createTemporaryObject(sliderComponent, root)
        var slider = createTemporaryObject(sliderComponent, root, { "y": 60 })
        var disc = Finder.find(slider.handle, "disc")
        var shadow = Finder.find(slider.background, "trackShadow")
        before.forceActiveFocus()
        keyClick(Qt.Key_Tab)
        tryCompare(slider, "keyboardFocus", true)
        compare(Finder.hex(disc.border.color), "#c7f542")
        compare(disc.border.width, 2)
        verify(!shadow.visible)
        mouseClick(before.handle)
        tryCompare(before, "activeFocus", true)
        mouseClick(slider.handle)
        tryCompare(slider, "activeFocus", true)
        verify(!slider.keyboardFocus)
        compare(Finder.hex(disc.border.color), "#2a2a2a")
        compare(disc.border.width, 1)
        verify(shadow.visible)
    }
}
