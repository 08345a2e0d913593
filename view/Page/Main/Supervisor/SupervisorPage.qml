import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Basic as Basic
import RoleCpp

// The wallboard of team leads and supervisors: the team's agents with their states, a refresh,
// and "Listen" to start silent monitoring of an agent's call. The rows, flags and texts are the
// supervision back end's (`supervisor`), which keeps them while no page is open; the page asks
// for a list once when it is made (while the console is reachable) and on each "Refresh".
FocusScope {
    id: root

    required property var supervisor
    required property color accentColor
    required property color surfaceColor
    property color cardColor: "#111111"
    property color controlColor: "#161616"
    property color hoverColor: "#1F1F1F"
    property color inkOnAccentColor: "#000000"
    required property color textColor
    required property color mutedTextColor
    required property color borderColor
    required property color errorColor
    required property font titleFont
    required property font bodyFont
    required property font monoFont
    readonly property bool available: !!supervisor && supervisor.available === true
    readonly property string statusText: {
        if (!supervisor)
            return ""
        if (supervisor.loading)
            return qsTr("Loading agents\u2026")
        if (supervisor.startPending)
            return qsTr("Starting supervision\u2026")
        if (supervisor.stale)
            return qsTr("Agent list is out of date. Refresh before listening.")
        if (supervisor.count === 0 && (supervisor.error ?? "") === "")
            return qsTr("No agents to show.")
        return ""
    }
    // The keyboard's first stop on the page.
    readonly property alias backButton: back

    signal goBack()

    objectName: "supervisorPage"

    Component.onCompleted: {
        if (available)
            supervisor.refreshAgents()
    }

    Rectangle {
        anchors.fill: parent
        color: root.surfaceColor
    }
    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 16

        RowLayout {
            Layout.fillWidth: true
            spacing: 12

            ThemedButton {
                id: back

                objectName: "supervisorBack"
                text: qsTr("Back")
                focus: true
                onClicked: root.goBack()
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2

                Text {
                    objectName: "supervisorTitle"
                    Layout.fillWidth: true
                    text: qsTr("Supervisor wallboard")
                    font: root.titleFont
                    color: root.textColor
                    elide: Text.ElideRight
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Text {
                    Layout.fillWidth: true
                    text: qsTr("Live agent status and silent call monitoring")
                    font: root.bodyFont
                    color: root.mutedTextColor
                    elide: Text.ElideRight
                }
            }
            ThemedButton {
                objectName: "supervisorRefresh"
                visible: root.available
                enabled: root.available && !root.supervisor.loading
                text: qsTr("Refresh")
                onClicked: root.supervisor.refreshAgents()
            }
        }
        Rectangle {
            objectName: "supervisorUnavailableCard"
            Layout.fillWidth: true
            visible: !root.available
            implicitHeight: unavailableContent.implicitHeight + 32
            color: root.cardColor
            border.width: 1
            border.color: root.borderColor
            radius: 12

            ColumnLayout {
                id: unavailableContent

                anchors.fill: parent
                anchors.margins: 16
                spacing: 6

                Text {
                    Layout.fillWidth: true
                    text: qsTr("Console connection not configured")
                    font.family: root.bodyFont.family
                    font.pixelSize: root.bodyFont.pixelSize
                    font.weight: Font.DemiBold
                    color: root.textColor
                    wrapMode: Text.WordWrap
                }
                Text {
                    objectName: "supervisorUnavailable"
                    Layout.fillWidth: true
                    text: qsTr("The supervisor console is not configured, so the wallboard is unavailable.")
                    font: root.bodyFont
                    color: root.mutedTextColor
                    wrapMode: Text.WordWrap
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }
        Text {
            objectName: "supervisorStatus"
            Layout.fillWidth: true
            visible: root.available && text !== ""
            text: root.statusText
            font: root.bodyFont
            color: root.mutedTextColor
            wrapMode: Text.WordWrap
        }
        Text {
            objectName: "supervisorError"
            Layout.fillWidth: true
            visible: root.available && text !== ""
            // The console's refusal texts pass through: plain text, never markup.
            textFormat: Text.PlainText
            text: root.supervisor ? (root.supervisor.error ?? "") : ""
            font: root.bodyFont
            color: root.errorColor
            wrapMode: Text.WordWrap
        }
        // Without the list the column's spare height went between the header and the card,
        // which floated in the middle of the page: it goes below them instead.
        Item {
            Layout.fillHeight: true
            visible: !root.available
        }
        Rectangle {
            objectName: "supervisorListCard"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: root.available
            color: root.cardColor
            border.width: 1
            border.color: root.borderColor
            radius: 12
            clip: true

            ListView {
                id: agents

                objectName: "supervisorAgents"
                anchors.fill: parent
                clip: true
                spacing: 0
                keyNavigationEnabled: true
                highlight: null
                model: root.available ? root.supervisor : null
                // Rows are built as they scroll into view; a large team costs only what shows.
                reuseItems: true

                delegate: Item {
                    id: agentRow

                    required property int index
                    required property string agentId
                    required property string displayName
                    // The state in words, as the back end gives it for the screen (never the console's code).
                    required property string agentStateText
                    required property bool canListen

                    objectName: "supervisorRow_" + agentId
                    width: ListView.view.width
                    height: 56

                    Rectangle {
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        height: 1
                        color: root.borderColor
                    }
                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 16
                        anchors.rightMargin: 16
                        spacing: 12

                        Text {
                            objectName: "supervisorName"
                            Layout.fillWidth: true
                            textFormat: Text.PlainText
                            text: agentRow.displayName
                            font: root.bodyFont
                            color: root.textColor
                            elide: Text.ElideRight
                        }
                        Rectangle {
                            objectName: "supervisorChip"
                            implicitHeight: 26
                            implicitWidth: chipText.implicitWidth + 20
                            Layout.maximumWidth: implicitWidth
                            radius: 999
                            color: root.controlColor
                            border.width: 1
                            border.color: agentRow.canListen ? root.accentColor : root.borderColor

                            Text {
                                id: chipText

                                objectName: "supervisorChipText"
                                anchors.centerIn: parent
                                width: Math.min(implicitWidth, parent.width - 20)
                                textFormat: Text.PlainText
                                text: agentRow.agentStateText
                                font: root.monoFont
                                color: agentRow.canListen ? root.accentColor : root.mutedTextColor
                                horizontalAlignment: Text.AlignHCenter
                                elide: Text.ElideRight
                            }
                        }
                        ThemedButton {
                            objectName: "supervisorListen_" + agentRow.agentId
                            visible: RoleCpp.features.listen
                            enabled: agentRow.canListen
                            accentStyle: true
                            text: qsTr("Listen")
                            Accessible.name: qsTr("Listen to %1").arg(agentRow.displayName)
                            Accessible.description: agentRow.canListen ? "" : qsTr("Listening is not available for this agent right now.")
                            onClicked: root.supervisor.startListening(agentRow.agentId)
                        }
                    }
                }
            }
        }
    }

    // The page's one button kind: 36 high, the body font, accent look on demand, a 2-pixel
    // accent ring with the keyboard focus, dimmed while disabled.
    component ThemedButton: Basic.Button {
        id: themed

        property bool accentStyle: false

        implicitHeight: 36
        leftPadding: 14
        rightPadding: 14
        focusPolicy: Qt.StrongFocus
        font: root.bodyFont
        Accessible.name: text
        contentItem: Text {
            text: themed.text
            font: themed.font
            color: themed.accentStyle && themed.enabled ? root.inkOnAccentColor : root.textColor
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            opacity: themed.enabled ? 1 : 0.45
        }
        background: Rectangle {
            radius: 8
            color: themed.accentStyle && themed.enabled ? root.accentColor
                                                         : themed.hovered && themed.enabled ? root.hoverColor : root.controlColor
            border.width: themed.activeFocus ? 2 : 1
            border.color: themed.activeFocus ? root.accentColor : root.borderColor
            opacity: themed.enabled ? 1 : 0.45
        }
    }
}
