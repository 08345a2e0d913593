import QtQuick
import QtQuick.Controls.Basic as Control
import QtTest
import Tavrel
import "../../Control/Finder.js" as Finder

// The list-and-detail frame: which right panel shows, what it keeps across switches, the
// bounds of the split and the empty state's button.
TestCase {
    id: root

    name: "AbstractMainPage"
    when: windowShown
    visible: true
    width: 1200
    height: 800

    Component {
        id: pageComponent

        AbstractMainPage {
            width: 1200
            height: 800
            leftPanelContent: Rectangle {
                objectName: "listContent"
                color: "#123456"
                implicitWidth: 100
                implicitHeight: 100
            }
        }
    }
    Component {
        id: detail

        Rectangle {
            objectName: "detail"
            width: 3000
            height: 3000
            color: "#654321"
        }
    }
    SignalSpy {
        id: pressed

        signalName: "noItemButtonPressed"
    }

    function test_defaultsShowTheEmptyState() {
        const page = createTemporaryObject(pageComponent, root)
        const empty = Finder.findObject(page, "emptyState")
        const stack = Finder.findObject(page, "rightPanelStackView")
        verify(empty.visible)
        verify(!stack.visible)
        compare(Finder.findObject(page, "emptyListText").text, "")
        compare(Finder.hex(page.rightPanel.color), "#000000")
        // A button without text or icon still answers, on press.
        pressed.clear()
        pressed.target = page
        const button = Finder.findObject(page, "noItemButton")
        mousePress(button)
        compare(pressed.count, 1)
        mouseRelease(button)
        compare(pressed.count, 1)
    }

    function test_stackKeptAcrossSwitches() {
        const page = createTemporaryObject(pageComponent, root, { "showDefaultItem": false })
        const stack = Finder.findObject(page, "rightPanelStackView")
        verify(stack.visible, "the stack shows even while empty")
        page.showDefaultItem = true
        page.rightPanelStackView.push(detail)
        compare(page.rightPanelStackView.depth, 1)
        verify(!stack.visible)
        page.showDefaultItem = false
        compare(page.rightPanelStackView.depth, 1)
        compare(page.rightPanelStackView.currentItem.objectName, "detail")
        verify(page.rightPanel.clip, "oversized details are cut at the panel's edges")
    }

    function test_splitBounds() {
        const page = createTemporaryObject(pageComponent, root)
        const left = Finder.findObject(page, "leftPanel")
        const split = Finder.findObject(page, "mainPageSplitView")
        const ratio = DefaultStyle.dp
        compare(left.Control.SplitView.minimumWidth, Math.max(1, Math.round(200 * ratio)))
        compare(left.Control.SplitView.maximumWidth, Math.max(1, Math.round(500 * ratio)))
        tryCompare(left, "width", Math.max(1, Math.round(404 * ratio)))
        // A width asked for outside the bounds (as a drag of the handle asks) is held to them.
        left.Control.SplitView.preferredWidth = 50
        tryCompare(left, "width", Math.max(1, Math.round(200 * ratio)))
        left.Control.SplitView.preferredWidth = 2000
        tryCompare(left, "width", Math.max(1, Math.round(500 * ratio)))
        compare(split.handle !== null, true)
        compare(Finder.findObject(page, "listContent").parent, left)
    }
}
