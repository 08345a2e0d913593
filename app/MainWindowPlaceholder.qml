import QtQuick
import QtQuick.Controls.Basic as Control
import Tavrel

// Placeholder main window until the screens exist: an empty page stack, and the requests the
// application object makes of the main window.
Window {
    id: root

    // True from an authentication dialog's opening to its closing: one dialog at a time.
    property bool authenticationPopupOpened: false

    // A new outgoing call became current (its calls window is open).
    signal callCreated()

    // The object name of the stack's current page; "" without one.
    function currentPageName(): string {
        const page = mainWindowStackView.currentItem
        return page && page.objectName ? page.objectName : ""
    }

    // Placeholder of the screens' navigation: the current page becomes an empty page of that
    // object name ("loginPage", "mainPage").
    function showPage(name: string): void {
        if (mainWindowStackView.depth === 0)
            mainWindowStackView.push(emptyPage, { objectName: name }, Control.StackView.Immediate)
        else
            mainWindowStackView.replace(emptyPage, { objectName: name }, Control.StackView.Immediate)
    }

    // Asks for a line's password again. Dropped, and its callback never called, while a dialog
    // is open or while the sign-in page shows.
    function reauthenticateAccount(identity: var, domain: var, callback: var): void {
        if (authenticationPopupOpened)
            return
        if (currentPageName() === "loginPage")
            return
        console.log("Showing authentication dialog")
        const dialog = authenticationDialog.createObject(root, { identity: identity, domain: domain, callback: callback })
        dialog.open()
        dialog.announce()
    }

    width: 960
    height: 640
    visible: false
    title: "RururarEzov"
    color: "#ffffff"

    Control.StackView {
        id: mainWindowStackView
        objectName: "mainWindowStackView"
        anchors.fill: parent
    }
    Component {
        id: emptyPage
        Item {}
    }
    Component {
        id: authenticationDialog
        AuthenticationDialog {
            objectName: "authenticationDialog"
            onOpened: root.authenticationPopupOpened = true
            onClosed: {
                root.authenticationPopupOpened = false
                destroy()
            }
        }
    }
}
