import QtQuick

// Stand-in of the agent statistics object: its read-only properties.
QtObject {
    property var hasData: true
    property string status: ""
    property string statusText: ""
    property string callsTodayText: "18"
    property string connectedCallsText: "12"
    property string connectRateText: "67%"
    property string talkTimeText: "1h 05m"
    property string targetText: "18 of 40 calls"
    property real targetProgress: 0.45
}
