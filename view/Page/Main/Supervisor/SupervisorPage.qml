import QtQuick
import Tavrel

// PLACEHOLDER of the supervisor wallboard: its title, back control and the properties the main
// layout hands it.
PlaceholderPage {
    required property var supervisor
    required property color accentColor
    required property color surfaceColor
    required property color textColor
    required property color mutedTextColor
    required property color borderColor
    required property color errorColor
    required property font titleFont
    required property font bodyFont
    required property font monoFont
    property color cardColor: DefaultStyle.surfaceCard
    property color controlColor: DefaultStyle.surfaceControl
    property color hoverColor: DefaultStyle.surfaceHover
    property color inkOnAccentColor: DefaultStyle.inkOnLime

    objectName: "supervisorPage"
    title: "Supervisor wallboard"
    backVisible: true
}
