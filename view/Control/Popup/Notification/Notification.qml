import QtQuick
import Tavrel

// The card of every desktop notification window: sizes the window, draws a rounded card with a
// border (a plain stand-by card until the asynchronous loader has made the shadowed one) and
// holds the host's data.
// The names "__timer" and "__valid" are the host's dynamic properties on the window.
DesktopPopup {
    id: root

    // The host replaces the map before showing the window; until then no field is present.
    property var notificationData: ({ "timelineModel": null })
    property real overriddenHeight: 140
    property real overriddenWidth: 360
    property double radius: DefaultStyle.radiusLg ?? 12
    property color backgroundColor: DefaultStyle.surfaceCard
    property double backgroundOpacity: 0.98

    signal deleteNotification(var notification)

    function deleteNotificationSlot(): void {
        deleteNotification(root)
    }
    function _close(cb: var): void {
        if (cb)
            cb()
        deleteNotificationSlot()
    }

    width: Math.trunc(overriddenWidth)
    height: Math.trunc(overriddenHeight)

    Rectangle {
        objectName: "standByCard"
        anchors.centerIn: parent
        width: root.overriddenWidth
        height: root.overriddenHeight
        color: root.backgroundColor
        radius: root.radius
        opacity: root.backgroundOpacity
        border.color: DefaultStyle.borderDefault
        border.width: 1
        visible: backgroundLoader.status !== Loader.Ready
    }
    Loader {
        id: backgroundLoader
        objectName: "backgroundLoader"
        anchors.centerIn: parent
        asynchronous: true
        sourceComponent: Item {
            width: root.overriddenWidth
            height: root.overriddenHeight
            Rectangle {
                id: card
                anchors.fill: parent
                color: root.backgroundColor
                radius: root.radius
                opacity: root.backgroundOpacity
                border.color: DefaultStyle.borderDefault
                border.width: 1
            }
            ShadowLoader {
                anchors.fill: card
                opacity: 0.45
                shadowSource: card
                shadowColor: DefaultStyle.grey_1000
                shadowRadius: 12
                shadowSamples: 25
            }
        }
    }
}
