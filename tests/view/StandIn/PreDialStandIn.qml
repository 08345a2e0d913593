import QtQuick

// Stand-in of PreDialCore for the pre-dial card: its properties, and markPainted counted.
QtObject {
    property bool active: true
    property bool localTimeKnown: true
    property string localTime: "14:05"
    property string zoneLabel: "New York"
    property string hoursBadge: "green"
    property bool hoursAllowOverride: true
    property bool dnc: false
    property string lineType: "mobile"
    property string lastCall: "3 Mar, 10:15"
    property string lastOutcome: "No answer"
    property int attemptsToday: 0
    property string callback: "4 Mar, 09:00"
    property string bestTime: "Mornings"
    property string outgoingHealth: "good"
    property var fieldStates: ({})
    property bool someUnavailable: false
    property int painted: 0
    function markPainted() { painted++ }
}
