import QtQuick
import QtTest
import SettingsCpp
import Tavrel
import "../../../Control/Finder.js" as Finder

// The new-call form and the creation form under it: what a launch dials, recalls or refuses,
// with the last dialled number answered as the settings model answers it; the options its
// calls carry; the group button; keys; and the pad closed with the form. The form inside the
// calls tab, dialling through the page's dispatch, is driven in tst_CallsTabDialing.
TestCase {
    id: root

    name: "NewCallForm"
    when: windowShown
    visible: true
    width: 420
    height: 700

    Component {
        id: formComponent

        NewCallForm {
            width: 393
            height: 600
        }
    }
    Component {
        id: baseComponent

        CreationFormLayout {
            width: 393
            height: 600
        }
    }
    Component {
        id: padComponent

        NumericPadPopup {
            width: 360
            height: 300
            visible: false
        }
    }
    Component {
        id: spyComponent

        SignalSpy {}
    }

    property var dialled: []

    function initTestCase(): void {
        verify(testSettingsModel.answer(SettingsCpp))
    }
    function init(): void {
        dialled = []
        setLastDialed("")
    }
    function cleanup(): void {
        SettingsCpp.disableMeetingsFeature = false
        setLastDialed("")
    }
    function setLastDialed(number: string): void {
        SettingsCpp.lSetLastDialedNumber(number)
        tryCompare(SettingsCpp, "lastDialedNumber", number)
    }
    function guard(answer: bool): var {
        return (number, options) => {
            dialled = dialled.concat([{ number: number, options: options }])
            return answer
        }
    }
    function make(component: var, props: var): var {
        const form = createTemporaryObject(component || formComponent, root, Object.assign({ dialGuard: guard(true) }, props || {}))
        verify(form)
        return form
    }
    // Pastes the text into the search field at once, as a paste does.
    function paste(form: var, text: string): void {
        const input = Finder.find(form.searchBar, form.searchBarObjectName + "Input")
        verify(input)
        input.text = text
        form.searchBar.setText(input.text)
    }

    // Each row: the last dialled number stored before, the text pasted (or none), and for each
    // launch in turn what it answers, what the field then shows and what was dialled.
    function test_launch_data() {
        return [
            { tag: "empty, nothing to recall", last: "", typed: "",
              launches: [{ result: false, field: "", dialled: null }] },
            { tag: "recall, then dial", last: "1234", typed: "",
              launches: [{ result: false, field: "1234", dialled: null }, { result: true, field: "1234", dialled: "1234" }] },
            { tag: "recall of an address with a number", last: "sip:+331@host.example", typed: "",
              launches: [{ result: false, field: "+331", dialled: null }, { result: true, field: "+331", dialled: "+331" }] },
            { tag: "recall of an address without a number", last: "sip:alice@host.example", typed: "",
              launches: [{ result: false, field: "", dialled: null }, { result: false, field: "", dialled: null }] },
            { tag: "pasted address in capitals", last: "", typed: "SIPS:+4420794601@host.example",
              launches: [{ result: true, field: "+4420794601", dialled: "+4420794601" }] },
            // A word is a contact's name or else an extension: it is dialled only once the
            // contacts were searched for it (the call window's new-call page does that, in
            // tst_CallsWindow); no search runs here, so nothing is dialled yet.
            { tag: "a word waits for the contact search", last: "5550001", typed: "alice",
              launches: [{ result: false, field: "alice", dialled: null }] },
            { tag: "pasted address without a number", last: "", typed: "sip:bob@host.example",
              launches: [{ result: false, field: "", dialled: null }] }
        ]
    }
    function test_launch(data) {
        setLastDialed(data.last)
        const form = make()
        if (data.typed !== "")
            paste(form, data.typed)
        let expected = []
        for (const launch of data.launches) {
            compare(form.launchCallOrRedial(), launch.result)
            compare(form.searchBar.text, launch.field)
            if (launch.dialled !== null) {
                expected = expected.concat([launch.dialled])
                // Saved as the last dialled number when the call is asked for.
                tryCompare(SettingsCpp, "lastDialedNumber", launch.dialled)
            }
            compare(dialled.map(d => d.number), expected)
        }
    }

    // A launch the dispatch refuses is no call: the side panel stays open. The number is still
    // the one recalled next time.
    function test_refusedLaunch() {
        const form = make(formComponent, { dialGuard: guard(false) })
        paste(form, "5557654321")
        compare(form.launchCallOrRedial(), false)
        compare(dialled.length, 1)
        tryCompare(SettingsCpp, "lastDialedNumber", "5557654321")
        form.dialGuard = null
        compare(form.launchCallOrRedial(), false, "without a dispatch nothing is dialled")
        compare(dialled.length, 1)
    }

    // The new-call form's calls carry the switch's choice, also when it matches the setting;
    // a form without the switch carries none, leaving it to the setting.
    function test_callOptions() {
        const form = make()
        const toggle = Finder.find(form, "hideMyNumberSwitch")
        verify(toggle.visible)
        paste(form, "5551112222")
        toggle.checked = false
        verify(form.launchCallOrRedial())
        toggle.checked = true
        verify(form.launchCallOrRedial())
        compare(dialled.map(d => JSON.stringify(d.options)),
                [JSON.stringify({ hideMyNumber: false }), JSON.stringify({ hideMyNumber: true })])

        dialled = []
        const base = make(baseComponent, { searchBarObjectName: "baseSearchBar" })
        verify(!Finder.find(base, "hideMyNumberSwitch").visible)
        paste(base, "5551112222")
        verify(base.launchCallOrRedial())
        compare(JSON.stringify(dialled[0].options), "{}")
    }

    // The group button: named "Group call", gone while meetings are off, and its click asks
    // for a group.
    function test_groupButton() {
        const form = make()
        const button = Finder.find(form, "startGroupButton")
        verify(button.visible)
        compare(button.Accessible.name, "Group call")
        const asked = createTemporaryObject(spyComponent, root, { target: form, signalName: "groupCreationRequested" })
        mouseClick(button)
        compare(asked.count, 1)
        SettingsCpp.disableMeetingsFeature = true
        verify(!button.visible)
    }

    // Down from the search field reaches the group button and Up comes back.
    function test_keys() {
        const form = make()
        const input = Finder.find(form.searchBar, "newCallSearchBarInput")
        // The group button takes part only with meetings on (another case turns them off, and
        // the setting reaches the form a moment later).
        SettingsCpp.disableMeetingsFeature = false
        tryVerify(() => Finder.find(form, "startGroupButton").visible, 5000)
        // The keys reach the window that is active: on a loaded machine it can take a while.
        root.Window.window.requestActivate()
        tryVerify(() => root.Window.window.active, 5000)
        input.forceActiveFocus()
        tryVerify(() => input.activeFocus)
        keyClick(Qt.Key_Down)
        tryVerify(() => Finder.find(form, "startGroupButton").activeFocus)
        keyClick(Qt.Key_Up)
        tryVerify(() => form.searchBar.hasActiveFocus)
    }

    // Hiding the form closes its numeric pad.
    function test_hidingClosesThePad() {
        const pad = createTemporaryObject(padComponent, root)
        const form = make(formComponent, { numPadPopup: pad })
        pad.open()
        tryCompare(pad, "visible", true)
        form.visible = false
        tryCompare(pad, "visible", false)
    }

    // Without ongoing calls, or while it is not asked for, the transfer section stays hidden.
    function test_noTransferSection() {
        const form = make()
        verify(!Finder.find(form, "newCallTransferScroll").visible)
        form.displayCurrentCalls = true
        compare(form.currentCallsCount, 0)
        verify(!Finder.find(form, "newCallTransferScroll").visible)
    }

    function render(item: var, name: string): void {
        let done = false
        frames.waitForRendering(item)
        item.grabToImage(result => { done = result.saveToFile(renderDir + "/" + name + ".png") })
        tryVerify(() => done, 30000, "render " + name)
    }

    // The form with a number typed, on the side panel's background, for review.
    function test_render() {
        const backdrop = createTemporaryObject(backdropComponent, root)
        const form = make(formComponent, { parent: backdrop })
        paste(form, "+4420794601")
        render(backdrop, "NewCallForm_number")
    }
    Component {
        id: backdropComponent

        Rectangle {
            width: 393
            height: 600
            color: DefaultStyle.surfaceCanvas
        }
    }
}
