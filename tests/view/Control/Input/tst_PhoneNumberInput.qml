import QtQuick
import QtTest
import SettingsCpp
import Tavrel
import "../Finder.js" as Finder

// The input over the real dial plans, read in the runner's SDK thread.
TestCase {
    id: root
    name: "PhoneNumberInput"
    when: windowShown
    visible: true
    width: 500
    height: 400

    Component {
        id: input
        PhoneNumberInput {
            width: 400
        }
    }
    Item {
        id: elsewhere
        y: 350
        width: 10
        height: 10
        activeFocusOnTab: true
    }

    function cleanup() {
        SettingsCpp.privacyMode = false
    }
    function make(props) {
        var control = createTemporaryObject(input, root, props || {})
        verify(control)
        var picker = Finder.findObject(control, "countryCode")
        tryVerify(function () { return picker.model.count > 0 }, 5000, "the dial plans arrive")
        return control
    }
    function field(control) {
        return Finder.findObject(control, "phoneNumber")
    }
    function border(control) {
        return Finder.findObject(control, "rowBackground").border
    }

    function test_label_data() {
        return [
            { tag: "none", label: "", mandatory: true, visible: false },
            { tag: "plain", label: "Phone", mandatory: false, visible: true, text: "Phone" },
            { tag: "mandatory", label: "Phone", mandatory: true, visible: true, text: "Phone*" }
        ]
    }
    function test_label(data) {
        var control = make({ "label": data.label, "mandatory": data.mandatory })
        var label = Finder.findObject(control, "label")
        compare(label.visible, data.visible)
        if (data.visible)
            compare(label.text, data.text)
        compare(Finder.findObject(control, "row").y, data.visible ? label.height + control.spacing : 0,
                "no room is kept for a missing label")
    }

    // Only ASCII digits get into the number.
    function test_digitsOnly_data() {
        return [
            { tag: "letter", key: Qt.Key_A, modifiers: Qt.NoModifier },
            { tag: "space", key: Qt.Key_Space, modifiers: Qt.NoModifier },
            { tag: "plus", key: Qt.Key_Plus, modifiers: Qt.ShiftModifier },
            { tag: "minus", key: Qt.Key_Minus, modifiers: Qt.NoModifier }
        ]
    }
    function test_digitsOnly(data) {
        var control = make()
        field(control).forceActiveFocus()
        keyClick(Qt.Key_0)
        keyClick(Qt.Key_6)
        keyClick(data.key, data.modifiers)
        keyClick(Qt.Key_1)
        compare(control.phoneNumber, "061")
    }

    function test_initialNumber() {
        var control = make({ "initialPhoneNumber": "+33 6" })
        compare(control.phoneNumber, "+33 6", "the validator does not filter the initial number")
    }

    function test_countryCode_data() {
        return [
            { tag: "known", code: "33", expected: "33" },
            { tag: "unknown", code: "99999", expected: "" }
        ]
    }
    function test_countryCode(data) {
        var control = make({ "defaultCallingCode": data.code })
        var picker = Finder.findObject(control, "countryCode")
        var expected = data.expected !== "" ? data.expected : picker.model.getAt(0).countryCallingCode
        compare(control.countryCode, expected)
        verify(control.countryCode.indexOf("+") < 0)
    }

    // The row's border: error first, then focus of either part, then rest; the error clears.
    function test_border() {
        var control = make()
        compare(Finder.hex(border(control).color), "#2a2a2a")
        mouseClick(field(control), 30, field(control).height / 2)
        verify(field(control).activeFocus)
        compare(Finder.hex(border(control).color), "#c7f542")
        compare(Finder.hex(Finder.findObject(control, "label").color), "#ffffff")
        verify(!Finder.findObject(field(control), "focusRing").visible, "no ring for mouse focus")
        control.errorMessage = "Invalid number"
        compare(Finder.hex(border(control).color), "#e53935")
        verify(Finder.findObject(control, "errorText").visible)
        Finder.findObject(control, "errorText").clear()
        compare(control.errorMessage, "")
        compare(Finder.hex(border(control).color), "#c7f542")
        elsewhere.forceActiveFocus()
        compare(Finder.hex(border(control).color), "#2a2a2a")
    }

    function test_keyboardRing() {
        var control = make()
        elsewhere.forceActiveFocus()
        field(control).forceActiveFocus(Qt.TabFocusReason)
        tryCompare(field(control), "keyboardFocus", true)
        var ring = Finder.findObject(field(control), "focusRing")
        verify(ring.visible)
        compare(ring.radius, 62)
        compare(ring.border.width, 2)
        verify(control.keyboardFocus)
    }

    function test_accessibleNames_data() {
        return [
            { tag: "unnamed", name: "", code: ", country code", number: ", number" },
            { tag: "named", name: "Mobile", code: "Mobile, country code", number: "Mobile, number" }
        ]
    }
    function test_accessibleNames(data) {
        var control = make()
        control.Accessible.name = data.name
        compare(Finder.findObject(control, "countryCode").Accessible.name, data.code)
        compare(field(control).Accessible.name, data.number)
    }

    function test_privacy() {
        SettingsCpp.privacyMode = true
        var control = make({ "initialPhoneNumber": "0612345678" })
        compare(control.phoneNumber, "0612345678")
        compare(field(control).privacyDisplayText, "*******678")
        verify(Finder.findObject(field(control), "privacyOverlay").visible)
    }
}
