import QtQuick
import QtTest
import Tavrel
import "../Finder.js" as Finder

TestCase {
    id: root
    name: "HelpIconLabelButton"
    when: windowShown
    // Shown, so that its controls take hover and focus.
    visible: true
    width: 400
    height: 300

    Component {
        id: entry
        HelpIconLabelButton {
            width: 300
            iconSource: AppIcons.info
            title: "Send the logs"
        }
    }
    Component {
        id: spyComponent
        SignalSpy {
            signalName: "clicked"
        }
    }

    // Every way of activating an entry, and whether it emits.
    function test_activation_data() {
        return [
            { tag: "left click", how: "left", actionable: true, clicks: 1 },
            { tag: "right click", how: "right", actionable: true, clicks: 0 },
            { tag: "middle click", how: "middle", actionable: true, clicks: 0 },
            { tag: "space", how: "space", actionable: true, clicks: 1 },
            { tag: "return", how: "return", actionable: true, clicks: 1 },
            { tag: "keypad enter", how: "enter", actionable: true, clicks: 1 },
            { tag: "informative click", how: "left", actionable: false, clicks: 0 },
            { tag: "informative return", how: "return", actionable: false, clicks: 0 },
            { tag: "disabled click", how: "disabled", actionable: true, clicks: 0 }
        ]
    }
    function test_activation(data) {
        var item = createTemporaryObject(entry, root, { "actionable": data.actionable })
        var spy = createTemporaryObject(spyComponent, root, { "target": item })
        if (data.how === "left")
            mouseClick(item)
        if (data.how === "right")
            mouseClick(item, 10, 10, Qt.RightButton)
        if (data.how === "middle")
            mouseClick(item, 10, 10, Qt.MiddleButton)
        if (data.how === "disabled") {
            item.enabled = false
            mouseClick(item)
        }
        if (data.how === "space" || data.how === "return" || data.how === "enter") {
            item.forceActiveFocus()
            keyClick({ "space": Qt.Key_Space, "return": Qt.Key_Return, "enter": Qt.Key_Enter }[data.how],
                     data.how === "enter" ? Qt.KeypadModifier : Qt.NoModifier)
        }
        compare(spy.count, data.clicks)
    }

    function test_eachPressEmits() {
        var item = createTemporaryObject(entry, root)
        var spy = createTemporaryObject(spyComponent, root, { "target": item })
        item.forceActiveFocus()
        keyPress(Qt.Key_Return)
        keyPress(Qt.Key_Return, Qt.NoModifier, -1)
        keyRelease(Qt.Key_Return)
        compare(spy.count, 2)
    }

    function test_accessibility_data() {
        return [
            { tag: "title only", sub: "", actionable: true, name: "Send the logs", role: Accessible.Button },
            { tag: "with version", sub: "1.2.3", actionable: false, name: "Send the logs, 1.2.3", role: Accessible.StaticText }
        ]
    }
    function test_accessibility(data) {
        var item = createTemporaryObject(entry, root, { "subTitle": data.sub, "actionable": data.actionable })
        compare(item.Accessible.name, data.name)
        compare(item.Accessible.role, data.role)
        compare(Finder.find(item, "subTitle").visible, data.sub !== "")
    }

    function test_shadowAndCursor() {
        var item = createTemporaryObject(entry, root, { "actionable": false })
        var pointer = Finder.find(item, "pointer")
        mouseMove(item, 10, 10)
        tryCompare(pointer, "containsMouse", true)
        verify(!item.shadowEnabled)
        compare(pointer.cursorShape, Qt.ArrowCursor)
        item.forceActiveFocus()
        verify(item.shadowEnabled)
        item.actionable = true
        compare(pointer.cursorShape, Qt.PointingHandCursor)
    }

    function test_title() {
        var item = createTemporaryObject(entry, root, { "title": "A very long title that will never fit into this narrow help entry at all", "width": 150 })
        var title = Finder.find(item, "title")
        compare(title.maximumLineCount, 1)
        verify(title.truncated)
        compare(item.image.imageSource, AppIcons.info)
    }
}
