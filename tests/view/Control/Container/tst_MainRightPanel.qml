import QtQuick
import QtQuick.Controls.Basic as Control
import QtTest
import Tavrel
import "../Finder.js" as Finder

TestCase {
    id: root
    name: "MainRightPanel"
    when: windowShown
    visible: true
    width: 500
    height: 500

    Component {
        id: panel
        MainRightPanel {
            width: 400
            height: 400
            headerContentItem: Text {
                objectName: "headerTitle"
                text: "Edit contact"
            }
            content: Item {
                Control.TextField {
                    objectName: "field"
                    width: 200
                    height: 40
                }
            }
        }
    }

    function test_layout() {
        var frame = createTemporaryObject(panel, root)
        var header = frame.header
        var content = Finder.findObject(frame, "contentControl")
        compare(header.topPadding, 29)
        compare(header.bottomPadding, 24)
        compare(header.leftPadding, 31)
        compare(content.y, header.height, "with no top padding the content starts under the header")
        compare(content.topPadding, 0)
        verify(header.z > content.z, "the header's shadow falls over the content")
        compare(Finder.hex(content.background.color), "#0a0a0a")
        frame.panelColor = "#000000"
        compare(Finder.hex(content.background.color), "#000000")
        frame.contentTopPadding = 24
        compare(content.topPadding, 24)
        var shadow = Finder.findObject(header.background, "headerShadow")
        compare(shadow.opacity, 0.05)
        compare(shadow.verticalOffset, 10)
        compare(shadow.horizontalOffset, 0)
    }

    function test_hiddenHeader() {
        var frame = createTemporaryObject(panel, root)
        frame.header.visible = false
        var content = Finder.findObject(frame, "contentControl")
        tryCompare(content, "y", 0)
        tryCompare(content, "height", frame.height)
    }

    // A click on an empty part of the content takes the focus from the field.
    function test_focusRule() {
        var frame = createTemporaryObject(panel, root)
        var field = Finder.findObject(frame, "field")
        var content = Finder.findObject(frame, "contentControl")
        mouseClick(field)
        verify(field.activeFocus)
        mouseClick(content, content.width - 10, content.height - 10)
        verify(content.activeFocus)
        verify(!field.activeFocus)
        mouseClick(field)
        verify(field.activeFocus, "a click on a control goes to the control")
    }
}
