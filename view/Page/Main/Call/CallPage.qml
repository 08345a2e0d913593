import QtQuick
import QtQuick.Controls.Basic as Control
import QtQuick.Layouts
import SettingsCpp
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// The calls page: the call history on the left; on the right the always-ready dialer or the
// details of the call the user picked. Every manual dial of the page goes through its one
// dispatch: the pre-dial gate asked about the target fixed at the press, the shared latch, and
// the "Call anyway?" question, whose waiting dial is kept as data and dies with the page.
AbstractMainPage {
    id: root

    // The pre-dial object the gate asks; none refuses every outside dial.
    property var preDialCore: AppCpp.preDial ?? null
    // The latch shared by every dial of the window; the page's own when none is given.
    property var dialLatch: ownLatch
    readonly property string inFlightDialTarget: dialLatch ? dialLatch.target : ""
    property int dialLatchTimeoutMs: 5000
    readonly property string preDialBlockReason: dispatch.blockReason
    readonly property bool preDialRetryOffered: dispatch.retryOffered
    readonly property bool preDialWaiting: dispatch.pending.kind === "wait"
    readonly property alias dispatch: dispatch
    readonly property alias preDialConfirmDialog: preDialConfirmDialog
    readonly property alias deleteHistoryPopup: deleteHistoryPopup
    readonly property alias deleteForUserPopup: deleteForUserPopup
    readonly property alias listStackView: listStackView
    property bool userSelectedHistoryRow: false
    property var selectedRowHistoryGui: null
    property AccountProxy accounts: AccountProxy {}
    readonly property var account: accounts.defaultAccount ?? null
    property alias numericPadPopup: numericPadPopupItem
    property bool pendingSelect: false
    property string pendingSelectAddress: ""
    property int pendingSelectTicks: 0
    // The retry timer of a selection request; a test may shorten it.
    property alias selectRetryInterval: selectRetryTimer.interval
    // The party the per-party delete dialog was opened for, taken when it opened.
    property string deletePartyAddress: ""
    // The dialer's number waiting to be saved as the last dialled one once its call is requested.
    property string saveLastDialedFor: ""

    signal listViewUpdated()
    signal goToCallForwardSettings()
    signal createContactRequested(string name, string address)
    signal createCallFromSearchBarRequested()

    // --- Dials
    // A typed number: asked of the gate as a number. saveLastDialed marks the dialer's dials.
    function dialNumber(number: string, saveLastDialed: bool, options: var): bool {
        const target = String(number ?? "").trim()
        saveLastDialedFor = saveLastDialed ? target : ""
        const placed = dispatch.dial(target, false, options ?? {})
        saveLastDialedFor = ""
        // A dial that waits for the user's yes or the gate's answer is saved when it is placed.
        if (saveLastDialed && !placed && dispatch.pending.target === target)
            confirmedSaveTarget = target
        return placed
    }
    // A stored address (a history entry): its dial number when it has one, else the address.
    function dialStored(address: string, options: var): bool {
        return dispatch.dial(String(address ?? ""), true, options ?? {})
    }
    // The line's own voicemail box is internal: the latch without the gate.
    function dialVoicemail(address: string): bool {
        return dispatch.dialInternal(String(address ?? ""), {})
    }
    // Runs the action on the dialer, bringing it back first when the details show.
    function dialerDo(action: var): void {
        if (!rightPanelStackView.currentItem || rightPanelStackView.currentItem.objectName !== "alwaysReadyDialer")
            resetToDialer()
        const dialer = rightPanelStackView.currentItem
        if (dialer && dialer.objectName === "alwaysReadyDialer")
            action(dialer)
    }
    function retryRefusedDial(): bool {
        return dispatch.retry()
    }
    function showPreDialFor(address: string): void {
        if (preDialCore)
            preDialCore.showAddress(String(address ?? ""))
    }
    function preDialPrefetch(address: string): void {
        if (preDialCore)
            preDialCore.prefetchAddress(String(address ?? ""))
    }

    // --- Panels and selection
    function historyPane(): var {
        const item = listStackView.currentItem
        return item && item.objectName === "historyListItem" ? item : null
    }
    function historyListView(): var {
        const pane = historyPane()
        return pane ? pane.listView : null
    }
    function detailsShown(): bool {
        return !!rightPanelStackView.currentItem && rightPanelStackView.currentItem.objectName === "callHistoryDetail"
    }
    function updateRightPanel(): void {
        const showDetail = userSelectedHistoryRow && !!selectedRowHistoryGui
        const target = showDetail ? "callHistoryDetail" : "alwaysReadyDialer"
        if (rightPanelStackView.currentItem && rightPanelStackView.currentItem.objectName === target)
            return
        rightPanelStackView.replace(null, showDetail ? contactDetailComp : dialerPanelComp, {}, Control.StackView.Immediate)
    }
    function resetToDialer(): void {
        userSelectedHistoryRow = false
        selectedRowHistoryGui = null
        goToCallHistory()
        updateRightPanel()
        const item = rightPanelStackView.currentItem
        if (item && typeof item.focusDialer === "function")
            item.focusDialer(Qt.OtherFocusReason)
    }
    // Shows the conversation of a history entry above its details; back returns to them. Only
    // from the details, so a second press during the push cannot stack a second view.
    function showHistoryChat(entry: var): void {
        if (!detailsShown() || !entry)
            return
        rightPanelStackView.push(historyChatComp, { "callHistory": entry })
    }
    // Shows a conversation asked for from outside the page (a message's notification) above the
    // dialer or the details; back returns to them. A conversation shown already gives way to it.
    function showChat(chat: var): void {
        if (!chat)
            return
        const current = rightPanelStackView.currentItem
        if (current && current.objectName === "historyChatView")
            rightPanelStackView.replace(historyChatComp, { "openedChat": chat }, Control.StackView.Immediate)
        else
            rightPanelStackView.push(historyChatComp, { "openedChat": chat })
    }
    function goToNewCall(): void {
        resetToDialer()
    }
    function goToCallHistory(): void {
        if (listStackView.currentItem && listStackView.currentItem.objectName !== "historyListItem")
            listStackView.replace(null, historyListComp, {}, Control.StackView.Immediate)
    }
    function selectCallByAddress(address: string): bool {
        pendingSelectTicks = 0
        return trySelectCall(String(address ?? ""))
    }
    function trySelectCall(wanted: string): bool {
        const list = historyListView()
        pendingSelect = true
        pendingSelectAddress = wanted
        if (!list)
            return false
        const pane = historyPane()
        if (pane.hasActiveFilter()) {
            pane.resetFilters()
            return false
        }
        for (let i = 0; i < list.count; ++i) {
            const entry = list.entryAt(i)
            if (!entry || !entry.core)
                continue
            const match = wanted !== "" ? entry.core.remoteAddress === wanted : entry.core.status === TavrelEnums.CallStatus.Missed
            if (match) {
                pendingSelect = false
                list.currentIndex = i
                userSelectedHistoryRow = true
                selectedRowHistoryGui = entry
                updateRightPanel()
                return true
            }
        }
        return false
    }
    function retryPendingSelect(): void {
        if (pendingSelect)
            trySelectCall(pendingSelectAddress)
    }
    function forceActiveFocus(reason: var): void {
        const item = rightPanelStackView.currentItem
        if (item && typeof item.focusDialer === "function") {
            item.focusDialer(reason)
            return
        }
        const pane = historyPane()
        if (pane && pane.newCallButton)
            pane.newCallButton.forceActiveFocus(reason)
    }

    objectName: "callsPage"
    showDefaultItem: false
    rightPanelStackView.initialItem: dialerPanelComp
    onSelectedRowHistoryGuiChanged: Qt.callLater(updateRightPanel)
    onUserSelectedHistoryRowChanged: Qt.callLater(updateRightPanel)
    onVisibleChanged: {
        if (!visible) {
            goToCallHistory()
            userSelectedHistoryRow = false
        }
    }
    Keys.onPressed: event => {
        if (!detailsShown() || event.accepted)
            return
        if (event.key === Qt.Key_Escape) {
            event.accepted = true
            resetToDialer()
            return
        }
        if (event.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier))
            return
        if (event.text.length === 1 && "0123456789*#+".indexOf(event.text) >= 0) {
            event.accepted = true
            const character = event.text
            resetToDialer()
            const item = rightPanelStackView.currentItem
            if (item && typeof item.appendDialCharacter === "function")
                item.appendDialCharacter(character)
        }
    }

    DialLatch {
        id: ownLatch

        calls: AppCpp.calls ?? null
        timeoutMs: root.dialLatchTimeoutMs
    }
    DialGuard {
        id: gate

        preDial: root.preDialCore
    }
    DialDispatch {
        id: dispatch

        guard: gate
        latch: root.dialLatch
        onConfirmationRequested: (questionId, title, text, acceptText, rejectText) => {
            preDialConfirmDialog.questionId = questionId
            preDialConfirmDialog.title = title
            preDialConfirmDialog.text = text
            // The question takes the keyboard: the pad under it closes first, and the question
            // opens once the pad has handed the focus back.
            if (numericPadPopupItem.visible) {
                numericPadPopupItem.close()
                Qt.callLater(() => preDialConfirmDialog.open())
            } else {
                preDialConfirmDialog.open()
            }
        }
        onRefused: (title, text, retry) => UtilsCpp.showInformationPopup(title, text, false)
        onDialled: (target, options) => {
            if (target === root.saveLastDialedFor || root.dialerSaves(target))
                SettingsCpp.lSetLastDialedNumber(target)
        }
    }
    // A dialer dial confirmed later is saved too: the question remembers that it came from there.
    property string confirmedSaveTarget: ""
    function dialerSaves(target: string): bool {
        const saves = confirmedSaveTarget !== "" && confirmedSaveTarget === target
        confirmedSaveTarget = ""
        return saves
    }

    Timer {
        id: selectRetryTimer

        objectName: "selectRetryTimer"
        interval: 50
        repeat: true
        running: root.pendingSelect
        onTriggered: {
            // The ticks count only while the history is settled: the rebuild of a long history
            // can outlast them, and the rows it brings retry the request themselves. A request
            // that finds nothing in a settled history still ends.
            const list = root.historyListView()
            if (list && (list.loading || list.rebuilding))
                return
            root.pendingSelectTicks += 1
            if (root.pendingSelectTicks > 100)
                root.pendingSelect = false
            else
                root.retryPendingSelect()
        }
    }

    leftPanelContent: Item {
        Layout.fillWidth: true
        Layout.fillHeight: true

        Control.StackView {
            id: listStackView

            anchors.fill: parent
            anchors.leftMargin: Utils.getSizeWithScreenRatio(45)
            clip: true
            initialItem: historyListComp
            focus: true
            onActiveFocusChanged: {
                if (activeFocus && currentItem)
                    currentItem.forceActiveFocus()
            }
        }
        Item {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: Utils.getSizeWithScreenRatio(402)

            NumericPadPopup {
                id: numericPadPopupItem

                width: parent.width
                height: parent.height
                visible: false
                // The pad acts on the dialer: its keys type there, erase removes there and
                // Call dials what the dialer holds.
                onButtonPressed: text => root.dialerDo(dialer => dialer.appendDialCharacter(text))
                onWipe: root.dialerDo(dialer => dialer.wipeLast())
                onLaunchCall: {
                    root.dialerDo(dialer => dialer.launchDialerCall())
                    root.createCallFromSearchBarRequested()
                }
            }
        }
    }

    Component {
        id: historyListComp

        CallHistoryPane {
            page: root
        }
    }
    Component {
        id: dialerPanelComp

        AlwaysReadyDialer {
            page: root
        }
    }
    Component {
        id: contactDetailComp

        CallDetailsPane {
            page: root
        }
    }

    Component {
        id: historyChatComp

        SelectedChatView {
            id: historyChat

            property var callHistory: null
            // A conversation given as it is, without an entry.
            property var openedChat: null
            // A new look-up for each entry; its value is the conversation once the chat rooms answer.
            readonly property var chatLookup: callHistory ? UtilsCpp.getChatForCallLog(callHistory) : null

            objectName: "historyChatView"
            backButtonVisible: true
            chat: openedChat ? openedChat : chatLookup && chatLookup.value ? chatLookup.value : null
            // A meeting's entry: its conversation calls the meeting, as the entry's Join does.
            meeting: callHistory && callHistory.core && callHistory.core.conferenceInfo && !SettingsCpp.disableMeetingsFeature
                     ? callHistory.core.conferenceInfo : null
            onBackButtonPressed: {
                if (rightPanelStackView.currentItem === historyChat)
                    rightPanelStackView.pop()
            }
            Control.StackView.onActivated: forceActiveFocus()
        }
    }

    Dialog {
        id: preDialConfirmDialog

        property int questionId: 0

        objectName: "preDialConfirmDialog"
        anchors.centerIn: parent
        width: Utils.getSizeWithScreenRatio(520)
        title: "Call anyway?"
        text: "It is outside calling hours where this number is."
        // The focused button is the one that does not dial, so a repeated Return reads first.
        firstButtonAccept: false
        secondButtonAccept: true
        firstButtonText: "Cancel"
        secondButtonText: "Call anyway"
        onAboutToShow: firstButton.focus = true
        onOpened: {
            if (!firstButton.activeFocus)
                firstButton.forceActiveFocus(FocusNavigator.doesLastFocusWasKeyboard() ? Qt.TabFocusReason : Qt.OtherFocusReason)
        }
        onAccepted: dispatch.answer(questionId, true)
        onRejected: dispatch.answer(questionId, false)

        // A modal question keeps the keyboard: a control under it that takes the focus back
        // after the click that asked (a row's button, a closing pad) returns it to Cancel.
        Connections {
            target: preDialConfirmDialog.visible ? root.Window.window : null

            function onActiveFocusItemChanged(): void {
                const focused = root.Window.window ? root.Window.window.activeFocusItem : null
                let inside = false
                for (let item = focused; item; item = item.parent) {
                    if (item === preDialConfirmDialog.contentItem) {
                        inside = true
                        break
                    }
                }
                if (!inside)
                    preDialConfirmDialog.firstButton.forceActiveFocus(Qt.OtherFocusReason)
            }
        }
        onClosed: {
            if (dispatch.pending.id === questionId)
                dispatch.dropPending()
        }
    }
    Dialog {
        id: deleteHistoryPopup

        objectName: "deleteHistoryPopup"
        anchors.centerIn: parent
        width: Utils.getSizeWithScreenRatio(637)
        title: Utils.textOr(qsTr("history_dialog_delete_all_call_logs_title"), "history_dialog_delete_all_call_logs_title",
                            "Delete call history ?")
        text: Utils.textOr(qsTr("history_dialog_delete_all_call_logs_message"), "history_dialog_delete_all_call_logs_message",
                           "Call history will be permanently deleted.")
    }
    Dialog {
        id: deleteForUserPopup

        objectName: "deleteForUserPopup"
        anchors.centerIn: parent
        width: Utils.getSizeWithScreenRatio(637)
        title: Utils.textOr(qsTr("history_dialog_delete_call_logs_title"), "history_dialog_delete_call_logs_title",
                            "Delete call history ?")
        text: Utils.textOr(qsTr("history_dialog_delete_call_logs_message"), "history_dialog_delete_call_logs_message",
                           "Call history with this user will be permanently deleted.")
        onAccepted: {
            // The party taken when the question opened, whatever the history did meanwhile.
            const address = root.deletePartyAddress
            root.deletePartyAddress = ""
            const list = root.historyListView()
            if (address !== "" && list && list.model)
                list.model.removeEntriesWithFilter(address)
            root.listViewUpdated()
        }
        onRejected: root.deletePartyAddress = ""
    }
}
