import QtQuick
import QtTest
import Tavrel
import "../Finder.js" as Finder

// The dial pad holds no number: keys of the numeric keypad, Return, Backspace, clicks and long
// presses become its three requests, and nothing else does.
TestCase {
    id: root
    name: "NumericPad"
    when: windowShown
    visible: true
    width: 400
    height: 400

    Component {
        id: padComponent
        NumericPad {
            property var pressed: []
            property int launches: 0
            property int wipes: 0
            onButtonPressed: text => { pressed.push(text); pressedChanged() }
            onLaunchCall: ++launches
            onWipe: ++wipes
        }
    }
    Component {
        id: popupComponent
        NumericPadPopup {
            property var pressed: []
            onButtonPressed: text => { pressed.push(text); pressedChanged() }
        }
    }

    function test_keys_data() {
        return [
            { tag: "keypad 5", key: Qt.Key_5, modifiers: Qt.KeypadModifier, pressed: ["5"], launches: 0, wipes: 0, lit: "5" },
            { tag: "keypad 0", key: Qt.Key_0, modifiers: Qt.KeypadModifier, pressed: ["0"], launches: 0, wipes: 0, lit: "0" },
            { tag: "keypad star", key: Qt.Key_Asterisk, modifiers: Qt.KeypadModifier, pressed: ["*"], launches: 0, wipes: 0, lit: "*" },
            { tag: "keypad plus", key: Qt.Key_Plus, modifiers: Qt.KeypadModifier, pressed: ["+"], launches: 0, wipes: 0, lit: "" },
            { tag: "main-row 5", key: Qt.Key_5, modifiers: Qt.NoModifier, pressed: [], launches: 0, wipes: 0, lit: "" },
            { tag: "main-row plus", key: Qt.Key_Plus, modifiers: Qt.NoModifier, pressed: [], launches: 0, wipes: 0, lit: "" },
            { tag: "hash typed", key: Qt.Key_NumberSign, modifiers: Qt.NoModifier, pressed: [], launches: 0, wipes: 0, lit: "" },
            { tag: "return", key: Qt.Key_Return, modifiers: Qt.NoModifier, pressed: [], launches: 1, wipes: 0, lit: "" },
            { tag: "keypad enter", key: Qt.Key_Enter, modifiers: Qt.KeypadModifier, pressed: [], launches: 1, wipes: 0, lit: "" },
            { tag: "ctrl backspace", key: Qt.Key_Backspace, modifiers: Qt.ControlModifier, pressed: [], launches: 0, wipes: 1, lit: "" }
        ]
    }
    function test_keys(data) {
        const pad = createTemporaryObject(padComponent, root)
        pad.forceActiveFocus()
        keyClick(data.key, data.modifiers)
        compare(pad.pressed, data.pressed)
        compare(pad.launches, data.launches)
        compare(pad.wipes, data.wipes)
        if (data.lit !== "") {
            const key = Finder.find(pad, "numericPadKey" + data.lit)
            verify(key.shadowEnabled)
            tryCompare(key, "shadowEnabled", false, 2000)
        }
    }

    // A click gives the key's text; a long press on 0 gives "+" and no 0, on * an empty text.
    function test_pointer_data() {
        return [
            { tag: "click 8", key: "8", long: false, pressed: ["8"] },
            { tag: "click hash", key: "#", long: false, pressed: ["#"] },
            { tag: "long 0", key: "0", long: true, pressed: ["+"] },
            { tag: "long star", key: "*", long: true, pressed: [""] },
            { tag: "long 0, then a click", key: "0", long: true, again: true, pressed: ["+", "0"] }
        ]
    }
    function test_pointer(data) {
        const pad = createTemporaryObject(padComponent, root)
        const key = Finder.find(pad, "numericPadKey" + data.key)
        if (data.long) {
            mousePress(key)
            wait(Qt.styleHints.mousePressAndHoldInterval + 200)
            mouseRelease(key)
        } else {
            mouseClick(key)
        }
        // A long press leaves nothing behind that would swallow the next click.
        if (data.again)
            mouseClick(key)
        compare(pad.pressed, data.pressed)
    }

    // Without its last row the pad has no Call and erase, and still calls on keypad Enter.
    function test_lastRowHidden() {
        const pad = createTemporaryObject(padComponent, root, { lastRowVisible: false })
        verify(!Finder.find(pad, "numericPadCallButton").visible)
        verify(!Finder.find(pad, "numericPadEraseButton").visible)
        pad.forceActiveFocus()
        keyClick(Qt.Key_Enter, Qt.KeypadModifier)
        compare(pad.launches, 1)
        keyClick(Qt.Key_Backspace)
        compare(pad.wipes, 1)
    }

    // A text field hands keypad keys to the popup: a digit comes back accepted, a key the pad
    // has no use for is left as it came.
    function test_popupHandOver() {
        const popup = createTemporaryObject(popupComponent, root)
        popup.open()
        tryCompare(popup, "opened", true)
        const digit = { key: Qt.Key_7, modifiers: Qt.KeypadModifier, accepted: false }
        popup.keyPadKeyPressed(digit)
        verify(digit.accepted)
        compare(popup.pressed, ["7"])
        const divide = { key: Qt.Key_Slash, modifiers: Qt.KeypadModifier, accepted: false }
        popup.keyPadKeyPressed(divide)
        verify(!divide.accepted)
        compare(popup.pressed, ["7"])
        keyClick(Qt.Key_Escape)
        tryCompare(popup, "visible", false)
    }
}
