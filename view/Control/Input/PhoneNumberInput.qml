import QtQuick
import QtQuick as Quick
import QtQuick.Controls.Basic as Control
import QtQuick.Layouts
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// A form input for an international number: an optional label, one bordered row with the
// calling-code picker, a divider and a digits-only field (masked in privacy mode), and a
// self-clearing error line. The number and the calling code are read separately.
ColumnLayout {
    id: root

    property string label: ""
    property alias errorMessage: errorText.text
    property string placeholderText: ""
    property bool mandatory: false
    property bool enableErrorText: true
    property real textInputWidth: width
    property string initialPhoneNumber: ""
    readonly property string phoneNumber: textField.text
    readonly property string countryCode: combobox.text
    property string defaultCallingCode: ""
    property bool keyboardFocus: combobox.keyboardFocus || textField.keyboardFocus
    property color keyboardFocusedBorderColor: DefaultStyle.focusRingColor
    property real borderWidth: Utils.getSizeWithScreenRatio(DefaultStyle.hairlineWidth)
    property real keyboardFocusedBorderWidth: Utils.getSizeWithScreenRatio(DefaultStyle.focusRingWidth)
    readonly property bool inputFocused: textField.activeFocus || combobox.activeFocus

    function translated(key: string, english: string): string {
        const text = qsTr(key)
        return text === key ? english : text
    }

    spacing: Utils.getSizeWithScreenRatio(DefaultStyle.spaceSm)

    Text {
        objectName: "label"
        visible: root.label !== ""
        text: root.label + (root.mandatory ? "*" : "")
        verticalAlignment: Quick.Text.AlignVCenter
        color: root.inputFocused ? DefaultStyle.main2_900 : DefaultStyle.textIvory
        font.pixelSize: Typography.p2.pixelSize
        font.weight: Typography.p2.weight
    }

    Control.Control {
        objectName: "row"
        Layout.preferredWidth: root.width
        Layout.preferredHeight: Utils.getSizeWithScreenRatio(46)
        background: Rectangle {
            objectName: "rowBackground"
            anchors.fill: parent
            radius: Utils.getSizeWithScreenRatio(DefaultStyle.radius)
            color: DefaultStyle.surfaceControl
            border.width: root.borderWidth
            border.color: root.errorMessage.length > 0 ? DefaultStyle.danger_500_main
                                                       : root.inputFocused ? DefaultStyle.accentLime : DefaultStyle.borderDefault
        }
        contentItem: RowLayout {
            CountryIndicatorCombobox {
                id: combobox
                objectName: "countryCode"
                implicitWidth: Utils.getSizeWithScreenRatio(110)
                leftPadding: Utils.getSizeWithScreenRatio(16)
                Layout.fillHeight: true
                defaultCallingCode: root.defaultCallingCode
                Accessible.name: root.translated("prefix_phone_number_accessible_name", "%1, country code").arg(root.Accessible.name)
            }
            Rectangle {
                objectName: "divider"
                Layout.preferredWidth: Utils.getSizeWithScreenRatio(1)
                Layout.fillHeight: true
                Layout.topMargin: Utils.getSizeWithScreenRatio(10)
                Layout.bottomMargin: Utils.getSizeWithScreenRatio(10)
                color: DefaultStyle.main2_600
            }
            TextField {
                id: textField
                objectName: "phoneNumber"
                Layout.fillWidth: true
                Layout.fillHeight: true
                privacySensitive: true
                placeholderText: root.placeholderText
                initialText: root.initialPhoneNumber
                validator: RegularExpressionValidator {
                    regularExpression: /[0-9]+/
                }
                accessibleName: root.translated("number_phone_number_accessible_name", "%1, number").arg(root.Accessible.name)
                background: Rectangle {
                    objectName: "focusRing"
                    anchors.fill: parent
                    color: "transparent"
                    radius: Utils.getSizeWithScreenRatio(63)
                    border.width: root.keyboardFocusedBorderWidth
                    border.color: root.keyboardFocusedBorderColor
                    visible: textField.keyboardFocus
                }
            }
        }
    }

    TemporaryText {
        id: errorText
        objectName: "errorText"
        Layout.fillWidth: true
        Layout.topMargin: Utils.getSizeWithScreenRatio(-3)
        color: DefaultStyle.danger_500_main
        verticalAlignment: Quick.Text.AlignVCenter
        wrapMode: Quick.Text.Wrap
        elide: Quick.Text.ElideRight
        font.pixelSize: Utils.getSizeWithScreenRatio(13)
        font.family: DefaultStyle.defaultFont
        font.bold: true
    }
}
