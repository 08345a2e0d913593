import QtQuick
import QtQuick.Controls.Basic
import Tavrel

// Placeholder main window until the screens exist: a stack that shows the sign-in page
// ("loginPage") or, once an account exists, the main page ("mainPage") with its "Sign out"
// button ("signOutButton"); nothing else.
Window {
    id: root

    // True from an authentication dialog's opening to its closing: one dialog at a time.
    property bool authenticationPopupOpened: false
    // Loaded by URL, so that the window itself compiles without them.
    readonly property url buttonUrl: "qrc:/qt/qml/Tavrel/view/Control/Button/Button.qml"
    readonly property url authenticationDialogUrl: "qrc:/qt/qml/Tavrel/view/Control/Popup/Dialog/AuthenticationDialog.qml"

    // A new outgoing call became current (its calls window is open).
    signal callCreated()

    width: 960
    height: 640
    visible: false
    title: "RururarEzov"
    color: "#ffffff"

    // The objectName of the page the stack shows; empty before the first page.
    function currentPageName(): var {
        return stack.currentItem ? stack.currentItem.objectName : ""
    }

    function showLoginPage(): void {
        if (currentPageName() !== "loginPage")
            stack.replace(null, loginPageComponent)
    }

    // The page of that object name ("loginPage" or "mainPage").
    function showPage(name: string): void {
        if (name === "loginPage")
            showLoginPage()
        else if (name === "mainPage")
            showMainPage()
    }

    // Asks for a line's password again. Dropped, and its callback never called, while a dialog
    // is open or while the sign-in page shows.
    function reauthenticateAccount(identity: var, domain: var, callback: var): void {
        if (authenticationPopupOpened)
            return
        if (currentPageName() === "loginPage")
            return
        // Compiled on first use, not with the window: it is not needed to show the window.
        const component = Qt.createComponent(root.authenticationDialogUrl)
        if (component.status !== Component.Ready) {
            console.warn("Authentication dialog unavailable: " + component.errorString())
            return
        }
        console.log("Showing authentication dialog")
        const dialog = component.createObject(root, { objectName: "authenticationDialog", identity: identity,
                                                      domain: domain, callback: callback })
        if (!dialog) {
            console.warn("Authentication dialog not created: " + component.errorString())
            return
        }
        // Goes with the dialog, its parent.
        dialogHandlers.createObject(dialog, { target: dialog })
        dialog.open()
        dialog.announce()
    }

    function showMainPage(): void {
        if (currentPageName() !== "mainPage")
            stack.replace(null, mainPageComponent)
    }

    // The first page, once the account list knows whether the profile holds an account.
    function showFirstPage(): void {
        if (stack.depth === 0 && accounts.isInitialized) {
            if (accounts.haveAccount)
                showMainPage()
            else
                showLoginPage()
        }
    }

    // Removes every account, then signs the application out.
    function signOut(): void {
        const all = accounts.getAll()
        for (let i = 0; i < all.length; ++i) {
            const account = all[i] && all[i].core ? all[i].core : all[i]
            if (account)
                account.removeAccount()
        }
        AppCpp.signOut()
    }

    Component.onCompleted: showFirstPage()

    AccountProxy {
        id: accounts

        onInitializedChanged: root.showFirstPage()
        onHaveAccountChanged: {
            if (!haveAccount && root.currentPageName() === "mainPage") {
                LoginPageCpp.resetAfterSignOut()
                root.showLoginPage()
            }
        }
    }

    Connections {
        target: LoginPageCpp

        function onRegistrationStateChanged(): void {
            if (LoginPageCpp.registrationState === TavrelEnums.RegistrationState.Ok)
                Qt.callLater(root.showMainPage)
        }
    }

    StackView {
        id: stack

        anchors.fill: parent
    }

    Component {
        id: loginPageComponent

        Item {
            objectName: "loginPage"
        }
    }

    // What the window does when a dialog opens and closes ("opened" names both a signal and a
    // property of a dialog: a Connections reaches the signal).
    Component {
        id: dialogHandlers

        Connections {
            function onOpened(): void {
                root.authenticationPopupOpened = true
            }
            function onClosed(): void {
                root.authenticationPopupOpened = false
                target.destroy()
            }
        }
    }

    Component {
        id: mainPageComponent

        Item {
            objectName: "mainPage"

            // The styled button and what it imports (the graphical effects among them) compile
            // when this page first shows, not with the window.
            Loader {
                onLoaded: item.clicked.connect(root.signOut)
                Component.onCompleted: setSource(root.buttonUrl, { objectName: "signOutButton", text: "Sign out" })
            }
        }
    }
}
