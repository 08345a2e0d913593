import QtQuick
import QtTest
import Tavrel
import "../Finder.js" as Finder

TestCase {
    id: root
    name: "LabelButton"
    when: windowShown
    // Shown, so that its controls take hover and focus.
    visible: true
    width: 300
    height: 300

    Component {
        id: labelled
        LabelButton {
            label: "Call"
            button.icon.source: AppIcons.phone
            button.icon.width: 24
            button.icon.height: 24
        }
    }

    function test_look() {
        var item = createTemporaryObject(labelled, root)
        compare(item.button.width, 55)
        compare(item.button.height, 55)
        compare(item.button.radius, 39)
        compare(item.button.leftPadding, 16)
        compare(item.button.Accessible.name, "Call")
        compare(item.text.text, "Call")
        compare(item.text.font.pixelSize, 14)
        compare(Finder.hex(item.button.colorizationColor), "#a0a0a0")
        compare(item.button.borderWidth, 1)
        mouseMove(item.button, 5, 5)
        tryCompare(item.button, "hovered", true)
        compare(Finder.hex(item.button.colorizationColor), "#ffffff")
        mouseMove(root, 290, 290)
        tryCompare(item.button, "hovered", false)
        compare(Finder.hex(item.button.colorizationColor), "#a0a0a0")
    }

    function test_emptyLabel() {
        var item = createTemporaryObject(labelled, root, { "label": "" })
        compare(item.text.text, "")
        compare(item.button.Accessible.name, "")
    }
}
