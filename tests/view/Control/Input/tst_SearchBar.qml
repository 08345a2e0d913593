import QtQuick
import QtQuick.Controls.Basic as Control
import QtTest
import SettingsCpp
import UtilsCpp
import Tavrel
import "../Finder.js" as Finder

TestCase {
    id: root
    name: "SearchBar"
    when: windowShown
    visible: true
    width: 600
    height: 500

    // Stands in for the calls tab's dial pad, which lives in a screen: the members the bar
    // uses, and the pad's own handling of the keys handed to it.
    Component {
        id: pad
        Control.Popup {
            property var received: []
            property int launched: 0
            signal buttonPressed(string text)
            signal wipe
            signal keyPadKeyPressed(var event)
            signal launchCall
            y: 100
            width: 100
            height: 100
            // Like the calls tab's pad: closed by Escape, not by a press elsewhere.
            closePolicy: Control.Popup.CloseOnEscape
            onKeyPadKeyPressed: event => {
                                    received.push(event.key)
                                    if (event.key >= Qt.Key_0 && event.key <= Qt.Key_9)
                                        buttonPressed(String.fromCharCode(event.key))
                                    else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                                        launchCall()
                                }
            onLaunchCall: launched += 1
        }
    }
    Component {
        id: bar
        SearchBar {
            width: 350
            placeholderText: "Find contact, call …"
        }
    }

    SignalSpy {
        id: enterSpy
        signalName: "enterPressed"
    }

    function init() {
        SettingsCpp.privacyMode = false
    }
    function cleanup() {
        SettingsCpp.privacyMode = false
    }
    function make(props) {
        var control = createTemporaryObject(bar, root, props || {})
        verify(control)
        enterSpy.target = control
        enterSpy.clear()
        return control
    }
    function input(control) {
        return Finder.findObject(control, control.objectName !== "" ? control.objectName + "Input" : "searchBarInput")
    }
    function delay(control) {
        return Finder.findObject(control, "delayTimer")
    }

    // The settled query waits for the pause; the test ends the pause instead of waiting.
    function test_delayedPublication() {
        var control = make()
        control.forceActiveFocus()
        keyClick(Qt.Key_A)
        keyClick(Qt.Key_B)
        keyClick(Qt.Key_C)
        compare(control.rawText, "abc")
        compare(control.text, "")
        compare(delay(control).interval, 300)
        verify(delay(control).running)
        delay(control).triggered()
        compare(control.text, "abc")
    }

    function test_returnPublishesAtOnce() {
        var control = make()
        var seen = ""
        control.enterPressed.connect(function () { seen = control.text })
        control.forceActiveFocus()
        keyClick(Qt.Key_A)
        keyClick(Qt.Key_B)
        keyClick(Qt.Key_Return)
        compare(enterSpy.count, 1)
        compare(seen, "ab", "text is settled when enterPressed is emitted")
        verify(!delay(control).running, "no later change follows")
    }

    function test_noDelay() {
        var control = make({ "delaySearch": false })
        control.forceActiveFocus()
        keyClick(Qt.Key_X)
        compare(control.text, "x")
        keyClick(Qt.Key_Y)
        compare(control.text, "xy")
    }

    // A SIP address typed or pasted into a dial screen's bar becomes its number.
    function test_normalisation_data() {
        return [
            { tag: "pasted uri", normalize: true, input: "<sip:+120123456789@example.org;user=phone>", raw: "+120123456789", text: "+120123456789" },
            { tag: "secure uri", normalize: true, input: "SIPS:0612345678@example.org", raw: "0612345678", text: "0612345678" },
            { tag: "service code", normalize: true, input: "sip:%2A21%23@example.org", raw: "*21#", text: "*21#" },
            { tag: "name", normalize: true, input: "sip:alice@example.org", raw: "", text: "" },
            { tag: "tel kept", normalize: true, input: "tel:0612", raw: "tel:0612", text: "" },
            { tag: "off", normalize: false, input: "sip:0612@example.org", raw: "sip:0612@example.org", text: "" }
        ]
    }
    function test_normalisation(data) {
        var control = make({ "normalizeDialInput": data.normalize })
        input(control).text = data.input
        compare(control.rawText, data.raw)
        compare(control.text, data.text)
    }

    // A SIP address pasted from the clipboard arrives as its number, published at once.
    function test_pasteAddress() {
        var control = make({ "normalizeDialInput": true })
        verify(UtilsCpp.copyToClipboard("sip:+120123456789@example.org"))
        input(control).forceActiveFocus()
        input(control).paste()
        compare(control.rawText, "+120123456789")
        compare(control.text, "+120123456789")
    }

    function test_typedPrefixEmpties() {
        var control = make({ "normalizeDialInput": true })
        control.forceActiveFocus()
        keyClick(Qt.Key_S)
        keyClick(Qt.Key_I)
        keyClick(Qt.Key_P)
        compare(control.rawText, "sip")
        keyClick(Qt.Key_Colon, Qt.ShiftModifier)
        compare(control.rawText, "")
    }

    function test_setText_data() {
        return [
            { tag: "plain", normalize: false, value: "alice", result: "alice" },
            { tag: "normalised", normalize: true, value: "sip:0612345678@example.org", result: "0612345678" }
        ]
    }
    function test_setText(data) {
        var control = make({ "normalizeDialInput": data.normalize })
        control.setText(data.value)
        compare(control.rawText, data.result)
        compare(control.text, data.result, "no wait after setText")
    }

    function test_clear() {
        var control = make()
        control.setText("abc")
        var clearButton = Finder.findObject(control, "clearTextButton")
        verify(clearButton.visible)
        mouseClick(clearButton)
        compare(control.rawText, "")
        verify(!clearButton.visible)
        compare(control.text, "abc", "the query empties after the pause")
        delay(control).triggered()
        compare(control.text, "")
        control.setText("abc")
        control.clearText()
        compare(control.rawText, "")
        control.setText("abc")
        control.enabled = false
        verify(!clearButton.visible, "no clear button on a disabled bar")
    }

    function test_names_data() {
        return [
            { tag: "named", name: "magicSearchBar", input: "magicSearchBarInput", dialer: "magicSearchBarDialerButton" },
            { tag: "unnamed", name: "", input: "searchBarInput", dialer: "searchBarDialerButton" }
        ]
    }
    function test_names(data) {
        var control = make({ "objectName": data.name })
        compare(input(control).objectName, data.input)
        compare(control.numericPadButton.objectName, data.dialer)
    }

    function test_privacy_data() {
        return [
            { tag: "on", privacy: true, shown: "*******789", name: "Search bar : Find contact, call …, *******789" },
            { tag: "off", privacy: false, shown: "0123456789", name: "Search bar : Find contact, call …" }
        ]
    }
    function test_privacy(data) {
        SettingsCpp.privacyMode = data.privacy
        var control = make()
        control.setText("0123456789")
        var field = input(control)
        compare(control.rawText, "0123456789")
        compare(field.privacyDisplayText, data.shown)
        compare(Finder.findObject(field, "privacyOverlay").visible, data.privacy)
        compare(field.Accessible.name, data.name)
        compare(field.echoMode, data.privacy ? TextInput.Password : TextInput.Normal)
    }

    function test_dialerButton() {
        var numericPad = createTemporaryObject(pad, root)
        var control = make({ "numericPadPopup": numericPad })
        var dialer = control.numericPadButton
        var clearButton = Finder.findObject(control, "clearTextButton")
        verify(dialer.visible)
        verify(!clearButton.visible)
        verify(!dialer.checked)
        compare(Finder.hex(dialer.colorizationColor), "#a0a0a0")
        var order = []
        control.openNumericPadRequested.connect(function () { order.push("requested:" + numericPad.visible) })
        mouseClick(dialer)
        tryCompare(numericPad, "opened", true)
        compare(order, ["requested:false"], "the screen hears first, then the pad opens")
        verify(dialer.checked)
        compare(Finder.hex(dialer.contentImageColor), "#ffffff")
        mouseClick(dialer)
        tryCompare(numericPad, "visible", false)
        verify(!dialer.checked)
        numericPad.open()
        tryCompare(dialer, "checked", true, 5000, "follows the pad whoever opens it")
        numericPad.close()
        tryCompare(dialer, "checked", false)
        control.setText("1")
        verify(!dialer.visible)
        verify(clearButton.visible)
    }

    // The pad's keys and erase key reach the input only while the bar handles them.
    function test_padLink_data() {
        return [
            { tag: "handled", handle: true, after: "125", wiped: "12" },
            { tag: "not handled", handle: false, after: "", wiped: "" }
        ]
    }
    function test_padLink(data) {
        var numericPad = createTemporaryObject(pad, root)
        var control = make({ "numericPadPopup": numericPad, "handleNumericPadPopupButtonsPressed": data.handle })
        numericPad.buttonPressed("1")
        numericPad.buttonPressed("2")
        numericPad.buttonPressed("5")
        compare(control.rawText, data.after)
        numericPad.wipe()
        compare(control.rawText, data.wiped)
        control.clearText()
        numericPad.wipe()
        compare(control.rawText, "", "erasing an empty input leaves it empty")
    }

    // With the pad open, keypad keys and Return go to the pad; other keys are typed.
    function test_keysToOpenPad() {
        var numericPad = createTemporaryObject(pad, root)
        var control = make({ "numericPadPopup": numericPad })
        numericPad.open()
        tryCompare(numericPad, "opened", true)
        input(control).forceActiveFocus()
        keyClick(Qt.Key_5, Qt.KeypadModifier)
        compare(control.rawText, "5", "the pad's key is appended once, the key itself is not typed")
        keyClick(Qt.Key_Minus, Qt.KeypadModifier)
        compare(control.rawText, "5", "other keypad keys are swallowed")
        keyClick(Qt.Key_Return)
        compare(numericPad.launched, 1)
        compare(enterSpy.count, 0)
        keyClick(Qt.Key_5)
        compare(control.rawText, "55", "the main keyboard row types as usual")
        numericPad.close()
        tryCompare(numericPad, "visible", false)
        input(control).forceActiveFocus()
        keyClick(Qt.Key_7, Qt.KeypadModifier)
        compare(control.rawText, "557", "a closed pad takes no keys")
        keyClick(Qt.Key_Return)
        compare(enterSpy.count, 1)
    }

    function test_noPad() {
        var control = make({ "numericPadPopup": null })
        verify(!control.numericPadButton.visible)
        verify(!control.numericPadButton.checked)
        input(control).forceActiveFocus()
        keyClick(Qt.Key_Return)
        compare(enterSpy.count, 1)
    }

    function test_frame_data() {
        return [
            { tag: "rest", focus: "", color: "#2a2a2a", width: 1 },
            { tag: "clicked", focus: "mouse", color: "#c7f542", width: 1 },
            { tag: "keyboard", focus: "tab", color: "#c7f542", width: 2 }
        ]
    }
    function test_frame(data) {
        var control = make({ "borderColor": "#2a2a2a", "focusedBorderColor": "#c7f542" })
        var field = input(control)
        if (data.focus === "mouse")
            mouseClick(field, 10, field.height / 2)
        if (data.focus === "tab") {
            field.forceActiveFocus(Qt.TabFocusReason)
            tryCompare(field, "keyboardFocus", true)
        }
        var frame = Finder.findObject(control, "backgroundItem")
        compare(Finder.hex(frame.border.color), data.color)
        compare(frame.border.width, data.width)
        compare(Finder.hex(frame.color), "#161616")
        compare(control.hasActiveFocus, data.focus !== "")
        compare(control.implicitHeight, 41)
    }
}
