import QtQuick
import QtTest
import Tavrel

// The unread badge: shown text, visibility, accessible names and the focus ring.
TestCase {
    id: root
    name: "UnreadNotification"
    when: windowShown
    visible: true
    width: 200
    height: 100

    Component {
        id: badge
        UnreadNotification {}
    }
    Item {
        id: before
        activeFocusOnTab: true
        width: 10
        height: 10
    }

    function test_count_data() {
        return [
            { tag: "zero", unread: 0, shown: false, text: "0" },
            { tag: "negative", unread: -1, shown: false, text: "-1" },
            { tag: "one", unread: 1, shown: true, text: "1" },
            { tag: "99", unread: 99, shown: true, text: "99" },
            { tag: "100", unread: 100, shown: true, text: "100" },
            { tag: "101", unread: 101, shown: true, text: "99+" },
            { tag: "250", unread: 250, shown: true, text: "99+" }
        ]
    }
    function test_count(data) {
        const made = createTemporaryObject(badge, root, { unread: data.unread })
        compare(made.visible, data.shown)
        if (data.shown)
            compare(made.contentItem.text, data.text)
    }

    // The accessible name by kind, with the exact count also behind "99+".
    function test_accessibleName_data() {
        return [
            { tag: "missed call", kind: "missedCalls", unread: 1, name: "1 missed call" },
            { tag: "missed calls", kind: "missedCalls", unread: 2, name: "2 missed calls" },
            { tag: "unread message", kind: "unreadMessages", unread: 1, name: "1 unread message" },
            { tag: "unread messages", kind: "unreadMessages", unread: 150, name: "150 unread messages" },
            { tag: "generic", kind: "", unread: 3, name: "Unread notification badge: 3 unread" },
            { tag: "voicemail is generic", kind: "voicemail", badgeType: "Voicemail", unread: 2, name: "Voicemail notification badge: 2 unread" }
        ]
    }
    function test_accessibleName(data) {
        const props = { kind: data.kind, unread: data.unread }
        if (data.badgeType)
            props.badgeType = data.badgeType
        const made = createTemporaryObject(badge, root, props)
        compare(made.Accessible.name, data.name)
    }

    // Reached by Tab it draws the white ring; a badge set not to take focus is skipped.
    function test_focus() {
        const made = createTemporaryObject(badge, root, { unread: 4, x: 40 })
        const circle = findChild(made, "circle")
        // It asks for the focus of its scope at creation, and draws the ring while it has it.
        verify(made.activeFocus)
        compare(circle.border.width, 2)
        before.forceActiveFocus()
        compare(circle.border.width, 0)
        keyClick(Qt.Key_Tab)
        verify(made.activeFocus)
        compare(circle.border.width, 2)
        compare(String(circle.border.color), "#ffffff")

        before.forceActiveFocus()
        made.focusPolicy = Qt.NoFocus
        made.activeFocusOnTab = false
        keyClick(Qt.Key_Tab)
        verify(!made.activeFocus)
    }
}
