import QtQuick
import QtTest
import Tavrel
import "../Finder.js" as Finder

TestCase {
    id: root
    name: "DecoratedTextField"
    when: windowShown
    visible: true
    width: 500
    height: 400

    QtObject {
        id: owner
        property var value: "Alice"
        property var count: 0
    }
    QtObject {
        id: handle
        property QtObject core: QtObject {
            property var value: "from core"
        }
    }
    Component {
        id: decorated
        DecoratedTextField {
            width: 300
        }
    }

    function make(props) {
        var control = createTemporaryObject(decorated, root, props || {})
        verify(control)
        return control
    }

    function init() {
        owner.value = "Alice"
        owner.count = 0
        handle.core.value = "from core"
    }

    function test_ownValueArray() {
        var control = make()
        compare(control.text, "")
        compare(control.label, "")
        compare(Finder.findObject(control, "title").visible, false)
        compare(control.textField.placeholderText, "")
        compare(control.textField.accessibleName, "")
        compare(control.textField.width, root.width, "as wide as its parent")
        control.textField.text = "typed"
        control.textField.updateText()
        compare(control.value, undefined, "the own array is not watched")
        compare(control.propertyOwner.value, "typed")
    }

    function test_initialText_data() {
        return [
            { tag: "text", owner: "owner", name: "value", ownerValue: "Alice", text: "Alice" },
            { tag: "zero", owner: "owner", name: "count", ownerValue: 0, text: "" },
            { tag: "false", owner: "owner", name: "count", ownerValue: false, text: "" },
            { tag: "handle", owner: "handle", name: "value", ownerValue: "from core", text: "from core" }
        ]
    }
    function test_initialText(data) {
        if (data.owner === "owner")
            owner[data.name] = data.ownerValue
        var props = { "propertyName": data.name }
        if (data.owner === "owner")
            props.propertyOwner = owner
        else
            props.propertyOwnerGui = handle
        var control = make(props)
        compare(control.text, data.text)
        compare(control.value, data.ownerValue)
    }

    function test_placeholder_data() {
        return [
            { tag: "title", title: "First name", useTitle: true, placeHolder: "x", shown: "First name" },
            { tag: "own placeholder", title: "First name", useTitle: false, placeHolder: "e.g. Alice", shown: "e.g. Alice" }
        ]
    }
    function test_placeholder(data) {
        var control = make({ "title": data.title, "useTitleAsPlaceHolder": data.useTitle, "placeHolder": data.placeHolder })
        compare(control.textField.placeholderText, data.shown)
        compare(control.label, data.title)
        compare(control.textField.accessibleName, data.title)
        verify(!control.mandatory)
        verify(control.enableErrorText)
    }

    // A refused validation becomes a message on the error line; typing removes it at once.
    function test_messages_data() {
        return [
            { tag: "cannot be empty", canBeEmpty: false, text: "", message: "can not be empty" },
            { tag: "empty allowed", canBeEmpty: true, text: "", valid: false, message: "Unknown format" },
            { tag: "invalid", canBeEmpty: false, text: "12", valid: false, message: "Unknown format" },
            { tag: "valid", canBeEmpty: false, text: "Bob", valid: true, message: "" }
        ]
    }
    function test_messages(data) {
        owner.value = data.text
        var control = make({ "propertyOwner": owner, "canBeEmpty": data.canBeEmpty,
                             "isValid": function (text) { return data.valid !== false } })
        control.textField.updateText()
        compare(control.errorMessage, data.message)
        compare(control.textField.accessibleError, data.message)
        if (data.message !== "") {
            control.textField.forceActiveFocus()
            keyClick(Qt.Key_X)
            compare(control.errorMessage, "", "gone before any new validation")
        }
    }

    function test_emptyFunction() {
        var control = make({ "propertyOwner": owner, "canBeEmpty": false })
        control.textField.text = ""
        control.textField.updateText()
        compare(control.errorMessage, "can not be empty")
        control.textField.text = "Alice"
        control.errorMessage = "shown"
        control.empty()
        compare(control.text, "")
        compare(control.errorMessage, "")
    }

    // The decorated field's aliases reach its text field.
    function test_aliases() {
        var control = make({ "privacySensitive": true, "hidden": true, "customButtonIcon": AppIcons.closeX })
        verify(control.textField.privacySensitive)
        verify(control.textField.hidden)
        compare(control.textField.customButtonIcon, AppIcons.closeX)
        control.text = "abc"
        compare(control.textField.text, "abc")
    }
}
