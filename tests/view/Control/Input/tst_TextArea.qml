import QtQuick
import QtQuick.Window
import QtTest
import Tavrel
import "../Finder.js" as Finder

TestCase {
    id: root
    name: "TextArea"
    when: windowShown
    visible: true
    width: 500
    height: 400

    Component {
        id: area
        TextArea {
            width: 300
            height: 100
            color: "#f4f1e9"
            placeholderText: "Notes (optional)"
        }
    }
    Component {
        id: sized
        Rectangle {
            objectName: "sizedBackground"
            anchors.fill: parent
            color: "#111111"
        }
    }
    Component {
        id: unsized
        Rectangle {
            objectName: "unsizedBackground"
            color: "#111111"
        }
    }
    // A formatting answer as the facade hands it over: its value arrives later.
    Component {
        id: answer
        QtObject {
            property var value
        }
    }
    Item {
        id: elsewhere
        y: 350
        width: 10
        height: 10
        activeFocusOnTab: true
    }

    // A window as the application's: its dispatch asks the gate before any dial. Without a gate
    // here, the dispatch refuses every number it is asked.
    Component {
        id: windowWithDispatch
        Window {
            readonly property alias dialDispatch: dispatch
            width: 400
            height: 200
            visible: true
            DialDispatch {
                id: dispatch
            }
            TextArea {
                objectName: "area"
                width: 300
                height: 100
                displayAsRichText: true
            }
        }
    }
    Component {
        id: spy
        SignalSpy {}
    }

    function make(props) {
        var control = createTemporaryObject(area, root, props || {})
        verify(control)
        return control
    }

    function test_placeholder() {
        var control = make()
        var placeholder = Finder.findObject(control, "placeholder")
        verify(placeholder.visible)
        compare(placeholder.x, control.leftPadding)
        compare(placeholder.y + placeholder.height / 2, control.height / 2)
        compare(placeholder.font.pixelSize, 14)
        compare(Finder.hex(placeholder.color), "#f4f1e9", "follows the area's colour")
        control.forceActiveFocus()
        verify(!placeholder.visible)
        keyClick(Qt.Key_A)
        elsewhere.forceActiveFocus()
        verify(!placeholder.visible, "hidden while there is text")
        control.text = ""
        verify(placeholder.visible)
        compare(control.Accessible.name, "Notes (optional)")
        compare(control.Accessible.role, Accessible.EditableText)
    }

    function test_paddings() {
        var control = make()
        compare(control.leftPadding, 5)
        compare(control.topPadding, 5)
        compare(control.rightPadding, 5)
        compare(control.bottomPadding, 5)
        verify(control.activeFocusOnTab)
        var overlay = Finder.findObject(control, "formattedText")
        compare(overlay.x, 0, "the formatted copy ignores the paddings")
        compare(overlay.y, 0)
        compare(overlay.width, control.width)
    }

    function test_background() {
        var control = make()
        var withSize = sized.createObject(null)
        var withoutSize = unsized.createObject(null)
        control.background = [withSize, withoutSize]
        compare(withSize.width, control.width)
        compare(withSize.height, control.height)
        compare(withoutSize.width, 0, "an item without a size stays invisible")
        compare(Finder.findObject(control, "backgroundLayer").z, -1)
    }

    // The facade answers null while the SDK core is down: nothing formatted, no overlay.
    function test_noCore() {
        var control = make({ "displayAsRichText": true })
        compare(control.encodeTextObj, null)
        compare(control.richFormatText, "")
        verify(!Finder.findObject(control, "formattedText").visible)
        compare(Finder.hex(control.color), "#00000000", "rich mode draws the edit transparent")
        compare(Finder.hex(control.textAreaColor), "#f4f1e9")
        compare(Finder.hex(Finder.findObject(control, "placeholder").color), "#00000000",
                "the default placeholder colour follows into transparency")
    }

    // Only the latest request counts; a late value of a dropped request changes nothing.
    function test_latestRequestOnly() {
        var control = make({ "displayAsRichText": true })
        var overlay = Finder.findObject(control, "formattedText")
        var first = answer.createObject(control)
        var second = answer.createObject(control)
        control.encodeTextObj = first
        compare(control.richFormatText, "")
        first.value = "<p>first</p>"
        compare(control.richFormatText, "<p>first</p>")
        verify(overlay.visible)
        compare(Finder.hex(overlay.color), "#f4f1e9")
        control.encodeTextObj = second
        verify(!overlay.visible, "hidden until the new value arrives")
        first.value = "<p>late</p>"
        compare(control.richFormatText, "")
        second.value = ""
        compare(control.richFormatText, "", "an empty value shows nothing")
        second.value = "<p>second</p>"
        compare(control.richFormatText, "<p>second</p>")
    }

    function test_richModeOnlyAtCompletion() {
        var control = make()
        control.displayAsRichText = true
        compare(Finder.hex(control.color), "#f4f1e9", "the colour is not changed after completion")
        control.color = "#ff0000"
        compare(Finder.hex(control.textAreaColor), "#f4f1e9")
    }

    // In rich display mode, once the hovered link has changed, the I-beam shows only over links.
    function test_hoverOverLinks() {
        var control = make({ "displayAsRichText": true, "width": 400, "height": 60 })
        var reply = answer.createObject(control)
        control.encodeTextObj = reply
        reply.value = "<p style='white-space: pre-wrap;'><a href=\"https://example.org\">https://example.org</a> and more plain words</p>"
        var overlay = Finder.findObject(control, "formattedText")
        verify(overlay.visible)
        mouseMove(root, 450, 380)
        var found = false
        for (var x = 2; x < 120 && !found; x += 4) {
            mouseMove(overlay, x, 8)
            found = overlay.hoveredLink !== ""
        }
        verify(found, "the pointer found the link")
        verify(control.hovered)
        mouseMove(overlay, 390, 8)
        tryCompare(overlay, "hoveredLink", "")
        verify(!control.hovered, "plain text shows the arrow although the pointer is over the area")
        compare(Finder.findObject(control, "mouseArea").cursorShape, Qt.ArrowCursor)
    }

    // The text is someone else's: a dial link is asked of the window's dispatch, which asks the
    // gate, and never dials around it; a scheme that only starts like one, or any other, does
    // nothing.
    function test_linksGoThroughTheWindowsDispatch_data() {
        return [
            { tag: "sip", link: "sip:+15551234@example.org", asked: 1 },
            { tag: "tel", link: "tel:+15551234", asked: 1 },
            { tag: "sipx", link: "sipx:+15551234@example.org", asked: 0 },
            { tag: "javascript", link: "javascript:void(0)", asked: 0 }
        ]
    }
    function test_linksGoThroughTheWindowsDispatch(data) {
        var window = createTemporaryObject(windowWithDispatch, root)
        verify(window)
        var control = Finder.findObject(window.contentItem, "area")
        verify(control)
        var refused = createTemporaryObject(spy, root, { "target": window.dialDispatch, "signalName": "refused" })
        Finder.findObject(control, "formattedText").linkActivated(data.link)
        compare(refused.count, data.asked)
        verify(control.linkDispatch)
        compare(control.linkDispatch.dialDispatch, window.dialDispatch)
    }

    function test_hover() {
        var control = make()
        var pointer = Finder.findObject(control, "mouseArea")
        mouseMove(root, 450, 380)
        verify(!control.hovered)
        mouseMove(control, 50, 50)
        tryCompare(control, "hovered", true)
        compare(pointer.cursorShape, Qt.IBeamCursor)
        mouseMove(root, 450, 380)
        tryCompare(control, "hovered", false)
        compare(pointer.cursorShape, Qt.ArrowCursor)
        var off = make({ "hoverEnabled": false, "y": 150 })
        mouseMove(off, 50, 50)
        verify(!off.hovered)
        verify(!Finder.findObject(off, "mouseArea").enabled)
    }
}
