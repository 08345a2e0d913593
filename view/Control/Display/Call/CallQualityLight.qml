import QtQuick
import QtQuick.Controls.Basic as Control

// The call's quality at a glance: a green, amber or red disc with a one-word tooltip and the
// audio round-trip time. It computes nothing: the call object gives both numbers.
Rectangle {
    id: light

    required property int qualityLevel
    property int mediaRttMs: -1
    readonly property color greenColor: "#C7F542"
    readonly property color amberColor: "#F59E0B"
    readonly property color redColor: "#E53935"
    readonly property string qualityText: qualityLevel >= 2 ? qsTr("Good") : qualityLevel === 1 ? qsTr("Fair") : qsTr("Poor")
    readonly property string tooltipText: qualityText + " \u2014 " + (mediaRttMs >= 0 ? qsTr("Audio RTT: %1 ms").arg(mediaRttMs) : qsTr("Audio RTT unavailable"))

    objectName: "callQualityLight"
    width: 16
    height: 16
    radius: width / 2
    color: qualityLevel >= 2 ? greenColor : qualityLevel === 1 ? amberColor : redColor
    Accessible.role: Accessible.Indicator
    Accessible.name: tooltipText

    HoverHandler {
        id: hoverHandler
    }
    Control.ToolTip {
        id: qualityTooltip
        // Beside the light, level with it: above it, the tooltip lay over the call timer next to it.
        x: light.width + 8
        y: (light.height - height) / 2
        visible: hoverHandler.hovered
        delay: 200
        text: light.tooltipText
    }
}
