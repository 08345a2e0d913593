import QtQuick
import QtQuick.Layouts
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// A change of the conversation's ephemeral-message setting: its notice beside a count-down
// clock, in a bordered capsule, without a date.
Rectangle {
    id: root

    property var eventLogGui: null
    readonly property var eventCore: eventLogGui ? eventLogGui.core : null

    visible: !!eventCore && eventCore.handled
    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
    width: content.implicitWidth + Utils.getSizeWithScreenRatio(15)
    height: content.implicitHeight + Utils.getSizeWithScreenRatio(15)
    color: "transparent"
    border.width: Utils.getSizeWithScreenRatio(2)
    border.color: DefaultStyle.main2_200
    radius: Utils.getSizeWithScreenRatio(10)
    Accessible.role: Accessible.StaticText
    Accessible.name: notice.text

    RowLayout {
        id: content

        anchors.centerIn: parent
        spacing: Utils.getSizeWithScreenRatio(5)

        EffectImage {
            Layout.preferredWidth: Utils.getSizeWithScreenRatio(20)
            Layout.preferredHeight: Utils.getSizeWithScreenRatio(20)
            imageSource: AppIcons.clockCountDown
            colorizationColor: DefaultStyle.main2_600
        }
        Text {
            id: notice

            objectName: "ephemeralEventText"
            text: root.eventCore ? root.eventCore.eventDetails : ""
            font: Typography.p3
            color: DefaultStyle.main2_600
        }
    }
}
