import QtQuick

// Stand-in of the agent-mode client: its properties and calls, recorded.
QtObject {
    property bool signedIn: true
    property bool ready: true
    property bool supervisorWhisper: false
    property int availability: 1
    property string script: ""
    property var cues: []
    property int callTag: 1
    property bool mutationPending: false
    property bool mutationUnknown: false
    property string lastError: ""
    property var calls: []
    function startCall(id) { calls = calls.concat(["start " + id]) }
    function setAvailabilityName(name) { calls = calls.concat(["availability " + name]) }
    function setCallTagName(name) { calls = calls.concat(["tag " + name]) }
    function reconcile() { calls = calls.concat(["reconcile"]) }
}
