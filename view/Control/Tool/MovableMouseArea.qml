import QtQuick

// Drags its target inside a bounding item, scales it with the wheel and resets it with the
// right button. The clock is a function so that a test can give the wheel its own times.
MouseArea {
    id: root

    property Item movableArea: root.Window.window ? root.Window.window.contentItem : null
    property real margin: 0
    readonly property bool dragging: drag.active
    property int xClicked: 0
    property int yClicked: 0
    property int heightOrigin: 0
    property int widthOrigin: 0
    property double startTime: 0
    property double mScale: 1.0
    property bool scaled: false
    // Milliseconds now; replaced by tests.
    property var clock: function () {
        return Date.now()
    }

    signal requestResetPosition

    function updatePosition(x: real, y: real): void {
        const target = drag.target
        if (!target || !movableArea || !target.parent)
            return
        const topLeft = movableArea.mapToItem(target.parent, 0, 0)
        const bottomRight = movableArea.mapToItem(target.parent, movableArea.width, movableArea.height)
        // Left and top win when the target does not fit between the margins.
        target.x = Math.max(topLeft.x + margin, Math.min(bottomRight.x - target.width - margin, target.x + x))
        target.y = Math.max(topLeft.y + margin, Math.min(bottomRight.y - target.height - margin, target.y + y))
    }
    function updateScale(): void {
        const target = drag.target
        if (!target || !movableArea)
            return
        target.height = Math.max(0, Math.min(movableArea.height, heightOrigin * mScale))
        target.width = Math.max(0, Math.min(movableArea.width, widthOrigin * mScale))
        updatePosition(0, 0)
    }

    acceptedButtons: Qt.LeftButton | Qt.RightButton
    preventStealing: true
    propagateComposedEvents: true
    hoverEnabled: true
    cursorShape: dragging ? Qt.DragMoveCursor : undefined

    onMScaleChanged: updateScale()
    onDraggingChanged: {
        if (dragging) {
            xClicked = mouseX
            yClicked = mouseY
        }
    }
    onPositionChanged: function (mouse) {
        if (dragging)
            updatePosition(mouse.x - xClicked, mouse.y - yClicked)
        mouse.accepted = false
    }
    onWheel: function (wheel) {
        const target = drag.target
        if (!scaled && target) {
            scaled = true
            heightOrigin = target.height
            widthOrigin = target.width
        }
        const now = clock()
        let acceleration = 0.01
        if (startTime !== 0) {
            const delay = now - startTime
            acceleration = delay > 0 ? Math.max(0.01, Math.min(1, 4 / delay)) : 1
        }
        mScale = Math.max(0.5, mScale * (wheel.angleDelta.y > 0 ? 1 + acceleration : 1 - acceleration))
        startTime = now
    }
    onClicked: function (mouse) {
        if (mouse.button === Qt.RightButton) {
            if (scaled) {
                scaled = false
                mScale = 1.0
            } else {
                root.requestResetPosition()
            }
        }
        mouse.accepted = false
    }
}
