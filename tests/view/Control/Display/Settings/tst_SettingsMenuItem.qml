import QtQuick
import QtTest
import Tavrel
import "../../Finder.js" as Finder

TestCase {
    id: root
    name: "SettingsMenuItem"
    when: windowShown
    visible: true
    width: 400
    height: 400

    Item {
        id: menu
        width: 300
        height: 300
    }
    Item {
        id: elsewhere
        y: 350
        width: 10
        height: 10
        activeFocusOnTab: true
    }
    Component {
        id: row
        SettingsMenuItem {
            titleText: "General"
        }
    }
    SignalSpy {
        id: selections
        signalName: "selected"
    }

    function make(props) {
        var item = createTemporaryObject(row, menu, props || {})
        verify(item)
        selections.target = item
        selections.clear()
        mouseMove(root, 390, 390)
        return item
    }
    function highlight(item) {
        return Finder.findObject(item, "highlight")
    }

    function test_geometry() {
        var item = make()
        compare(item.height, 49)
        compare(item.width, 300)
        item.visible = false
        compare(item.height, 0)
        item.visible = true
        compare(item.height, 49)
        compare(highlight(item).leftRadius, item.height / 2)
        compare(highlight(item).rightRadius, 0)
        var title = Finder.findObject(item, "title")
        compare(title.x, 25)
        compare(title.font.pixelSize, Typography.h4.pixelSize)
        compare(item.Accessible.name, "General")
    }

    function test_look_data() {
        return [
            { tag: "rest", selected: false, hover: false, focus: "", visible: false },
            { tag: "selected", selected: true, hover: false, focus: "", visible: true, fill: "#161616", border: 0 },
            { tag: "hovered", selected: false, hover: true, focus: "", visible: true, fill: "#111111", border: 0 },
            { tag: "selected and hovered", selected: true, hover: true, focus: "", visible: true, fill: "#161616", border: 0 },
            { tag: "mouse focus", selected: false, hover: false, focus: "mouse", visible: false },
            { tag: "tab focus", selected: false, hover: false, focus: "tab", visible: true, fill: "#00000000", border: 3 },
            { tag: "backtab focus", selected: false, hover: false, focus: "backtab", visible: true, fill: "#00000000", border: 3 },
            { tag: "other focus", selected: true, hover: false, focus: "other", visible: true, fill: "#161616", border: 3 }
        ]
    }
    function test_look(data) {
        var item = make({ "isSelected": data.selected })
        if (data.hover)
            mouseMove(item, 40, 20)
        var reasons = { "mouse": Qt.MouseFocusReason, "tab": Qt.TabFocusReason, "backtab": Qt.BacktabFocusReason, "other": Qt.OtherFocusReason }
        if (data.focus !== "") {
            elsewhere.forceActiveFocus()
            item.forceActiveFocus(reasons[data.focus])
        }
        tryCompare(highlight(item), "visible", data.visible)
        if (!data.visible)
            return
        compare(Finder.hex(highlight(item).color), data.fill)
        compare(highlight(item).borderWidth, data.border)
        compare(Finder.hex(highlight(item).borderColor), "#ffffff")
    }

    // Space, Return and Enter select, every time; other keys do not.
    function test_keys_data() {
        return [
            { tag: "space", key: Qt.Key_Space, count: 1 },
            { tag: "return", key: Qt.Key_Return, count: 1 },
            { tag: "enter", key: Qt.Key_Enter, count: 1 },
            { tag: "letter", key: Qt.Key_A, count: 0 },
            { tag: "down", key: Qt.Key_Down, count: 0 }
        ]
    }
    function test_keys(data) {
        var item = make({ "isSelected": true })
        item.forceActiveFocus()
        keyClick(data.key)
        compare(selections.count, data.count)
    }

    function test_click() {
        var item = make({ "titleText": "" })
        mouseClick(item)
        mouseClick(item)
        compare(selections.count, 2)
        compare(item.Accessible.name, "")
    }
}
