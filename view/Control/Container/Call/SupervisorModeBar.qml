import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Basic as Basic
import RoleCpp
import RururarEzov.Supervisor

// The supervision call's mode controls: Listen, Whisper and Join, each asking the controller to
// send its mode's digit. The highlight is always the controller's mode (the last one whose digit
// left), never a click's; a press that began under another controller sends nothing.
ColumnLayout {
    id: root

    required property var controller
    required property color accentColor
    required property color surfaceColor
    required property color textColor
    required property color borderColor
    required property color errorColor
    required property font controlFont
    property color cardColor: "#111111"
    property color controlColor: "#161616"
    property color mutedTextColor: "#A3A3A3"
    property color inkOnAccentColor: "#000000"

    spacing: 6
    onControllerChanged: {
        listenButton.activationController = null
        whisperButton.activationController = null
        joinButton.activationController = null
    }

    Rectangle {
        objectName: "supervisorModeCard"
        Layout.fillWidth: true
        implicitHeight: buttons.implicitHeight + 8
        color: root.cardColor
        border.width: 1
        border.color: root.borderColor
        radius: 10

        RowLayout {
            id: buttons

            anchors.fill: parent
            anchors.margins: 4
            spacing: 6

            ModeButton {
                id: listenButton

                objectName: "supervisorListen"
                text: "Listen"
                requestedMode: SupervisorMode.Listen
                visible: RoleCpp.features.listen
            }
            ModeButton {
                id: whisperButton

                objectName: "supervisorWhisper"
                text: "Whisper"
                requestedMode: SupervisorMode.Whisper
                visible: RoleCpp.features.whisper
            }
            ModeButton {
                id: joinButton

                objectName: "supervisorJoin"
                text: "Join"
                requestedMode: SupervisorMode.Join
                visible: RoleCpp.features.barge
            }
        }
    }
    Text {
        objectName: "supervisorPending"
        Layout.fillWidth: true
        visible: !!root.controller && root.controller.pending === true
        text: "Sending mode command\u2026"
        color: root.accentColor
        font: root.controlFont
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
    }
    Text {
        objectName: "supervisorError"
        Layout.fillWidth: true
        visible: text !== ""
        textFormat: Text.PlainText
        text: root.controller ? (root.controller.error ?? "") : ""
        color: root.errorColor
        font: root.controlFont
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
    }
    Text {
        objectName: "supervisorModeCaption"
        Layout.fillWidth: true
        text: "Selection reflects local sending, not confirmation from the call server."
        color: root.mutedTextColor
        font.family: root.controlFont.family
        font.pixelSize: Math.max(11, root.controlFont.pixelSize - 2)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
    }

    // Not checkable: only the controller's mode checks a button.
    component ModeButton: Basic.Button {
        id: mode

        required property int requestedMode
        property var activationController: null

        Layout.fillWidth: true
        Layout.preferredWidth: 1
        implicitHeight: 38
        font: root.controlFont
        focusPolicy: Qt.StrongFocus
        checkable: false
        checked: !!root.controller && root.controller.mode === requestedMode
        enabled: !!root.controller && root.controller.available === true && root.controller.pending !== true
        Accessible.name: text
        Accessible.checkable: true
        Accessible.checked: checked
        contentItem: Text {
            text: mode.text
            font: mode.font
            color: mode.checked ? root.inkOnAccentColor : root.textColor
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            opacity: mode.enabled ? 1 : 0.55
        }
        background: Rectangle {
            radius: 8
            color: mode.checked ? root.accentColor : root.controlColor
            border.color: mode.activeFocus || mode.checked ? root.accentColor : root.borderColor
            border.width: mode.activeFocus ? 2 : 1
            opacity: mode.enabled ? 1 : 0.55
        }
        onPressed: activationController = root.controller
        onCanceled: activationController = null
        onClicked: {
            const taken = activationController
            activationController = null
            if (taken && taken === root.controller)
                taken.requestMode(requestedMode)
        }
    }
}
