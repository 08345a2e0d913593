import QtQuick
import QtQuick as Quick
import QtQuick.Controls.Basic as Control
import CustomControls
import SettingsCpp
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// The styled single-line input: privacy masking from PrivacyTextField, the design system's frame
// and blinking cursor, an eye button for secret entry, an optional custom button, and a
// validation step that writes an accepted text into a named property of an owner object. The
// text is taken from initialText once, when creation completes; resetText() takes it again.
PrivacyTextField {
    id: root

    property string accessibleName: ""
    property string accessibleError: ""
    property bool hidden: false
    property bool isError: false
    property bool keyboardFocus: FocusHelper.keyboardFocus
    property bool backgroundVisible: true
    property color backgroundColor: DefaultStyle.surfaceControl
    property color disabledBackgroundColor: DefaultStyle.surfaceCard
    property color backgroundBorderColor: DefaultStyle.borderDefault
    property color activeBorderColor: DefaultStyle.accentLime
    property color keyboardFocusedBorderColor: DefaultStyle.focusRingColor
    property color errorBorderColor: DefaultStyle.danger_500_main
    property real borderWidth: Utils.getSizeWithScreenRatio(DefaultStyle.hairlineWidth)
    property real keyboardFocusedBorderWidth: Utils.getSizeWithScreenRatio(DefaultStyle.focusRingWidth)
    property string initialText: ""
    property string customButtonIcon: ""
    property var customCallback
    property string customButtonAccessibleName: ""
    property string propertyName: ""
    property var propertyOwner
    property var propertyOwnerGui
    property var isValid: function (text) {
        return true
    }
    property bool toValidate: false
    property int idleTimeOut: 200
    // Follows the owner (or the text) until the first validation, which makes it a plain value.
    property bool empty: hasValue(propertyOwnerGui)
                         ? hasValue(propertyOwnerGui.core) && lengthOf(propertyOwnerGui.core[propertyName]) === 0
                         : hasValue(propertyOwner) ? lengthOf(propertyOwner[propertyName]) === 0 : text.length === 0
    property bool canBeEmpty: true
    readonly property alias eyeButton: eyeButton
    readonly property alias customButton: customButton

    signal validationChecked(bool valid)
    signal enterPressed

    function hasValue(value: var): bool {
        return value !== undefined && value !== null
    }
    // -1 for a value without a length, so that it never counts as empty.
    function lengthOf(value: var): int {
        return hasValue(value) && typeof value.length === "number" ? value.length : -1
    }
    function translated(key: string, english: string): string {
        const text = qsTr(key)
        return text === key ? english : text
    }
    function resetText(): void {
        text = initialText
    }
    function updateText(): void {
        empty = text.length === 0
        if (empty && !canBeEmpty) {
            validationChecked(false)
            return
        }
        if (propertyName !== "" && isValid(text)) {
            const owner = hasValue(propertyOwnerGui) ? propertyOwnerGui.core : propertyOwner
            // An owner that is missing receives nothing, and the text does not count as taken.
            if (!hasValue(owner)) {
                console.warn("[TextField]: no owner for the property", propertyName)
                validationChecked(false)
                return
            }
            // Loose comparison on purpose: a number and its decimal text are the same value.
            if (owner[propertyName] != text)
                owner[propertyName] = text
            validationChecked(true)
        } else {
            validationChecked(false)
        }
    }
    // In password echo the description carries the label and the error (masked); a description
    // set from elsewhere is replaced at once.
    function passwordDescription(): string {
        const parts = []
        if (accessibleName !== "")
            parts.push(accessibleName)
        if (accessibleError !== "")
            parts.push(accessibleError)
        return UtilsCpp.maskPhone(parts.join(", "), SettingsCpp.privacyMode)
    }
    function updateAccessibleDescription(): void {
        if (echoMode !== Control.TextField.Password)
            return
        const description = passwordDescription()
        if (Accessible.description !== description)
            Accessible.description = description
    }
    function normalDescription(): void {
        if (echoMode === Control.TextField.Normal)
            Accessible.description = UtilsCpp.maskPhone(accessibleError, SettingsCpp.privacyMode)
    }

    privacyMode: SettingsCpp.privacyMode
    echoMode: privacyActive || (hidden && !eyeButton.checked) ? Control.TextField.Password : Control.TextField.Normal
    privacyTextColor: isError ? DefaultStyle.danger_500_main : DefaultStyle.textIvory
    placeholderTextColor: DefaultStyle.main2_600
    implicitHeight: Utils.getSizeWithScreenRatio(49)
    height: Utils.getSizeWithScreenRatio(49)
    leftPadding: Utils.getSizeWithScreenRatio(15)
    rightPadding: eyeButton.visible ? Utils.getSizeWithScreenRatio(5) + eyeButton.width + eyeButton.rightMargin
                                    : Utils.getSizeWithScreenRatio(15)
    verticalAlignment: Quick.TextInput.AlignVCenter
    font.family: DefaultStyle.defaultFont
    font.pixelSize: Typography.p1.pixelSize
    font.weight: Typography.p1.weight
    selectByMouse: true
    activeFocusOnTab: true
    KeyNavigation.right: eyeButton
    text: initialText
    Accessible.name: UtilsCpp.maskPhone(accessibleName + (privacyActive ? ", " + text : ""), SettingsCpp.privacyMode)

    Component.onCompleted: {
        // A first text before the real one makes the toolkit set password echo up before the
        // user's first keystroke. Both assignments end any binding on text.
        text = "workaround"
        resetText()
        updateAccessibleDescription()
    }
    onAccessibleNameChanged: updateAccessibleDescription()
    onAccessibleErrorChanged: {
        normalDescription()
        updateAccessibleDescription()
    }
    onEchoModeChanged: {
        normalDescription()
        updateAccessibleDescription()
    }
    Accessible.onDescriptionChanged: updateAccessibleDescription()
    onTextChanged: {
        if (toValidate)
            idleTimer.restart()
    }
    onAccepted: {
        idleTimer.stop()
        updateText()
    }
    // Sees keys before the text input and lets every one through.
    Keys.onPressed: event => {
                        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                            root.enterPressed()
                        event.accepted = false
                    }

    Timer {
        id: idleTimer
        objectName: "idleTimer"
        interval: root.idleTimeOut
        repeat: false
        running: false
        onTriggered: root.accepted()
    }

    background: Rectangle {
        objectName: "background"
        anchors.fill: parent
        visible: root.backgroundVisible
        radius: Utils.getSizeWithScreenRatio(DefaultStyle.radius)
        color: root.enabled ? root.backgroundColor : root.disabledBackgroundColor
        border.color: root.isError ? root.errorBorderColor
                                   : root.keyboardFocus ? root.keyboardFocusedBorderColor
                                                        : root.activeFocus ? root.activeBorderColor : root.backgroundBorderColor
        border.width: root.keyboardFocus ? root.keyboardFocusedBorderWidth : root.borderWidth
    }

    cursorDelegate: Rectangle {
        id: cursor
        objectName: "cursor"
        color: DefaultStyle.main1_500_main
        width: Utils.getSizeWithScreenRatio(1)
        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
        visible: false
        SequentialAnimation {
            loops: Animation.Infinite
            running: root.cursorVisible
            onStarted: cursor.visible = true
            onStopped: cursor.visible = false
            PropertyAction {
                target: cursor
                property: "visible"
                value: true
            }
            PauseAnimation {
                duration: 600
            }
            PropertyAction {
                target: cursor
                property: "visible"
                value: false
            }
            PauseAnimation {
                duration: 600
            }
        }
    }

    Button {
        id: eyeButton
        objectName: "passwordVisibilityButton"
        property real rightMargin: Utils.getSizeWithScreenRatio(15)
        visible: root.hidden
        checkable: true
        style: ButtonStyle.noBackground
        icon.source: checked ? AppIcons.eyeShow : AppIcons.eyeHide
        width: Utils.getSizeWithScreenRatio(20)
        height: Utils.getSizeWithScreenRatio(20)
        icon.width: width
        icon.height: height
        padding: 0
        anchors.verticalCenter: parent.verticalCenter
        anchors.right: parent.right
        anchors.rightMargin: rightMargin
        z: 1
        KeyNavigation.left: root
        Accessible.name: root.translated(checked ? "hide_accessible_name" : "show_accessible_name",
                                         checked ? "Hide %1" : "Show %1")
                         .arg(root.accessibleName !== "" ? root.accessibleName : root.Accessible.name)
    }

    Button {
        id: customButton
        objectName: "customButton"
        visible: root.customButtonIcon !== ""
        style: ButtonStyle.noBackground
        icon.source: root.customButtonIcon
        width: visible ? Utils.getSizeWithScreenRatio(20) : 0
        height: Utils.getSizeWithScreenRatio(20)
        icon.width: width
        icon.height: height
        padding: 0
        anchors.verticalCenter: parent.verticalCenter
        anchors.right: parent.right
        anchors.rightMargin: Utils.getSizeWithScreenRatio(15)
        z: 1
        KeyNavigation.left: root
        onClicked: {
            if (typeof root.customCallback === "function")
                root.customCallback()
        }
        Accessible.name: root.translated("textfield_custom_button_accessible_name", "%1, %2")
                         .arg(root.customButtonAccessibleName)
                         .arg(root.accessibleName !== "" ? root.accessibleName : root.Accessible.name)
    }
}
