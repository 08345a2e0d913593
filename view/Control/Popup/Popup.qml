import QtQuick
import QtQuick.Controls.Basic as Control
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// The base of every floating card: the dark card with a hairline border and a soft shadow over
// a coloured band that shows 2 pixels below the card's bottom edge, and whether the pointer
// rests on it. A popup that replaces the background drops all of it, hovered included.
Control.Popup {
    id: root

    property color underlineColor: DefaultStyle.main1_500_main
    property real radius: Utils.getSizeWithScreenRatio(DefaultStyle.radiusLg ?? 12)
    readonly property bool hovered: background && background.objectName === "popupBackground" ? background.containsMouse : false

    padding: 0

    background: Item {
        objectName: "popupBackground"
        readonly property bool containsMouse: hoverArea.containsMouse
        Rectangle {
            objectName: "band"
            x: 0
            y: 0
            width: parent.width
            height: parent.height + Utils.getSizeWithScreenRatio(2)
            color: root.underlineColor
            radius: root.radius
        }
        Rectangle {
            id: card
            objectName: "card"
            width: parent.width
            height: parent.height
            radius: root.radius
            color: DefaultStyle.surfaceCard
            border.color: DefaultStyle.borderDefault
            border.width: DefaultStyle.hairlineWidth ?? 1
        }
        // Made only while shown: each blur bakes its shaders when it is created.
        ShadowLoader {
            anchors.fill: card
            active: root.visible
            opacity: 0.1
            shadowSource: card
            shadowColor: DefaultStyle.grey_1000
            shadowRadius: 4
            shadowSamples: 9
        }
        MouseArea {
            id: hoverArea
            objectName: "hoverArea"
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.NoButton
        }
    }
}
