import QtQuick
import QtTest
import AnnouncerCpp
import Tavrel

// The ZRTP code comparison, driven by a simulated call object: the values and signals a call
// gives the dialog, and the requests it records.
TestCase {
    id: root
    name: "ZrtpAuthenticationDialog"
    when: windowShown
    visible: true
    width: 700
    height: 800

    Component {
        id: callComponent
        QtObject {
            property QtObject core: QtObject {
                property string localToken: "4f"
                property var remoteTokens: ["a1", "b2", "c3", "d4"]
                property bool tokenVerified: false
                property bool isMismatch: false
                property var checked: []
                property int skips: 0
                property int terminations: 0
                function lCheckAuthenticationTokenSelected(code) { checked = checked.concat([code]) }
                function lSkipZrtpAuthentication() { skips += 1 }
                function lTerminate() { terminations += 1 }
            }
        }
    }
    Component {
        id: dialogComponent
        ZrtpAuthenticationDialog {}
    }
    Item {
        id: outside
        width: 10
        height: 10
        activeFocusOnTab: true
    }
    SignalSpy {
        id: announced
        target: AnnouncerCpp
        signalName: "announced"
    }

    function init() {
        announced.clear()
    }
    function make(callProps) {
        const call = createTemporaryObject(callComponent, root)
        for (const key in callProps || {})
            call.core[key] = callProps[key]
        const dialog = createTemporaryObject(dialogComponent, root, { call: call })
        return dialog
    }
    function openIt(dialog) {
        dialog.open()
        tryCompare(dialog, "opened", true)
    }
    function band(dialog) {
        return findChild(dialog.background, "backgroundItem")
    }

    // Band colour, shield, Skip, view and button by securityError and the mismatch flag.
    function test_states_data() {
        return [
            { tag: "alert", error: true, mismatch: true, colour: "#e53935", shield: true, skip: false },
            { tag: "mismatch", error: false, mismatch: true, colour: "#f59e0b", shield: false, skip: true },
            { tag: "plain", error: false, mismatch: false, colour: "#4aa8ff", shield: false, skip: true }
        ]
    }
    function test_states(data) {
        const dialog = make({ isMismatch: data.mismatch })
        dialog.securityError = data.error
        openIt(dialog)
        compare(String(band(dialog).color), data.colour)
        compare(findChild(dialog.background, "warningShield").visible, data.shield)
        compare(findChild(dialog.background, "skipButton").visible, data.skip)
        compare(findChild(dialog.contentItem, "verificationView").visible, !data.error)
        compare(findChild(dialog.contentItem, "securityAlertView").visible, data.error)
        compare(findChild(dialog.contentItem, "noMatchButton").visible, !data.error)
        compare(findChild(dialog.contentItem, "hangUpButton").visible, data.error)
        verify(!dialog.firstButton.visible)
        dialog.close()
    }

    // The explanation asks to re-authenticate only for a mismatch on an unverified code.
    function test_explanation_data() {
        return [
            { tag: "mismatch, unverified", mismatch: true, verified: false, re: true },
            { tag: "mismatch, verified", mismatch: true, verified: true, re: false },
            { tag: "no mismatch", mismatch: false, verified: false, re: false }
        ]
    }
    function test_explanation(data) {
        const dialog = make({ isMismatch: data.mismatch, tokenVerified: data.verified })
        const text = findChild(dialog.contentItem, "explanationText").text
        compare(text.indexOf("re-authenticate") >= 0, data.re)
    }

    // Four codes make two rows of two; a click sends the code and leaves the dialog open;
    // "No match" sends one space; the third button's name spells its code.
    function test_codes() {
        const dialog = make()
        openIt(dialog)
        const third = findChild(dialog.contentItem, "remoteToken2")
        verify(third)
        const first = findChild(dialog.contentItem, "remoteToken0")
        const second = findChild(dialog.contentItem, "remoteToken1")
        compare(first.y, second.y)
        verify(third.y > first.y)
        compare(third.Accessible.name, "Matching code 3 of 4: c 3")
        mouseClick(third)
        compare(dialog.call.core.checked, ["c3"])
        verify(dialog.opened)
        mouseClick(findChild(dialog.contentItem, "noMatchButton"))
        compare(dialog.call.core.checked, ["c3", " "])
        verify(dialog.opened)
        dialog.close()
    }

    // Without codes the grid is empty and the rest stays available.
    function test_noCodes() {
        const dialog = make({ remoteTokens: [] })
        openIt(dialog)
        verify(!findChild(dialog.contentItem, "remoteToken0"))
        verify(findChild(dialog.contentItem, "noMatchButton").visible)
        verify(findChild(dialog.background, "skipButton").visible)
        dialog.close()
    }

    // The local code takes the focus on opening with the long name, the short one once it lost
    // the focus, and the long one again after reopening.
    function test_localCodeNames() {
        const dialog = make()
        openIt(dialog)
        const code = findChild(dialog.contentItem, "localTokenText")
        tryVerify(() => code.activeFocus, 5000, "local code focused")
        verify(code.Accessible.name.indexOf("Security check. ") === 0)
        verify(code.Accessible.name.endsWith("Your code : 4 f"))
        findChild(dialog.contentItem, "remoteToken0").forceActiveFocus()
        verify(dialog.localTokenIntroduced)
        compare(code.Accessible.name, "Your code : 4 f")
        dialog.close()
        tryCompare(dialog, "opened", false)
        openIt(dialog)
        verify(code.Accessible.name.indexOf("Security check. ") === 0)
        dialog.close()
    }

    // A new code arriving while the local code has the focus is announced politely; arriving
    // while a code button has the focus it moves nothing.
    function test_newLocalCode() {
        const dialog = make()
        openIt(dialog)
        const code = findChild(dialog.contentItem, "localTokenText")
        tryVerify(() => code.activeFocus, 5000)
        announced.clear()
        dialog.call.core.localToken = "9z"
        tryCompare(announced, "count", 1)
        compare(announced.signalArguments[0][2], AnnouncerCpp.Polite)
        verify(announced.signalArguments[0][1].endsWith("9 z"))
        const button = findChild(dialog.contentItem, "remoteToken1")
        button.forceActiveFocus(Qt.TabFocusReason)
        dialog.call.core.localToken = "77"
        wait(20)
        verify(button.activeFocus)
        dialog.close()
    }

    // The local code's focus frame: none for the focus the opening gives it, shown for the
    // first focus it takes from the keyboard, gone when the focus moves on.
    function test_localCodeFocusRing() {
        const dialog = make()
        openIt(dialog)
        const code = findChild(dialog.contentItem, "localTokenText")
        const ring = findChild(dialog.contentItem, "localTokenFocusRing")
        tryVerify(() => code.activeFocus, 5000)
        verify(!ring.visible)
        const button = findChild(dialog.contentItem, "remoteToken1")
        button.forceActiveFocus(Qt.TabFocusReason)
        verify(!ring.visible)
        code.forceActiveFocus(Qt.BacktabFocusReason)
        tryVerify(() => ring.visible, 2000)
        button.forceActiveFocus(Qt.TabFocusReason)
        tryVerify(() => !ring.visible, 2000)
        dialog.close()
    }

    // The focus that leaves the open dialog comes back to the local code, or to the alert text.
    function test_keepFocusInside() {
        const dialog = make()
        openIt(dialog)
        const code = findChild(dialog.contentItem, "localTokenText")
        tryVerify(() => code.activeFocus, 5000)
        outside.forceActiveFocus()
        tryVerify(() => code.activeFocus, 5000, "back on the local code")
        dialog.securityError = true
        const alert = findChild(dialog.contentItem, "securityErrorText")
        tryVerify(() => alert.activeFocus, 5000, "on the alert text")
        compare(alert.Accessible.name, "The provided code does not match. The confidentiality of your call may be compromised!")
        outside.forceActiveFocus()
        tryVerify(() => alert.activeFocus, 5000)
        dialog.close()
    }

    // Skip sends the skip and closes; Escape closes and sends nothing; Hang up terminates and
    // leaves the dialog open; losing the call closes it.
    function test_actions() {
        const dialog = make()
        openIt(dialog)
        mouseClick(findChild(dialog.background, "skipButton"))
        compare(dialog.call.core.skips, 1)
        tryCompare(dialog, "opened", false)

        openIt(dialog)
        keyClick(Qt.Key_Escape)
        tryCompare(dialog, "opened", false)
        compare(dialog.call.core.skips, 1)
        compare(dialog.call.core.checked, [])

        dialog.securityError = true
        openIt(dialog)
        mouseClick(findChild(dialog.contentItem, "hangUpButton"))
        compare(dialog.call.core.terminations, 1)
        verify(dialog.opened)
        dialog.call = null
        tryCompare(dialog, "opened", false)
    }

    function test_spelled() {
        const dialog = make()
        compare(dialog.spelled(""), "")
        compare(dialog.spelled("ab"), "a b")
    }
}
