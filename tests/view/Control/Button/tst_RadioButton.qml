import QtQuick
import QtTest
import Tavrel
import "../Finder.js" as Finder

TestCase {
    id: root
    name: "RadioButton"
    when: windowShown
    // Shown, so that its controls take hover and focus.
    visible: true
    width: 300
    height: 300

    Component {
        id: radio
        RadioButton {
            width: 120
            height: 30
            color: DefaultStyle.main1_500_main
        }
    }

    function test_look_data() {
        return [
            { tag: "rest", checked: false, state: "rest", dot: false, shadow: false },
            { tag: "checked", checked: true, state: "rest", dot: true, shadow: false },
            { tag: "hovered", checked: false, state: "hovered", dot: false, shadow: true },
            { tag: "focused", checked: true, state: "focused", dot: true, shadow: true }
        ]
    }
    function test_look(data) {
        var button = createTemporaryObject(radio, root, { "checked": data.checked })
        if (data.state === "hovered") {
            mouseMove(button, 5, 5)
            tryCompare(button, "hovered", true)
        }
        if (data.state === "focused")
            button.forceActiveFocus()
        var ring = Finder.find(button.indicator, "ring")
        compare(ring.width, 16)
        compare(ring.border.width, 2)
        compare(Finder.hex(ring.border.color), "#c7f542")
        var dot = Finder.find(button.indicator, "dot")
        compare(dot.visible, data.dot)
        compare(dot.width, 8)
        compare(dot.x, 4)
        var shadow = Finder.find(button.indicator, "shadow")
        compare(shadow.visible, data.shadow)
        compare(shadow.opacity, data.shadow ? 0.5 : 0)
    }

    function test_indicatorSize() {
        var button = createTemporaryObject(radio, root, { "indicatorSize": 20, "checked": true })
        var dot = Finder.find(button.indicator, "dot")
        compare(dot.width, 10)
        compare(dot.x, 5)
    }

    function test_notCheckable() {
        var button = createTemporaryObject(radio, root, { "checkable": false, "checkOnClick": false })
        var spy = createTemporaryQmlObject("import QtTest; SignalSpy { signalName: \"clicked\" }", root)
        spy.target = button
        mouseClick(button)
        compare(spy.count, 1)
        verify(!button.checked)
        button.enabled = false
        compare(Finder.hex(Finder.find(button.indicator, "ring").border.color), "#c7f542")
    }
}
