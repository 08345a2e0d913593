import QtQuick
import QtQuick as Quick
import QtQuick.Controls.Basic as Control
import CustomControls
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// The on/off toggle: a pill track with a sliding knob, a shadow and a keyboard-focus ring.
Control.Switch {
    id: root

    property bool keyboardFocus: FocusHelper.keyboardFocus
    property bool shadowEnabled: (enabled && hovered) || (activeFocus && !keyboardFocus)
    property color borderColor: DefaultStyle.borderDefault ?? DefaultStyle.hairline
    property color keyboardFocusedBorderColor: DefaultStyle.focusRingColor ?? DefaultStyle.main2_900
    property real borderWidth: DefaultStyle.hairlineWidth ?? 1
    property real keyboardFocusedBorderWidth: Utils.getSizeWithScreenRatio(DefaultStyle.focusRingWidth ?? 2)

    hoverEnabled: true
    font.pixelSize: Typography.p1.pixelSize
    font.weight: Typography.p1.weight

    indicator: Item {
        id: indicator
        implicitHeight: Utils.getSizeWithScreenRatio(22)
        implicitWidth: Math.round(implicitHeight * 1.75)
        x: root.leftPadding
        y: root.height / 2 - height / 2
        readonly property real knobSize: Math.round(height * 0.64)
        readonly property real knobMargin: Math.round((height - knobSize) / 2)

        Rectangle {
            id: track
            objectName: "track"
            anchors.fill: parent
            radius: Math.round(height / 2)
            color: root.checked ? DefaultStyle.accentLime ?? DefaultStyle.success_500_main : DefaultStyle.surfaceControl ?? DefaultStyle.main2_400
            border.color: root.keyboardFocus ? root.keyboardFocusedBorderColor : root.checked ? DefaultStyle.accentLime ?? DefaultStyle.success_500_main : root.borderColor
            border.width: root.keyboardFocus ? root.keyboardFocusedBorderWidth : root.borderWidth
            Rectangle {
                objectName: "knob"
                width: indicator.knobSize
                height: indicator.knobSize
                radius: Math.round(height / 2)
                anchors.verticalCenter: parent.verticalCenter
                x: root.checked ? track.width - width - indicator.knobMargin : indicator.knobMargin
                color: root.checked ? DefaultStyle.inkOnLime ?? DefaultStyle.grey_0 : DefaultStyle.textIvory ?? DefaultStyle.main2_900
                Behavior on x {
                    NumberAnimation {
                        duration: DefaultStyle.durationFast ?? 120
                    }
                }
            }
        }
        // Made only while shown: each blur bakes its shaders when it is created.
        ShadowLoader {
            objectName: "shadow"
            anchors.fill: track
            active: root.shadowEnabled
            visible: root.shadowEnabled
            opacity: root.shadowEnabled ? 0.5 : 0
            shadowSource: track
            shadowColor: DefaultStyle.grey_1000
            shadowRadius: 4
            shadowSamples: 9
        }
    }

    contentItem: Text {
        text: root.text
        font: root.font
        opacity: enabled ? 1.0 : 0.3
        verticalAlignment: Quick.Text.AlignVCenter
        leftPadding: root.indicator.width + root.spacing
    }
}
