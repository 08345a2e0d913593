import QtQuick
import QtQuick as Quick
import QtQuick.Shapes
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// A small ring that fills clockwise from the top, with the value and "%" in its middle.
ProgressBar {
    id: root

    property string text: value + "%"

    implicitWidth: 35
    implicitHeight: 35
    to: 100
    value: 0

    background: Item {}
    contentItem: Item {
        Shape {
            id: shape
            objectName: "shape"
            // Rounded to the nearest whole number, halves upwards.
            property real progressionRadius: Math.floor(Math.min(width / 2, height / 2) - Utils.getSizeWithScreenRatio(3) / 2 + 0.5)
            readonly property real centreX: Math.floor(width / 2 + 0.5)
            readonly property real centreY: Math.floor(height / 2 + 0.5)
            anchors.fill: parent
            anchors.margins: Utils.getSizeWithScreenRatio(2)
            layer.enabled: true
            layer.samples: 8
            layer.smooth: true
            vendorExtensionsEnabled: false

            ShapePath {
                id: pathDial
                objectName: "pathDial"
                strokeColor: DefaultStyle.main1_100
                fillColor: "transparent"
                strokeWidth: Utils.getSizeWithScreenRatio(3)
                capStyle: ShapePath.RoundCap
                PathAngleArc {
                    radiusX: shape.progressionRadius
                    radiusY: shape.progressionRadius
                    centerX: shape.centreX
                    centerY: shape.centreY
                    startAngle: -90
                    sweepAngle: 360
                }
            }
            ShapePath {
                id: pathProgress
                objectName: "pathProgress"
                strokeColor: DefaultStyle.main1_500_main
                fillColor: "transparent"
                strokeWidth: Utils.getSizeWithScreenRatio(3)
                capStyle: ShapePath.RoundCap
                PathAngleArc {
                    objectName: "progressArc"
                    radiusX: shape.progressionRadius
                    radiusY: shape.progressionRadius
                    centerX: shape.centreX
                    centerY: shape.centreY
                    startAngle: -90
                    sweepAngle: 360 / root.to * root.value
                }
            }
        }
        Text {
            objectName: "ringText"
            anchors.centerIn: parent
            text: root.text
            color: DefaultStyle.main2_900
            horizontalAlignment: Quick.Text.AlignHCenter
            verticalAlignment: Quick.Text.AlignVCenter
            font.pixelSize: Typography.p4.pixelSize
            font.weight: Typography.p2.weight
            // One line: its measured width rounds below the drawn one, and "40%" broke before "%".
            wrapMode: Quick.Text.NoWrap
        }
    }
}
