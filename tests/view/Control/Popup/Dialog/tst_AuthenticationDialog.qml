import QtQuick
import QtTest
import AnnouncerCpp
import Tavrel

// The password re-entry dialog, raised by a host that keeps the main window's drop rules, with
// callback objects that record what they are handed.
TestCase {
    id: root
    name: "AuthenticationDialog"
    when: windowShown
    visible: true
    width: 800
    height: 600

    property int destroyedCallbacks: 0
    // Callback objects handed to a dialog: each goes with its dialog, a moment after the close.
    property int handedCallbacks: 0

    // The main window's request handling: one dialog at a time, none over the sign-in page.
    Item {
        id: mainWindow
        anchors.fill: parent
        property bool authenticationPopupOpened: false
        property string currentPage: "callsPage"
        property var lastDialog: null
        function reauthenticateAccount(identity, domain, callback): void {
            if (authenticationPopupOpened)
                return
            if (currentPage === "loginPage")
                return
            const dialog = dialogComponent.createObject(mainWindow, { identity: identity, domain: domain, callback: callback })
            lastDialog = dialog
            dialog.open()
            dialog.announce()
        }
    }
    Component {
        id: dialogComponent
        AuthenticationDialog {
            onOpened: mainWindow.authenticationPopupOpened = true
            onClosed: {
                mainWindow.authenticationPopupOpened = false
                destroy()
            }
        }
    }
    // What the application object hands over: an object whose cb carries the password.
    Component {
        id: callbackComponent
        QtObject {
            signal cb(var value)
            Component.onDestruction: root.destroyedCallbacks += 1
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
        mainWindow.currentPage = "callsPage"
        mainWindow.lastDialog = null
    }
    function cleanup() {
        if (mainWindow.lastDialog)
            mainWindow.lastDialog.close()
        tryCompare(mainWindow, "authenticationPopupOpened", false)
        // The next test counts only its own.
        tryCompare(root, "destroyedCallbacks", handedCallbacks, 5000, "every dialog's callback object gone")
    }
    function request(withCallback) {
        const callback = withCallback === false ? null : callbackComponent.createObject(null)
        if (callback)
            handedCallbacks += 1
        const spy = callback ? createTemporaryObject(spyComponent, root, { target: callback, signalName: "cb" }) : null
        mainWindow.reauthenticateAccount("alice", "example.org", callback)
        const dialog = mainWindow.lastDialog
        verify(dialog)
        tryCompare(dialog, "opened", true)
        return { dialog: dialog, callback: callback, spy: spy }
    }
    function part(dialog, name) {
        const found = findChild(dialog.contentItem, name)
        verify(found, name)
        return found
    }
    function field(dialog) {
        return part(dialog, "passwordEdit")
    }

    // Opening announces the title and the sentence; the field reads "Password, required".
    function test_opening() {
        const made = request()
        compare(announced.count, 1)
        compare(announced.signalArguments[0][1], "Authentication required, Password not accepted. Enter it again or ask your team lead.")
        compare(announced.signalArguments[0][2], AnnouncerCpp.Assertive)
        compare(field(made.dialog).accessibleName, "Password, required")
        verify(!made.dialog.firstButton.visible)
        verify(mainWindow.authenticationPopupOpened)
    }

    // An empty password stays in the dialog with the error shown and announced; a second click
    // announces it again.
    function test_emptyPassword() {
        const made = request()
        const accepted = createTemporaryObject(spyComponent, root, { target: made.dialog, signalName: "accepted" })
        announced.clear()
        mouseClick(part(made.dialog, "connectButton"))
        compare(accepted.count, 0)
        compare(made.spy.count, 0)
        verify(made.dialog.opened)
        const item = part(made.dialog, "passwordItem")
        compare(item.errorMessage, "Please enter a password")
        verify(item.errorTextVisible)
        verify(field(made.dialog).isError)
        compare(announced.count, 1)
        mouseClick(part(made.dialog, "connectButton"))
        compare(announced.count, 2)
        compare(announced.signalArguments[1][1], "Please enter a password")
    }

    // Connect hands exactly the typed text to cb, once, and the dialog closes; the dialog and
    // the callback object go; nothing typed stays in the field or in an accessible name.
    function test_connect() {
        const before = destroyedCallbacks
        const made = request()
        const edit = field(made.dialog)
        edit.forceActiveFocus()
        const secret = " pa$$ wörd "
        edit.text = secret
        verify(edit.accessibleName.indexOf(secret) < 0)
        verify(String(edit.Accessible.name).indexOf(secret) < 0)
        verify(String(edit.Accessible.description).indexOf(secret) < 0)
        compare(made.dialog.password, secret)
        const dialog = made.dialog
        let fieldAfterClose = null
        dialog.closed.connect(() => fieldAfterClose = edit.text)
        mouseClick(part(dialog, "connectButton"))
        compare(made.spy.count, 1)
        compare(made.spy.signalArguments[0][0], secret)
        tryCompare(mainWindow, "authenticationPopupOpened", false)
        compare(fieldAfterClose, "")
        mainWindow.lastDialog = null
        tryCompare(root, "destroyedCallbacks", before + 1, 5000, "callback object destroyed with the dialog")
    }

    // Cancel and Escape hand nothing over; the callback object goes all the same.
    function test_cancelAndEscape_data() {
        return [ { tag: "cancel", how: "cancel" }, { tag: "escape", how: "escape" } ]
    }
    function test_cancelAndEscape(data) {
        const before = destroyedCallbacks
        const made = request()
        field(made.dialog).text = "secret"
        if (data.how === "cancel")
            mouseClick(part(made.dialog, "cancelButton"))
        else
            keyClick(Qt.Key_Escape)
        tryCompare(mainWindow, "authenticationPopupOpened", false)
        compare(made.spy.count, 0)
        mainWindow.lastDialog = null
        tryCompare(root, "destroyedCallbacks", before + 1, 5000, "callback object destroyed")
    }

    // Without a callback, Connect and Cancel close without error.
    function test_noCallback_data() {
        return [ { tag: "connect", button: "connectButton" }, { tag: "cancel", button: "cancelButton" } ]
    }
    function test_noCallback(data) {
        const made = request(false)
        field(made.dialog).text = "secret"
        mouseClick(part(made.dialog, data.button))
        tryCompare(mainWindow, "authenticationPopupOpened", false)
        mainWindow.lastDialog = null
    }

    // A second request while one is open is dropped, its callback never called; after the
    // close the next request opens a dialog; over the sign-in page nothing opens.
    function test_dropRules() {
        const made = request()
        const second = callbackComponent.createObject(root)
        const secondSpy = createTemporaryObject(spyComponent, root, { target: second, signalName: "cb" })
        mainWindow.reauthenticateAccount("alice", "example.org", second)
        compare(mainWindow.lastDialog, made.dialog)
        made.dialog.close()
        tryCompare(mainWindow, "authenticationPopupOpened", false)
        compare(secondSpy.count, 0)
        mainWindow.lastDialog = null

        const again = request()
        verify(again.dialog !== made.dialog)
        again.dialog.close()
        tryCompare(mainWindow, "authenticationPopupOpened", false)
        mainWindow.lastDialog = null

        mainWindow.currentPage = "loginPage"
        mainWindow.reauthenticateAccount("alice", "example.org", null)
        compare(mainWindow.lastDialog, null)
        verify(!mainWindow.authenticationPopupOpened)
    }

    // Down from the field to Cancel, up from either button to the field, right between them.
    function test_arrows() {
        const made = request()
        const edit = field(made.dialog)
        const cancel = part(made.dialog, "cancelButton")
        const connect = part(made.dialog, "connectButton")
        edit.forceActiveFocus()
        keyClick(Qt.Key_Down)
        verify(cancel.activeFocus)
        keyClick(Qt.Key_Right)
        verify(connect.activeFocus)
        keyClick(Qt.Key_Right)
        verify(cancel.activeFocus)
        keyClick(Qt.Key_Up)
        verify(edit.activeFocus)
        connect.forceActiveFocus()
        keyClick(Qt.Key_Up)
        verify(edit.activeFocus)
    }
}
