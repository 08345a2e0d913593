import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Basic as Control
import CustomControls
import SettingsCpp
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// The call history of the current line, newest first, narrowed by a search text and a kind and
// paged while the user scrolls. A row's call-back is asked of dialGuard (the owner's guarded
// dial, given the stored address); without a guard a row dials nothing. The owner's latch keeps
// the button of a number being dialled disabled.
ListView {
    id: root

    property var searchBar: null
    property var navigationUpItem: searchBar
    property int filterType: CallHistoryProxy.All
    readonly property int notConnectedTodayCount: historyProxy.notConnectedTodayCount
    property bool autoSelectFirst: true
    property bool escapeReturnsToDialer: false
    property bool loading: false
    // The history is being read again, with the busy indicator or without: rows may still come.
    readonly property bool rebuilding: historyProxy.rebuilding
    property string searchText: searchBar ? searchBar.text : ""
    property real busyIndicatorSize: Utils.getSizeWithScreenRatio(60)
    property bool keyboardFocus: FocusHelper.keyboardFocus
    property bool lastFocusByNavigationKeyboard: false
    // The owner's latch: the number a call is being requested for, empty while free.
    property var dialLatch: null
    readonly property string inFlightDialTarget: dialLatch ? dialLatch.target : ""
    // function (address): the owner's guarded dial of a row's stored address.
    property var dialGuard: null
    property int lastMouseContainsIndex: -1

    signal resultsReceived()
    signal contextMenuRequested(var origin)
    signal rowActivated(int rowIndex)
    signal rowHovered(string address)
    signal escapeToDialerRequested()

    function callBack(core: var): bool {
        if (!core || typeof root.dialGuard !== "function")
            return false
        return root.dialGuard(core.remoteAddress)
    }
    // More rows come when the view rests at its end with more behind it, not only when it
    // arrives there: a page that fills in under a view already at its end (a search that showed a
    // row or two, cleared, the current row kept at the page's end) would stay one page long, the
    // wheel moving nothing. Asked after a change of the rows, once they are laid out: before, the
    // view's extent is the old rows'.
    function showMoreAtTheEnd(): void {
        forceLayout()
        if (atYEnd && count > 0 && historyProxy.haveMore)
            historyProxy.displayMore()
    }
    function moveToCurrentItem(): void {
        if (currentIndex < 0 || !currentItem || height <= 0)
            return
        const top = currentItem.y
        const bottom = currentItem.y + currentItem.height
        if (top < contentY)
            contentY = top
        else if (bottom > contentY + height)
            contentY = bottom - height
    }

    objectName: "callHistoryListView"
    clip: true
    keyNavigationEnabled: false
    // The rows draw the current one themselves. The view's own highlight, though empty, glides
    // to the current row at its default speed and redraws the window all the way there: seconds
    // of frames after a search that moves the current row down the page.
    highlightFollowsCurrentItem: false
    activeFocusOnTab: true
    flickDeceleration: 10000
    spacing: Utils.getSizeWithScreenRatio(10)
    // Rows that leave the view wait in a pool and come back for the rows that enter it: a search
    // that changes every row in view, or a scroll, rebinds rows instead of making them (making a
    // row is most of what such a change costs).
    reuseItems: true
    Accessible.role: Accessible.List
    Accessible.name: Utils.textOr(qsTr("call_history_list_accessible_name"), "call_history_list_accessible_name",
                                  "Call history")
    model: historyProxy

    Component.onCompleted: {
        cacheBuffer = Math.max(0, height)
        // A ListView makes its first row current by itself when rows arrive, unless it was
        // told that none is.
        if (!autoSelectFirst)
            currentIndex = -1
    }

    onCountChanged: {
        if (currentIndex < 0 && count > 0 && autoSelectFirst)
            currentIndex = 0
        if (atYBeginning)
            positionViewAtBeginning()
        Qt.callLater(showMoreAtTheEnd)
    }
    onActiveFocusChanged: {
        if (activeFocus && currentIndex < 0 && count > 0 && autoSelectFirst)
            currentIndex = 0
    }
    onCurrentIndexChanged: moveToCurrentItem()
    onAtYEndChanged: {
        if (atYEnd && count > 0)
            historyProxy.displayMore()
    }
    Keys.onPressed: event => {
        if (event.key === Qt.Key_Escape) {
            if (root.escapeReturnsToDialer)
                root.escapeToDialerRequested()
            else if (root.searchBar)
                root.searchBar.forceActiveFocus(Qt.BacktabFocusReason)
            else
                return
            event.accepted = true
        } else if (event.key === Qt.Key_Up) {
            if (root.currentIndex === 0) {
                if (root.navigationUpItem)
                    root.navigationUpItem.forceActiveFocus(Qt.BacktabFocusReason)
                root.lastFocusByNavigationKeyboard = false
            } else if (root.currentIndex > 0) {
                root.currentIndex -= 1
                if (root.currentItem)
                    root.currentItem.forceActiveFocus(Qt.BacktabFocusReason)
                root.lastFocusByNavigationKeyboard = true
            }
            event.accepted = true
        } else if (event.key === Qt.Key_Down) {
            if (root.count > 0) {
                root.currentIndex = Math.min(root.currentIndex + 1, root.count - 1)
                if (root.currentItem)
                    root.currentItem.forceActiveFocus(Qt.TabFocusReason)
                root.lastFocusByNavigationKeyboard = true
            }
            event.accepted = true
        }
    }

    // One notch moves the history as far as it moves any other list of the program.
    WheelStep {
        objectName: "callHistoryWheelStep"
        flickable: root
    }
    // The width of "Call again" in its button, the same for every row: measured once here.
    TextMetrics {
        id: callAgainMetrics

        text: "Call again"
        font.family: DefaultStyle.defaultFont
        font.pixelSize: Typography.p2.pixelSize
        font.weight: Typography.b1.weight
    }
    CallHistoryProxy {
        id: historyProxy

        objectName: "historyProxy"
        filterText: root.searchText
        filterType: root.filterType
        initialDisplayItems: Math.max(20, Math.round(2 * root.height / Utils.getSizeWithScreenRatio(56)))
        displayItemsStep: Math.floor(3 * initialDisplayItems / 2)
        onFilterTextChanged: maxDisplayItems = initialDisplayItems
        onFilterTypeChanged: {
            maxDisplayItems = initialDisplayItems
            root.currentIndex = root.autoSelectFirst && count > 0 ? 0 : -1
            root.positionViewAtBeginning()
        }
        onListAboutToBeReset: root.loading = true
        onModelAboutToBeReset: root.loading = true
        onModelReset: {
            root.loading = false
            root.resultsReceived()
        }
    }

    // Hidden with its indicator: an empty header is still a node the software scene graph walks.
    header: Item {
        width: root.width
        height: busy.visible ? busy.height : 0
        visible: root.loading

        BusyIndicator {
            id: busy

            visible: root.loading
            anchors.horizontalCenter: parent.horizontalCenter
            width: root.busyIndicatorSize
            height: root.busyIndicatorSize
            indicatorColor: DefaultStyle.main1_500_main
        }
    }

    delegate: FocusScope {
        id: entry

        required property var modelData
        required property int index
        readonly property var historyCore: modelData ? modelData.core : null
        readonly property bool outcomeRow: !!historyCore && (historyCore.isNotConnected || historyCore.invalidNumber)
        readonly property string numericTarget: historyCore ? UtilsCpp.getDialNumber(historyCore.remoteAddress) : ""
        // A number, or a colleague's address: what the row's call button calls back.
        readonly property string callBackTarget: historyCore ? UtilsCpp.getCallBackTarget(historyCore.remoteAddress) : ""
        // An outcome row names the party by the number dialled, which its core writes as every
        // row writes a number.
        readonly property string partyText: !historyCore ? ""
                                            : !outcomeRow ? historyCore.displayName
                                            : numericTarget === "" ? "Unknown number"
                                            : historyCore.displayName
        readonly property string reasonText: historyCore ? historyCore.outcomeText : ""
        readonly property bool isConference: !!historyCore && historyCore.isConference
        readonly property string maskedParty: UtilsCpp.maskPhone(partyText, SettingsCpp.privacyMode)
        readonly property bool refused: !!historyCore && [TavrelEnums.CallStatus.Declined, TavrelEnums.CallStatus.DeclinedElsewhere,
                                                         TavrelEnums.CallStatus.Aborted, TavrelEnums.CallStatus.EarlyAborted]
                                                        .indexOf(historyCore.status) >= 0
        readonly property string dateText: historyCore ? UtilsCpp.formatDate(historyCore.date) : ""

        objectName: "callHistoryEntry"
        width: root.width
        // The column's layout misses the change of its lines' visibility made while the row was
        // pooled (the number line of a named party, the outcome and "Call again" of a failed
        // attempt), and the row would keep the height of the entry it showed before: shown
        // again, the column takes its lines in anew.
        ListView.onReused: {
            textColumn.visible = false
            textColumn.visible = true
        }
        // A pooled row keeps nothing of the row it showed: its hover goes, and the keyboard stays
        // in the list as it does when a row goes away.
        ListView.onPooled: {
            // The index is gone by now: the row knows itself whether it was the hovered one.
            if (rowArea.containsMouse)
                root.lastMouseContainsIndex = -1
            if (entry.activeFocus) {
                // Out of the list's focus chain first: the list would hand the focus back to it.
                entry.focus = false
                root.forceActiveFocus()
            }
        }
        // A party with its number line and date needs a little more than the standard row:
        // the row grows to its texts rather than drawing them over its outline.
        height: Math.max(Utils.getSizeWithScreenRatio(outcomeRow ? 112 : 56),
                         textColumn.implicitHeight + Utils.getSizeWithScreenRatio(8))
        visible: !root.loading && !!historyCore

        Rectangle {
            anchors.fill: parent
            radius: Utils.getSizeWithScreenRatio(8)
            visible: root.lastMouseContainsIndex === entry.index || root.currentIndex === entry.index
            color: root.currentIndex === entry.index ? DefaultStyle.surfaceControl : DefaultStyle.surfaceHover
            readonly property bool ring: rowArea.activeFocus && (rowArea.keyboardFocus || root.lastFocusByNavigationKeyboard)
            border.color: ring ? DefaultStyle.focusRingColor : DefaultStyle.borderDefault
            border.width: ring ? Utils.getSizeWithScreenRatio(2) : root.currentIndex === entry.index ? 1 : 0
        }
        MouseArea {
            id: rowArea

            property bool keyboardFocus: FocusHelper.keyboardFocus

            objectName: "callHistoryRow"
            anchors.fill: parent
            hoverEnabled: true
            focus: true
            Accessible.role: Accessible.ListItem
            Accessible.focusable: true
            Accessible.name: Utils.textOr(qsTr("call_history_entry_accessible_name"), "call_history_entry_accessible_name",
                                          "%1 - %2 - %3 - right arrow for call-back button")
                .arg(entry.historyCore && entry.historyCore.isMissed
                     ? Utils.textOr(qsTr("notification_missed_call_title"), "notification_missed_call_title", "Missed call")
                     : entry.historyCore && entry.historyCore.isOutgoing
                       ? Utils.textOr(qsTr("call_outgoing"), "call_outgoing", "Outgoing call")
                       : Utils.textOr(qsTr("call_audio_incoming"), "call_audio_incoming", "Incoming call"))
                .arg(entry.maskedParty).arg(entry.dateText)
            Accessible.onPressAction: root.currentIndex = entry.index
            onEntered: {
                // A pooled row is still under the pointer where it was, showing nothing.
                if (entry.index < 0)
                    return
                if (entry.historyCore && !entry.isConference)
                    root.rowHovered(entry.historyCore.remoteAddress)
                root.lastMouseContainsIndex = entry.index
            }
            onExited: {
                if (root.lastMouseContainsIndex === entry.index)
                    root.lastMouseContainsIndex = -1
            }
            onPressed: {
                root.currentIndex = entry.index
                root.rowActivated(entry.index)
                root.forceActiveFocus()
                root.lastFocusByNavigationKeyboard = false
            }
            Keys.onPressed: event => {
                if (event.key === Qt.Key_Right) {
                    callButton.forceActiveFocus(Qt.TabFocusReason)
                    event.accepted = true
                } else if (event.key === Qt.Key_Menu || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier))) {
                    root.currentIndex = entry.index
                    root.contextMenuRequested(rowArea)
                    event.accepted = true
                }
            }
        }
        RowLayout {
            id: rowLayout

            anchors.fill: parent
            anchors.leftMargin: Utils.getSizeWithScreenRatio(10)
            spacing: Utils.getSizeWithScreenRatio(10)

            Avatar {
                Layout.preferredWidth: Utils.getSizeWithScreenRatio(45)
                Layout.preferredHeight: Utils.getSizeWithScreenRatio(45)
                // A long list: no outer shadow, and the face drawn with the row.
                shadowEnabled: false
                asynchronous: false
                displayNameVal: entry.partyText
                isConference: entry.isConference
            }
            ColumnLayout {
                id: textColumn

                Layout.fillWidth: true
                spacing: Utils.getSizeWithScreenRatio(5)

                Text {
                    objectName: "historyPartyName"
                    Layout.fillWidth: true
                    // The module's text follows its text's width when the text changes (privacy
                    // switched), which the layout does not put right: it keeps the column's, so that
                    // long texts still elide and wrap.
                    width: parent ? parent.width : 0
                    identityText: entry.maskedParty
                    maximumLineCount: 1
                    font.pixelSize: Typography.p1.pixelSize
                    font.weight: Typography.p1.weight
                    color: DefaultStyle.textIvory
                }
                Text {
                    objectName: "historyPartyNumber"
                    visible: !entry.outcomeRow && !!entry.historyCore && entry.historyCore.remoteNumber !== ""
                    Layout.fillWidth: true
                    width: parent ? parent.width : 0
                    identityText: entry.historyCore ? UtilsCpp.maskPhone(entry.historyCore.remoteNumber, SettingsCpp.privacyMode) : ""
                    maximumLineCount: 1
                    font.pixelSize: Typography.p2.pixelSize
                    font.weight: Typography.p2.weight
                    color: DefaultStyle.textSecondary
                }
                Text {
                    objectName: "historyOutcome"
                    visible: entry.outcomeRow
                    Layout.fillWidth: true
                    width: parent ? parent.width : 0
                    identityText: !entry.historyCore ? "" : entry.historyCore.isNotConnected
                                  ? entry.reasonText + " · " + (entry.historyCore.attemptCount === 1
                                                               ? "1 attempt" : "%1 attempts".arg(entry.historyCore.attemptCount))
                                  : entry.reasonText
                    maximumLineCount: 2
                    font.pixelSize: Typography.p2.pixelSize
                    font.weight: Typography.p2.weight
                    color: DefaultStyle.textSecondary
                }
                // A voicemail message dropped into the call, and how that went.
                Text {
                    objectName: "historyVoicemailDrop"
                    visible: text !== ""
                    Layout.fillWidth: true
                    width: parent ? parent.width : 0
                    identityText: entry.historyCore ? (entry.historyCore.voicemailDropText ?? "") : ""
                    maximumLineCount: 1
                    font.pixelSize: Typography.p2.pixelSize
                    font.weight: Typography.p2.weight
                    color: DefaultStyle.textSecondary
                }
                RowLayout {
                    spacing: Utils.getSizeWithScreenRatio(6)

                    EffectImage {
                        objectName: "historyStatusIcon"
                        Layout.preferredWidth: Utils.getSizeWithScreenRatio(12)
                        Layout.preferredHeight: Utils.getSizeWithScreenRatio(12)
                        imageSource: entry.refused ? AppIcons.arrowElbow
                                     : entry.historyCore && entry.historyCore.isMissed && !entry.historyCore.isOutgoing
                                       ? AppIcons.arrowDownLeft
                                       : entry.historyCore && entry.historyCore.isOutgoing ? AppIcons.arrowUpRight : AppIcons.arrowDownLeft
                        colorizationColor: entry.refused || (entry.historyCore && entry.historyCore.isMissed)
                                           ? DefaultStyle.danger_500_main
                                           : entry.historyCore && entry.historyCore.isOutgoing ? DefaultStyle.info_500_main
                                                                                               : DefaultStyle.success_500_main
                        rotation: entry.refused && entry.historyCore && entry.historyCore.isOutgoing ? 180 : 0
                    }
                    Text {
                        objectName: "historyAttemptTime"
                        identityText: entry.dateText
                        maximumLineCount: 1
                        font.pixelSize: Utils.getSizeWithScreenRatio(12)
                        font.weight: Font.Normal
                        color: DefaultStyle.textSecondary
                    }
                    Rectangle {
                        objectName: "callHistoryDndBadge"
                        visible: !!entry.historyCore && entry.historyCore.isDnd
                        implicitWidth: dndText.implicitWidth + Utils.getSizeWithScreenRatio(8)
                        implicitHeight: dndText.implicitHeight + Utils.getSizeWithScreenRatio(2)
                        radius: Utils.getSizeWithScreenRatio(4)
                        color: "transparent"
                        border.width: 1
                        border.color: DefaultStyle.danger_500_main
                        Accessible.role: Accessible.StaticText
                        Accessible.name: Utils.textOr(qsTr("call_history_dnd_badge_accessible_name"),
                                                      "call_history_dnd_badge_accessible_name",
                                                      "Declined while Do not disturb was on")

                        Text {
                            id: dndText

                            anchors.centerIn: parent
                            identityText: Utils.textOr(qsTr("call_history_dnd_badge"), "call_history_dnd_badge", "DND")
                            font.pixelSize: Utils.getSizeWithScreenRatio(10)
                            font.weight: Font.DemiBold
                            color: DefaultStyle.danger_500_main
                        }
                    }
                }
            }
            IconButton {
                objectName: "callHistoryFavoriteButton"
                visible: !!entry.historyCore && entry.historyCore.canFavorite
                Layout.preferredWidth: Utils.getSizeWithScreenRatio(32)
                Layout.preferredHeight: Utils.getSizeWithScreenRatio(32)
                icon.width: Utils.getSizeWithScreenRatio(20)
                icon.height: Utils.getSizeWithScreenRatio(20)
                style: ButtonStyle.noBackground
                activeFocusOnTab: false
                icon.source: entry.historyCore && entry.historyCore.isFavorite ? AppIcons.starFill : AppIcons.star
                contentImageColor: entry.historyCore && entry.historyCore.isFavorite ? DefaultStyle.warning_500_main
                                                                                     : DefaultStyle.textSecondary
                hoveredImageColor: DefaultStyle.warning_700
                Accessible.name: entry.historyCore && entry.historyCore.isFavorite
                                 ? Utils.textOr(qsTr("call_history_remove_from_favorites"), "call_history_remove_from_favorites",
                                                "Remove from favorites")
                                 : Utils.textOr(qsTr("call_history_add_to_favorites"), "call_history_add_to_favorites",
                                                "Add to favorites")
                onClicked: entry.historyCore.lSetFavorite(!entry.historyCore.isFavorite)
            }
            BigButton {
                id: callButton

                readonly property bool dialable: entry.isConference || entry.callBackTarget !== ""

                // A failed attempt offers "Call again" under its reason, where the words have
                // room; other rows keep the round call button at the end of the row.
                parent: entry.outcomeRow ? textColumn : rowLayout
                Layout.alignment: entry.outcomeRow ? Qt.AlignLeft : Qt.AlignVCenter
                // The label's room follows the button's width, which follows the label: without
                // a width of its own the words never get room and only the icon shows.
                Layout.preferredWidth: entry.outcomeRow ? Math.ceil(callAgainMetrics.advanceWidth) + icon.width + spacing
                                                          + leftPadding + rightPadding + Utils.getSizeWithScreenRatio(6)
                                                        : -1
                Layout.minimumWidth: entry.outcomeRow ? Layout.preferredWidth : implicitWidth
                Layout.preferredHeight: entry.outcomeRow ? Utils.getSizeWithScreenRatio(28) : -1
                leftPadding: Utils.getSizeWithScreenRatio(entry.outcomeRow ? 8 : 20)
                rightPadding: Utils.getSizeWithScreenRatio(entry.outcomeRow ? 10 : 20)
                topPadding: Utils.getSizeWithScreenRatio(entry.outcomeRow ? 4 : 11)
                bottomPadding: Utils.getSizeWithScreenRatio(entry.outcomeRow ? 4 : 11)
                icon.width: Utils.getSizeWithScreenRatio(entry.outcomeRow ? 16 : 24)
                icon.height: Utils.getSizeWithScreenRatio(entry.outcomeRow ? 16 : 24)

                objectName: "callHistoryCallButton"
                visible: !!entry.historyCore && (!entry.isConference || !SettingsCpp.disableMeetingsFeature)
                enabled: !!entry.historyCore && (entry.isConference || (dialable && !(root.inFlightDialTarget !== ""
                                                                                       && root.dialLatch.holds(entry.callBackTarget))))
                style: ButtonStyle.noBackground
                activeFocusOnTab: false
                icon.source: AppIcons.phone
                text: entry.outcomeRow ? "Call again" : ""
                textSize: Typography.p2.pixelSize
                Layout.rightMargin: Utils.getSizeWithScreenRatio(entry.outcomeRow ? 0 : 6)
                Accessible.name: entry.outcomeRow ? "Call again " + entry.maskedParty
                                                  : UtilsCpp.maskPhone(Utils.textOr(qsTr("call_name_accessible_button"), "call_name_accessible_button",
                                                                                    "Call %1").arg(entry.maskedParty), SettingsCpp.privacyMode)
                Accessible.description: dialable ? "" : "This caller can't be called back"
                Keys.onLeftPressed: {
                    rowArea.forceActiveFocus(Qt.BacktabFocusReason)
                    root.lastFocusByNavigationKeyboard = true
                }
                onActiveFocusChanged: {
                    if (!activeFocus) {
                        focus = false
                        rowArea.focus = true
                    }
                }
                onClicked: {
                    if (!entry.historyCore)
                        return
                    if (entry.isConference) {
                        const window = UtilsCpp.getOrCreateCallsWindow()
                        if (window && typeof window.setupConference === "function")
                            window.setupConference(entry.historyCore.conferenceInfo)
                        UtilsCpp.smartShowWindow(window)
                        return
                    }
                    root.callBack(entry.historyCore)
                }
            }
        }
    }
}
