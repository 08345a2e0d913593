import QtQuick
import QtTest
import Tavrel
import "../Finder.js" as Finder

TestCase {
    id: root
    name: "TabBar"
    when: windowShown
    visible: true
    width: 600
    height: 300

    Component {
        id: bar
        TabBar {
            width: 300
        }
    }
    Item {
        id: elsewhere
        y: 250
        width: 10
        height: 10
        activeFocusOnTab: true
    }

    function make(props) {
        var control = createTemporaryObject(bar, root, props || {})
        verify(control)
        return control
    }
    function part(tab, name) {
        return Finder.findObject(tab.background, name)
    }

    function test_empty_data() {
        return [{ tag: "unset", model: undefined }, { tag: "empty", model: [] }]
    }
    function test_empty(data) {
        var control = make(data.model === undefined ? {} : { "model": data.model })
        compare(control.count, 0)
        verify(Finder.findObject(control.background, "barLine").visible)
        compare(Finder.hex(Finder.findObject(control.background, "barLine").color), "#111111")
    }

    function test_widths_data() {
        return [
            { tag: "equal", equal: true, spacing: 0, width: 100 },
            { tag: "equal with spacing", equal: true, spacing: 10, width: 280 / 3 }
        ]
    }
    function test_widths(data) {
        var control = make({ "model": ["All", "Missed", "Not connected"], "equalTabWidth": data.equal, "spacing": data.spacing,
                             "leftPadding": 0, "rightPadding": 0 })
        tryCompare(control, "count", 3)
        compare(control.availableWidth, 300)
        for (var i = 0; i < 3; ++i)
            compare(control.itemAt(i).width, data.width)
        var natural = make({ "model": ["All", "Missed"] })
        tryCompare(natural, "count", 2)
        compare(natural.itemAt(0).width, natural.itemAt(0).implicitWidth)
    }

    // Left and Right move the selection and the keyboard focus; at the ends they change nothing
    // and travel on to the parents.
    function test_keys() {
        var control = make({ "model": ["All", "Missed", "Not connected"] })
        tryCompare(control, "count", 3)
        control.itemAt(0).forceActiveFocus()
        keyClick(Qt.Key_Left)
        compare(control.currentIndex, 0)
        keyClick(Qt.Key_Right)
        compare(control.currentIndex, 1)
        verify(control.itemAt(1).activeFocus, "focus moved")
        verify(control.itemAt(1).keyboardFocus, "as keyboard focus")
        verify(part(control.itemAt(1), "focusRing").visible, "ring on the new tab")
        verify(part(control.itemAt(1), "shadow").visible, "shadow on the new tab")
        verify(!part(control.itemAt(0), "focusRing").visible, "no ring on the old tab")
        verify(!part(control.itemAt(0), "shadow").visible, "no shadow on the old tab")
        keyClick(Qt.Key_Right)
        keyClick(Qt.Key_Right)
        compare(control.currentIndex, 2, "no wrap-around")
        keyClick(Qt.Key_Up)
        compare(control.currentIndex, 2)
    }

    function test_tabLook_data() {
        return [
            { tag: "current", index: 0, hover: false, underline: true, underlineColor: "#c7f542", label: "#ffffff" },
            { tag: "hovered", index: 1, hover: true, underline: true, underlineColor: "#2a2a2a", label: "#a0a0a0" },
            { tag: "neither", index: 1, hover: false, underline: false, label: "#a0a0a0" }
        ]
    }
    function test_tabLook(data) {
        var control = make({ "model": ["All", "Missed"] })
        tryCompare(control, "count", 2)
        var tab = control.itemAt(data.index)
        mouseMove(root, 550, 250)
        if (data.hover)
            mouseMove(tab, 5, 5)
        var underline = part(tab, "underline")
        tryCompare(underline, "visible", data.underline)
        if (data.underline)
            compare(Finder.hex(underline.color), data.underlineColor)
        compare(underline.height, 4)
        compare(Finder.hex(Finder.findObject(tab, "tabLabel").color), data.label)
        verify(!part(tab, "focusRing").visible)
        verify(!part(tab, "shadow").visible)
    }

    // Focus from a click shows the shadow under a visible underline, never the ring.
    function test_mouseFocus() {
        var control = make({ "model": ["All", "Missed"] })
        tryCompare(control, "count", 2)
        mouseClick(control.itemAt(1))
        compare(control.currentIndex, 1)
        verify(control.itemAt(1).activeFocus)
        verify(!part(control.itemAt(1), "focusRing").visible)
        verify(part(control.itemAt(1), "shadow").visible)
    }

    // A cut label shows its whole text after the pointer rests on it; a label that fits never does.
    function test_toolTip() {
        var control = make({ "model": ["All", "A label far too long for its share of the bar"], "equalTabWidth": true, "width": 200 })
        tryCompare(control, "count", 2)
        var shortTip = Finder.findObject(control.itemAt(0), "toolTip")
        var longTip = Finder.findObject(control.itemAt(1), "toolTip")
        compare(longTip.delay, 1000)
        compare(longTip.text, "A label far too long for its share of the bar")
        mouseMove(control.itemAt(0), 5, 5)
        verify(!shortTip.visible)
        mouseMove(control.itemAt(1), 5, 5)
        tryVerify(function () { return control.itemAt(1).hovered }, 5000, "hovered")
        tryCompare(longTip, "visible", true)
        mouseMove(root, 550, 250)
        tryCompare(longTip, "visible", false)
    }

    function test_accessibility() {
        var control = make({ "model": ["All", "Missed"] })
        tryCompare(control, "count", 2)
        compare(control.itemAt(1).Accessible.name, "Missed")
        verify(control.itemAt(0).Accessible.selectable)
        verify(control.itemAt(0).Accessible.selected)
        verify(!control.itemAt(1).Accessible.selected)
    }

    // One label changed through its tab keeps the current tab.
    function test_rebindLabel() {
        var control = make({ "model": ["All", "Missed", "Not connected"] })
        tryCompare(control, "count", 3)
        control.currentIndex = 2
        var third = control.itemAt(2)
        third.modelData = "Not connected (4)"
        compare(Finder.findObject(third, "tabLabel").text, "Not connected (4)")
        third.modelData = "Not connected (1234)"
        compare(Finder.findObject(third, "tabLabel").lineCount, 1, "a longer label widens its tab, never wraps")
        compare(control.currentIndex, 2)
        compare(control.itemAt(2), third)
    }

    function test_defaults() {
        var control = make({ "model": ["All"] })
        compare(control.pixelSize, Typography.h3.pixelSize)
        compare(control.textWeight, Typography.h3.weight)
        compare(control.capitalization, Font.Capitalize)
        verify(control.wheelEnabled)
        tryCompare(control, "count", 1)
        var label = Finder.findObject(control.itemAt(0), "tabLabel")
        compare(label.textFormat, Text.RichText)
        compare(label.maximumLineCount, 1)
        compare(part(control.itemAt(0), "focusRing").border.width, 2)
    }
}
