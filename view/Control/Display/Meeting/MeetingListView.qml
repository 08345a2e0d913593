import QtQuick
import QtQuick as Quick
import QtQuick.Controls.Basic as Control
import Qt5Compat.GraphicalEffects
import CustomControls
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// The default account's meetings by day: month headings, a week label where a week starts, the
// day at a day's first meeting, a card per meeting and a row for today when it has none. Rows
// are paged in as the user scrolls. Selection follows the current row; "Delete meeting" only
// asks the host, which confirms. Subjects may come from someone else's invitation: plain text.
ListView {
    id: root

    property string searchBarText: ""
    property bool hoverEnabled: true
    property var selectedConference: null
    property var confToBeSelected: null
    // A meeting asked for before the list held it (one just created): selected by the reload
    // that brings it.
    property var awaitedConference: null
    property bool loading: false
    readonly property bool haveCurrentDate: confInfoProxy.haveCurrentDate
    property real busyIndicatorSize: Utils.getSizeWithScreenRatio(60)
    readonly property real rowUnit: Utils.getSizeWithScreenRatio(63)
    // The one row that Tab reaches: the first meeting at or after the current row, else the
    // last one before it; -1 without meetings.
    readonly property int tabStopIndex: {
        const start = Math.max(0, currentIndex)
        const after = findMeetingIndex(start, 1)
        return after >= 0 ? after : findMeetingIndex(start - 1, -1)
    }
    readonly property alias proxy: confInfoProxy
    // While the list scrolls itself to its current row: its rows are not where they will stand.
    // Once false, the list stays put: a scroll superseded by a newer one is stopped, not left to
    // pull the view towards the row it aimed at before.
    readonly property bool positioning: moveAnimation.running
    // Moves on every change of the rows: a row reads its own meeting and its previous row's
    // through the model by index, and a search that brings rows back moves them under delegates
    // that would otherwise keep what they read before.
    property int revision: 0

    signal meetingDeletionRequested(var confInfo, bool canCancel)

    function tr(id: string, english: string): string {
        return Utils.textOr(qsTr(id), id, english)
    }
    function selectIndex(index: int): void {
        currentIndex = index
    }
    function meetingAt(index: int): var {
        if (index < 0 || index >= count)
            return null
        const gui = confInfoProxy.getAt(index)
        return gui && gui.core && gui.core.haveModel ? gui : null
    }
    function findMeetingIndex(from: int, step: int): int {
        // count is read so that the binding of tabStopIndex follows the rows.
        for (let index = from; index >= 0 && index < count; index += step)
            if (meetingAt(index) !== null)
                return index
        return -1
    }
    function focusMeeting(index: int, reason: var): bool {
        if (index < 0)
            return false
        positionViewAtIndex(index, ListView.Contain)
        const row = itemAtIndex(index)
        if (!row)
            return false
        row.focusRow(reason)
        return true
    }
    function activateMeeting(index: int): void {
        const gui = meetingAt(index)
        if (gui && gui.core.state !== TavrelEnums.ConferenceInfoState.Cancelled)
            selectIndex(index)
    }
    function resetSelections(): void {
        selectedConference = null
        currentIndex = -1
    }
    // The meeting is found by its object or its address (a reload makes new objects for the
    // same meetings); the selection takes the list's own handle, so that its row shows selected.
    function selectData(confInfoGui: var): void {
        const index = confInfoProxy.loadUntil(confInfoGui)
        currentIndex = index
        if (index < 0 || !confInfoGui || !confInfoGui.core || !confInfoGui.core.haveModel)
            return
        const listed = meetingAt(index)
        selectedConference = listed && listed.core !== confInfoGui.core ? listed : confInfoGui
    }
    // Selects the meeting now when it is listed, else once a reload lists it.
    function selectMeeting(confInfoGui: var): void {
        awaitedConference = null
        if (confInfoProxy.loadUntil(confInfoGui) >= 0)
            selectData(confInfoGui)
        else
            awaitedConference = confInfoGui
    }
    function scrollToCurrentDate(): void {
        currentIndex = -1
        selectData(confInfoProxy.getCurrentDateConfInfo())
        moveToCurrentItem()
    }
    // Scrolls just enough to show the whole current row, animated from where the view was.
    function moveToCurrentItem(): void {
        if (currentIndex < 0)
            return
        const from = contentY
        moveAnimation.stop()
        positionViewAtIndex(currentIndex, ListView.Contain)
        const to = contentY
        if (from === to)
            return
        moveAnimation.from = from
        moveAnimation.to = to
        moveAnimation.start()
    }

    objectName: "meetingListView"
    clip: true
    cacheBuffer: Math.max(0, height / 2)
    spacing: Utils.getSizeWithScreenRatio(8)
    highlightFollowsCurrentItem: false
    keyNavigationEnabled: false
    currentIndex: -1
    Accessible.role: Accessible.List
    Accessible.name: tr("meeting_list_accessible_name", "Meetings")

    model: ConferenceInfoProxy {
        id: confInfoProxy

        filterText: root.searchBarText
        filterType: ConferenceInfoProxy.None
        // About two view heights of plain rows, never fewer than 20; half of it per step.
        initialDisplayItems: Math.max(20, Math.floor(2 * root.height / root.rowUnit + 0.5))
        displayItemsStep: Math.trunc(initialDisplayItems / 2)
        onModelAboutToBeReset: {
            root.confToBeSelected = root.selectedConference
            root.loading = true
        }
        onModelReset: {
            root.loading = false
            const awaited = root.awaitedConference
            if (awaited && confInfoProxy.loadUntil(awaited) >= 0) {
                root.awaitedConference = null
                root.selectData(awaited)
            } else if (root.confToBeSelected) {
                root.selectData(root.confToBeSelected)
            } else {
                root.selectData(confInfoProxy.getCurrentDateConfInfo())
            }
        }
        onConferenceInfoCreated: confInfo => root.selectData(confInfo)
        onConferenceInfoUpdated: confInfo => root.selectData(confInfo)
    }

    Connections {
        target: confInfoProxy
        // A current row that leaves the list (its meeting deleted, or no longer shown) takes the
        // selection with it: the view would make the row moving up into its place current, and
        // so select a meeting the user never picked.
        function onRowsAboutToBeRemoved(parent, first, last) {
            if (root.currentIndex >= first && root.currentIndex <= last)
                root.currentIndex = -1
        }
        function onRowsInserted() { root.revision++ }
        function onRowsRemoved() { root.revision++ }
        function onRowsMoved() { root.revision++ }
        function onLayoutChanged() { root.revision++ }
        function onDataChanged() { root.revision++ }
        function onModelReset() { root.revision++ }
    }

    Component.onCompleted: confInfoProxy.invalidate()
    onCurrentItemChanged: {
        moveToCurrentItem()
        if (currentItem)
            selectedConference = currentItem.itemGui
    }
    onCurrentIndexChanged: if (currentIndex === -1) resetSelections()
    onAtYEndChanged: if (atYEnd && count > 0) confInfoProxy.displayMore()

    // Not alwaysRunToEnd: stopped that way it reads as not running yet goes on moving contentY
    // to its old end, over the newer position and unseen by positioning.
    NumberAnimation {
        id: moveAnimation

        target: root
        property: "contentY"
        duration: 500
        easing.type: Easing.OutExpo
    }

    Keys.onUpPressed: event => {
                          if (count > 0)
                              selectIndex(currentIndex > 0 ? currentIndex - 1 : count - 1)
                          event.accepted = true
                      }
    Keys.onDownPressed: event => {
                            if (count > 0)
                                selectIndex(currentIndex >= 0 && currentIndex < count - 1 ? currentIndex + 1 : 0)
                            event.accepted = true
                        }

    header: Item {
        width: root.width
        height: root.loading ? root.busyIndicatorSize : 0

        BusyIndicator {
            objectName: "meetingListBusy"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: root.loading
            indicatorWidth: root.busyIndicatorSize
            indicatorHeight: root.busyIndicatorSize
            indicatorColor: DefaultStyle.main1_500_main
        }
    }
    footer: Item {
        width: root.width
        height: Utils.getSizeWithScreenRatio(38)
    }

    section.property: "$sectionMonth"
    section.criteria: ViewSection.FullString
    section.delegate: MonthHeadings.meetingMonth

    Control.ScrollBar.vertical: ScrollBar {
        objectName: "meetingListScrollBar"
        anchors.right: parent.right
        anchors.rightMargin: Utils.getSizeWithScreenRatio(8)
        active: true
        interactive: true
        policy: root.contentHeight > root.height ? Control.ScrollBar.AlwaysOn : Control.ScrollBar.AlwaysOff
    }

    delegate: FocusScope {
        id: row

        required property var model
        required property int index
        readonly property var itemGui: (root.revision, model["$modelData"], confInfoProxy.getAt(index))
        readonly property var core: itemGui ? itemGui.core : null
        readonly property string week: (root.revision, confInfoProxy.data(confInfoProxy.index(index, 0), Qt.DisplayRole + 2) ?? "")
        readonly property var dateTime: core ? core.dateTime : UtilsCpp.getCurrentDateTimeLocal()
        readonly property var endDateTime: core ? core.endDateTime : UtilsCpp.getCurrentDateTimeLocal()
        readonly property string day: UtilsCpp.toDateDayNameString(dateTime)
        readonly property string dateString: UtilsCpp.toDateString(dateTime)
        // Read through the model: the previous delegate may not exist.
        readonly property var previousGui: index > 0 ? (root.revision, confInfoProxy.getAt(index - 1)) : null
        readonly property string previousDateString: index <= 0 ? ""
            : UtilsCpp.toDateString(previousGui && previousGui.core ? previousGui.core.dateTime : UtilsCpp.getCurrentDateTimeLocal())
        readonly property string previousWeek: index <= 0 ? ""
            : (root.revision, confInfoProxy.data(confInfoProxy.index(index - 1, 0), Qt.DisplayRole + 2) ?? "")
        readonly property bool haveModel: core ? core.haveModel : false
        readonly property bool isCanceled: core ? core.state === TavrelEnums.ConferenceInfoState.Cancelled : false
        readonly property bool isSelected: core ? (root.selectedConference !== null && root.selectedConference.core === core)
                                                : (!root.selectedConference || !root.selectedConference.core)
        readonly property bool showWeek: index === 0 || week !== previousWeek
        readonly property real topOffset: showWeek ? Utils.getSizeWithScreenRatio(16) : 0
        readonly property bool firstOfDay: previousDateString === "" || previousDateString !== dateString
        property var isMeObj: core ? UtilsCpp.isMe(core.organizerAddress) : null
        // The organizer check has answered: canCancel is its finding, not the default.
        readonly property bool organizerChecked: isMeObj !== null && isMeObj.answered
        readonly property bool canCancel: isMeObj !== null && isMeObj.value === true && !isCanceled
                                          && UtilsCpp.daysOffset(UtilsCpp.getCurrentDateTimeLocal(), endDateTime) >= 0
        readonly property string timeLine: isCanceled ? root.tr("meeting_info_cancelled", "Meeting canceled")
            : UtilsCpp.toDateHourString(dateTime) + " - " + UtilsCpp.toDateHourString(endDateTime)

        function focusRow(reason: var): void {
            if (pointerArea.item)
                pointerArea.item.forceActiveFocus(reason)
        }

        objectName: "meetingRow" + index
        width: root.width
        height: root.rowUnit + (showWeek ? weekLabel.height + topOffset : 0)
        enabled: haveModel
        visible: !root.loading

        Column {
            anchors.fill: parent

            Text {
                id: weekLabel

                objectName: "meetingWeekLabel"
                width: row.width
                visible: row.showWeek
                height: visible ? Utils.getSizeWithScreenRatio(19) : 0
                leftPadding: Utils.getSizeWithScreenRatio(55)
                wrapMode: Quick.Text.NoWrap
                text: row.week
                color: DefaultStyle.main2_500_main
                font: Typography.p1
            }
            Item {
                width: 1
                height: row.topOffset
                visible: row.showWeek
            }
            Row {
                height: root.rowUnit
                spacing: Utils.getSizeWithScreenRatio(23)

                Item {
                    width: Utils.getSizeWithScreenRatio(32)
                    height: Utils.getSizeWithScreenRatio(51)

                    Column {
                        objectName: "meetingDayColumn"
                        visible: row.firstOfDay
                        spacing: 0

                        Text {
                            width: Utils.getSizeWithScreenRatio(32)
                            horizontalAlignment: Quick.Text.AlignHCenter
                            wrapMode: Quick.Text.NoWrap
                            text: UtilsCpp.capitalizeWords(row.day.substring(0, 3) + ".")
                            color: DefaultStyle.main2_500_main
                            font: Typography.p1
                        }
                        Rectangle {
                            objectName: "meetingDayCircle"
                            readonly property bool today: UtilsCpp.isCurrentDay(row.dateTime)

                            width: Utils.getSizeWithScreenRatio(32)
                            height: width
                            radius: width / 2
                            color: today ? DefaultStyle.main1_500_main : "transparent"

                            Text {
                                anchors.centerIn: parent
                                wrapMode: Quick.Text.NoWrap
                                text: UtilsCpp.toDateDayString(row.dateTime)
                                color: parent.today ? DefaultStyle.grey_0 : DefaultStyle.main2_500_main
                                font.pixelSize: Utils.getSizeWithScreenRatio(20)
                            }
                        }
                    }
                }
                Item {
                    id: cardArea

                    width: Utils.getSizeWithScreenRatio(265)
                    height: root.rowUnit

                    Rectangle {
                        id: card

                        objectName: "meetingCard"
                        anchors.fill: parent
                        visible: row.haveModel || root.currentIndex === row.index
                        radius: Utils.getSizeWithScreenRatio(10)
                        color: row.isSelected ? DefaultStyle.main2_200 : DefaultStyle.grey_0
                        border.color: DefaultStyle.main2_900
                        border.width: pointerArea.item && pointerArea.item.keyboardFocus ? Utils.getSizeWithScreenRatio(3) : 0
                    }
                    DropShadow {
                        anchors.fill: card
                        source: card
                        visible: row.haveModel
                        horizontalOffset: 0
                        verticalOffset: 0
                        radius: 8
                        samples: 17
                        color: Qt.rgba(0, 0, 0, 0.2)
                        z: -1
                    }
                    Column {
                        visible: row.haveModel
                        anchors.fill: parent
                        anchors.leftMargin: Utils.getSizeWithScreenRatio(16)
                        anchors.rightMargin: Utils.getSizeWithScreenRatio(16)
                        anchors.topMargin: Utils.getSizeWithScreenRatio(10)
                        anchors.bottomMargin: Utils.getSizeWithScreenRatio(10)
                        spacing: Utils.getSizeWithScreenRatio(2)

                        Row {
                            width: parent.width
                            spacing: Utils.getSizeWithScreenRatio(8)

                            EffectImage {
                                id: confIcon

                                width: Utils.getSizeWithScreenRatio(24)
                                height: width
                                imageSource: AppIcons.videoconference
                                colorizationColor: DefaultStyle.main2_600
                            }
                            Text {
                                objectName: "meetingSubject"
                                width: parent.width - confIcon.width - parent.spacing
                                anchors.verticalCenter: parent.verticalCenter
                                wrapMode: Quick.Text.NoWrap
                                textFormat: Text.PlainText
                                text: row.core ? row.core.subject : ""
                                color: DefaultStyle.main2_700
                                font: Typography.p2
                            }
                        }
                        Text {
                            objectName: "meetingTimeLine"
                            width: parent.width
                            wrapMode: Quick.Text.NoWrap
                            text: row.timeLine
                            color: row.isCanceled ? DefaultStyle.danger_500_main : DefaultStyle.main2_500_main
                            font: Typography.p1
                        }
                    }
                    Text {
                        objectName: "meetingNoMeetingToday"
                        visible: !row.haveModel
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.left: parent.left
                        anchors.leftMargin: Utils.getSizeWithScreenRatio(16)
                        wrapMode: Quick.Text.NoWrap
                        lineHeightMode: Quick.Text.FixedHeight
                        lineHeight: Utils.getSizeWithScreenRatio(18)
                        text: root.tr("meetings_list_no_meeting_for_today", "No meeting for today")
                        color: DefaultStyle.main2_700
                        font: Typography.p2
                    }
                    Loader {
                        id: pointerArea

                        anchors.fill: parent
                        active: row.haveModel
                        sourceComponent: rowArea
                    }
                }
            }
        }

        Component {
            id: rowArea

            MouseArea {
                id: area

                readonly property bool keyboardFocus: FocusHelper.keyboardFocus

                function openPopup(x: real, y: real, byKeyboard: bool): void {
                    deletePopup.x = x
                    deletePopup.y = y
                    deletePopup.openedByKeyboard = byKeyboard
                    deletePopup.open()
                }

                objectName: "meetingListRow"
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                hoverEnabled: root.hoverEnabled
                cursorShape: row.isCanceled ? Qt.ArrowCursor : Qt.PointingHandCursor
                activeFocusOnTab: row.index === root.tabStopIndex
                Accessible.role: Accessible.ListItem
                Accessible.focusable: true
                Accessible.selectable: true
                Accessible.selected: row.isSelected
                Accessible.name: [row.core ? row.core.subject : "", row.dateString, row.timeLine].filter(p => p !== "").join(", ")
                Accessible.onPressAction: root.activateMeeting(row.index)
                onPressed: mouse => forceActiveFocus(Qt.MouseFocusReason)
                onClicked: mouse => {
                               if (mouse.button === Qt.RightButton)
                                   openPopup(mouse.x, mouse.y, false)
                               else if (!row.isCanceled)
                                   root.selectIndex(row.index)
                           }
                Keys.onPressed: event => {
                                    if (event.key === Qt.Key_Enter || event.key === Qt.Key_Return || event.key === Qt.Key_Space) {
                                        root.activateMeeting(row.index)
                                    } else if (event.key === Qt.Key_Up || event.key === Qt.Key_Down) {
                                        const up = event.key === Qt.Key_Up
                                        const next = root.findMeetingIndex(row.index + (up ? -1 : 1), up ? -1 : 1)
                                        if (next >= 0) {
                                            root.activateMeeting(next)
                                            root.focusMeeting(next, up ? Qt.BacktabFocusReason : Qt.TabFocusReason)
                                        }
                                    } else if (event.key === Qt.Key_Menu
                                               || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier))) {
                                        openPopup(0, area.height, true)
                                    } else {
                                        return
                                    }
                                    event.accepted = true
                                }

                Popup {
                    id: deletePopup

                    property bool openedByKeyboard: false
                    property bool hadFocus: false

                    objectName: "meetingDeletePopup"
                    parent: area
                    padding: Utils.getSizeWithScreenRatio(10)
                    closePolicy: Control.Popup.CloseOnPressOutside | Control.Popup.CloseOnPressOutsideParent | Control.Popup.CloseOnEscape
                    onOpened: {
                        if (openedByKeyboard)
                            deleteButton.forceActiveFocus(Qt.TabFocusReason)
                        openedByKeyboard = false
                    }
                    onAboutToHide: hadFocus = deleteButton.activeFocus
                    onClosed: {
                        const window = area.Window.window
                        const focused = window ? window.activeFocusItem : null
                        if (hadFocus && (!focused || (window && focused === window.contentItem)) && area.visible)
                            area.forceActiveFocus(Qt.TabFocusReason)
                        hadFocus = false
                    }
                    contentItem: IconLabelButton {
                        id: deleteButton

                        objectName: "meetingDeleteButton"
                        style: ButtonStyle.hoveredBackgroundRed
                        icon.source: AppIcons.trashCan
                        text: root.tr("meeting_info_delete", "Delete meeting")
                        onClicked: {
                            if (row.itemGui)
                                root.meetingDeletionRequested(row.itemGui, row.canCancel)
                            deletePopup.close()
                        }
                    }
                }
            }
        }
    }
}
