import QtQuick
import QtQuick.Controls.Basic as Control
import QtQuick.Layouts
import SettingsCpp
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// The left pane of the calls page: title row, voicemail banner, search (Enter dials a typed
// number), kind tabs, forwarding notice and the history list. It keeps no call state: it
// writes the page's selection and dials only through the page.
FocusScope {
    id: root

    required property var page
    readonly property alias listView: historyListView
    readonly property alias newCallButton: newCallButton
    readonly property alias searchBar: searchBar
    readonly property alias filterTabBar: filterTabBar
    readonly property var accountCore: page.account ? page.account.core : null
    readonly property string voicemailAddress: accountCore && accountCore.voicemailAddress ? String(accountCore.voicemailAddress) : ""

    function hasActiveFilter(): bool {
        return searchBar.text !== "" || filterTabBar.currentIndex !== 0
    }
    function resetFilters(): void {
        searchBar.setText("")
        filterTabBar.currentIndex = 0
    }
    function entryAt(idx: int): var {
        if (idx < 0 || !historyListView.model)
            return null
        return historyListView.model.getAt(idx)
    }
    // The history's refusals to delete calls, told in one toast per request: a removal
    // reports each call the history kept, one after the other in the same turn.
    property int refusedRemovals: 0
    function reportRefusedRemovals(): void {
        const refused = refusedRemovals
        refusedRemovals = 0
        if (refused === 0)
            return
        UtilsCpp.showInformationPopup(Utils.textOr(qsTr("information_popup_error_title"), "information_popup_error_title", "Error"),
                                      refused === 1 ? "A call could not be deleted and stays in the history."
                                                    : "%1 calls could not be deleted and stay in the history.".arg(refused),
                                      false, root.Window.window)
    }
    function dialSearch(): void {
        const q = UtilsCpp.getDialNumber(searchBar.rawText)
        if (q !== "" && /[0-9]/.test(q))
            page.dialNumber(q, false, {})
    }

    objectName: "historyListItem"
    Control.StackView.onActivated: filterTabBar.currentIndex = 0

    Connections {
        target: root.page

        function onVisibleChanged(): void {
            if (root.page.visible)
                filterTabBar.currentIndex = 0
        }
        function onListViewUpdated(): void {
            historyListView.model.reload()
        }
    }
    Connections {
        target: historyListView.model

        function onRemoveFailed(callId: string): void {
            root.refusedRemovals += 1
            Qt.callLater(root.reportRefusedRemovals)
        }
    }
    Connections {
        target: root.page.deleteHistoryPopup

        function onAccepted(): void {
            const list = root.page.historyListView()
            if (list && list.model)
                list.model.removeAllEntries()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            spacing: Utils.getSizeWithScreenRatio(16)
            Layout.rightMargin: Utils.getSizeWithScreenRatio(32)
            Layout.fillHeight: false

            Text {
                Layout.fillWidth: true
                identityText: Utils.textOr(qsTr("call_history_call_list_title"), "call_history_call_list_title", "Calls")
                maximumLineCount: 1
                color: DefaultStyle.textPrimary
                font.pixelSize: Typography.h2.pixelSize
                font.weight: Typography.h2.weight
                Accessible.role: Accessible.Heading
            }
            PopupButton {
                id: removeHistory

                objectName: "historyOptionsButton"
                popUpTitle: Utils.textOr(qsTr("call_history_list_options_accessible_name"), "call_history_list_options_accessible_name",
                                         "Call history options")
                popup.x: 0
                focus: true
                KeyNavigation.right: newCallButton
                KeyNavigation.down: root.page.listStackView
                popup.contentItem: IconLabelButton {
                    objectName: "deleteHistoryButton"
                    text: Utils.textOr(qsTr("menu_delete_history"), "menu_delete_history", "Delete history")
                    icon.source: AppIcons.trashCan
                    style: ButtonStyle.hoveredBackgroundRed
                    onVisibleChanged: if (visible) forceActiveFocus()
                    onClicked: {
                        removeHistory.close()
                        root.page.deleteHistoryPopup.open()
                    }
                }
            }
            Button {
                id: newCallButton

                objectName: "createNewCallButton"
                style: ButtonStyle.noBackground
                icon.source: AppIcons.newCall
                icon.width: Utils.getSizeWithScreenRatio(26)
                icon.height: Utils.getSizeWithScreenRatio(26)
                Layout.preferredWidth: Utils.getSizeWithScreenRatio(34)
                Layout.preferredHeight: Utils.getSizeWithScreenRatio(34)
                padding: 0
                Accessible.name: Utils.textOr(qsTr("create_new_call_accessible_name"), "create_new_call_accessible_name",
                                              "Create new call")
                KeyNavigation.left: removeHistory
                KeyNavigation.down: root.page.listStackView
                onClicked: root.page.resetToDialer()
            }
        }
        RoundedPane {
            id: historyVoicemailBanner

            objectName: "historyVoicemailBanner"
            visible: !!root.accountCore && (!!root.accountCore.showMwi || root.voicemailAddress !== "")
            Layout.fillWidth: true
            Layout.topMargin: Utils.getSizeWithScreenRatio(14)
            Layout.rightMargin: Utils.getSizeWithScreenRatio(32)
            backgroundColor: DefaultStyle.surfaceCard
            borderColor: root.accountCore && root.accountCore.showMwi ? DefaultStyle.accent : DefaultStyle.borderDefault
            contentItem: RowLayout {
                spacing: Utils.getSizeWithScreenRatio(12)

                EffectImage {
                    Layout.preferredWidth: Utils.getSizeWithScreenRatio(22)
                    Layout.preferredHeight: Utils.getSizeWithScreenRatio(22)
                    imageSource: AppIcons.voicemail
                    colorizationColor: DefaultStyle.accent
                }
                ColumnLayout {
                    spacing: Utils.getSizeWithScreenRatio(2)
                    Layout.fillWidth: true

                    Text {
                        identityText: "Voicemail"
                        color: DefaultStyle.textPrimary
                        font.pixelSize: Typography.p2l.pixelSize
                        font.weight: Typography.p2l.weight
                    }
                    Text {
                        Layout.fillWidth: true
                        identityText: root.accountCore && root.accountCore.voicemailCount > 0
                                      ? "%1 new voicemail(s)".arg(root.accountCore.voicemailCount) : "Call your voicemail inbox"
                        color: DefaultStyle.textSecondary
                        font.pixelSize: Typography.p2.pixelSize
                        font.weight: Typography.p2.weight
                    }
                }
                MediumButton {
                    objectName: "historyVoicemailCallButton"
                    text: "Call voicemail"
                    icon.source: AppIcons.phone
                    style: ButtonStyle.main
                    enabled: root.voicemailAddress.trim() !== "" && !(root.page.inFlightDialTarget !== ""
                                                                      && root.page.dialLatch.holds(root.voicemailAddress))
                    onClicked: root.page.dialVoicemail(root.voicemailAddress)
                }
            }
        }
        SearchBar {
            id: searchBar

            objectName: "historySearchBar"
            Layout.fillWidth: true
            Layout.topMargin: Utils.getSizeWithScreenRatio(16)
            Layout.rightMargin: Utils.getSizeWithScreenRatio(32)
            placeholderText: Utils.textOr(qsTr("call_search_in_history"), "call_search_in_history", "Find call")
            onEnterPressed: root.dialSearch()
            KeyNavigation.up: newCallButton
            KeyNavigation.down: filterTabBar.currentItem
        }
        TabBar {
            id: filterTabBar

            objectName: "historyFilterTabs"
            Layout.fillWidth: true
            Layout.topMargin: Utils.getSizeWithScreenRatio(14)
            Layout.rightMargin: Utils.getSizeWithScreenRatio(32)
            spacing: 0
            equalTabWidth: false
            pixelSize: Typography.p2l.pixelSize
            textWeight: Typography.p2l.weight
            capitalization: Font.MixedCase
            model: [Utils.textOr(qsTr("history_list_filter_all"), "history_list_filter_all", "All calls"),
                    Utils.textOr(qsTr("history_list_filter_missed"), "history_list_filter_missed", "Missed"),
                    "Not connected"]
            Accessible.name: Utils.textOr(qsTr("history_list_filter_accessible_name"), "history_list_filter_accessible_name",
                                          "Filter call history")
            Component.onCompleted: {
                const first = itemAt(0)
                if (first)
                    first.objectName = "historyAllCallsTab"
                const third = itemAt(2)
                if (third) {
                    third.objectName = "historyNotConnectedTab"
                    third.modelData = Qt.binding(() => "Not connected (%1)".arg(historyListView.notConnectedTodayCount))
                }
            }
            KeyNavigation.up: searchBar
            KeyNavigation.down: historyListView
        }
        Button {
            objectName: "callForwardNotice"
            visible: SettingsCpp.callForwardToAddress !== "" && !SettingsCpp.disableCallForward
            Layout.fillWidth: true
            Layout.preferredHeight: Utils.getSizeWithScreenRatio(40)
            Layout.topMargin: Utils.getSizeWithScreenRatio(14)
            Layout.rightMargin: Utils.getSizeWithScreenRatio(32)
            radius: Utils.getSizeWithScreenRatio(DefaultStyle.radius)
            color: DefaultStyle.surfaceWarning
            borderColor: DefaultStyle.warning_500_main
            borderWidth: 1
            textColor: DefaultStyle.warning_500_main
            contentImageColor: DefaultStyle.warning_500_main
            textSize: Typography.p1.pixelSize
            textWeight: Typography.p1.weight
            textFormat: Text.PlainText
            icon.source: AppIcons.callForward
            icon.width: Utils.getSizeWithScreenRatio(20)
            icon.height: Utils.getSizeWithScreenRatio(20)
            text: UtilsCpp.maskPhone(Utils.textOr(qsTr("call_forward_to_address_info"), "call_forward_to_address_info",
                                                  "Forward calls to: ")
                                     + (SettingsCpp.callForwardToAddress === "voicemail"
                                        ? Utils.textOr(qsTr("call_forward_to_address_info_voicemail"),
                                                       "call_forward_to_address_info_voicemail", "Voicemail")
                                        : UtilsCpp.formatRemoteParty(SettingsCpp.callForwardToAddress).primaryText ?? ""),
                                     SettingsCpp.privacyMode)
            onClicked: root.page.goToCallForwardSettings()
        }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            Control.Control {
                anchors.fill: parent
                anchors.rightMargin: Utils.getSizeWithScreenRatio(32)
                padding: 0
                // No item: an empty one is still a node the software scene graph walks at every frame.
                background: null
                contentItem: ColumnLayout {
                    spacing: 0

                    Text {
                        objectName: "historyEmptyState"
                        visible: historyListView.count === 0 && !historyListView.loading
                        Layout.fillWidth: true
                        Layout.topMargin: Utils.getSizeWithScreenRatio(96)
                        horizontalAlignment: Text.AlignHCenter
                        maximumLineCount: 2
                        wrapMode: Text.WordWrap
                        font.pixelSize: Typography.h4.pixelSize
                        font.weight: Typography.h4.weight
                        color: DefaultStyle.textSecondary
                        identityText: searchBar.text !== ""
                                      ? Utils.textOr(qsTr("list_filter_no_result_found"), "list_filter_no_result_found", "No result found…")
                                      : filterTabBar.currentIndex === 2 ? "No not connected calls"
                                      : filterTabBar.currentIndex === 1
                                        ? Utils.textOr(qsTr("history_list_empty_missed_history"), "history_list_empty_missed_history",
                                                       "No missed call…")
                                        : Utils.textOr(qsTr("history_list_empty_history"), "history_list_empty_history",
                                                       "No call in history")
                    }
                    CallHistoryListView {
                        id: historyListView

                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.topMargin: Utils.getSizeWithScreenRatio(20)
                        searchBar: searchBar
                        navigationUpItem: filterTabBar.currentItem
                        filterType: filterTabBar.currentIndex
                        escapeReturnsToDialer: root.page.userSelectedHistoryRow && !!root.page.selectedRowHistoryGui
                        dialLatch: root.page.dialLatch
                        dialGuard: address => root.page.dialStored(address, {})
                        Control.ScrollBar.vertical: scrollbar

                        function entryAt(idx: int): var {
                            return root.entryAt(idx)
                        }
                        onRowActivated: {
                            root.page.userSelectedHistoryRow = true
                            root.page.selectedRowHistoryGui = root.entryAt(currentIndex)
                        }
                        onCurrentIndexChanged: {
                            const entry = root.entryAt(currentIndex)
                            root.page.selectedRowHistoryGui = entry
                            if (entry && entry.core)
                                root.page.preDialPrefetch(entry.core.remoteAddress)
                        }
                        onCountChanged: {
                            root.page.selectedRowHistoryGui = root.entryAt(currentIndex)
                            root.page.retryPendingSelect()
                        }
                        onResultsReceived: root.page.retryPendingSelect()
                        onRowHovered: address => root.page.preDialPrefetch(address)
                        onEscapeToDialerRequested: root.page.resetToDialer()
                        onContextMenuRequested: origin => {
                            root.page.selectedRowHistoryGui = root.entryAt(currentIndex)
                            root.page.userSelectedHistoryRow = true
                            root.page.updateRightPanel()
                            const item = root.page.rightPanelStackView.currentItem
                            if (item && typeof item.openOptions === "function")
                                item.openOptions(origin)
                        }
                    }
                }
            }
            Control.ScrollBar {
                id: scrollbar

                anchors.top: parent.top
                anchors.bottom: parent.bottom
                anchors.right: parent.right
                anchors.rightMargin: Utils.getSizeWithScreenRatio(8)
                visible: historyListView.contentHeight > parent.height
                active: visible
                policy: Control.ScrollBar.AsNeeded
                padding: 0
                contentItem: Rectangle {
                    implicitWidth: Utils.getSizeWithScreenRatio(6)
                    radius: Utils.getSizeWithScreenRatio(32)
                    color: scrollbar.hovered || scrollbar.pressed ? DefaultStyle.textSecondary : DefaultStyle.borderDefault
                }
            }
        }
    }
}
