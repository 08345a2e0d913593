import QtQuick
import QtQuick.Layouts
import SettingsCpp
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// A room event between the messages of a conversation: its notice (red when the event matters,
// a participant leaving, the security level dropping) over its date, between two lines. The
// notice names people: it is plain text, masked in privacy mode.
RowLayout {
    id: root

    property var eventLogGui: null
    readonly property var eventCore: eventLogGui ? eventLogGui.core : null

    visible: !!eventCore && eventCore.handled
    height: Utils.getSizeWithScreenRatio(40)
    implicitHeight: Utils.getSizeWithScreenRatio(40)
    spacing: 0
    Accessible.role: Accessible.StaticText
    Accessible.name: eventText.text + (eventDate.text !== "" ? ", " + eventDate.text : "")

    Rectangle {
        Layout.fillWidth: true
        Layout.preferredHeight: 1
        Layout.alignment: Qt.AlignVCenter
        color: DefaultStyle.main2_200
    }
    ColumnLayout {
        Layout.leftMargin: Utils.getSizeWithScreenRatio(20)
        Layout.rightMargin: Utils.getSizeWithScreenRatio(20)
        Layout.alignment: Qt.AlignVCenter
        spacing: 0

        Text {
            id: eventText

            objectName: "eventText"
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: Math.max(0, root.width - Utils.getSizeWithScreenRatio(80))
            horizontalAlignment: Text.AlignHCenter
            privacySensitive: true
            identityText: root.eventCore ? root.eventCore.eventDetails : ""
            font: Typography.p3
            color: root.eventCore && root.eventCore.important ? DefaultStyle.danger_500_main : DefaultStyle.main2_500_main
        }
        Text {
            id: eventDate

            objectName: "eventDate"
            Layout.alignment: Qt.AlignHCenter
            horizontalAlignment: Text.AlignHCenter
            text: root.eventCore ? UtilsCpp.toDateTimeString(root.eventCore.timestamp) : ""
            font: Typography.p3
            color: DefaultStyle.main2_500_main
        }
    }
    Rectangle {
        Layout.fillWidth: true
        Layout.preferredHeight: 1
        Layout.alignment: Qt.AlignVCenter
        color: DefaultStyle.main2_200
    }
}
