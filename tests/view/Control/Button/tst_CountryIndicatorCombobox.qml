import QtQuick
import QtTest
import SettingsCpp
import Tavrel
import "../Finder.js" as Finder
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// The picker over the real dial plans, read in the runner's SDK thread.
TestCase {
    id: root
    name: "CountryIndicatorCombobox"
    when: windowShown
    // Shown, so that its controls take hover and focus.
    visible: true
    width: 500
    height: 500

    Component {
        id: picker
        CountryIndicatorCombobox {
            width: 110
            height: 49
        }
    }
    Component {
        id: field
        Rectangle {
            width: 20
            height: 20
            activeFocusOnTab: true
        }
    }

    function cleanup() {
        SettingsCpp.privacyMode = false
    }

    function shownCode(box) {
        return Finder.find(box.contentItem, "shownCode")
    }
    function shownFlag(box) {
        return Finder.find(box.contentItem, "shownFlag")
    }
    function filled(box) {
        tryVerify(function () { return box.model.count > 0 }, 5000)
        return box
    }

    function test_nothingBeforeThePlans() {
        var box = createTemporaryObject(picker, root, { "defaultCallingCode": "33" })
        // The plans arrive later, through the event loop.
        compare(box.model.count, 0)
        compare(box.currentIndex, -1)
        compare(box.text, "")
        compare(shownCode(box).text, "")
        verify(!shownFlag(box).visible)
        filled(box)
        compare(box.text, "33")
    }

    function test_defaultSelection_data() {
        return [
            { tag: "exact code", code: "33", text: "33", country: "France" },
            { tag: "plus sign matches nothing", code: "+33", text: "43", country: "Austria" },
            { tag: "empty code", code: "", text: "43", country: "Austria" },
            { tag: "blank before the code", code: " 33", text: "43", country: "Austria" },
            { tag: "unknown code", code: "999", text: "43", country: "Austria" },
            { tag: "shared code: first plan of the SDK", code: "1", text: "1", country: "Canada" },
            { tag: "other shared code", code: "7", text: "7", country: "Kazakhstan" }
        ]
    }
    function test_defaultSelection(data) {
        var box = filled(createTemporaryObject(picker, root, { "defaultCallingCode": data.code }))
        compare(box.text, data.text)
        compare(box.model.getAt(box.currentIndex).country, data.country)
        compare(shownCode(box).text, "+" + data.text)
        verify(shownFlag(box).visible)
        compare(shownFlag(box).text, box.model.getAt(box.currentIndex).flag)
        compare(shownFlag(box).font.family, DefaultStyle.flagFont)
    }

    function test_defaultFollowedUntilAClick() {
        var box = filled(createTemporaryObject(picker, root, { "defaultCallingCode": "33" }))
        box.defaultCallingCode = "49"
        compare(box.text, "49")
        box.popup.open()
        tryCompare(box.popup, "opened", true)
        var list = Finder.find(box.popup.contentItem, "list")
        tryVerify(function () { return list.count === box.model.count })
        // The list shows the highlighted row in the middle; click the row of Spain.
        var spain = -1
        for (var i = 0; i < box.model.count; ++i)
            if (box.model.getAt(i).country === "Spain")
                spain = i
        verify(spain >= 0)
        list.positionViewAtIndex(spain, ListView.Center)
        var row = Finder.find(list.contentItem, "row" + spain)
        verify(row)
        mouseClick(row)
        tryCompare(box.popup, "visible", false)
        compare(box.text, "34")
        // The rule is over: a new default no longer moves the selection.
        box.defaultCallingCode = "33"
        compare(box.text, "34")
    }

    function test_privacyMasksOnlyTheClosedCode_data() {
        return [
            { tag: "two digits", code: "33", shown: "+**" },
            { tag: "three digits", code: "420", shown: "+***" },
            { tag: "one digit", code: "1", shown: "+*" }
        ]
    }
    function test_privacyMasksOnlyTheClosedCode(data) {
        var box = filled(createTemporaryObject(picker, root, { "defaultCallingCode": data.code }))
        compare(shownCode(box).text, "+" + data.code)
        SettingsCpp.privacyMode = true
        compare(shownCode(box).text, data.shown)
        compare(box.text, data.code)
        box.popup.open()
        tryCompare(box.popup, "opened", true)
        var list = Finder.find(box.popup.contentItem, "list")
        tryVerify(function () { return list.count === box.model.count })
        var row = Finder.find(list.contentItem, "row" + box.currentIndex)
        compare(Finder.find(row, "rowCode").text, "+" + data.code)
        box.popup.close()
        SettingsCpp.privacyMode = false
        compare(shownCode(box).text, "+" + data.code)
    }

    function test_popupGeometryAndCentredRow() {
        var box = filled(createTemporaryObject(picker, root, { "defaultCallingCode": "44" }))
        box.popup.open()
        tryCompare(box.popup, "opened", true)
        compare(box.popup.width, Utils.getSizeWithScreenRatio(311))
        compare(box.popup.height, Utils.getSizeWithScreenRatio(250))
        compare(box.popup.y, box.height - 1)
        var list = Finder.find(box.popup.contentItem, "list")
        tryVerify(function () { return list.count === box.model.count })
        compare(list.currentIndex, box.highlightedIndex >= 0 ? box.highlightedIndex : 0)
    }

    function test_focusRing_data() {
        return [
            { tag: "rest", state: "rest", width: Utils.getSizeWithScreenRatio(1), colour: "#00000000" },
            { tag: "pointer focus", state: "mouse", width: Utils.getSizeWithScreenRatio(1), colour: "#00000000" },
            { tag: "tab focus", state: "tab", width: Utils.getSizeWithScreenRatio(3), colour: "#ffffff" }
        ]
    }
    function test_focusRing(data) {
        var before = createTemporaryObject(field, root, { "y": 200 })
        var box = filled(createTemporaryObject(picker, root, {}))
        if (data.state === "mouse")
            box.forceActiveFocus(Qt.MouseFocusReason)
        if (data.state === "tab") {
            before.forceActiveFocus()
            keyClick(Qt.Key_Backtab)
            tryCompare(box, "keyboardFocus", true)
        }
        var background = Finder.find(box.background, "background")
        compare(background.border.width, data.width)
        compare(background.border.color.a === 0 ? "#00000000" : Finder.hex(background.border.color), data.colour)
        compare(background.radius, Utils.getSizeWithScreenRatio(63))
        compare(background.color.a, 0)
    }

    function test_keyboardPick() {
        var box = filled(createTemporaryObject(picker, root, { "defaultCallingCode": "33" }))
        var spy = createTemporaryObject(spyComponent, root, { "target": box, "signalName": "activated" })
        var before = box.currentIndex
        box.forceActiveFocus()
        keyClick(Qt.Key_Space)
        tryCompare(box.popup, "opened", true)
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Return)
        tryCompare(box.popup, "visible", false)
        compare(box.currentIndex, before + 1)
        compare(spy.count, 1)
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }
}
