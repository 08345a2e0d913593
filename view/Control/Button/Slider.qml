import QtQuick
import QtQuick.Controls.Basic as Control
import Qt5Compat.GraphicalEffects
import CustomControls
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// The horizontal value slider: a thin track filled up to the value and a round white handle;
// Home and End jump to the ends of the range.
Control.Slider {
    id: root

    property bool keyboardFocus: FocusHelper.keyboardFocus
    property bool shadowEnabled: hovered || (activeFocus && !keyboardFocus)
    property color borderColor: DefaultStyle.borderDefault
    property color keyboardFocusedBorderColor: DefaultStyle.focusRingColor
    property real borderWidth: DefaultStyle.hairlineWidth
    property real keyboardFocusedBorderWidth: Utils.getSizeWithScreenRatio(DefaultStyle.focusRingWidth)

    hoverEnabled: true

    Keys.onPressed: event => {
        if (event.key !== Qt.Key_Home && event.key !== Qt.Key_End)
            return
        const target = event.key === Qt.Key_Home ? root.from : root.to
        if (root.value !== target) {
            root.value = target
            root.moved()
        }
        event.accepted = true
    }

    background: Item {
        x: root.leftPadding
        y: root.topPadding + root.availableHeight / 2 - height / 2
        implicitWidth: Utils.getSizeWithScreenRatio(200)
        implicitHeight: Utils.getSizeWithScreenRatio(6)
        width: root.availableWidth
        height: implicitHeight
        Rectangle {
            id: track
            objectName: "track"
            anchors.fill: parent
            radius: Math.round(height / 2)
            color: DefaultStyle.borderDefault
            Rectangle {
                objectName: "fill"
                width: root.visualPosition * track.width
                height: track.height
                radius: Math.round(height / 2)
                color: DefaultStyle.accentLime
            }
        }
        // Made only while shown: each blur bakes its shaders when it is created.
        Loader {
            objectName: "trackShadow"
            anchors.fill: track
            active: root.shadowEnabled
            visible: root.shadowEnabled
            opacity: root.shadowEnabled ? 0.5 : 0
            sourceComponent: DropShadow {
                source: track
                color: DefaultStyle.grey_1000
                radius: 4
                samples: 9
            }
        }
    }

    handle: Item {
        x: root.leftPadding + root.visualPosition * (root.availableWidth - width)
        y: root.topPadding + root.availableHeight / 2 - height / 2
        implicitWidth: Utils.getSizeWithScreenRatio(16)
        implicitHeight: Utils.getSizeWithScreenRatio(16)
        Rectangle {
            id: disc
            objectName: "disc"
            anchors.fill: parent
            radius: Math.round(height / 2)
            color: DefaultStyle.main2_900
            border.color: root.keyboardFocus ? root.keyboardFocusedBorderColor : root.borderColor
            border.width: root.keyboardFocus ? root.keyboardFocusedBorderWidth : root.borderWidth
        }
        DropShadow {
            anchors.fill: disc
            source: disc
            color: DefaultStyle.grey_1000
            radius: 4
            samples: 9
            opacity: 0.5
        }
    }
}
