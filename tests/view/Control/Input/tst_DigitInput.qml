import QtQuick
import QtTest
import Tavrel
import "../Finder.js" as Finder

TestCase {
    id: root
    name: "DigitInput"
    when: windowShown
    visible: true
    width: 400
    height: 300

    Component {
        id: digit
        DigitInput {}
    }
    Item {
        id: elsewhere
        y: 250
        width: 10
        height: 10
        activeFocusOnTab: true
    }

    function make(props) {
        var control = createTemporaryObject(digit, root, props || {})
        verify(control)
        return control
    }
    function part(control, name) {
        return Finder.findObject(control.background, name)
    }

    function test_geometry() {
        var control = make()
        compare(control.inputSize, 98)
        compare(control.width, 88.2)
        compare(control.height, 98)
        compare(part(control, "box").radius, 14.7)
        compare(control.font.pixelSize, 49)
        compare(control.font.weight, 294)
        compare(part(control, "underline").width, 98 * 0.67)
        compare(part(control, "underline").anchors.bottomMargin, 12)
        compare(control.placeholderText, "0")
        compare(Finder.hex(control.placeholderTextColor), "#00000000")
    }

    // One digit at most: letters, a second digit after the first and long pastes are refused;
    // with the caret before the digit a new one replaces it.
    function test_entry() {
        var control = make()
        control.forceActiveFocus()
        keyClick(Qt.Key_A)
        compare(control.text, "")
        keyClick(Qt.Key_4)
        compare(control.text, "4")
        keyClick(Qt.Key_5)
        compare(control.text, "4", "no second digit after the first")
        control.cursorPosition = 0
        keyClick(Qt.Key_7)
        compare(control.text, "7")
        control.clear()
        control.insert(0, "12")
        compare(control.text, "", "a paste of two digits is refused")
    }

    function test_states_data() {
        return [
            { tag: "rest", focus: false, error: false, text: "#a0a0a0", border: "#a0a0a0", underline: false },
            { tag: "focus", focus: true, error: false, text: "#ffffff", border: "#c7f542", underline: true },
            { tag: "error", focus: false, error: true, text: "#a0a0a0", border: "#e53935", underline: false },
            { tag: "error with focus", focus: true, error: true, text: "#ffffff", border: "#e53935", underline: true }
        ]
    }
    function test_states(data) {
        var control = make({ "isError": data.error })
        if (data.focus)
            control.forceActiveFocus()
        else
            elsewhere.forceActiveFocus()
        compare(Finder.hex(control.color), data.text)
        compare(Finder.hex(part(control, "box").border.color), data.border)
        compare(part(control, "underline").visible, data.underline)
    }
}
