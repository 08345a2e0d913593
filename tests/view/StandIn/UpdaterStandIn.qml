import QtQuick
import UpdateCpp

// Stand-in of UpdateCpp: its properties, with the real enum values, and its calls recorded.
QtObject {
    property int state: UpdateCpp.Idle
    property bool critical: false
    property bool tonightScheduled: false
    property int countdown: -1
    property bool needsAdmin: false
    property bool newCallsBlocked: false
    property bool canInstall: false
    property bool installsAfterCall: false
    property string availableVersion: "2.4.0"
    property string releaseNotes: ""
    property string downloadUrl: ""
    property string statusText: ""
    property string currentVersion: "2.3.1"
    property string lastCheck: ""
    property string channel: "stable"
    property var calls: []
    property int channelWrites: 0
    onChannelChanged: channelWrites++
    function restartNow() { calls = calls.concat(["restartNow"]) }
    function postpone() { calls = calls.concat(["postpone"]) }
    function installNow() { calls = calls.concat(["installNow"]) }
    function scheduleTonight() { calls = calls.concat(["scheduleTonight"]) }
    function checkNow() { calls = calls.concat(["checkNow"]) }
}
