import QtQuick
import QtQuick.Controls.Basic as Control
import QtQuick.Layouts
import QtTest
import Tavrel
import "../Finder.js" as Finder

TestCase {
    id: root
    name: "FormItemLayout"
    when: windowShown
    visible: true
    width: 500
    height: 600

    Component {
        id: formItem
        FormItemLayout {
            width: 300
            label: "Name"
            contentItem: TextField {
                objectName: "field"
                width: parent.width
            }
        }
    }
    // One control that takes the error in accessibleError and one that does not.
    Component {
        id: twoControls
        FormItemLayout {
            width: 300
            contentItem: [
                TextField {
                    objectName: "withError"
                    width: 100
                },
                Item {
                    objectName: "withoutError"
                    y: 60
                    width: 100
                    height: 20
                }
            ]
        }
    }
    // A flickable with its visible range from 100 to 400 and one form item in its content.
    Component {
        id: scroller
        Flickable {
            property alias item: inside
            width: 300
            height: 300
            contentHeight: 2000
            contentY: 100
            FormItemLayout {
                id: inside
                width: 300
                height: 60
            }
        }
    }
    // The nearest ancestor with a contentItem is a control, which does not scroll.
    Component {
        id: inControl
        Flickable {
            property alias item: inside
            width: 300
            height: 300
            contentHeight: 2000
            contentY: 100
            Control.Control {
                y: 500
                width: 300
                height: 100
                contentItem: Item {
                    FormItemLayout {
                        id: inside
                        width: 300
                        height: 60
                    }
                }
            }
        }
    }

    function test_title_data() {
        return [
            { tag: "plain", label: "Name", mandatory: false, visible: true, text: "Name" },
            { tag: "mandatory", label: "Name", mandatory: true, visible: true, text: "Name*" },
            { tag: "no lone star", label: "", mandatory: true, visible: false }
        ]
    }
    function test_title(data) {
        var item = createTemporaryObject(formItem, root, { "label": data.label, "mandatory": data.mandatory })
        var title = Finder.findObject(item, "title")
        compare(title.visible, data.visible)
        if (data.visible)
            compare(title.text, data.text)
        compare(title.font.pixelSize, Typography.p2.pixelSize)
        compare(Finder.hex(title.color), "#a0a0a0")
        Finder.findObject(item, "field").forceActiveFocus()
        compare(Finder.hex(title.color), "#ffffff", "white while the wrapped input has focus")
    }

    function test_helpButton_data() {
        return [
            { tag: "none", tooltip: "", label: "Name", visible: false },
            { tag: "with label", tooltip: "Your full name", label: "Name", visible: true, name: "Help about Name" },
            { tag: "without label", tooltip: "Your full name", label: "", visible: true, name: "Help about " }
        ]
    }
    function test_helpButton(data) {
        var item = createTemporaryObject(formItem, root, { "label": data.label, "tooltip": data.tooltip })
        var help = Finder.findObject(item, "helpButton")
        compare(help.visible, data.visible)
        if (!data.visible)
            return
        compare(help.Accessible.name, data.name)
        compare(String(help.icon.source), AppIcons.info)
        compare(help.Layout.preferredWidth, 24)
        compare(help.popup.contentItem.text, data.tooltip)
    }

    // The indication keeps its place at the end of the row, also empty.
    function test_indication() {
        var item = createTemporaryObject(formItem, root, { "labelIndication": "" })
        var indication = Finder.findObject(item, "indication")
        verify(indication.visible)
        compare(indication.width, 0)
        compare(indication.x + indication.width, Finder.findObject(item, "labelRow").width)
        compare(indication.font.pixelSize, 12)
        compare(indication.font.weight, 294)
        item.labelIndication = "Required"
        verify(indication.width > 0)
        compare(indication.text, "Required")
    }

    // The error line: shown under the content at the unscaled margin, cleared by clearErrorText
    // and by an empty message.
    function test_errorLine() {
        var item = createTemporaryObject(formItem, root, { "errorTextTopMargin": 7 })
        var line = item.errorTextItem
        var holder = Finder.findObject(item, "contentHolder")
        verify(!item.errorTextVisible)
        item.errorMessage = "Please enter a first name or a company name"
        verify(item.errorTextVisible)
        compare(line.text, item.errorMessage)
        compare(line.y, holder.y + holder.height + 7)
        compare(Finder.hex(line.color), "#e53935")
        item.clearErrorText()
        compare(item.errorMessage, "")
        verify(!item.errorTextVisible)
        item.errorMessage = "again"
        item.errorMessage = ""
        verify(!item.errorTextVisible)
        item.errorTextItem.setText("through the line")
        compare(item.errorMessage, "through the line")
    }

    // Every wrapped control learns the error, and learns that it is gone.
    function test_errorToControls() {
        var item = createTemporaryObject(twoControls, root)
        var withError = Finder.findObject(item, "withError")
        var withoutError = Finder.findObject(item, "withoutError")
        item.errorMessage = "Unknown format"
        compare(withError.accessibleError, "Unknown format")
        compare(withoutError.Accessible.description, "Unknown format")
        item.clearErrorText()
        compare(withError.accessibleError, "")
        compare(withoutError.Accessible.description, "")
    }

    function test_scroll_data() {
        return [
            { tag: "above", top: 40, contentY: 40 },
            { tag: "below", top: 380, contentY: 140 },
            { tag: "visible", top: 200, contentY: 100 }
        ]
    }
    function test_scroll(data) {
        var view = createTemporaryObject(scroller, root)
        view.item.y = data.top
        view.item.errorMessage = "can not be empty"
        compare(view.contentY, data.contentY)
        view.contentY = 100
        view.item.errorMessage = "can not be empty"
        compare(view.contentY, 100, "the same message again does not scroll")
        view.item.errorMessage = ""
        compare(view.contentY, 100, "clearing never scrolls")
    }

    function test_scrollStopsAtControl() {
        var view = createTemporaryObject(inControl, root)
        view.item.errorMessage = "can not be empty"
        compare(view.contentY, 100)
    }

    function test_noParent() {
        var item = createTemporaryObject(formItem, null)
        item.errorMessage = "shown anyway"
        verify(item.errorTextVisible)
    }
}
