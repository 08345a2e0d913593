import QtQuick
import QtTest
import Tavrel
import "../Finder.js" as Finder

TestCase {
    id: root
    name: "ComboBox"
    when: windowShown
    // Shown, so that its controls take hover and focus.
    visible: true
    width: 500
    height: 400

    Component {
        id: combo
        ComboBox {
            width: 240
            height: 49
        }
    }
    Component {
        id: spyComponent
        SignalSpy {}
    }

    // A list model of the program: rows read through getAt only.
    QtObject {
        id: listModel
        property int count: 2
        function getAt(i) {
            return i >= 0 && i < 2 ? [{ "text": "First", "img": AppIcons.phone }, { "text": "Second" }][i] : undefined
        }
    }

    function test_shownText_data() {
        return [
            { tag: "strings", model: ["Off", "After 1 day", "After 7 days"], role: "", index: 1, text: "After 1 day" },
            { tag: "objects without role", model: [{ "text": "Stable" }, { "text": "Beta (testers)" }], role: "", index: 1, text: "Beta (testers)" },
            { tag: "maps with role", model: [{ "display_name": "Headset", "id": "x" }], role: "display_name", index: 0, text: "Headset" }
        ]
    }
    function test_shownText(data) {
        var box = createTemporaryObject(combo, root, { "model": data.model, "textRole": data.role })
        box.currentIndex = data.index
        compare(Finder.find(box.contentItem, "shownText").text, data.text)
        compare(box.displayedText, data.text)
    }

    function test_accessibleName() {
        var box = createTemporaryObject(combo, root, { "model": [{ "text": "Stable" }, { "text": "Beta" }], "accessibleLabel": "Update channel" })
        box.currentIndex = 0
        compare(box.accessibleValue, "Stable")
        compare(box.Accessible.name, "Update channel, Stable")
        var strings = createTemporaryObject(combo, root, { "model": ["Off", "After 1 day"], "accessibleLabel": "Call history retention" })
        strings.currentIndex = 1
        compare(strings.Accessible.name, "Call history retention, After 1 day")
        var empty = createTemporaryObject(combo, root, { "model": [], "accessibleLabel": "Update channel" })
        compare(empty.Accessible.name, "Update channel")
    }

    function test_indexWithoutEntryKeepsDisplay() {
        var box = createTemporaryObject(combo, root, { "model": [{ "text": "A", "img": AppIcons.phone, "flag": "F" }], "flagRole": "flag" })
        box.currentIndex = 0
        box.currentIndex = -1
        compare(Finder.find(box.contentItem, "shownText").text, "A")
        compare(Finder.find(box.contentItem, "shownFlag").text, "F")
        compare(box.shownImage, AppIcons.phone)
    }

    function test_listModelThroughGetAt() {
        var box = createTemporaryObject(combo, root, { "model": listModel })
        box.currentIndex = 0
        compare(box.shownText, "First")
        compare(box.shownImage, AppIcons.phone)
    }

    function test_constantImage() {
        var box = createTemporaryObject(combo, root, { "model": [{ "text": "A", "img": AppIcons.phone }, { "text": "B" }], "constantImageSource": AppIcons.globe })
        box.currentIndex = 1
        compare(box.shownImage, AppIcons.globe)
        var image = Finder.find(box.contentItem, "shownImage")
        compare(Finder.hex(image.colorizationColor), "#f4f1e9")
    }

    // Keys open the list; the release of the opening Enter never closes it.
    function test_openKeys_data() {
        return [
            { tag: "space", key: Qt.Key_Space },
            { tag: "return", key: Qt.Key_Return },
            { tag: "enter", key: Qt.Key_Enter }
        ]
    }
    function test_openKeys(data) {
        var box = createTemporaryObject(combo, root, { "model": ["a", "b", "c"] })
        box.currentIndex = -1
        box.forceActiveFocus()
        keyClick(data.key)
        tryCompare(box.popup, "opened", true)
        verify(box.popup.visible)
        compare(box.listView.currentIndex, 0)
        verify(box.listView.activeFocus)
        keyClick(Qt.Key_Escape)
        tryCompare(box.popup, "visible", false)
        compare(box.currentIndex, -1)
        verify(!box.ignoreEnterRelease)
    }

    // Picks by keys and pointer change the index without activated.
    function test_picks() {
        var box = createTemporaryObject(combo, root, { "model": ["a", "b", "c"] })
        var indexSpy = createTemporaryObject(spyComponent, root, { "target": box, "signalName": "currentIndexChanged" })
        var activated = createTemporaryObject(spyComponent, root, { "target": box, "signalName": "activated" })
        box.forceActiveFocus()
        keyClick(Qt.Key_Space)
        tryCompare(box.popup, "opened", true)
        keyClick(Qt.Key_Up)
        compare(box.listView.currentIndex, 0, "Up on the first row stays")
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Down)
        compare(box.listView.currentIndex, 2, "Down on the last row stays")
        keyClick(Qt.Key_Return)
        tryCompare(box.popup, "visible", false)
        compare(box.currentIndex, 2)
        keyClick(Qt.Key_Enter)
        tryCompare(box.popup, "opened", true)
        // The list lays its rows out after the popup reports opened; on a loaded machine a frame later.
        tryVerify(() => box.listView.itemAtIndex(1) !== null, 5000, "the second row is laid out")
        mouseClick(box.listView.itemAtIndex(1))
        tryCompare(box.popup, "visible", false)
        compare(box.currentIndex, 1)
        compare(activated.count, 0)
        verify(indexSpy.count >= 2)
    }

    function test_emptyAndLongModels() {
        var empty = createTemporaryObject(combo, root, { "model": [] })
        empty.popup.open()
        tryCompare(empty.popup, "opened", true)
        compare(empty.popup.height, empty.popup.topPadding + empty.popup.bottomPadding)
        empty.popup.close()
        var many = []
        for (var i = 0; i < 100; ++i)
            many.push("Entry " + i)
        var longBox = createTemporaryObject(combo, root, { "model": many })
        compare(longBox.listView.count, 0, "a closed list holds no rows")
        longBox.popup.open()
        tryCompare(longBox.popup, "opened", true)
        compare(longBox.popup.height, longBox.Window.height)
        verify(longBox.listView.count > 0)
    }

    function test_border_data() {
        return [
            { tag: "rest", state: "rest", colour: "#2a2a2a", width: 1, fill: "#161616", text: "#f4f1e9" },
            { tag: "disabled", state: "disabled", colour: "#222222", width: 1, fill: "#111111", text: "#6e6e6e" },
            { tag: "pointer focus", state: "mouse", colour: "#c7f542", width: 1, fill: "#161616", text: "#f4f1e9" },
            { tag: "tab focus", state: "tab", colour: "#c7f542", width: 2, fill: "#161616", text: "#f4f1e9" }
        ]
    }
    function test_border(data) {
        var before = createTemporaryObject(combo, root, { "model": ["x"], "y": 100 })
        var box = createTemporaryObject(combo, root, { "model": ["x"] })
        box.currentIndex = 0
        if (data.state === "disabled")
            box.enabled = false
        if (data.state === "mouse")
            box.forceActiveFocus(Qt.MouseFocusReason)
        if (data.state === "tab") {
            before.forceActiveFocus()
            keyClick(Qt.Key_Backtab)
            tryCompare(box, "keyboardFocus", true)
        }
        var background = Finder.find(box.background, "background")
        compare(Finder.hex(background.border.color), data.colour)
        compare(background.border.width, data.width)
        compare(Finder.hex(background.color), data.fill)
        compare(Finder.hex(Finder.find(box.contentItem, "shownText").color), data.text)
        compare(Finder.hex(box.indicator.colorizationColor), "#a0a0a0")
    }

    function test_lines() {
        var text = "A very longBox entry that cannot possibly fit in the width of this little combo box"
        var box = createTemporaryObject(combo, root, { "model": [text], "width": 120 })
        box.currentIndex = 0
        var shown = Finder.find(box.contentItem, "shownText")
        compare(shown.maximumLineCount, 2)
        box.oneLine = true
        compare(shown.maximumLineCount, 1)
        verify(shown.truncated)
    }
}
