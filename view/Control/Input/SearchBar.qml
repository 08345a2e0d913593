import QtQuick
import QtQuick.Controls.Basic as Control
import CustomControls
import SettingsCpp
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// The one-line search box. `rawText` follows every change; `text` is the settled query, taken
// 300 ms after the last change (at once without delaySearch, on Enter, or from setText). Dial
// screens turn a typed or pasted SIP address into its dial number and may attach a numeric pad,
// which the dialer button opens and whose keys feed the input.
FocusScope {
    id: root

    property bool magnifierVisible: true
    property var validator: RegularExpressionValidator {}
    property var numericPadPopup
    property alias numericPadButton: dialerButton
    readonly property bool hasActiveFocus: textField.activeFocus
    property alias color: backgroundItem.color
    property bool delaySearch: true
    property bool normalizeDialInput: false
    property bool handleNumericPadPopupButtonsPressed: true
    property color borderColor: DefaultStyle.borderDefault
    property color focusedBorderColor: DefaultStyle.accentLime
    property color keyboardFocusedBorderColor: DefaultStyle.focusRingColor
    property real borderWidth: Utils.getSizeWithScreenRatio(1)
    property real keyboardFocusedBorderWidth: Utils.getSizeWithScreenRatio(DefaultStyle.focusRingWidth)
    property string placeholderText: ""
    property string accessibleName: placeholderText
    property color placeholderTextColor: DefaultStyle.main2_600
    property real textInputWidth: Utils.getSizeWithScreenRatio(350)
    property string text: textField.searchText
    // The modifiers held with the last Enter or Return, read by enterPressed handlers.
    property int enterModifiers: Qt.NoModifier
    property alias rawText: textField.text
    readonly property bool hasNumericPad: numericPadPopup !== undefined && numericPadPopup !== null

    signal enterPressed
    signal openNumericPadRequested

    function translated(key: string, english: string): string {
        const text = qsTr(key)
        return text === key ? english : text
    }
    function isDialAddress(value: string): bool {
        return /sips?:/i.test(value)
    }
    function clearText(): void {
        textField.text = ""
    }
    function setText(newText: string): void {
        if (normalizeDialInput && isDialAddress(newText))
            newText = UtilsCpp.getDialNumber(newText)
        textField.text = newText
        textField.searchText = newText
    }

    implicitWidth: textInputWidth
    implicitHeight: Utils.getSizeWithScreenRatio(42)

    Rectangle {
        id: backgroundItem
        objectName: "backgroundItem"
        anchors.fill: parent
        radius: Utils.getSizeWithScreenRatio(DefaultStyle.radius)
        color: DefaultStyle.surfaceControl
        border.color: textField.keyboardFocus ? root.keyboardFocusedBorderColor
                                              : textField.activeFocus ? root.focusedBorderColor : root.borderColor
        border.width: textField.keyboardFocus ? root.keyboardFocusedBorderWidth : root.borderWidth
    }

    EffectImage {
        id: magnifier
        objectName: "magnifier"
        visible: root.magnifierVisible
        x: Utils.getSizeWithScreenRatio(12)
        anchors.verticalCenter: parent.verticalCenter
        width: Utils.getSizeWithScreenRatio(18)
        height: Utils.getSizeWithScreenRatio(18)
        imageSource: AppIcons.magnifier
        colorizationColor: DefaultStyle.textSecondary
    }

    PrivacyTextField {
        id: textField

        // The settled query.
        property string searchText: ""
        property bool keyboardFocus: FocusHelper.keyboardFocus

        objectName: root.objectName !== "" ? root.objectName + "Input" : "searchBarInput"
        privacySensitive: true
        privacyMode: !!SettingsCpp.privacyMode
        anchors.left: magnifier.visible ? magnifier.right : parent.left
        anchors.leftMargin: Utils.getSizeWithScreenRatio(8)
        anchors.right: clearTextButton.visible ? clearTextButton.left : dialerButton.visible ? dialerButton.left : parent.right
        anchors.rightMargin: Utils.getSizeWithScreenRatio(8)
        anchors.verticalCenter: parent.verticalCenter
        focus: true
        placeholderText: root.placeholderText
        placeholderTextColor: root.placeholderTextColor
        font.family: DefaultStyle.defaultFont
        font.pixelSize: Typography.p1.pixelSize
        font.weight: Typography.p1.weight
        privacyTextColor: DefaultStyle.textIvory
        selectByMouse: true
        validator: root.validator
        background: null
        echoMode: privacyActive ? Control.TextField.Password : Control.TextField.Normal
        Accessible.name: UtilsCpp.maskPhone(root.translated("search_bar_accessible_name", "Search bar : %1").arg(root.accessibleName)
                                            + (textField.privacyActive ? ", " + textField.text : ""), SettingsCpp.privacyMode)

        cursorDelegate: Rectangle {
            objectName: "cursor"
            width: Utils.getSizeWithScreenRatio(1.5)
            color: DefaultStyle.accentLime
            visible: textField.cursorVisible
        }

        onTextChanged: {
            const current = textField.text
            if (root.normalizeDialInput && root.isDialAddress(current)) {
                const dial = UtilsCpp.getDialNumber(current)
                if (dial !== current) {
                    // The assignment comes back here and, without the prefix, goes on below.
                    textField.text = dial
                    textField.searchText = dial
                    return
                }
            }
            if (root.delaySearch)
                delayTimer.restart()
            else
                textField.searchText = current
        }
        Keys.onPressed: event => {
                            const isReturn = event.key === Qt.Key_Return || event.key === Qt.Key_Enter
                            if (root.hasNumericPad && root.numericPadPopup.opened
                                    && ((event.modifiers & Qt.KeypadModifier) || event.key === Qt.Key_Return)) {
                                root.numericPadPopup.keyPadKeyPressed(event)
                                event.accepted = true
                            } else if (isReturn) {
                                delayTimer.stop()
                                textField.searchText = textField.text
                                root.enterModifiers = event.modifiers
                                root.enterPressed()
                                event.accepted = true
                            }
                        }

        Timer {
            id: delayTimer
            objectName: "delayTimer"
            interval: 300
            repeat: false
            onTriggered: textField.searchText = textField.text
        }
    }

    Button {
        id: dialerButton
        objectName: root.objectName !== "" ? root.objectName + "DialerButton" : "searchBarDialerButton"
        visible: root.hasNumericPad && textField.text.length === 0
        checked: root.hasNumericPad ? root.numericPadPopup.visible : false
        style: ButtonStyle.noBackground
        icon.source: AppIcons.dialer
        icon.width: Utils.getSizeWithScreenRatio(24)
        icon.height: Utils.getSizeWithScreenRatio(24)
        width: Utils.getSizeWithScreenRatio(30)
        height: Utils.getSizeWithScreenRatio(30)
        padding: 0
        anchors.right: parent.right
        anchors.rightMargin: Utils.getSizeWithScreenRatio(20)
        anchors.verticalCenter: parent.verticalCenter
        contentImageColor: checked ? DefaultStyle.main2_900 : DefaultStyle.main2_600
        hoveredImageColor: contentImageColor
        Accessible.name: root.translated("open_dialer_acccessibility_label", "Open dialer")
        onClicked: {
            if (!root.hasNumericPad)
                return
            if (!checked) {
                root.openNumericPadRequested()
                root.numericPadPopup.open()
            } else {
                root.numericPadPopup.close()
            }
        }
    }

    Button {
        id: clearTextButton
        objectName: "clearTextButton"
        visible: textField.text.length > 0 && root.enabled
        style: ButtonStyle.noBackground
        icon.source: AppIcons.closeX
        width: Utils.getSizeWithScreenRatio(24)
        padding: 0
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.right: parent.right
        anchors.rightMargin: Utils.getSizeWithScreenRatio(20)
        Accessible.name: root.translated("clear_text_input_acccessibility_label", "Clear text input")
        onClicked: textField.clear()
    }

    // The pad's keys feed the input, and its erase key takes the last character away.
    Connections {
        target: root.hasNumericPad ? root.numericPadPopup : null
        enabled: root.handleNumericPadPopupButtonsPressed
        ignoreUnknownSignals: true
        function onButtonPressed(text) {
            textField.text += text
        }
        function onWipe() {
            if (textField.text.length > 0)
                textField.text = textField.text.slice(0, -1)
        }
    }
}
