import QtQuick
import QtQuick.Layouts
import QtTest
import Tavrel
import "../Finder.js" as Finder

TestCase {
    id: root
    name: "PopupButton"
    when: windowShown
    // Shown, so that its controls take hover and focus.
    visible: true
    width: 600
    height: 400

    Component {
        id: menuButton
        PopupButton {
            id: button
            popup.width: 200
            popup.height: 120
            popup.contentItem: ColumnLayout {
                IconLabelButton {
                    objectName: "first"
                    text: "First"
                    Layout.fillWidth: true
                    KeyNavigation.up: button.getPreviousItem(0)
                    KeyNavigation.down: button.getNextItem(0)
                }
                IconLabelButton {
                    objectName: "second"
                    text: "Second"
                    Layout.fillWidth: true
                }
                IconLabelButton {
                    objectName: "hidden"
                    text: "Hidden"
                    visible: false
                }
            }
        }
    }

    function test_defaults() {
        var button = createTemporaryObject(menuButton, root)
        compare(button.width, 29)
        compare(button.height, 29)
        compare(String(button.icon.source), AppIcons.verticalDots)
        compare(button.Accessible.name, "More options")
        button.popUpTitle = "Account options"
        compare(button.Accessible.name, "Account options")
        compare(Finder.hex(button.contentItem.colorizationColor), "#f4f1e9")
    }

    // The popup opens at the press; the click that ends the press does not reopen it.
    function test_pointerToggle() {
        var button = createTemporaryObject(menuButton, root, { "x": 10, "y": 10 })
        mousePress(button)
        verify(button.popup.visible)
        verify(button.checked)
        mouseRelease(button)
        verify(button.popup.visible)
        tryCompare(button.popup, "opened", true)
        var fill = Finder.find(button.background, "fill")
        compare(Finder.hex(fill.color), "#2a2a2a")
        // Focus goes into the menu, without a ring.
        var first = Finder.find(button.popup.contentItem, "first")
        tryCompare(first, "activeFocus", true)
        verify(!first.keyboardFocus)
        mousePress(button)
        verify(!button.popup.visible)
        mouseRelease(button)
        wait(0)
        verify(!button.popup.visible)
    }

    function test_keyboardOpening() {
        var button = createTemporaryObject(menuButton, root, { "x": 10, "y": 10 })
        button.forceActiveFocus()
        keyClick(Qt.Key_Return)
        tryCompare(button.popup, "opened", true)
        var first = Finder.find(button.popup.contentItem, "first")
        tryCompare(first, "activeFocus", true)
        verify(first.keyboardFocus)
        // Closing gives the focus back to the button with the ring.
        button.close()
        tryCompare(button, "activeFocus", true)
        verify(button.keyboardFocus)
    }

    function test_keysWhileOpen_data() {
        return [
            { tag: "up focuses the last", key: Qt.Key_Up, focus: "second", open: true },
            { tag: "down focuses the first", key: Qt.Key_Down, focus: "first", open: true },
            { tag: "tab focuses the first", key: Qt.Key_Tab, focus: "first", open: true },
            { tag: "left closes", key: Qt.Key_Left, focus: "button", open: false },
            { tag: "escape closes", key: Qt.Key_Escape, focus: "button", open: false }
        ]
    }
    function test_keysWhileOpen(data) {
        var button = createTemporaryObject(menuButton, root, { "x": 10, "y": 10 })
        button.open()
        tryCompare(button.popup, "opened", true)
        wait(0)
        button.forceActiveFocus()
        keyClick(data.key)
        compare(button.popup.visible, data.open)
        var expected = data.focus === "button" ? button : Finder.find(button.popup.contentItem, data.focus)
        tryCompare(expected, "activeFocus", true)
    }

    function test_itemSearch() {
        var button = createTemporaryObject(menuButton, root)
        var first = Finder.find(button.popup.contentItem, "first")
        var second = Finder.find(button.popup.contentItem, "second")
        button.open()
        tryCompare(button.popup, "opened", true)
        compare(button.getPreviousItem(0), second)
        compare(button.getNextItem(1), first)
        compare(button.getNextItem(-1), first)
        second.visible = false
        compare(button.getPreviousItem(0), first, "the only qualifying item")
        compare(button.getNextItem(0), first)
    }

    // Placement keeps the popup inside the window.
    function test_placement_data() {
        return [
            { tag: "room below", x: 10, y: 10, px: 0, py: 29 },
            { tag: "near the bottom", x: 10, y: 350, px: 29, py: 400 - 350 - 130 },
            { tag: "near the right", x: 500, y: 10, px: -210, py: 29 }
        ]
    }
    function test_placement(data) {
        var button = createTemporaryObject(menuButton, root, { "x": data.x, "y": data.y })
        button.open()
        tryCompare(button.popup, "opened", true)
        tryCompare(button.popup, "x", data.px)
        tryCompare(button.popup, "y", data.py)
    }

    function test_restoreCleared() {
        var button = createTemporaryObject(menuButton, root, { "x": 10, "y": 10 })
        button.popup.aboutToHide.connect(function () {
            button.restoreFocusOnClose = false
        })
        button.forceActiveFocus()
        keyClick(Qt.Key_Space)
        tryCompare(button.popup, "opened", true)
        var first = Finder.find(button.popup.contentItem, "first")
        tryCompare(first, "activeFocus", true)
        button.close()
        tryCompare(button.popup, "visible", false)
        verify(!button.activeFocus)
    }

    // The card is drawn in its own colour, a white one too: the shadow lies behind it, round
    // its edge, and greys nothing inside.
    function test_shadowBehindTheCard_data() {
        return [{ tag: "white", colour: "#ffffff" }, { tag: "style", colour: "" }]
    }
    function test_shadowBehindTheCard(data) {
        var button = createTemporaryObject(menuButton, root, { "x": 10, "y": 10 })
        if (data.colour !== "")
            button.popupBackgroundColor = data.colour
        var expected = Finder.hex(button.popupBackgroundColor)
        button.open()
        tryCompare(button.popup, "opened", true)
        var card = Finder.find(button.popup.background, "popupBackground")
        // Inside the padding, clear of the border and of the content; once the card is drawn.
        var inside = [Qt.point(card.width / 2, 6), Qt.point(6, card.height / 2), Qt.point(card.width - 7, card.height - 7)]
        var shown = []
        for (var attempt = 0; attempt < 40; ++attempt) {
            // grabImage reads the window at the item's own x and y: the whole window is
            // grabbed, and the points are mapped into it.
            var image = grabImage(root)
            shown = inside.map(function (p) {
                var at = card.mapToItem(root, p.x, p.y)
                return Finder.hex(image.pixel(at.x, at.y))
            })
            if (shown.every(function (c) { return c === expected }))
                break
            wait(50)
        }
        compare(shown, inside.map(function () { return expected }))
        button.close()
        tryCompare(button.popup, "visible", false)
    }
}
