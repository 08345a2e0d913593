import QtQuick
import QtQuick.Controls.Basic as Control
import SettingsCpp
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// The application's main window: a splash until the phone core runs, then one page, the
// sign-in page while no account exists and the main layout once one does; the sign-in page
// over everything while the core is configuring (global state 4). It asks for a line's password again, one
// dialog at a time, and reports each page change on the console for tools that watch it.
AbstractWindow {
    id: mainWindow

    property var accountProxy
    // Kept as a var, with the window for parent: the garbage collector leaves it alone.
    property var mainPageDocument: null
    property bool authenticationPopupOpened: false
    readonly property Control.StackView stackView: mainStackViewLoader.item
    // The after-call outcome card, for the hosts and tests that place things beside it.
    readonly property alias afterCallPanel: afterCallPanel

    toastsKeepClearOf: afterCallPanel
    // Toasts stack above the statistics strip: its figures stay in view.
    toastsBottomReserve: mainPage() ? mainPage().bottomBandHeight : 0
    // The after-call form's place, above the statistics strip: a column of its own beside the
    // page when the window leaves the page room enough, else over the left of the page (the
    // lists); either way clear of the dialer's field, keys and Call button, and of the strip.
    readonly property real afterCallColumnWidth: afterCallPanel.width + 2 * 24
    readonly property bool afterCallBeside: width - afterCallColumnWidth >= Utils.getSizeWithScreenRatio(820)

    // A new outgoing call became current (its call window is open).
    signal callCreated()

    // Typed var: native callers read it as a variant.
    function currentPageName(): var {
        const stack = stackView
        if (!stack || !stack.currentItem)
            return ""
        return stack.currentItem.objectName || ""
    }
    function markerName(): string {
        const name = currentPageName()
        return name === "" ? "none" : name.charAt(0).toUpperCase() + name.slice(1)
    }
    function reportPage(): void {
        console.log("[QuilletNav] page=" + markerName())
    }
    function reportInitialStack(): void {
        console.log("[QuilletNav] initial-stack=" + markerName())
    }
    function mainPage(): var {
        return currentPageName() === "mainPage" ? stackView.currentItem : null
    }
    function replacePage(component: Component, transition: var, properties: var): void {
        if (stackView.depth === 0)
            stackView.push(component, properties ?? {}, Control.StackView.Immediate)
        else
            stackView.replace(stackView.currentItem, component, properties ?? {}, transition)
    }
    // The main page's document, compiled on the first call (see MainPage.qml); null when it
    // cannot be, which the console says.
    function mainPageComponent(): var {
        if (!mainPageDocument)
            mainPageDocument = Qt.createComponent("qrc:/qt/qml/Tavrel/view/Page/Window/Main/MainPage.qml",
                                                  Component.PreferSynchronous, mainWindow)
        if (mainPageDocument.status !== Component.Ready) {
            console.warn("The main page cannot be made: " + mainPageDocument.errorString())
            return null
        }
        return mainPageDocument
    }
    function openMainPage(): void {
        if (!stackView || currentPageName() === "mainPage")
            return
        const component = mainPageComponent()
        if (!component)
            return
        replacePage(component, Control.StackView.Immediate, { shownInWindow: mainWindow })
        reportPage()
    }
    function openMainPageLater(): void {
        Qt.callLater(openMainPageIfRegistered)
    }
    function openMainPageIfRegistered(): void {
        if (stackView && LoginPageCpp.registrationState === TavrelEnums.RegistrationState.Ok)
            openMainPage()
    }
    function openLoginPageLater(): void {
        Qt.callLater(openLoginPageIfSignedOut)
    }
    function openLoginPageIfSignedOut(): void {
        if (!stackView || !accountProxy || !accountProxy.isInitialized || accountProxy.haveAccount)
            return
        if (currentPageName() !== "mainPage")
            return
        LoginPageCpp.resetAfterSignOut()
        // The toasts of the session that ended (an outcome saved) are not the next user's.
        closeAllToasts()
        replacePage(loginPageComponent, Control.StackView.Immediate)
        reportPage()
    }
    function initStackViewItem(): void {
        if (!stackView || !accountProxy || !accountProxy.isInitialized)
            return
        if (accountProxy.haveAccount) {
            openMainPage()
        } else if (currentPageName() !== "loginPage") {
            replacePage(loginPageComponent, Control.StackView.Immediate)
            reportPage()
        }
        reportInitialStack()
    }
    // The proxy that reported itself initialised decides the first page.
    function adoptProxy(proxy: var): void {
        if (!proxy || !proxy.isInitialized || accountProxyLoader.item !== proxy)
            return
        accountProxy = proxy
        initStackViewItem()
    }
    function goToLogin(): void {
        if (stackView)
            replacePage(loginPageComponent, Control.StackView.ReplaceTransition)
    }
    // The page of that object name, as a user's navigation would show it.
    function showPage(name: string): void {
        if (name === "mainPage") {
            openMainPage()
        } else if (name === "loginPage" && stackView && currentPageName() !== "loginPage") {
            replacePage(loginPageComponent, Control.StackView.Immediate)
            reportPage()
        }
    }
    // The entry points of the rest of the application: each shows the main layout first. Those
    // native code calls by name take variants, which is what it passes.
    function withMainPage(action: var): void {
        openMainPage()
        const page = mainPage()
        if (page)
            action(page)
    }
    function goToCallHistory(address: string): void {
        withMainPage(page => page.goToCallHistory(address))
    }
    function goToNewCall(): void {
        withMainPage(page => page.goToNewCall())
    }
    function displayContactPage(contactAddress: var): void {
        withMainPage(page => page.displayContactPage(contactAddress))
    }
    function displayCreateContactPage(name: var, contactAddress: var): void {
        withMainPage(page => page.createContact(name, contactAddress))
    }
    function displayChatPage(contactAddress: string): void {
        withMainPage(page => page.displayChatPage(contactAddress))
    }
    function openChat(chat: var): void {
        withMainPage(page => page.openChat(chat))
    }
    function scheduleMeeting(subject: string, addresses: var): void {
        withMainPage(page => page.scheduleMeeting(subject, addresses))
    }
    // A transfer this program sent was taken: the toast names whom the correspondent went to
    // (masked in privacy mode), the contact, colleague or number alike. A number is read whole:
    // its spaces do not break, so it never wraps between its area code and the rest.
    function transferCallSucceed(target: var): void {
        openMainPage()
        const shown = target ? UtilsCpp.maskPhone(String(target), SettingsCpp.privacyMode) : ""
        const name = /^[+0-9() .\-\/*#\u2022\u25CFxX]+$/.test(shown) ? shown.replace(/ /g, "\u00A0") : shown
        showInformationPopup(Utils.textOr(qsTr("call_transfer_successful_toast_title"), "call_transfer_successful_toast_title", "Call forwarded"),
                             name !== "" ? qsTr("Your correspondent has been transferred to %1").arg(name)
                                         : qsTr("Your correspondent has been transferred"), true)
    }
    // The Quit question, from the options menu or from the window's close button during a call;
    // one at a time. Yes ends the program (and the calls still up). With a call up it says that
    // quitting ends it, its buttons name what each does, and the one that keeps the call has the
    // focus: a Confirm or an Enter given by habit never drops the customer.
    // The question shown; null again once it is gone (it destroys itself when it closes).
    property var quitQuestion: null
    function askToQuit(): void {
        if (mainWindow.quitQuestion && mainWindow.quitQuestion.opened)
            return
        const endsCall = AppCpp.quitEndsCalls()
        const text = endsCall ? qsTr("A call is in progress: quitting ends it")
                              : Utils.textOr(qsTr("quit_app_question"), "quit_app_question", "Quit %1?").arg(applicationName)
        const question = showConfirmationLambdaPopup("", text, "", answer => {
            if (answer === 1) {
                console.info("Exiting App after the Quit question")
                AppCpp.quitConfirmed()
            }
        }, endsCall ? qsTr("End call and quit") : "", endsCall ? qsTr("Keep the call") : "")
        if (question && endsCall) {
            // Room for the two named buttons side by side.
            question.width = Utils.getSizeWithScreenRatio(380)
            question.secondButton.forceActiveFocus(Qt.OtherFocusReason)
        }
        mainWindow.quitQuestion = question
    }
    // Asks for a line's password again. Dropped while a dialog is open or the sign-in page shows.
    function reauthenticateAccount(identity: var, domain: var, callback: var): void {
        if (authenticationPopupOpened)
            return
        if (currentPageName() === "loginPage")
            return
        console.log("Showing authentication dialog")
        const dialog = authenticationPopupComp.createObject(mainWindow, {
            identity: identity,
            domain: domain,
            callback: callback
        })
        if (!dialog)
            return
        dialog.open()
        dialog.announce()
    }

    title: applicationName
    voicemailBoxes: () => {
        const boxes = []
        const accounts = accountProxy ? accountProxy.getAll() : []
        for (const account of accounts) {
            const core = account && account.core ? account.core : account
            if (core && core.voicemailAddress)
                boxes.push(core.voicemailAddress)
        }
        return boxes
    }
    color: DefaultStyle.grey_1000
    minimumWidth: Utils.getSizeWithScreenRatio(1020)
    minimumHeight: Utils.getSizeWithScreenRatio(700)
    flags: Qt.Window
    visible: false

    onCallCreated: {
        const page = mainPage()
        if (page)
            page.callCreated()
    }

    // Holds the account proxy, no item: never shown, so no node of the window's scene.
    Loader {
        id: accountProxyLoader

        visible: false
        active: AppCpp.coreStarted === true
        sourceComponent: AccountProxy {
            id: proxy

            // A proxy made after a restart of the core is initialised from its creation and
            // reports no change: its first page is chosen all the same.
            Component.onCompleted: {
                if (isInitialized)
                    Qt.callLater(mainWindow.adoptProxy, proxy)
            }
            onInitializedChanged: {
                if (isInitialized)
                    mainWindow.adoptProxy(proxy)
            }
        }
    }

    Connections {
        target: mainWindow.accountProxy ? mainWindow.accountProxy : null
        ignoreUnknownSignals: true

        function onHaveAccountChanged(): void {
            if (!mainWindow.accountProxy.haveAccount)
                mainWindow.openLoginPageLater()
        }
    }
    Connections {
        target: LoginPageCpp

        function onRegistrationStateChanged(): void {
            if (LoginPageCpp.registrationState === TavrelEnums.RegistrationState.Ok)
                mainWindow.openMainPageLater()
        }
    }
    Connections {
        target: SettingsCpp
        ignoreUnknownSignals: true

        // Only a save that wrote the edits out; a failed one brings the settings' own toast.
        function onSaved(): void {
            UtilsCpp.showInformationPopup(Utils.textOr(qsTr("information_popup_success_title"), "information_popup_success_title", "Saved"),
                                          Utils.textOr(qsTr("information_popup_changes_saved"), "information_popup_changes_saved",
                                                       "Changes have been saved"), true, mainWindow)
        }
    }

    Connections {
        target: afterCallPanel.core
        ignoreUnknownSignals: true

        // The card closes on save; the agent is told that the outcome was kept (the queue
        // sends it, now or once the platform can be reached).
        function onSaved(): void {
            UtilsCpp.showInformationPopup(qsTr("Outcome saved"),
                                          qsTr("It is sent to the platform, or as soon as the platform can be reached."),
                                          true, mainWindow)
        }
    }

    Loader {
        id: mainStackViewLoader

        objectName: "mainStackViewLoader"
        anchors.fill: parent
        active: AppCpp.coreStarted === true
        sourceComponent: Control.StackView {
            objectName: "mainStackView"
        }
    }

    Loader {
        id: splashLoader

        objectName: "splash"
        anchors.fill: parent
        // Hidden while it holds nothing: the software scene graph walks every shown item's
        // node at each frame, an empty loader's too.
        visible: active
        active: AppCpp.coreStarted !== true
        // The app icon in the accent colour over the product's name, on the canvas, with the
        // busy indicator while the phone core starts.
        sourceComponent: Rectangle {
            color: DefaultStyle.surfaceCanvas

            Column {
                anchors.centerIn: parent
                spacing: Utils.getSizeWithScreenRatio(24)

                EffectImage {
                    objectName: "splashLogo"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Utils.getSizeWithScreenRatio(128)
                    height: Utils.getSizeWithScreenRatio(128)
                    imageSource: AppIcons.splashscreenLogo
                    colorizationColor: DefaultStyle.accentLime
                }
                Text {
                    objectName: "splashName"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: applicationName
                    color: DefaultStyle.textIvory
                    font: Typography.h1
                }
                BusyIndicator {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Utils.getSizeWithScreenRatio(32)
                    height: Utils.getSizeWithScreenRatio(32)
                    indicatorColor: DefaultStyle.textSecondary
                }
            }
        }
    }

    Loader {
        id: loginOverlayLoader

        objectName: "loginOverlay"
        anchors.fill: parent
        visible: active
        active: AppCpp.coreGlobalState === 4
        // Made between frames: every start passes through the configuring state, which a core
        // without remote provisioning leaves at once, and a page made at the same time would be
        // thrown away unseen.
        asynchronous: true
        sourceComponent: LoginPage {}
    }

    // The after-call outcome card: above the page stack, the splash and the sign-in overlay,
    // and in this window rather than the call window, which closes with the call. The main
    // layout keeps its column free, and toasts stack above it.
    AfterCallPanel {
        id: afterCallPanel

        core: AppCpp.afterCallOutcome ?? null
        // Placed by x rather than by swapping a left and a right anchor: both at once, even for
        // a moment, would stretch the card and leave it stretched.
        x: mainWindow.afterCallBeside ? parent.width - width - 24
                                      : 24 + (mainWindow.mainPage() ? mainWindow.mainPage().contentLeft : 0)
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24 + (mainWindow.mainPage() ? mainWindow.mainPage().bottomBandHeight : 0)
        z: 100
    }

    Component {
        id: loginPageComponent

        LoginPage {
            objectName: "loginPage"
        }
    }
    Component {
        id: authenticationPopupComp

        AuthenticationDialog {
            objectName: "authenticationDialog"
            onOpened: mainWindow.authenticationPopupOpened = true
            onClosed: {
                mainWindow.authenticationPopupOpened = false
                destroy()
            }
        }
    }
}
