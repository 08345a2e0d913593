import QtQuick
import Tavrel

// A form item holding one text field bound to a property of an owner: the title is the label,
// the accessible name and (by default) the placeholder; a failed validation becomes a message
// on the error line, and any change of the text takes the message away.
FormItemLayout {
    id: root

    property string propertyName: "value"
    // A new empty array per instance, so that a field without an owner works on its own.
    property var propertyOwner: []
    property var propertyOwnerGui
    property var title
    property var placeHolder: ""
    property bool useTitleAsPlaceHolder: true
    property bool canBeEmpty: true
    property bool toValidate: false
    readonly property var owner: propertyOwnerGui !== undefined && propertyOwnerGui !== null ? propertyOwnerGui.core : propertyOwner
    property var value: owner !== undefined && owner !== null ? owner[propertyName] : undefined
    property var isValid: function (text) {
        return true
    }
    property alias text: textField.text
    property alias privacySensitive: textField.privacySensitive
    property alias hidden: textField.hidden
    property alias validator: textField.validator
    property alias customButtonIcon: textField.customButtonIcon
    property alias customCallback: textField.customCallback
    property alias customButtonAccessibleName: textField.customButtonAccessibleName
    readonly property alias textField: textField

    function empty(): void {
        textField.text = ""
    }

    label: title !== undefined && title !== null ? String(title) : ""
    mandatory: false
    enableErrorText: true

    contentItem: TextField {
        id: textField
        objectName: "decoratedField"
        placeholderText: root.useTitleAsPlaceHolder ? root.label : (root.placeHolder ?? "")
        initialText: root.value ? String(root.value) : ""
        width: root.parent ? root.parent.width : 0
        propertyName: root.propertyName
        propertyOwner: root.propertyOwner
        propertyOwnerGui: root.propertyOwnerGui
        canBeEmpty: root.canBeEmpty
        isValid: root.isValid
        toValidate: root.toValidate
        accessibleName: root.label
        onValidationChecked: valid => {
                                 if (valid)
                                     return
                                 if (!textField.canBeEmpty && textField.empty)
                                     root.errorMessage = root.translated("textfield_error_message_cannot_be_empty", "can not be empty")
                                 else
                                     root.errorMessage = root.translated("textfield_error_message_unknown_format", "Unknown format")
                             }
        onTextChanged: root.clearErrorText()
    }
}
