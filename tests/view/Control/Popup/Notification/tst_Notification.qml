import QtQuick
import QtTest
import Tavrel

// The notification window base: its size, its cards and how it asks to be deleted.
TestCase {
    id: root
    name: "Notification"
    when: windowShown

    Component {
        id: windowComponent
        Notification {}
    }
    Component {
        id: desktopComponent
        DesktopPopup {
            Rectangle { width: 70; height: 30 }
            Rectangle { width: 10; height: 10 }
        }
    }
    Component {
        id: spyComponent
        SignalSpy {}
    }

    // 360 by 140 unless a derived window sizes it, fractions dropped; empty data at first.
    function test_size() {
        const window = createTemporaryObject(windowComponent, root)
        compare(window.width, 360)
        compare(window.height, 140)
        window.overriddenWidth = 200.9
        window.overriddenHeight = 99.5
        compare(window.width, 200)
        compare(window.height, 99)
        compare(window.notificationData.call, undefined)
        compare(window.notificationData.timelineModel, null)
        compare(String(window.color), "#00000000")
    }

    // The bare window takes the size of its first content child.
    function test_desktopPopupSize() {
        const window = createTemporaryObject(desktopComponent, root)
        compare(window.width, 70)
        compare(window.height, 30)
        compare(window.objectName, "__internalWindow")
    }

    // The stand-by card shows until the shadowed card has loaded.
    function test_cards() {
        const window = createTemporaryObject(windowComponent, root)
        window.visible = true
        const loader = findChild(window.contentItem, "backgroundLoader")
        const standBy = findChild(window.contentItem, "standByCard")
        tryCompare(loader, "status", Loader.Ready)
        verify(!standBy.visible)
        window.visible = false
    }

    // _close runs the callback before the request; the request carries the window itself.
    function test_close_data() {
        return [ { tag: "no callback", cb: false }, { tag: "callback", cb: true } ]
    }
    function test_close(data) {
        const window = createTemporaryObject(windowComponent, root)
        const spy = createTemporaryObject(spyComponent, root, { target: window, signalName: "deleteNotification" })
        let order = []
        window.deleteNotification.connect(() => order.push("signal"))
        if (data.cb)
            window._close(() => order.push("callback"))
        else
            window._close()
        compare(spy.count, 1)
        compare(spy.signalArguments[0][0], window)
        compare(order, data.cb ? ["callback", "signal"] : ["signal"])
    }
}
