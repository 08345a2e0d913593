import QtQuick
import QtQuick.Layouts
import QtTest
import Tavrel
import "../Finder.js" as Finder

// The detail block and the section.
TestCase {
    id: root
    name: "Layouts"
    when: windowShown
    visible: true
    width: 500
    height: 500

    Component {
        id: detail
        DetailLayout {
            width: 400
            label: "Line"
            content: Rectangle {
                objectName: "body"
                implicitHeight: 40
                color: "#202020"
            }
        }
    }
    Component {
        id: section
        Section {
            width: 400
        }
    }
    Component {
        id: filledSection
        Section {
            width: 400
            content: [
                Rectangle { objectName: "first"; Layout.preferredHeight: 20; Layout.fillWidth: true },
                Rectangle { objectName: "second"; Layout.preferredHeight: 30; Layout.fillWidth: true }
            ]
        }
    }

    function test_titleButton() {
        var block = createTemporaryObject(detail, root)
        var button = Finder.findObject(block, "titleButton")
        verify(!button.visible)
        block.icon = AppIcons.info
        verify(button.visible)
        compare(button.Accessible.name, "More info Line")
        var clicks = 0
        block.titleIconClicked.connect(function () { clicks += 1 })
        mouseClick(button)
        mouseClick(button)
        compare(clicks, 2)
        verify(Finder.findObject(block, "pane").visible, "the title button does not fold")
    }

    function test_folding() {
        var block = createTemporaryObject(detail, root)
        var expand = Finder.findObject(block, "expandButton")
        var pane = Finder.findObject(block, "pane")
        compare(Finder.findObject(block, "heading").text, "Line")
        compare(Finder.findObject(block, "heading").Accessible.role, Accessible.Heading)
        compare(expand.Accessible.name, "Line")
        verify(pane.visible)
        compare(String(expand.icon.source), AppIcons.upArrow)
        mouseClick(expand)
        verify(!pane.visible)
        compare(String(expand.icon.source), AppIcons.downArrow)
        verify(Finder.findObject(block, "header").visible, "the header stays")
        expand.forceActiveFocus()
        keyClick(Qt.Key_Space)
        verify(pane.visible)
        compare(pane.leftPadding, 20)
        compare(pane.topPadding, 17)
        compare(block.content.objectName, "body")
        compare(block.spacing, 15)
    }

    function test_emptySection() {
        var item = createTemporaryObject(section, root)
        var separator = Finder.findObject(item, "separator")
        var inner = Finder.findObject(item, "contentLayout")
        verify(separator.visible)
        compare(separator.y, inner.y + inner.height + 15)
        compare(separator.width, 400)
        compare(Finder.hex(separator.color), "#161616")
    }

    function test_thinSeparator_data() {
        return [{ tag: "0.98", dp: 0.98 }, { tag: "0.3", dp: 0.3 }]
    }
    function test_thinSeparator(data) {
        DefaultStyle.dp = data.dp
        var item = createTemporaryObject(section, root)
        compare(Finder.findObject(item, "separator").height, 1)
        DefaultStyle.dp = 0.98
    }

    function test_sectionContent() {
        var item = createTemporaryObject(filledSection, root)
        var first = Finder.findObject(item, "first")
        var second = Finder.findObject(item, "second")
        compare(second.y, first.y + first.height + 8)
        compare(item.contentLayout.objectName, "contentLayout")
    }
}
