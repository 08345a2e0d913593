import QtQuick
import QtQuick.Window
import QtTest
import AnnouncerCpp
import Tavrel

// The information toast: its spoken message, its announcement and countdown by activity and
// hover, its close paths, the stacking of a host, and the links of its description.
TestCase {
    id: root
    name: "InformationPopup"
    when: windowShown
    visible: true
    width: 600
    height: 400

    // A host window's toast list as the window base keeps it: index by position, stacked
    // upwards from the bottom, renumbered when one closes.
    Item {
        id: host
        anchors.fill: parent
        property var popups: []
        function show(title, description, isSuccess): var {
            const toast = toastComponent.createObject(host, { title: title, description: description, isSuccess: isSuccess })
            popups.push(toast)
            toast.closePopup.connect(remove)
            restack()
            toast.open()
            return toast
        }
        function remove(index): void {
            const toast = popups[index]
            popups.splice(index, 1)
            toast.destroy()
            restack()
        }
        function restack(): void {
            let y = height
            for (let i = 0; i < popups.length; ++i) {
                popups[i].index = i
                y -= popups[i].height + 10
                popups[i].y = y
            }
        }
    }
    Component {
        id: toastComponent
        InformationPopup {}
    }
    SignalSpy {
        id: announced
        target: AnnouncerCpp
        signalName: "announced"
    }
    Component {
        id: otherWindow
        Window {
            width: 100
            height: 100
        }
    }

    function init() {
        announced.clear()
        root.Window.window.requestActivate()
        tryVerify(() => root.Window.window.active, 5000, "test window active")
    }
    function cleanup() {
        while (host.popups.length > 0)
            host.popups[0].close()
        mouseMove(root, 5, 5)
    }
    function timerOf(toast) {
        const timer = findChild(toast, "autoClosePopup")
        verify(timer, "autoClosePopup")
        return timer
    }
    function openToast(props) {
        const toast = createTemporaryObject(toastComponent, root, props)
        toast.open()
        tryCompare(toast, "opened", true)
        return toast
    }

    // Tags removed, outer white space trimmed, empty parts dropped, joined with ", ".
    function test_accessibleMessage_data() {
        return [
            { tag: "both", title: "Saved", description: "The contact is saved", message: "Saved, The contact is saved" },
            { tag: "title only", title: "Saved", description: "", message: "Saved" },
            { tag: "tags and spaces", title: "  <b>Error</b> ", description: "<p>Line one<br>two</p>", message: "Error, Line onetwo" },
            { tag: "entities as written", title: "A &amp; B", description: "", message: "A &amp; B" },
            { tag: "only tags", title: "<br>", description: "  <i></i> ", message: "" },
            { tag: "empty", title: "", description: "", message: "" }
        ]
    }
    function test_accessibleMessage(data) {
        const toast = createTemporaryObject(toastComponent, root, { title: data.title, description: data.description })
        compare(toast.accessibleMessage, data.message)
    }

    // Announced at once on opening while active: politely for success, assertively for failure;
    // an empty message is not announced.
    function test_announcement_data() {
        return [
            { tag: "success", isSuccess: true, title: "Done", count: 1, politeness: AnnouncerCpp.Polite },
            { tag: "failure", isSuccess: false, title: "Failed", count: 1, politeness: AnnouncerCpp.Assertive },
            { tag: "nothing to say", isSuccess: true, title: "<br>", count: 0 }
        ]
    }
    function test_announcement(data) {
        const toast = openToast({ isSuccess: data.isSuccess, title: data.title })
        compare(announced.count, data.count)
        if (data.count > 0) {
            compare(announced.signalArguments[0][1], data.title)
            compare(announced.signalArguments[0][2], data.politeness)
        }
        verify(timerOf(toast).running)
        compare(timerOf(toast).interval, 5000)
        toast.close()
    }

    // The countdown stops while the pointer rests on the toast and restarts in full when it
    // leaves; the timer's run-out closes the toast.
    function test_hoverHoldsCountdown() {
        const toast = openToast({ title: "Hover me", x: 100, y: 100 })
        const timer = timerOf(toast)
        verify(timer.running)
        mouseMove(root, toast.x + 10, toast.y + 10)
        tryCompare(toast, "hovered", true)
        verify(!timer.running)
        const button = findChild(toast, "toastCloseButton")
        verify(button.visible)
        mouseMove(root, 5, 5)
        tryCompare(toast, "hovered", false)
        verify(timer.running)
        verify(!button.visible)
        timer.triggered()
        tryCompare(toast, "opened", false)
    }

    // Opened while its window is inactive: no announcement, no countdown, still open, and the
    // pointer changes nothing; once active again it is announced once, from the event loop, and
    // counts down.
    function test_waitsWhileInactive() {
        const other = createTemporaryObject(otherWindow, null)
        other.show()
        other.requestActivate()
        tryVerify(() => !root.Window.window.active, 5000, "test window inactive")
        const toast = openToast({ title: "Later", isSuccess: false, x: 100, y: 100 })
        const timer = timerOf(toast)
        verify(toast.announcementPending)
        verify(!timer.running)
        compare(announced.count, 0)
        other.close()
        root.Window.window.requestActivate()
        tryVerify(() => !toast.announcementPending, 5000)
        verify(timer.running)
        tryCompare(announced, "count", 1)
        compare(announced.signalArguments[0][2], AnnouncerCpp.Assertive)
        wait(20)
        compare(announced.count, 1)
        toast.close()
    }

    // A waiting toast closed by Escape or its button is never announced; Escape closes it and a
    // press outside does not.
    function test_closePaths() {
        const toast = openToast({ title: "Escape me", x: 100, y: 100 })
        mouseClick(root, 5, 5)
        verify(toast.opened)
        toast.contentItem.forceActiveFocus()
        keyClick(Qt.Key_Escape)
        tryCompare(toast, "opened", false)

        const other = createTemporaryObject(otherWindow, null)
        other.show()
        other.requestActivate()
        tryVerify(() => !root.Window.window.active, 5000)
        announced.clear()
        const waiting = openToast({ title: "Never said" })
        verify(waiting.announcementPending)
        waiting.close()
        tryCompare(waiting, "opened", false)
        verify(!waiting.announcementPending)
        other.close()
        root.Window.window.requestActivate()
        tryVerify(() => root.Window.window.active, 5000)
        wait(20)
        compare(announced.count, 0)
    }

    // The host stacks toasts upwards, oldest lowest; closing an older one emits its index once
    // and lowers the index of the later ones.
    function test_stackingAndRenumbering() {
        const first = host.show("One", "", true)
        const second = host.show("Two", "", false)
        const third = host.show("Three", "", true)
        compare(first.index, 0)
        compare(third.index, 2)
        verify(first.y > second.y && second.y > third.y)
        const closed = createTemporaryObject(spyComponent, root, { target: second, signalName: "closePopup" })
        second.close()
        tryCompare(closed, "count", 1)
        compare(closed.signalArguments[0][0], 1)
        compare(host.popups.length, 2)
        compare(third.index, 1)
        compare(first.index, 0)
    }
    Component {
        id: spyComponent
        SignalSpy {}
    }

    // Only web, mail, phone and SIP links leave the application: a file: link is refused.
    function test_linkSchemes() {
        const toast = openToast({ title: "Link", description: "<a href=\"file:///etc/passwd\">open</a>" })
        const description = findChild(toast, "toastDescription")
        // Read out as words: neither the link's markup nor the style it is drawn with.
        compare(description.Accessible.name, "open")
        compare(findChild(toast, "toastTitle").Accessible.name, "Link")
        ignoreWarning(new RegExp("link refused, scheme not allowed: file"))
        description.linkActivated("file:///etc/passwd")
        compare(toast.opened, true)
        toast.close()
    }
}
