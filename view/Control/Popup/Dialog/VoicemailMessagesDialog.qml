import QtQuick

// PLACEHOLDER of the voicemail-drop control: it takes its service and call and stays hidden
// until the drop's campaigns are shown here.
Item {
    property var service: null
    property var call: null

    objectName: "voicemailControls"
    visible: false
    implicitWidth: 0
    implicitHeight: 0
}
