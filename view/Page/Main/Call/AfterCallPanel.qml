import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Basic as Basic

// The card in which the agent records the result of a manual call that has just ended: an
// outcome by click or by the digits 1 to 9, notes and an optional callback in the destination's
// time. Everything it shows and writes is the after-call outcome object's (`core`); the card
// names nothing of the called party. It depends on nothing of the application but `core`.
Item {
    id: root

    property var core: null
    property color surfaceCardColor: "#111111"
    property color surfaceControlColor: "#161616"
    property color textPrimaryColor: "#F4F1E9"
    property color textSecondaryColor: "#A3A3A3"
    property color accentColor: "#C7F542"
    property color inkOnAccentColor: "#000000"
    property color borderColor: "#262626"
    property color errorColor: "#F87171"
    readonly property bool shown: !!core && core.visible === true

    // 1 to 9 for the digit keys of the main row or the keypad, 0 for any other key.
    function digitFromKey(key: int): int {
        return key >= Qt.Key_1 && key <= Qt.Key_9 ? key - Qt.Key_0 : 0
    }

    // Return or Enter saves a form that may be saved, with or without Control, on the panel and
    // in its fields; Shift+Return in the notes adds a line. The key is taken either way, so a
    // form not ready yet is not saved by a later, stray Enter.
    function isSaveKey(event: var): bool {
        return (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) && !(event.modifiers & Qt.ShiftModifier)
    }
    function saveOnReturn(event: var): void {
        if (!isSaveKey(event))
            return
        if (root.core && root.core.canSave === true)
            root.core.save()
        event.accepted = true
    }

    objectName: "afterCallPanel"
    width: 380
    implicitHeight: cardLoader.height
    visible: shown
    focus: shown
    // Digits pick outcomes at once: the panel takes the keyboard when it opens, without raising
    // or activating its window; a hidden panel gives the focus flag up and hands it to nobody.
    onShownChanged: {
        if (!shown)
            return
        cardLoader.active = true
        forceActiveFocus()
    }
    Component.onCompleted: {
        if (shown)
            cardLoader.active = true
    }

    Keys.onPressed: event => {
        if (!root.core) {
            event.accepted = false
            return
        }
        const digit = root.digitFromKey(event.key)
        if (digit > 0) {
            // A digit beyond the list travels on as if the panel had not seen it.
            event.accepted = root.core.select(digit) === true
            return
        }
        if (event.key === Qt.Key_Escape) {
            root.core.dismiss()
            event.accepted = true
            return
        }
        if (root.isSaveKey(event)) {
            root.saveOnReturn(event)
            return
        }
        event.accepted = false
    }

    // The card is made when the form first opens, and kept: most sessions end no call before
    // the window first shows, and its text area and fields cost the main window's first frame
    // more than anything else in it.
    Loader {
        id: cardLoader

        width: parent.width
        height: item ? item.height : 0
        active: false
        sourceComponent: card
    }

    Component {
        id: card

        Rectangle {
            width: cardLoader.width
            height: content.implicitHeight + 32
            radius: 12
            color: root.surfaceCardColor
            border.width: 1
            border.color: root.borderColor

            ColumnLayout {
                id: content

                anchors.fill: parent
                anchors.margins: 16
                spacing: 10

                RowLayout {
                    Layout.fillWidth: true

                    Text {
                        objectName: "afterCallTitle"
                        Layout.fillWidth: true
                        text: qsTr("Call ended")
                        color: root.textPrimaryColor
                        font.pixelSize: 16
                        font.bold: true
                        elide: Text.ElideRight
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                    }
                    Basic.Button {
                        objectName: "afterCallClose"
                        implicitWidth: 32
                        implicitHeight: 32
                        focusPolicy: Qt.NoFocus
                        text: "\u2715"
                        Accessible.name: qsTr("Close")
                        contentItem: Text {
                            text: parent.text
                            color: root.textSecondaryColor
                            font.pixelSize: 14
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                        }
                        background: Item {}
                        onClicked: root.core.dismiss()
                    }
                }
                Text {
                    Layout.fillWidth: true
                    text: qsTr("Outcome (press 1-9)")
                    color: root.textSecondaryColor
                    font.pixelSize: 12
                }
                Repeater {
                    objectName: "afterCallOutcomes"
                    model: root.core ? root.core.outcomes : []

                    delegate: Basic.Button {
                        id: outcomeRow

                        required property var modelData
                        required property int index
                        readonly property bool picked: root.core !== null && index === root.core.selectedIndex

                        objectName: "afterCallOutcome" + modelData.number
                        Layout.fillWidth: true
                        implicitHeight: 36
                        focusPolicy: Qt.NoFocus
                        Accessible.name: modelData.number + " " + modelData.label
                        Accessible.checkable: true
                        Accessible.checked: picked
                        contentItem: RowLayout {
                            spacing: 10

                            Text {
                                Layout.preferredWidth: 14
                                text: String(outcomeRow.modelData.number)
                                color: outcomeRow.picked ? root.inkOnAccentColor : root.accentColor
                                font.pixelSize: 13
                                font.bold: true
                            }
                            Text {
                                objectName: "afterCallOutcomeLabel"
                                Layout.fillWidth: true
                                // The platform's text, never markup.
                                textFormat: Text.PlainText
                                text: outcomeRow.modelData.label
                                color: outcomeRow.picked ? root.inkOnAccentColor : root.textPrimaryColor
                                font.pixelSize: 13
                                elide: Text.ElideRight
                            }
                        }
                        background: Rectangle {
                            radius: 8
                            color: outcomeRow.picked ? root.accentColor : root.surfaceControlColor
                            border.width: 1
                            border.color: root.borderColor
                        }
                        onClicked: root.core.select(modelData.number)
                    }
                }
                Basic.TextArea {
                    id: notesField

                    objectName: "afterCallNotes"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 64
                    placeholderText: qsTr("Notes (optional)")
                    placeholderTextColor: root.textSecondaryColor
                    color: root.textPrimaryColor
                    font.pixelSize: 13
                    wrapMode: TextEdit.WrapAtWordBoundaryOrAnywhere
                    textFormat: TextEdit.PlainText
                    Accessible.name: qsTr("Notes")
                    text: root.core ? root.core.notes : ""
                    background: Rectangle {
                        radius: 8
                        color: root.surfaceControlColor
                        border.width: 1
                        border.color: root.borderColor
                    }
                    // A change from the core (the form cleared) is not written back.
                    onTextChanged: {
                        if (root.core && root.core.notes !== text)
                            root.core.notes = text
                    }
                    Keys.onEscapePressed: event => {
                        if (root.core)
                            root.core.dismiss()
                        event.accepted = true
                    }
                    // Return saves, as in the rest of the panel; Shift+Return adds a line.
                    Keys.onPressed: event => {
                        if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter) && (event.modifiers & Qt.ShiftModifier)) {
                            notesField.remove(notesField.selectionStart, notesField.selectionEnd)
                            notesField.insert(notesField.cursorPosition, "\n")
                            event.accepted = true
                            return
                        }
                        root.saveOnReturn(event)
                    }
                }
                Basic.Switch {
                    id: callbackSwitch

                    objectName: "afterCallCallbackSwitch"
                    visible: root.core !== null && root.core.callbackAvailable === true
                    focusPolicy: Qt.NoFocus
                    leftPadding: 0
                    text: qsTr("Schedule callback")
                    checked: root.core !== null && root.core.callbackEnabled === true
                    Accessible.name: text
                    // A pill track holding its knob, in the accent while on, drawn from the panel's
                    // own colours (the panel uses no control of the application).
                    indicator: Rectangle {
                        objectName: "afterCallCallbackTrack"
                        implicitWidth: 36
                        implicitHeight: 20
                        x: callbackSwitch.leftPadding
                        y: (callbackSwitch.height - height) / 2
                        radius: height / 2
                        color: callbackSwitch.checked ? root.accentColor : root.surfaceControlColor
                        border.width: 1
                        border.color: callbackSwitch.checked ? root.accentColor : root.borderColor

                        Rectangle {
                            objectName: "afterCallCallbackKnob"
                            width: 14
                            height: 14
                            radius: 7
                            anchors.verticalCenter: parent.verticalCenter
                            x: callbackSwitch.checked ? parent.width - width - 3 : 3
                            color: callbackSwitch.checked ? root.inkOnAccentColor : root.textPrimaryColor
                        }
                    }
                    contentItem: Text {
                        leftPadding: callbackSwitch.indicator.width + 8
                        text: callbackSwitch.text
                        color: root.textPrimaryColor
                        font.pixelSize: 13
                        verticalAlignment: Text.AlignVCenter
                    }
                    onToggled: {
                        root.core.callbackEnabled = checked
                        // Keeps following the core, which may refuse "on".
                        checked = Qt.binding(() => root.core !== null && root.core.callbackEnabled === true)
                    }
                }
                ColumnLayout {
                    objectName: "afterCallCallbackBlock"
                    Layout.fillWidth: true
                    visible: callbackSwitch.visible && callbackSwitch.checked
                    spacing: 6

                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8

                        AfterCallField {
                            objectName: "afterCallDate"
                            Layout.fillWidth: true
                            placeholderText: "YYYY-MM-DD"
                            Accessible.name: qsTr("Callback date")
                            text: root.core ? root.core.callbackDate : ""
                            onTextChanged: {
                                if (root.core && root.core.callbackDate !== text)
                                    root.core.callbackDate = text
                            }
                        }
                        AfterCallField {
                            objectName: "afterCallTime"
                            Layout.preferredWidth: 90
                            placeholderText: "HH:MM"
                            Accessible.name: qsTr("Callback time")
                            text: root.core ? root.core.callbackTime : ""
                            onTextChanged: {
                                if (root.core && root.core.callbackTime !== text)
                                    root.core.callbackTime = text
                            }
                        }
                    }
                    Text {
                        objectName: "afterCallZone"
                        Layout.fillWidth: true
                        textFormat: Text.PlainText
                        text: qsTr("Time at the destination: %1").arg(root.core ? root.core.destinationZoneLabel : "")
                        color: root.textSecondaryColor
                        font.pixelSize: 12
                        wrapMode: Text.WordWrap
                    }
                }
                // Why the last save kept nothing (the outcome queue could not store it); the form
                // then stays open with what was typed.
                Text {
                    objectName: "afterCallSaveError"
                    Layout.fillWidth: true
                    visible: text !== ""
                    textFormat: Text.PlainText
                    text: root.core && root.core.saveError ? root.core.saveError : ""
                    color: root.errorColor
                    font.pixelSize: 12
                    wrapMode: Text.WordWrap
                    Accessible.role: Accessible.AlertMessage
                    Accessible.name: text
                }
                Basic.Button {
                    id: saveButton

                    objectName: "afterCallSave"
                    Layout.fillWidth: true
                    implicitHeight: 38
                    focusPolicy: Qt.NoFocus
                    enabled: root.core !== null && root.core.canSave === true
                    text: qsTr("Save")
                    Accessible.name: text
                    contentItem: Text {
                        text: saveButton.text
                        color: saveButton.enabled ? root.inkOnAccentColor : root.textSecondaryColor
                        font.pixelSize: 14
                        font.bold: true
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    background: Rectangle {
                        radius: 8
                        color: saveButton.enabled ? root.accentColor : root.surfaceControlColor
                    }
                    onClicked: root.core.save()
                }
            }
        }
    }

    // The date and time fields: one line, digits hinted to on-screen keyboards (no validator,
    // so the separators can be typed), Esc dismisses the form.
    component AfterCallField: Basic.TextField {
        color: root.textPrimaryColor
        placeholderTextColor: root.textSecondaryColor
        font.pixelSize: 13
        inputMethodHints: Qt.ImhDigitsOnly | Qt.ImhNoPredictiveText
        background: Rectangle {
            radius: 8
            color: root.surfaceControlColor
            border.width: 1
            border.color: root.borderColor
        }
        Keys.onEscapePressed: event => {
            if (root.core)
                root.core.dismiss()
            event.accepted = true
        }
        Keys.onPressed: event => root.saveOnReturn(event)
    }
}
