import QtQuick

// Scrolls a Flickable by a fixed distance for each wheel notch, the same in every list of the
// program whatever the time between the wheel's events. Qt 6.4's Flickable turns each notch into
// a flick whose speed comes from the time since the previous event: notches that arrive together
// (a burst of X wheel events delivered at once carries one time) move it one step for the first
// and nothing for the rest, and notches a few milliseconds apart throw it to the end.
// Declared inside the Flickable it scrolls (a ListView) or inside a ScrollView's content, with
// `flickable` naming the view: there it handles the wheel before the Flickable does, and takes
// every wheel event that the items over it leave, also one the view cannot follow (at its end).
// Vertical only; a control that takes the wheel itself (wheelEnabled) still gets it first.
WheelHandler {
    id: root

    // Three lines of 24 pixels by default: Qt's own step for a wheel without acceleration.
    property real step: Qt.styleHints.wheelScrollLines * 24
    required property Flickable flickable

    // The new contentY for a wheel event, or NaN when the view does not move: a notched wheel
    // moves `step` per notch (120 eighths of a degree), a touchpad its own pixels.
    function nextContentY(angleY: real, pixelY: real): real {
        const view = root.flickable
        if (!view)
            return NaN
        const distance = pixelY !== 0 ? pixelY : angleY / 120 * root.step
        const first = view.originY - view.topMargin
        const last = Math.max(first, view.originY + view.contentHeight + view.bottomMargin - view.height)
        const next = Math.min(last, Math.max(first, view.contentY - distance))
        return Math.abs(next - view.contentY) < 0.5 ? NaN : next
    }

    // It moves the view itself: the event it takes never reaches the Flickable's own handling.
    target: null
    acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
    onWheel: event => {
        const next = nextContentY(event.angleDelta.y, event.pixelDelta.y)
        if (isNaN(next))
            return
        root.flickable.cancelFlick()
        root.flickable.contentY = next
    }
}
