import QtQuick
import QtTest
import AnnouncerCpp
import Tavrel

// The loading popup, with the window base's two functions as its host offers them.
TestCase {
    id: root
    name: "LoadingPopup"
    when: windowShown
    visible: true
    width: 500
    height: 400

    Item {
        id: windowBase
        anchors.fill: parent
        function showLoadingPopup(text, cancelButtonVisible, callback): void {
            loading.text = text
            loading.callback = callback
            loading.cancelButtonVisible = cancelButtonVisible === undefined || cancelButtonVisible === null ? false : cancelButtonVisible
            loading.open()
        }
        function closeLoadingPopup(): void {
            loading.close()
        }
        LoadingPopup {
            id: loading
        }
    }
    Item {
        id: field
        width: 40
        height: 20
        activeFocusOnTab: true
    }
    SignalSpy {
        id: announced
        target: AnnouncerCpp
        signalName: "announced"
    }

    function init() {
        field.visible = true
        field.enabled = true
        field.forceActiveFocus()
        announced.clear()
    }
    function cleanup() {
        windowBase.closeLoadingPopup()
        tryCompare(loading, "opened", false)
    }
    function cancelButton() {
        return findChild(loading.contentItem, "cancelButton")
    }

    // Without Cancel: the text is announced once on opening and at each change while open; an
    // empty text says nothing; the focus stays where it was.
    function test_announcements() {
        windowBase.showLoadingPopup("", false)
        tryCompare(loading, "opened", true)
        compare(announced.count, 0)
        windowBase.closeLoadingPopup()
        tryCompare(loading, "opened", false)

        loading.text = "Uploading traces..."
        compare(announced.count, 0, "a change while closed is not announced")
        windowBase.showLoadingPopup("Uploading traces...")
        tryCompare(loading, "opened", true)
        compare(announced.count, 1)
        compare(announced.signalArguments[0][1], "Uploading traces...")
        compare(announced.signalArguments[0][2], AnnouncerCpp.Assertive)
        loading.text = "Almost done"
        compare(announced.count, 2)
        verify(!cancelButton().visible)
    }

    // With Cancel: no announcement, the focus on Cancel, and back on the field after closing.
    function test_cancelFocus() {
        windowBase.showLoadingPopup("Creation in progress…", true, null)
        tryCompare(loading, "opened", true)
        compare(announced.count, 0)
        verify(cancelButton().activeFocus)
        compare(loading.focusBeforeOpen, field)
        compare(cancelButton().Accessible.name, "Creation in progress…, Cancel")
        windowBase.closeLoadingPopup()
        tryCompare(loading, "opened", false)
        verify(field.activeFocus)
        compare(loading.focusBeforeOpen, null)
    }

    // A remembered item that was hidden, disabled or destroyed meanwhile gets no focus.
    function test_noFocusBack_data() {
        return [ { tag: "hidden", how: "hide" }, { tag: "disabled", how: "disable" }, { tag: "destroyed", how: "destroy" } ]
    }
    function test_noFocusBack(data) {
        const temporary = createTemporaryQmlObject("import QtQuick; Item { width: 10; height: 10; activeFocusOnTab: true }", root)
        const target = data.how === "destroy" ? temporary : field
        target.forceActiveFocus()
        windowBase.showLoadingPopup("Wait", true)
        tryCompare(loading, "opened", true)
        if (data.how === "hide")
            field.visible = false
        else if (data.how === "disable")
            field.enabled = false
        else
            temporary.destroy()
        wait(0)
        windowBase.closeLoadingPopup()
        tryCompare(loading, "opened", false)
        verify(!field.activeFocus)
    }

    // A second call showing Cancel on an open popup moves the focus then; a third changes
    // nothing; hiding Cancel keeps the remembered item, which is restored on close.
    function test_secondRequests() {
        windowBase.showLoadingPopup("Updating participants ...", false)
        tryCompare(loading, "opened", true)
        compare(loading.focusBeforeOpen, null)
        windowBase.showLoadingPopup("Chat creation pending…", true, null)
        verify(cancelButton().activeFocus)
        compare(loading.focusBeforeOpen, field)
        windowBase.showLoadingPopup("Chat creation pending…", true, null)
        compare(loading.focusBeforeOpen, field)
        windowBase.showLoadingPopup("Still", false)
        compare(loading.focusBeforeOpen, field)
        windowBase.closeLoadingPopup()
        tryCompare(loading, "opened", false)
        verify(field.activeFocus)
    }

    // Escape and a press on the window behind leave it open; Cancel runs the callback first,
    // then closes; without a callback it only closes; closing a closed popup does nothing.
    function test_closing() {
        let ran = 0
        let openWhenRun = false
        windowBase.showLoadingPopup("Meeting update in progress…", true, function () {
            ran += 1
            openWhenRun = loading.opened
        })
        tryCompare(loading, "opened", true)
        keyClick(Qt.Key_Escape)
        mouseClick(root, 5, 5)
        verify(loading.opened)
        mouseClick(cancelButton())
        compare(ran, 1)
        verify(openWhenRun)
        tryCompare(loading, "opened", false)

        windowBase.showLoadingPopup("No callback", true)
        tryCompare(loading, "opened", true)
        mouseClick(cancelButton())
        tryCompare(loading, "opened", false)
        compare(ran, 1, "a call without a callback clears the previous caller's")
        windowBase.closeLoadingPopup()
        verify(!loading.opened)
    }
}
