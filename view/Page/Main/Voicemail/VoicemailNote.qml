import QtQuick
import QtQuick.Layouts

// A full-width note of the voicemail list pane (the stale and the transcription-off notes).
Rectangle {
    id: root

    property alias text: label.text
    property color textColor: "#F4F1E9"

    Layout.fillWidth: true
    Layout.preferredHeight: label.implicitHeight + 16
    radius: 8

    Text {
        id: label

        anchors.fill: parent
        anchors.margins: 8
        color: root.textColor
        font.pixelSize: 12
        wrapMode: Text.WordWrap
    }
}
