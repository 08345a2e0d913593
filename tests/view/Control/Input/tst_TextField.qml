import QtQuick
import QtTest
import SettingsCpp
import Tavrel
import "../Finder.js" as Finder

TestCase {
    id: root
    name: "TextField"
    when: windowShown
    visible: true
    width: 500
    height: 400

    QtObject {
        id: owner
        property var value: "old"
    }
    QtObject {
        id: handle
        property var core: QtObject {
            property var value: "handle"
        }
    }
    Item {
        id: elsewhere
        y: 300
        width: 20
        height: 20
        activeFocusOnTab: true
    }

    Component {
        id: field
        TextField {
            width: 300
        }
    }
    // A screen that binds text itself and records every text the field takes.
    Component {
        id: boundField
        TextField {
            property var seen: []
            property int accepts: 0
            width: 300
            text: "bound"
            onTextChanged: seen.push(text)
            onAccepted: accepts += 1
        }
    }

    SignalSpy {
        id: verdicts
        signalName: "validationChecked"
    }

    function init() {
        SettingsCpp.privacyMode = false
        owner.value = "old"
        handle.core.value = "handle"
        verdicts.clear()
    }
    function cleanup() {
        SettingsCpp.privacyMode = false
    }
    function make(props) {
        var control = createTemporaryObject(field, root, props || {})
        verify(control)
        verdicts.target = control
        verdicts.clear()
        return control
    }
    function idleTimer(control) {
        return Finder.findObject(control, "idleTimer")
    }
    function background(control) {
        return control.background
    }

    function test_geometry_data() {
        return [
            { tag: "plain", hidden: false, right: 15 },
            { tag: "hidden", hidden: true, right: 40 }
        ]
    }
    function test_geometry(data) {
        var control = make({ "hidden": data.hidden })
        compare(control.height, 48)
        compare(control.leftPadding, 15)
        compare(control.rightPadding, data.right)
        compare(control.font.pixelSize, 14)
        compare(control.font.family, DefaultStyle.defaultFont)
        compare(Finder.hex(control.placeholderTextColor), "#a0a0a0")
        compare(Finder.hex(control.color), "#f4f1e9")
        verify(control.selectByMouse)
        verify(control.activeFocusOnTab)
        control.isError = true
        compare(Finder.hex(control.color), "#e53935")
    }

    // The text is taken from initialText once; a screen's own text binding ends at completion.
    function test_initialText() {
        var control = createTemporaryObject(boundField, root, { "initialText": "first" })
        compare(control.text, "first")
        compare(control.seen.indexOf("workaround") >= 0, true, "the dummy text was set first")
        compare(control.seen[control.seen.length - 1], "first")
        control.initialText = "second"
        compare(control.text, "first", "a later initialText reaches the text only through resetText")
        control.text = "typed"
        control.resetText()
        compare(control.text, "second")
        var unset = createTemporaryObject(boundField, root)
        compare(unset.text, "", "a bound text gives way to the empty initialText")
    }

    // One validation: what is written and the verdict.
    function test_validation_data() {
        var accept = function (text) { return true }
        var digits = function (text) { return /^[0-9]*$/.test(text) }
        return [
            { tag: "written", name: "value", useOwner: true, text: "new", valid: accept, verdict: true, ownerValue: "new" },
            { tag: "invalid", name: "value", useOwner: true, text: "abc", valid: digits, verdict: false, ownerValue: "old" },
            { tag: "empty refused", name: "value", useOwner: true, text: "", canBeEmpty: false, valid: accept, verdict: false, ownerValue: "old", empty: true },
            { tag: "empty accepted", name: "value", useOwner: true, text: "", valid: accept, verdict: true, ownerValue: "" },
            { tag: "no name", name: "", useOwner: true, text: "new", valid: accept, verdict: false, ownerValue: "old", notCalled: true },
            { tag: "handle wins", name: "value", useOwner: true, useHandle: true, text: "new", valid: accept, verdict: true, ownerValue: "old", handleValue: "new" }
        ]
    }
    function test_validation(data) {
        var calls = 0
        var props = { "propertyName": data.name, "initialText": data.text,
                      "isValid": function (text) { calls += 1; return data.valid(text) } }
        if (data.canBeEmpty === false)
            props.canBeEmpty = false
        if (data.useOwner)
            props.propertyOwner = owner
        if (data.useHandle)
            props.propertyOwnerGui = handle
        var control = make(props)
        control.updateText()
        compare(verdicts.count, 1)
        compare(verdicts.signalArguments[0][0], data.verdict)
        compare(owner.value, data.ownerValue)
        if (data.handleValue !== undefined)
            compare(handle.core.value, data.handleValue)
        if (data.notCalled)
            compare(calls, 0, "isValid is not asked without a property name")
        if (data.empty !== undefined)
            compare(control.empty, data.empty)
        compare(control.text, data.text, "the text stays as typed")
    }

    // An owner value equal to the text (a number and its text included) is not assigned again.
    function test_equalValueNotWritten() {
        var writes = 0
        var counting = Qt.createQmlObject("import QtQuick; QtObject { property var value: 42 }", root)
        counting.valueChanged.connect(function () { writes += 1 })
        var control = make({ "propertyName": "value", "propertyOwner": counting, "initialText": "42" })
        control.updateText()
        compare(verdicts.count, 1)
        verify(verdicts.signalArguments[0][0])
        compare(writes, 0)
        compare(counting.value, 42)
        counting.destroy()
    }

    // empty follows the owner until the first validation, then only validations change it.
    function test_emptyBinding() {
        var control = make({ "propertyName": "value", "propertyOwner": owner })
        verify(!control.empty)
        owner.value = ""
        verify(control.empty)
        owner.value = 5
        verify(!control.empty, "a value without a length does not count as empty")
        var byHandle = make({ "propertyName": "value", "propertyOwnerGui": handle, "propertyOwner": owner })
        owner.value = ""
        verify(!byHandle.empty, "the handle is read, not the owner")
        handle.core.value = ""
        verify(byHandle.empty)
        byHandle.text = "x"
        byHandle.updateText()
        verify(!byHandle.empty)
        handle.core.value = ""
        verify(!byHandle.empty, "no longer bound after a validation")
    }

    // Automatic validation: every change restarts the idle wait; its end validates once and
    // runs the screen's accepted handlers. The timer is triggered by the test, not waited for.
    function test_idleValidation() {
        var control = createTemporaryObject(boundField, root, { "toValidate": true, "propertyName": "value", "propertyOwner": owner })
        verdicts.target = control
        var timer = idleTimer(control)
        verify(timer)
        compare(timer.interval, 200)
        verify(timer.running, "the start-up text change starts the wait")
        timer.stop()
        control.accepts = 0
        verdicts.clear()
        control.forceActiveFocus()
        var keys = [Qt.Key_1, Qt.Key_2, Qt.Key_3, Qt.Key_4, Qt.Key_5]
        for (var i = 0; i < keys.length; ++i) {
            keyClick(keys[i])
            verify(timer.running)
            compare(verdicts.count, 0)
        }
        timer.triggered()
        compare(verdicts.count, 1)
        compare(control.accepts, 1, "the screen's accepted handler runs on the idle validation")
        compare(owner.value, "12345")
        verify(!timer.running)
    }

    // Return validates at once and stops the wait; enterPressed comes first, even when the
    // validator refuses the text.
    function test_returnValidates() {
        var control = make({ "toValidate": true, "propertyName": "value", "propertyOwner": owner })
        var order = []
        control.enterPressed.connect(function () { order.push("enter") })
        control.accepted.connect(function () { order.push("accepted") })
        control.forceActiveFocus()
        keyClick(Qt.Key_7)
        verify(idleTimer(control).running)
        keyClick(Qt.Key_Return)
        compare(order, ["enter", "accepted"])
        verify(!idleTimer(control).running)
        compare(verdicts.count, 1)
        compare(owner.value, "7")
        order = []
        control.validator = Qt.createQmlObject("import QtQuick; RegularExpressionValidator { regularExpression: /[0-9]{3}/ }", control)
        keyClick(Qt.Key_Enter)
        compare(order, ["enter"], "enterPressed without accepted for a refused text")
    }

    function test_validationBeforeTyping() {
        var control = make({ "toValidate": true, "canBeEmpty": false })
        verify(idleTimer(control).running)
        idleTimer(control).triggered()
        compare(verdicts.count, 1)
        compare(verdicts.signalArguments[0][0], false)
    }

    function test_noValidationWithoutToValidate() {
        var control = make({ "propertyName": "value", "propertyOwner": owner })
        control.forceActiveFocus()
        keyClick(Qt.Key_1)
        verify(!idleTimer(control).running)
        elsewhere.forceActiveFocus()
        compare(verdicts.count, 0, "leaving the field does not validate")
        compare(owner.value, "old")
    }

    function test_eyeButton() {
        var control = make({ "hidden": true, "accessibleName": "Password", "initialText": "secret" })
        var eye = control.eyeButton
        compare(eye.objectName, "passwordVisibilityButton")
        verify(eye.visible)
        compare(control.echoMode, TextInput.Password)
        compare(String(eye.icon.source), AppIcons.eyeHide)
        compare(eye.Accessible.name, "Show Password")
        mouseClick(eye)
        compare(control.echoMode, TextInput.Normal)
        compare(String(eye.icon.source), AppIcons.eyeShow)
        compare(eye.Accessible.name, "Hide Password")
        mouseClick(eye)
        compare(control.echoMode, TextInput.Password)
        SettingsCpp.privacyMode = true
        control.privacySensitive = true
        mouseClick(eye)
        verify(eye.checked)
        compare(control.echoMode, TextInput.Password, "masking keeps password echo whatever the eye says")
    }

    function test_accessibleTexts_data() {
        return [
            { tag: "normal", privacy: false, sensitive: false, label: "Phone", error: "0612345678 is taken", text: "0612345678",
              name: "Phone", description: "0612345678 is taken" },
            { tag: "normal in privacy mode", privacy: true, sensitive: false, label: "Phone", error: "0612345678 is taken", text: "0612345678",
              name: "Phone", description: "*******678 is taken" },
            { tag: "masked field", privacy: true, sensitive: true, label: "Phone", error: "", text: "0612345678",
              name: "Phone, *******678", description: "Phone" },
            { tag: "masked field with error", privacy: true, sensitive: true, label: "Phone", error: "Unknown format", text: "0612345678",
              name: "Phone, *******678", description: "Phone, Unknown format" },
            { tag: "password no label", privacy: false, hidden: true, label: "", error: "Wrong", text: "pw", name: "", description: "Wrong" },
            { tag: "password nothing", privacy: false, hidden: true, label: "", error: "", text: "pw", name: "", description: "" }
        ]
    }
    function test_accessibleTexts(data) {
        SettingsCpp.privacyMode = data.privacy
        var control = make({ "privacySensitive": !!data.sensitive, "hidden": !!data.hidden, "accessibleName": data.label,
                             "initialText": data.text })
        control.accessibleError = data.error
        compare(control.Accessible.name, data.name)
        compare(control.Accessible.description, data.description)
        verify(control.Accessible.name.indexOf(data.text) < 0 || !data.sensitive, "the raw value is never in the name")
        if (control.echoMode === TextInput.Password) {
            control.Accessible.description = "from elsewhere"
            compare(control.Accessible.description, data.description, "a description set elsewhere is undone")
        }
    }

    function test_border_data() {
        return [
            { tag: "rest", focus: "", error: false, enabled: true, color: "#2a2a2a", width: 1, fill: "#161616" },
            { tag: "clicked", focus: "mouse", error: false, enabled: true, color: "#c7f542", width: 1, fill: "#161616" },
            { tag: "keyboard", focus: "tab", error: false, enabled: true, color: "#c7f542", width: 2, fill: "#161616" },
            { tag: "error", focus: "", error: true, enabled: true, color: "#e53935", width: 1, fill: "#161616" },
            { tag: "error with keyboard", focus: "tab", error: true, enabled: true, color: "#e53935", width: 2, fill: "#161616" },
            { tag: "disabled", focus: "", error: false, enabled: false, color: "#2a2a2a", width: 1, fill: "#111111" }
        ]
    }
    function test_border(data) {
        var control = make({ "isError": data.error, "enabled": data.enabled, "activeBorderColor": "#c7f542" })
        if (data.focus === "mouse")
            mouseClick(control, 20, control.height / 2)
        if (data.focus === "tab") {
            elsewhere.forceActiveFocus()
            control.forceActiveFocus(Qt.TabFocusReason)
            tryCompare(control, "keyboardFocus", true)
        }
        var frame = background(control)
        compare(Finder.hex(frame.border.color), data.color)
        compare(frame.border.width, data.width)
        compare(Finder.hex(frame.color), data.fill)
        compare(frame.radius, 8)
    }

    function test_cursor() {
        var control = make({ "initialText": "abc" })
        control.forceActiveFocus()
        var cursor = Finder.findObject(control, "cursor")
        verify(cursor)
        tryCompare(cursor, "visible", true)
        tryCompare(cursor, "visible", false, 5000, "blinks off")
        tryCompare(cursor, "visible", true, 5000, "and on again")
        compare(Finder.hex(cursor.color), "#c7f542")
        elsewhere.forceActiveFocus()
        tryCompare(cursor, "visible", false)
    }

    function test_customButton() {
        var clicked = 0
        var control = make({ "customButtonIcon": AppIcons.closeX, "customButtonAccessibleName": "Clear",
                             "accessibleName": "Name", "customCallback": function () { clicked += 1 } })
        var button = control.customButton
        verify(button.visible)
        compare(button.width, 20)
        compare(control.rightPadding, 15, "the custom button gets no room of its own")
        compare(button.Accessible.name, "Clear, Name")
        mouseClick(button)
        compare(clicked, 1)
        var none = make()
        verify(!none.customButton.visible)
        compare(none.customButton.width, 0)
    }
}
