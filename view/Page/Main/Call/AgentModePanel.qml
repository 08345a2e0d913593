import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Basic as Basic

// The call window's side-panel page of agent mode: whether the console session is usable, the
// whisper alert, availability, the call script, coaching cues, the call tag, and the progress or
// uncertain outcome of a change with a way to reconcile. A view over the agent-mode client
// (`client`): the panel starts the client for `callId` when made and when the call changes, and
// stops it when it goes.
Item {
    id: root

    property var client: null
    property string callId: ""
    property real availableHeight: 0
    // A host that titles the panel itself (the call window's side panel) hides the panel's own.
    property bool headingVisible: true
    property color surfaceCardColor: "#111111"
    property color surfaceControlColor: "#161616"
    property color textPrimaryColor: "#F4F1E9"
    property color textSecondaryColor: "#A3A3A3"
    property color accentColor: "#C7F542"
    property color inkOnAccentColor: "#000000"
    property color borderColor: "#262626"
    property color dangerSurfaceColor: "#261215"
    property color dangerTextColor: "#F87171"
    property color warningSurfaceColor: "#241E0E"
    property color warningTextColor: "#FBBF24"
    readonly property int minimumCueHeight: 120
    readonly property bool usable: !!client && client.signedIn === true && client.ready === true
    readonly property bool controlsEnabled: usable && client.mutationUnknown !== true && client.mutationPending !== true
    readonly property int callTag: client ? client.callTag : 0

    function initialFocusItem(): Item {
        return statusSelector
    }
    function refreshCall(): void {
        if (client)
            client.startCall(callId)
    }

    objectName: "agentModePanel"
    implicitHeight: Math.max(availableHeight, column.implicitHeight + 32)

    Component.onCompleted: refreshCall()
    onCallIdChanged: refreshCall()
    // Stops the client's polling and clears its state for the call (a client that went first
    // has nothing to stop).
    Component.onDestruction: {
        if (client && typeof client.startCall === "function")
            client.startCall("")
    }

    ColumnLayout {
        id: column

        anchors.fill: parent
        anchors.margins: 16
        spacing: 12

        Text {
            Layout.fillWidth: true
            visible: root.headingVisible
            text: "Agent mode"
            color: root.textPrimaryColor
            font.pixelSize: 15
            font.bold: true
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Text {
            objectName: "sessionState"
            Layout.fillWidth: true
            visible: !root.usable
            text: root.client && root.client.signedIn !== true ? "Not signed in to console" : "Agent controls unavailable"
            color: root.textSecondaryColor
            wrapMode: Text.WordWrap
            Accessible.name: text
        }
        Rectangle {
            objectName: "whisperAlert"
            Layout.fillWidth: true
            visible: root.client !== null && root.client.supervisorWhisper === true
            color: root.dangerSurfaceColor
            border.width: 1
            border.color: root.dangerTextColor
            radius: 8
            implicitHeight: whisperLabel.implicitHeight + 16
            Accessible.role: Accessible.AlertMessage
            Accessible.name: whisperLabel.text

            Text {
                id: whisperLabel

                anchors.fill: parent
                anchors.margins: 8
                text: "Supervisor is whispering"
                color: root.dangerTextColor
                font.bold: true
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            Text {
                Layout.fillWidth: true
                text: "Availability"
                color: root.textSecondaryColor
            }
            Basic.ComboBox {
                id: statusSelector

                readonly property var wireNames: ["available", "wrap-up", "break"]

                objectName: "statusSelector"
                model: ["Available", "Wrap-up", "Break"]
                currentIndex: root.client && root.client.availability >= 1 ? root.client.availability - 1 : -1
                enabled: root.controlsEnabled
                Accessible.name: "Agent availability"
                contentItem: Text {
                    leftPadding: 10
                    rightPadding: 24
                    text: statusSelector.displayText
                    color: root.textPrimaryColor
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                }
                background: Rectangle {
                    implicitWidth: 132
                    implicitHeight: 34
                    radius: 8
                    color: root.surfaceControlColor
                    border.width: statusSelector.activeFocus ? 2 : 1
                    border.color: statusSelector.activeFocus ? root.accentColor : root.borderColor
                }
                // The box shows the confirmed value, not the pick, until the client reports
                // the change.
                onActivated: index => {
                    const name = wireNames[index]
                    currentIndex = Qt.binding(() => root.client && root.client.availability >= 1 ? root.client.availability - 1 : -1)
                    if (root.client && name)
                        root.client.setAvailabilityName(name)
                }
            }
        }
        Text {
            Layout.fillWidth: true
            text: "Current script"
            color: root.textSecondaryColor
            font.pixelSize: 12
            font.bold: true
        }
        Rectangle {
            Layout.fillWidth: true
            color: root.surfaceControlColor
            border.width: 1
            border.color: root.borderColor
            radius: 8
            implicitHeight: scriptText.implicitHeight + 16

            Text {
                id: scriptText

                objectName: "scriptText"
                anchors.fill: parent
                anchors.margins: 8
                // The console's script: plain text, never markup.
                textFormat: Text.PlainText
                text: root.client && root.client.script ? root.client.script : "No script available"
                color: root.textPrimaryColor
                wrapMode: Text.WordWrap
                Accessible.name: text
            }
        }
        Text {
            Layout.fillWidth: true
            text: "Coaching cues"
            color: root.textSecondaryColor
            font.pixelSize: 12
            font.bold: true
        }
        ListView {
            id: cues

            objectName: "coachingCues"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: root.minimumCueHeight
            Layout.preferredHeight: root.minimumCueHeight
            spacing: 6
            clip: true
            model: root.client ? root.client.cues : []

            delegate: Rectangle {
                id: cue

                required property var modelData
                readonly property bool critical: modelData.urgency === "critical"

                objectName: "coachingCue"
                width: ListView.view.width
                radius: 8
                implicitHeight: cueText.implicitHeight + 12
                border.width: 1
                color: critical ? root.dangerSurfaceColor : root.surfaceControlColor
                border.color: critical ? root.dangerTextColor : root.borderColor

                Text {
                    id: cueText

                    objectName: "coachingCueText"
                    anchors.fill: parent
                    anchors.margins: 6
                    textFormat: Text.PlainText
                    text: cue.modelData.text
                    color: cue.critical ? root.dangerTextColor : root.textPrimaryColor
                    wrapMode: Text.WordWrap
                    Accessible.name: text
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            Text {
                Layout.fillWidth: true
                text: "Call tag"
                color: root.textSecondaryColor
            }
            ActionButton {
                objectName: "ftdButton"
                text: "FTD"
                activeTag: root.callTag === 2
                enabled: root.controlsEnabled
                Accessible.name: "Tag call as FTD"
                onClicked: root.client.setCallTagName("ftd")
            }
            ActionButton {
                objectName: "redepositButton"
                text: "Redeposit"
                activeTag: root.callTag === 3
                enabled: root.controlsEnabled
                Accessible.name: "Tag call as redeposit"
                onClicked: root.client.setCallTagName("redeposit")
            }
        }
        Text {
            objectName: "confirmedTag"
            Layout.fillWidth: true
            text: root.callTag === 2 ? "Saved tag: FTD" : root.callTag === 3 ? "Saved tag: Redeposit"
                                                                             : root.callTag === 1 ? "No call tag" : "Call tag unavailable"
            color: root.textSecondaryColor
            Accessible.name: text
        }
        Text {
            objectName: "pendingMutation"
            Layout.fillWidth: true
            visible: root.client !== null && root.client.mutationPending === true && root.client.mutationUnknown !== true
            text: "Saving change\u2026"
            color: root.accentColor
            Accessible.name: text
        }
        Text {
            objectName: "unknownMutation"
            Layout.fillWidth: true
            visible: root.client !== null && root.client.mutationUnknown === true
            text: "Change outcome unknown. Reconcile before retrying."
            color: root.warningTextColor
            wrapMode: Text.WordWrap
            Accessible.name: text
        }
        ActionButton {
            objectName: "reconcileButton"
            Layout.fillWidth: true
            visible: root.client !== null && root.client.mutationUnknown === true
            text: "Reconcile"
            Accessible.name: "Reconcile agent mode changes"
            onClicked: root.client.reconcile()
        }
        Text {
            objectName: "agentModeError"
            Layout.fillWidth: true
            visible: text !== ""
            // The console's error texts: plain text, never markup.
            textFormat: Text.PlainText
            text: root.client && root.client.lastError ? root.client.lastError : ""
            color: root.dangerTextColor
            wrapMode: Text.WordWrap
            Accessible.name: text
        }
    }

    component ActionButton: Basic.Button {
        id: action

        property bool activeTag: false

        implicitHeight: 34
        leftPadding: 12
        rightPadding: 12
        contentItem: Text {
            text: action.text
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: 13
            font.weight: Font.Medium
            color: action.activeTag ? root.inkOnAccentColor : root.textPrimaryColor
            opacity: action.enabled ? 1 : 0.45
        }
        background: Rectangle {
            radius: 8
            color: action.activeTag ? root.accentColor : root.surfaceControlColor
            border.color: action.activeFocus ? root.accentColor : root.borderColor
            border.width: action.activeFocus ? 2 : 1
            opacity: action.enabled ? 1 : 0.45
        }
    }
}
