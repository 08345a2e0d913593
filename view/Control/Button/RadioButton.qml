import QtQuick
import QtQuick.Controls.Basic as Control
import Qt5Compat.GraphicalEffects
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// A round ring in one colour with a centred dot when checked, and a shadow on hover or focus.
Control.RadioButton {
    id: root

    // Every user sets it; transparent until then.
    property color color: "transparent"
    property real indicatorSize: Utils.getSizeWithScreenRatio(16)
    property bool shadowEnabled: activeFocus || hovered
    property bool checkOnClick: true

    hoverEnabled: true

    indicator: Item {
        implicitWidth: root.indicatorSize
        implicitHeight: root.indicatorSize
        x: 0
        y: (root.height - height) / 2
        Rectangle {
            id: ring
            objectName: "ring"
            anchors.fill: parent
            radius: width / 2
            color: "transparent"
            border.color: root.color
            border.width: Utils.getSizeWithScreenRatio(2)
            Rectangle {
                objectName: "dot"
                x: ring.width / 4
                y: ring.height / 4
                width: ring.width / 2
                height: ring.height / 2
                radius: width / 2
                color: root.color
                visible: root.checked
            }
        }
        // Made only while shown: each blur bakes its shaders when it is created.
        Loader {
            objectName: "shadow"
            anchors.fill: ring
            active: root.shadowEnabled
            visible: root.shadowEnabled
            opacity: root.shadowEnabled ? 0.5 : 0
            sourceComponent: DropShadow {
                source: ring
                color: DefaultStyle.grey_1000
                radius: 4
                samples: 9
            }
        }
    }

    // The pointing hand while the pointer is over the control; passive, so presses, clicks
    // and hover still reach the control.
    HoverHandler {
        id: pointer
        objectName: "pointer"
        enabled: root.enabled
        cursorShape: Qt.PointingHandCursor
    }
}
