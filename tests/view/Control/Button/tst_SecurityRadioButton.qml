import QtQuick
import QtTest
import Tavrel
import "../Finder.js" as Finder

TestCase {
    id: root
    name: "SecurityRadioButton"
    when: windowShown
    // Shown, so that its controls take hover and focus.
    visible: true
    width: 500
    height: 300

    Component {
        id: card
        SecurityRadioButton {
            width: 360
            height: 160
            title: "End-to-end"
            contentText: "Only the participants can read."
            color: DefaultStyle.info_500_main
        }
    }

    function test_checking() {
        var item = createTemporaryObject(card, root)
        var frame = Finder.find(item, "card")
        compare(Finder.hex(frame.border.color), "#00000000")
        verify(!Finder.find(item, "dot").visible)
        mouseClick(item)
        verify(item.checked)
        compare(Finder.hex(frame.border.color), "#4aa8ff")
        verify(Finder.find(item, "dot").visible)
        mouseClick(item)
        verify(item.checked, "a click never unchecks the card")
        item.checked = false
        verify(!Finder.find(item, "dot").visible)
        compare(Finder.hex(frame.border.color), "#00000000")
    }

    function test_emptyTitle() {
        var item = createTemporaryObject(card, root, { "title": "" })
        verify(!Finder.find(item, "title").visible)
        verify(Finder.find(item, "ring").visible)
        verify(Finder.find(item, "info").visible)
    }
}
