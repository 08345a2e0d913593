import QtQuick
import QtTest
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// The window base's popup services on a real window: toasts stacked from the bottom-right
// corner and placed again when one closes, confirmation popups answered through a callback and
// through a request object (the roles of the buttons by title, Escape answering nothing), the
// one loading popup, and a contact call that no number check lets through.
TestCase {
    id: root
    name: "AbstractWindow"
    when: windowShown
    visible: true
    width: 200
    height: 200

    Component {
        id: windowComponent
        AbstractWindow {
            width: 900
            height: 700
            visible: true
        }
    }
    // What native code hands over for the request form.
    Component {
        id: requestComponent
        QtObject {
            property string message: "Delete the recording?"
            property string details: ""
            property var answers: []
            signal result(int value)
            onResult: value => answers.push(value)
        }
    }

    function makeWindow() {
        const window = createTemporaryObject(windowComponent, root)
        verify(window)
        tryCompare(window, "visible", true)
        frames.waitForRendering(window.contentItem)
        return window
    }
    function openToast(window, title) {
        const before = window.popupLayout.popupList.length
        window.showInformationPopup(title, "Description of " + title)
        compare(window.popupLayout.popupList.length, before + 1)
        const popup = window.popupLayout.popupList[before]
        tryCompare(popup, "opened", true)
        return popup
    }
    // Title and description only make a success toast; three toasts stack with 15 pixels between
    // them, the oldest above the bottom edge; when the oldest closes, the others move down and
    // are renumbered; a confirmation popup opening and closing moves none of them.
    function test_toastsStack() {
        const window = makeWindow()
        const first = openToast(window, "First")
        verify(first.isSuccess)
        const second = openToast(window, "Second")
        const third = openToast(window, "Third")
        // Placed from the bottom up, above the toast's own bottom margin, never over each other.
        const margin = Utils.getSizeWithScreenRatio(20)
        compare(first.y, window.height - first.height - margin)
        compare(second.y, first.y - 15 - second.height)
        compare(third.y, second.y - 15 - third.height)
        compare([first.index, second.index, third.index], [0, 1, 2])
        // The toast's own margin keeps the corner one inside the window.
        verify(first.y + first.height <= window.height)
        verify(first.x + first.width <= window.width)

        const placed = [second.y, third.y]
        const popup = window.showConfirmationLambdaPopup("", "Sure?", "", () => {})
        tryCompare(popup, "opened", true)
        compare([second.y, third.y], placed)
        popup.close()
        tryVerify(() => popup.opened !== true, 5000, "closed")
        compare([second.y, third.y], placed)

        first.close()
        tryCompare(window.popupLayout, "popupCount", 2)
        compare(window.popupLayout.popupList[0], second)
        compare(second.index, 0)
        compare(third.index, 1)
        compare(second.y, window.height - second.height - margin)
        compare(third.y, second.y - 15 - third.height)

        window.showInformationPopup("Failed", "It did not work", false)
        const failed = window.popupLayout.popupList[2]
        verify(!failed.isSuccess)
        compare(failed.index, 2)

        // A toast whose description wraps grows once laid out: still 15 pixels under the next.
        window.showInformationPopup("Call forwarded", "Your correspondent has been transferred to the selected contact")
        const tall = window.popupLayout.popupList[3]
        tryCompare(tall, "opened", true)
        tryVerify(() => tall.height > failed.height, 5000, "the wrapped description")
        tryCompare(tall, "y", failed.y - 15 - tall.height)
        verify(tall.y + tall.height <= failed.y - 15)
    }

    function test_confirmation_data() {
        return [
            { tag: "no title, first accepts", title: "", click: "first", answer: 1, width: 278, first: "Confirm", second: "Cancel" },
            { tag: "no title, second rejects", title: "", click: "second", answer: 0, width: 278, first: "Confirm", second: "Cancel" },
            { tag: "title, first rejects", title: "Leave?", click: "first", answer: 0, width: 637, first: "Cancel", second: "Confirm" },
            { tag: "title, second accepts", title: "Leave?", click: "second", answer: 1, width: 637, first: "Cancel", second: "Confirm" },
            { tag: "own texts keep the roles", title: "Leave?", click: "second", answer: 1, width: 637,
              firstText: "Stay", secondText: "Go", first: "Stay", second: "Go" },
            { tag: "escape answers nothing", title: "Leave?", key: Qt.Key_Escape, answer: undefined, width: 637, first: "Cancel", second: "Confirm" }
        ]
    }
    function test_confirmation(data) {
        const window = makeWindow()
        const answers = []
        const popup = window.showConfirmationLambdaPopup(data.title, "The text", "", value => answers.push(value),
                                                         data.firstText, data.secondText)
        tryCompare(popup, "opened", true)
        compare(popup.width, Utils.getSizeWithScreenRatio(data.width))
        compare(popup.firstButton.text, data.first)
        compare(popup.secondButton.text, data.second)
        if (data.title !== "")
            compare(popup.titleColor, DefaultStyle.main1_500_main)
        if (data.key !== undefined)
            keyClick(data.key)
        else
            mouseClick(data.click === "first" ? popup.firstButton : popup.secondButton)
        tryVerify(() => popup.opened !== true, 5000, "closed")
        compare(answers, data.answer === undefined ? [] : [data.answer])
    }

    // The request form: the request's message and details, no title, and the answer goes to the
    // request's result; details make square corners.
    function test_confirmationByRequest_data() {
        return [
            { tag: "accepted", details: "", click: "first", answer: 1 },
            { tag: "rejected with details", details: "It cannot be undone.", click: "second", answer: 0 }
        ]
    }
    function test_confirmationByRequest(data) {
        const window = makeWindow()
        const request = createTemporaryObject(requestComponent, root, { details: data.details })
        const popup = window.showConfirmationPopup(request)
        tryCompare(popup, "opened", true)
        compare(popup.text, "Delete the recording?")
        compare(popup.details, data.details)
        compare(popup.title, "")
        compare(popup.radius === 0, data.details !== "")
        mouseClick(data.click === "first" ? popup.firstButton : popup.secondButton)
        tryVerify(() => popup.opened !== true, 5000, "closed")
        compare(request.answers, [data.answer])
    }

    // One loading popup: a second request replaces the text and leaves it open; one close
    // closes it, without running the cancel callback.
    function test_loadingPopup() {
        const window = makeWindow()
        let cancelled = 0
        window.showLoadingPopup("Transferring call...", true, () => cancelled++)
        tryCompare(window.loadingPopup, "opened", true)
        window.showLoadingPopup("Still transferring...")
        compare(window.loadingPopup.text, "Still transferring...")
        compare(window.loadingPopup.cancelButtonVisible, false)
        verify(window.loadingPopup.opened)
        window.closeLoadingPopup()
        tryCompare(window.loadingPopup, "opened", false)
        compare(cancelled, 0)
    }

    // A contact with one address is not called while no number check answers for it: an error
    // toast says so. A missing contact does nothing.
    function test_contactCallFailsClosed() {
        const window = makeWindow()
        window.startCallWithContact(null, false)
        compare(window.popupLayout.popupList.length, 0)
        const contact = { core: { fullName: "Ana", defaultAddress: "sip:+33612345678@example.org", allAddresses: [{ label: "Work", address: "sip:+33612345678@example.org" }], phoneNumbers: [] } }
        window.startCallWithContact(contact, false)
        compare(window.popupLayout.popupList.length, 1)
        const toast = window.popupLayout.popupList[0]
        verify(!toast.isSuccess)
        compare(toast.title, "Call not placed")
        compare(toast.description, "Not called: the number could not be checked before dialling.")
        // Nothing was dialled, so nothing holds the latch.
        compare(window.dialLatch.target, "")
    }
}
