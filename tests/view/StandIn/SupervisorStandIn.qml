import QtQuick

// Stand-in of SupervisorCpp for the wallboard: a list of agents with the back end's flags and the two calls the page makes, recorded.
ListModel {
    property bool available: true
    property bool loading: false
    property bool startPending: false
    property bool stale: false
    property string error: ""
    readonly property int rows: count
    property int refreshCalls: 0
    property var listened: []
    function refreshAgents() { refreshCalls++ }
    function startListening(agentId) { listened = listened.concat([agentId]); return true }
}
