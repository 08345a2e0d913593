import QtQuick

// Developer item: a filled circle, with a turning dashed border while animated.
Item {
    id: root

    property real size: 150
    property color borderColor
    property color innerColor
    property bool animated: false
    property int dashOffset: 0

    function requestPaint(animated: bool): void {
        root.animated = animated
        if (animated) {
            timer.start()
        } else {
            timer.stop()
            canvas.requestPaint()
        }
    }

    width: size
    height: size

    onBorderColorChanged: canvas.requestPaint()

    Timer {
        id: timer

        objectName: "circleTimer"
        interval: 200
        repeat: true
        onTriggered: {
            root.dashOffset = (root.dashOffset + 1) % 360
            canvas.requestPaint()
        }
    }
    Canvas {
        id: canvas

        anchors.fill: parent
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            ctx.beginPath()
            ctx.arc(root.size / 2, root.size / 2, root.size / 2 - 1, 0, 2 * Math.PI)
            ctx.fillStyle = root.innerColor
            ctx.fill()
            if (root.animated) {
                ctx.setLineDash([3, 2])
                ctx.lineDashOffset = root.dashOffset
                ctx.lineWidth = 2
                ctx.strokeStyle = root.borderColor
                ctx.stroke()
            }
        }
    }
}
