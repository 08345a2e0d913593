import QtQml
import QtQuick
import QtQuick.Controls.Basic as Control
import QtQuick.Layouts
import SettingsCpp
import SupervisorCpp
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// The signed-in screen of the main window: the navigation rail on the left; on the right the
// search bar, the voicemail-drop control and the account area, the page stack (the selected
// tab's page, a contextual page above it) and the agent statistics strip; the current-call
// banner over everything. Only the selected tab's page exists.
Item {
    id: root

    // The contextual page on top of the page stack; undefined while none is open.
    property var contextualMenuOpenedComponent: undefined
    // The rail tab to select when the contextual page closes.
    property int contextualReturnTabIndex: 0
    // The pre-dial object every manual dial of this layout asks.
    property var preDial: AppCpp.preDial ?? null
    // Width kept free at the right edge for a card of the window that floats there (the
    // after-call form), which stands above the statistics strip: the top row and the pages end
    // before it, the strip keeps the layout's whole width, so that its figures never run
    // together for want of room.
    property real rightReserve: 0
    // Where a card floating over the layout stays clear of it: right of the rail, above the
    // statistics strip.
    readonly property real contentLeft: rail.width
    readonly property real bottomBandHeight: agentStatsStrip.visible
                                             ? agentStatsStrip.height + agentStatsStrip.Layout.topMargin + agentStatsStrip.Layout.bottomMargin : 0
    readonly property alias tabbar: rail.tabbar
    readonly property alias magicSearchBar: topArea.searchBar
    readonly property alias settingsMenuButton: topArea.settingsMenuButton
    readonly property alias mainStackView: mainStackView
    readonly property alias mainStackLayout: mainStackLayout
    readonly property alias accountProxy: accountProxy
    readonly property alias callsNavigation: callsNavigation
    readonly property alias callBackLatch: callBackLatch

    signal addAccountRequest()
    signal callCreated()
    signal displayContactRequested(string contactAddress)
    signal createContactRequested(string name, string address)
    signal displayChatRequested(string contactAddress)
    signal openChatRequested(var chat)
    signal scheduleMeetingRequested(string subject, var addresses)
    signal accountRemoved()

    function goToNewCall(): void {
        callsNavigation.goToNewCall()
    }
    function goToCallHistory(address: string): void {
        callsNavigation.goToCallHistory(address)
    }
    function displayContactPage(contactAddress: string): void {
        tabbar.currentIndex = 1
        displayContactRequested(contactAddress)
    }
    function createContact(name: string, address: string): void {
        tabbar.currentIndex = 1
        createContactRequested(name, address)
    }
    function displayChatPage(contactAddress: string): void {
        if (!SettingsCpp.disableChatFeature)
            displayChatRequested(contactAddress)
    }
    // A conversation asked for from outside (a message's notification): shown in the calls tab,
    // the main window's one place for a conversation.
    function openChat(chat: var): void {
        if (SettingsCpp.disableChatFeature)
            return
        callsNavigation.openChat(chat)
        openChatRequested(chat)
    }
    function scheduleMeeting(subject: string, addresses: var): void {
        if (!SettingsCpp.disableMeetingsFeature)
            scheduleMeetingRequested(subject, addresses)
    }

    // --- Contextual pages
    function openAccountSettings(account: var): void {
        openContextualMenuComponent(accountSettingsPageComponent.createObject(null, { "account": account }))
    }
    function openSettingsPage(): void {
        openContextualMenuComponent(settingsPageComponent.createObject(null))
    }
    function openHelpPage(): void {
        openContextualMenuComponent(helpPageComponent.createObject(null))
    }
    function openRecordPage(): void {
        openContextualMenuComponent(recordPageComponent.createObject(null))
    }
    function openWallboardPage(): void {
        openContextualMenuComponent(supervisorPageComponent.createObject(null))
    }
    function openContextualMenuComponent(page: var): void {
        if (!contextualMenuOpenedComponent && tabbar.currentIndex >= 0)
            contextualReturnTabIndex = tabbar.currentIndex
        if (contextualMenuOpenedComponent && contextualMenuOpenedComponent !== page)
            dropContextualPage()
        if (!contextualMenuOpenedComponent && page) {
            mainStackView.push(page)
            contextualMenuOpenedComponent = page
        }
        settingsMenuButton.close()
    }
    function closeContextualMenuComponent(): void {
        if (!contextualMenuOpenedComponent)
            return
        // Saved, or Save pressed and on its way: nothing to ask.
        if (SettingsCpp.isSaved || SettingsCpp.saving) {
            leaveContextualPage()
            return
        }
        const window = UtilsCpp.getMainWindow()
        window.showConfirmationLambdaPopup(
            Utils.textOr(qsTr("contact_editor_popup_abort_confirmation_title"), "contact_editor_popup_abort_confirmation_title",
                         "Unsaved changes"),
            Utils.textOr(qsTr("contact_editor_popup_abort_confirmation_message"), "contact_editor_popup_abort_confirmation_message",
                         "You have unsaved changes. If you leave this page, your changes will be lost. Do you want to save your changes before continuing?"),
            "",
            function (answer) {
                if (answer === 1)
                    SettingsCpp.save()
                else
                    SettingsCpp.undo()
                root.leaveContextualPage()
            },
            Utils.textOr(qsTr("contact_editor_dialog_abort_confirmation_do_not_save"), "contact_editor_dialog_abort_confirmation_do_not_save",
                         "Do not save"),
            Utils.textOr(qsTr("contact_editor_dialog_abort_confirmation_save"), "contact_editor_dialog_abort_confirmation_save", "Save"))
    }
    // A contextual page's own back control: the page closes and a keyboard user lands on the
    // next item of the focus chain.
    function goBackFromContextualPage(): void {
        closeContextualMenuComponent()
        if (FocusNavigator.doesLastFocusWasKeyboard()) {
            const next = root.nextItemInFocusChain(true)
            if (next)
                next.forceActiveFocus(Qt.TabFocusReason)
        }
    }
    function dropContextualPage(): void {
        const page = contextualMenuOpenedComponent
        contextualMenuOpenedComponent = undefined
        if (mainStackView.depth > 1)
            mainStackView.pop(null, Control.StackView.Immediate)
        if (page)
            page.destroy()
    }
    function leaveContextualPage(): void {
        if (!contextualMenuOpenedComponent)
            return
        dropContextualPage()
        if (tabbar.currentIndex !== contextualReturnTabIndex)
            tabbar.setCurrentIndex(contextualReturnTabIndex)
    }

    // --- Dials
    // Dials a typed number (isAddress false) or a stored address through the layout's dispatch
    // (pre-dial gate, the caller's latch, the user's yes). True when a call was requested now.
    function dialGuarded(target: string, isAddress: bool, latch: var, confirmed: bool): bool {
        return layoutDispatch.dialWith(latch, target, isAddress, {})
    }
    // A dial from a screen outside the layout that shares its latch (the call window's new-call
    // form): a typed number or a stored address, with the screen's call options.
    function dialFromScreen(target: string, options: var): bool {
        return layoutDispatch.dialWith(callBackLatch, target, true, options ?? {})
    }
    // An internal address (the line's own voicemail box): no gate, the latch only.
    function dialInternal(address: string, latch: var): bool {
        return layoutDispatch.dialInternalWith(latch, address, {})
    }

    objectName: "mainPage"

    DialGuard {
        id: dialGuard

        preDial: root.preDial
    }
    DialDispatch {
        id: layoutDispatch

        guard: dialGuard
        onConfirmationRequested: (questionId, title, text, acceptText, rejectText) => {
            UtilsCpp.getMainWindow().showConfirmationLambdaPopup(title, text, "", function (answer) {
                layoutDispatch.answer(questionId, answer === 1)
            }, rejectText, acceptText)
        }
        onRefused: (title, text, retry) => UtilsCpp.showInformationPopup(title, text, false)
    }
    DialLatch {
        id: callBackLatch

        objectName: "callBackLatch"
        calls: AppCpp.calls ?? null
    }
    CallsNavigation {
        id: callsNavigation

        onShowCallsTab: root.tabbar.currentIndex = 0
    }
    AccountProxy {
        id: accountProxy

        onDefaultAccountChanged: {
            if (root.tabbar.currentIndex === 0 && defaultAccount && defaultAccount.core)
                defaultAccount.core.lResetMissedCalls()
        }
    }
    RowLayout {
        anchors.fill: parent
        spacing: 0

        NavigationRail {
            id: rail

            mainLayout: root
            Layout.fillHeight: true
        }
        ColumnLayout {
            spacing: 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.topMargin: Utils.getSizeWithScreenRatio(16)

            MainTopArea {
                id: topArea

                mainLayout: root
                Layout.fillWidth: true
                Layout.rightMargin: root.rightReserve
            }
            Control.StackView {
                id: mainStackView

                objectName: "mainStackView"
                initialItem: mainStackLayout
                clip: true
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.topMargin: Utils.getSizeWithScreenRatio(24)
                Layout.rightMargin: root.rightReserve

                pushEnter: Transition { PropertyAnimation { property: "opacity"; from: 1; to: 1; duration: 0 } }
                pushExit: Transition { PropertyAnimation { property: "opacity"; from: 1; to: 1; duration: 0 } }
                popEnter: Transition { PropertyAnimation { property: "opacity"; from: 1; to: 1; duration: 0 } }
                popExit: Transition { PropertyAnimation { property: "opacity"; from: 1; to: 1; duration: 0 } }
            }
            AgentStatsStrip {
                id: agentStatsStrip

                readonly property var defaultCore: accountProxy.defaultAccount ? accountProxy.defaultAccount.core : null

                stats: AppCpp.agentStats ?? null
                presenceText: defaultCore && defaultCore.presenceStatus ? defaultCore.presenceStatus : ""
                presenceColor: defaultCore ? defaultCore.presenceColor : mutedColor
                dndActive: SettingsCpp.dnd
                dndText: Utils.textOr(qsTr("do_not_disturb_accessible_name"), "do_not_disturb_accessible_name", "Do not disturb")
                dndColor: DefaultStyle.danger_500_main
                Layout.fillWidth: true
                Layout.leftMargin: Utils.getSizeWithScreenRatio(32)
                Layout.rightMargin: Utils.getSizeWithScreenRatio(32)
                Layout.topMargin: Utils.getSizeWithScreenRatio(12)
                Layout.bottomMargin: Utils.getSizeWithScreenRatio(12)
            }
        }
    }

    StackLayout {
        id: mainStackLayout

        property int _currentIndex: root.tabbar.currentIndex

        objectName: "mainStackLayout"
        currentIndex: -1
        visible: false

        // A contextual page (-1) leaves the tab's page built under it.
        function follow(): void {
            if (count > 0 && _currentIndex >= 0) {
                currentIndex = _currentIndex
                SettingsCpp.setLastActiveTabIndex(_currentIndex)
            }
        }

        on_CurrentIndexChanged: follow()
        Component.onCompleted: follow()
        onActiveFocusChanged: {
            if (activeFocus && currentIndex >= 0 && children[currentIndex])
                children[currentIndex].forceActiveFocus()
        }

        Loader {
            objectName: "callsTabLoader"
            active: mainStackLayout.currentIndex === 0
            sourceComponent: CallsTab {
                id: callsTab

                navigation: callsNavigation
                preDialCore: root.preDial
                dialLatch: callBackLatch
                onCreateContactRequested: (name, address) => root.createContact(name, address)
                Component.onCompleted: root.magicSearchBar.numericPadPopup = numericPadPopup
                Connections {
                    target: root

                    function onCallCreated(): void {
                        callsTab.goToCallHistory()
                    }
                }
            }
        }
        Loader {
            objectName: "contactsTabLoader"
            active: mainStackLayout.currentIndex === 1
            sourceComponent: ContactPage {
                id: contactPage

                Connections {
                    target: root

                    function onCreateContactRequested(name: string, address: string): void {
                        contactPage.createContact(name, address)
                    }
                    function onDisplayContactRequested(contactAddress: string): void {
                        contactPage.initialFriendToDisplay = contactAddress
                    }
                }
            }
        }
        Item {
            objectName: "retiredTabSlot"
        }
        Loader {
            objectName: "voicemailTabLoader"
            active: mainStackLayout.currentIndex === 3
            sourceComponent: VoicemailPage {
                id: voicemailPage

                core: AppCpp.voicemailInbox ?? null
                surfaceCanvasColor: DefaultStyle.surfaceCanvas
                surfaceCardColor: DefaultStyle.surfaceCard
                surfaceControlColor: DefaultStyle.surfaceControl
                surfaceHoverColor: DefaultStyle.surfaceHover
                surfaceWarningColor: DefaultStyle.surfaceWarning
                textPrimaryColor: DefaultStyle.textIvory
                textSecondaryColor: DefaultStyle.textSecondary
                textMutedColor: DefaultStyle.textMuted
                accentColor: DefaultStyle.accent
                inkOnAccentColor: DefaultStyle.inkOnLime
                borderColor: DefaultStyle.borderDefault
                // A call-back dials an outside number: the gate and the latch as any dial.
                onCallBackRequested: number => root.dialGuarded(number, false, callBackLatch, false)
                Component.onCompleted: {
                    if (core)
                        core.onFocus()
                }
                Connections {
                    target: AppCpp.calls ?? null
                    ignoreUnknownSignals: true

                    function onCallCreateFailed(target: string): void {
                        voicemailPage.callFailed()
                    }
                }
            }
        }
    }

    Component {
        id: accountSettingsPageComponent

        AccountSettingsPage {
            onGoBack: root.goBackFromContextualPage()
            onAccountRemoved: {
                root.closeContextualMenuComponent()
                root.accountRemoved()
            }
        }
    }
    Component {
        id: settingsPageComponent

        SettingsPage {
            onGoBack: root.goBackFromContextualPage()
        }
    }
    Component {
        id: recordPageComponent

        RecordPage {}
    }
    Component {
        id: helpPageComponent

        HelpPage {
            onGoBack: root.goBackFromContextualPage()
        }
    }
    Component {
        id: supervisorPageComponent

        SupervisorPage {
            supervisor: SupervisorCpp
            accentColor: DefaultStyle.accent
            surfaceColor: DefaultStyle.surfaceCanvas
            cardColor: DefaultStyle.surfaceCard
            controlColor: DefaultStyle.surfaceControl
            hoverColor: DefaultStyle.surfaceHover
            inkOnAccentColor: DefaultStyle.inkOnLime
            textColor: DefaultStyle.textPrimary
            mutedTextColor: DefaultStyle.textSecondary
            borderColor: DefaultStyle.borderDefault
            errorColor: DefaultStyle.danger_500_main
            titleFont: Qt.font({ "family": DefaultStyle.defaultFont, "pixelSize": Typography.h3.pixelSize,
                                 "weight": Typography.h3.weight })
            bodyFont: Qt.font({ "family": DefaultStyle.defaultFont, "pixelSize": Typography.p1.pixelSize,
                                "weight": Typography.p1.weight })
            monoFont: Qt.font({ "family": DefaultStyle.monoFont, "pixelSize": Typography.p1.pixelSize })
            onGoBack: root.goBackFromContextualPage()
        }
    }
}
