import QtQuick
import QtQuick as Quick
import QtTest
import AnnouncerCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// The dialog base: its two layouts, the default pair by accept flags, custom buttons, Escape,
// the keyboard-quit latch, the focus on opening and closing, and what it announces.
TestCase {
    id: root
    name: "Dialog"
    when: windowShown
    visible: true
    width: 700
    height: 500

    Item {
        id: opener
        objectName: "opener"
        width: 40
        height: 20
        activeFocusOnTab: true
    }
    Component {
        id: dialogComponent
        Dialog {
            width: 300
        }
    }
    Component {
        id: customButtons
        Dialog {
            width: 300
            text: "Custom"
            buttons: [
                MediumButton {
                    objectName: "ownButton"
                    text: "Own"
                }
            ]
        }
    }
    Component {
        id: emptyButtons
        Dialog {
            width: 300
            text: "Empty"
            Component.onCompleted: buttons = []
        }
    }
    Component {
        id: spyComponent
        SignalSpy {}
    }
    SignalSpy {
        id: announced
        target: AnnouncerCpp
        signalName: "announced"
    }

    function init() {
        announced.clear()
    }
    function make(props) {
        const dialog = createTemporaryObject(dialogComponent, root, props || {})
        verify(dialog)
        return dialog
    }
    function openIt(dialog) {
        dialog.open()
        tryCompare(dialog, "opened", true)
    }
    function spy(target, signalName) {
        return createTemporaryObject(spyComponent, root, { target: target, signalName: signalName })
    }

    // Without a title: paddings 16, centred message, buttons 10 apart and centred; with one:
    // paddings 28, heading and divider, left-aligned message, buttons 20 apart on the right.
    function test_layouts_data() {
        return [
            { tag: "text only", props: { text: "Delete the logs?" }, padding: 16, heading: false, align: Quick.Text.AlignHCenter,
              spacing: 10, row: Qt.AlignHCenter, contentName: "Delete the logs?", message: "Delete the logs?" },
            { tag: "title and text", props: { title: "Delete history", text: "All entries go." }, padding: 28, heading: true,
              align: Quick.Text.AlignLeft, spacing: 20, row: Qt.AlignRight, contentName: "Delete history", message: "Delete history, All entries go." }
        ]
    }
    function test_layouts(data) {
        const dialog = make(data.props)
        openIt(dialog)
        compare(dialog.leftPadding, Utils.getSizeWithScreenRatio(data.padding))
        compare(dialog.topPadding, Utils.getSizeWithScreenRatio(data.padding))
        compare(findChild(dialog.contentItem, "titleText").visible, data.heading)
        compare(findChild(dialog.contentItem, "titleDivider").visible, data.heading)
        compare(findChild(dialog.contentItem, "defaultText").horizontalAlignment, data.align)
        const row = findChild(dialog.contentItem, "buttonsLayout")
        compare(row.spacing, Utils.getSizeWithScreenRatio(data.spacing))
        // Centred in the column, or against its right edge.
        const column = row.parent
        if (data.row === Qt.AlignRight)
            compare(row.x + row.width, column.width)
        else
            verify(Math.abs(row.x + row.width / 2 - column.width / 2) <= 1)
        compare(dialog.contentItem.Accessible.name, data.contentName)
        compare(dialog.accessibleMessage, data.message)
        compare(dialog.firstButton.Accessible.name, data.message + ", Confirm")
        compare(dialog.secondButton.Accessible.name, "Cancel")
        // Only the overall padding: the side paddings stay as the dialog binds them.
        dialog.padding = 3
        compare(dialog.leftPadding, Utils.getSizeWithScreenRatio(data.padding))
        dialog.close()
    }

    // Labels, styles, primary button and click meaning by the two accept flags.
    function test_acceptFlags_data() {
        return [
            { tag: "defaults", first: true, second: false, labels: ["Confirm", "Cancel"], primary: 0, signals: ["accepted", "rejected"] },
            { tag: "swapped", first: false, second: true, labels: ["Cancel", "Confirm"], primary: 1, signals: ["rejected", "accepted"] },
            { tag: "both accept", first: true, second: true, labels: ["Confirm", "Confirm"], primary: 0, signals: ["accepted", "accepted"] },
            { tag: "both reject", first: false, second: false, labels: ["Cancel", "Cancel"], primary: 1, signals: ["rejected", "rejected"] }
        ]
    }
    function test_acceptFlags(data) {
        for (let which = 0; which < 2; ++which) {
            const dialog = make({ text: "Sure?", firstButtonAccept: data.first, secondButtonAccept: data.second })
            const buttons = [dialog.firstButton, dialog.secondButton]
            compare(buttons[0].text, data.labels[0])
            compare(buttons[1].text, data.labels[1])
            verify(buttons[data.primary].style === ButtonStyle.main)
            verify(buttons[1 - data.primary].style === ButtonStyle.secondary)
            compare(buttons[data.primary].Accessible.name, "Sure?, " + data.labels[data.primary])
            openIt(dialog)
            verify(buttons[data.primary].activeFocus, "primary button focused")
            const accepted = spy(dialog, "accepted")
            const rejected = spy(dialog, "rejected")
            // The handler runs while the dialog is still open.
            let openAtSignal = false
            const mark = () => { openAtSignal = dialog.opened }
            dialog.accepted.connect(mark)
            dialog.rejected.connect(mark)
            mouseClick(buttons[which])
            compare(accepted.count, data.signals[which] === "accepted" ? 1 : 0)
            compare(rejected.count, data.signals[which] === "rejected" ? 1 : 0)
            verify(openAtSignal)
            tryCompare(dialog, "opened", false)
        }
    }

    // Escape closes without either signal and sets the latch; the recorded item gets the focus
    // back with the Tab reason.
    function test_escape() {
        const dialog = make({ text: "Leave?" })
        opener.forceActiveFocus()
        openIt(dialog)
        compare(dialog.itemToFocusOnClose, opener)
        const accepted = spy(dialog, "accepted")
        const rejected = spy(dialog, "rejected")
        keyClick(Qt.Key_Escape)
        tryCompare(dialog, "opened", false)
        compare(accepted.count + rejected.count, 0)
        verify(dialog.quitWithKeyboard)
        verify(opener.activeFocus)
        compare(dialog.itemToFocusOnClose, null)
    }

    // Enter on the focused Confirm accepts, closes and gives the focus back.
    function test_enterAccepts() {
        const dialog = make({ text: "Go?" })
        opener.forceActiveFocus()
        openIt(dialog)
        const accepted = spy(dialog, "accepted")
        keyClick(Qt.Key_Return)
        compare(accepted.count, 1)
        tryCompare(dialog, "opened", false)
        verify(dialog.quitWithKeyboard)
        verify(opener.activeFocus)
    }

    // A mouse click without a quitting key gives no focus back; a hidden recorded item gets none.
    function test_noFocusBack_data() {
        return [ { tag: "mouse", hide: false, key: false }, { tag: "recorded item hidden", hide: true, key: true } ]
    }
    function test_noFocusBack(data) {
        const dialog = make({ text: "Sure?" })
        opener.visible = true
        opener.forceActiveFocus()
        openIt(dialog)
        if (data.hide)
            opener.visible = false
        if (data.key)
            keyClick(Qt.Key_Escape)
        else
            mouseClick(dialog.secondButton)
        tryCompare(dialog, "opened", false)
        verify(!opener.activeFocus)
        opener.visible = true
    }

    // The latch counts only the quitting keys, only while shown, and stays set for reopenings.
    function test_quitLatch() {
        const dialog = make({ text: "Latch" })
        dialog.updateQuitWithKeyboardPress({ key: Qt.Key_Escape })
        verify(!dialog.quitWithKeyboard, "hidden dialog")
        openIt(dialog)
        dialog.updateQuitWithKeyboardPress({ key: Qt.Key_A })
        verify(!dialog.quitWithKeyboard)
        dialog.updateQuitWithKeyboardPress({ key: Qt.Key_Space })
        verify(dialog.quitWithKeyboard)
        dialog.close()
        tryCompare(dialog, "opened", false)
        openIt(dialog)
        verify(dialog.quitWithKeyboard)
        dialog.close()
    }

    // Own buttons hide the default pair, which then takes no key; an emptied row shows nothing.
    function test_customButtons() {
        const dialog = createTemporaryObject(customButtons, root)
        openIt(dialog)
        verify(!dialog.firstButton.visible)
        verify(!dialog.secondButton.visible)
        verify(findChild(dialog.contentItem, "ownButton").visible)
        const accepted = spy(dialog, "accepted")
        keyClick(Qt.Key_Return)
        keyClick(Qt.Key_Space)
        compare(accepted.count, 0)
        dialog.close()

        const empty = createTemporaryObject(emptyButtons, root)
        compare(empty.buttons.length, 0)
    }

    // announce(): the message, else the accessible name, else nothing; assertive.
    function test_announce_data() {
        return [
            { tag: "all empty", props: {}, said: "" },
            { tag: "details only", props: { details: "Kept 7 days" }, said: "Kept 7 days", name: "" },
            { tag: "title and text", props: { title: "T", text: "X", details: "D" }, said: "T, X, D", name: "T" }
        ]
    }
    function test_announce(data) {
        const dialog = make(data.props)
        openIt(dialog)
        dialog.announce()
        if (data.said === "") {
            compare(announced.count, 0)
        } else {
            compare(announced.count, 1)
            compare(announced.signalArguments[0][1], data.said)
            compare(announced.signalArguments[0][2], AnnouncerCpp.Assertive)
            compare(dialog.contentItem.Accessible.name, data.name)
            compare(dialog.contentItem.Accessible.description, data.props.details)
        }
        dialog.close()
    }

    // The arrows move between the two default buttons; a press outside never closes.
    function test_arrowsAndOutsidePress() {
        const dialog = make({ text: "Arrows" })
        openIt(dialog)
        verify(dialog.firstButton.activeFocus)
        keyClick(Qt.Key_Right)
        verify(dialog.secondButton.activeFocus)
        keyClick(Qt.Key_Left)
        verify(dialog.firstButton.activeFocus)
        mouseClick(root, 5, 5)
        verify(dialog.opened)
        dialog.close()
    }
}
