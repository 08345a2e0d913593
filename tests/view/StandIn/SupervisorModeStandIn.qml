import QtQuick
import RururarEzov.Supervisor

// Stand-in of SupervisorMode: its properties, with the real enum values, and requests recorded.
QtObject {
    property int mode: SupervisorMode.Listen
    property bool available: true
    property bool pending: false
    property string error: ""
    property var requests: []
    function requestMode(m) { requests = requests.concat([m]); return true }
}
