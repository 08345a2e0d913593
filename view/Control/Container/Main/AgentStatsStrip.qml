pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts

// The one-line strip at the foot of the main page: the agent's status and the day's figures
// (calls, connected, connect rate, talk time, progress to target). Every figure comes from the
// statistics object (`stats`); a figure not reported reads as a dash, and the account's presence
// stands in for a status the platform did not report. Narrow windows take the room from the
// gaps first, then from the target bar; a figure is never cut.
Rectangle {
    id: strip

    property var stats
    readonly property bool has: !!stats && stats.hasData === true
    readonly property string dash: "\u2014"
    property string presenceText: ""
    property color presenceColor: mutedColor
    // Do-not-disturb turns callers away whatever the platform reports: it is the status shown.
    property bool dndActive: false
    property string dndText: "Do not disturb"
    property color dndColor: "#E53935"
    readonly property string consoleStatusWord: has && stats.status ? String(stats.status) : ""
    readonly property string consoleStatusText: has && consoleStatusWord !== "" && stats.statusText ? String(stats.statusText) : ""
    readonly property string statusWord: dndActive ? "dnd" : consoleStatusWord !== "" ? consoleStatusWord : presenceText !== "" ? "presence" : ""
    readonly property string statusLabel: dndActive ? dndText : consoleStatusText !== "" ? consoleStatusText : presenceText
    readonly property color statusColor: dndActive ? dndColor
                                       : consoleStatusWord === "available" ? availableColor
                                       : consoleStatusWord === "wrap_up" ? wrapUpColor
                                       : consoleStatusWord === "break" ? breakColor
                                       : presenceText !== "" ? presenceColor : mutedColor
    property color surfaceColor: "#111111"
    property color hairlineColor: "#2A2A2A"
    property color valueColor: "#FFFFFF"
    property color labelColor: "#A0A0A0"
    property color mutedColor: "#8A8882"
    property color availableColor: "#C7F542"
    property color wrapUpColor: "#F59E0B"
    property color breakColor: "#A0A0A0"
    property string fontFamily: "Geist"
    // Figures are drawn in the mono cut of the family so that digits do not shift as they
    // change (Qt 6.4 has no font features, so no "tnum").
    property string figureFontFamily: fontFamily + " Mono"
    readonly property int dividerWidth: 24
    readonly property int barWidth: 72
    readonly property int barMinimumWidth: 40

    objectName: "agentStatsStrip"
    implicitHeight: 44
    radius: 8
    color: surfaceColor
    border.width: 1
    border.color: hairlineColor

    RowLayout {
        id: row

        readonly property int activeGapCount: strip.statusWord !== "" ? 5 : 4
        // What the figures leave for the gaps and the bar.
        readonly property real roomForGapsAndBar: width - (implicitWidth - activeGapCount * strip.dividerWidth - strip.barWidth)

        objectName: "agentStatsRow"
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 0

        RowLayout {
            objectName: "agentStatsStatusGroup"
            visible: strip.statusWord !== ""
            spacing: 8
            Layout.alignment: Qt.AlignVCenter

            Rectangle {
                objectName: "agentStatsStatusDot"
                implicitWidth: 8
                implicitHeight: 8
                radius: 4
                color: strip.statusColor
                Accessible.ignored: true
            }
            Text {
                objectName: "agentStatsStatus"
                textFormat: Text.PlainText
                text: strip.statusLabel
                color: strip.valueColor
                font.family: strip.fontFamily
                font.pixelSize: 14
                font.weight: Font.DemiBold
            }
        }
        Divider {
            visible: strip.statusWord !== ""
        }
        Metric {
            label: qsTr("Calls today")
            value: strip.has ? strip.stats.callsTodayText : strip.dash
            valueName: "agentStatsCallsToday"
        }
        Divider {}
        Metric {
            label: qsTr("Connected")
            value: strip.has ? strip.stats.connectedCallsText : strip.dash
            valueName: "agentStatsConnected"
        }
        Divider {}
        Metric {
            label: qsTr("Connect rate")
            value: strip.has ? strip.stats.connectRateText : strip.dash
            valueName: "agentStatsConnectRate"
        }
        Divider {}
        Metric {
            label: qsTr("Talk time")
            value: strip.has ? strip.stats.talkTimeText : strip.dash
            valueName: "agentStatsTalkTime"
        }
        Divider {}
        RowLayout {
            objectName: "agentStatsTargetGroup"
            spacing: 8
            Layout.alignment: Qt.AlignVCenter

            Metric {
                label: qsTr("Target")
                value: strip.has ? strip.stats.targetText : strip.dash
                valueName: "agentStatsTarget"
            }
            Rectangle {
                id: bar

                objectName: "agentStatsTargetBar"
                Layout.fillWidth: true
                Layout.preferredWidth: strip.barWidth
                Layout.maximumWidth: strip.barWidth
                Layout.minimumWidth: Math.max(strip.barMinimumWidth, Math.min(strip.barWidth, row.roomForGapsAndBar))
                Layout.preferredHeight: 4
                radius: 2
                color: strip.hairlineColor
                Accessible.ignored: true

                Rectangle {
                    objectName: "agentStatsTargetFill"
                    // No progress draws nothing: hidden then, no node of the scene.
                    visible: width > 0
                    anchors.left: parent.left
                    anchors.top: parent.top
                    anchors.bottom: parent.bottom
                    radius: 2
                    color: strip.availableColor
                    width: bar.width * (strip.has ? Math.max(0, Math.min(1, Number(strip.stats.targetProgress) || 0)) : 0)
                }
            }
        }
    }

    component Metric: RowLayout {
        id: metric

        property string label: ""
        property string value: ""
        property string valueName: ""

        spacing: 6
        Layout.alignment: Qt.AlignVCenter

        Text {
            text: metric.label
            color: strip.labelColor
            font.family: strip.fontFamily
            font.pixelSize: 12
            font.weight: Font.Medium
            Accessible.ignored: true
        }
        Text {
            objectName: metric.valueName
            textFormat: Text.PlainText
            text: metric.value
            color: strip.valueColor
            font.family: strip.figureFontFamily
            font.pixelSize: 14
            font.weight: Font.DemiBold
            Accessible.name: metric.label + " " + metric.value
        }
    }

    component Divider: Item {
        id: divider

        objectName: "agentStatsDivider"
        Layout.fillWidth: true
        Layout.preferredWidth: strip.dividerWidth
        Layout.minimumWidth: 0
        Layout.preferredHeight: 16

        Rectangle {
            anchors.centerIn: parent
            width: 1
            height: 16
            color: strip.hairlineColor
            opacity: Math.max(0, Math.min(1, (divider.width - 6) / (strip.dividerWidth - 6)))
        }
    }
}
