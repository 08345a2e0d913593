import QtQuick
import QtQuick.Controls.Basic as Control
import QtQuick.Layouts
import ConstantsCpp
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// A strip of month pages from this month to five years ahead in which one day, today or later,
// is picked. The grid's locale is fixed (weeks begin on Sunday, English weekday names); titles,
// numbers and accessible names follow the application's locale. Day cells are found by their
// object name "focusDay": Left and Right walk the tab chain and turn the page at its ends.
ListView {
    id: root

    property var selectedDate
    readonly property var currentDate: new Date()
    // The model's count is read so that the values follow once its range is set.
    property int currentMonth: calendarModel.count > 0 ? calendarModel.monthAt(currentIndex) + 1 : 0
    property int currentYear: calendarModel.count > 0 ? calendarModel.yearAt(currentIndex) : 0

    function previousMonth(): void {
        if (currentIndex > 0)
            currentIndex = currentIndex - 1
    }
    function nextMonth(): void {
        if (currentIndex < count - 1)
            currentIndex = currentIndex + 1
    }
    // Checked at the moment of the pick: a calendar left open past midnight refuses yesterday.
    function pick(date: var): void {
        if (UtilsCpp.daysOffset(new Date(), date) >= 0)
            selectedDate = date
    }

    orientation: ListView.Horizontal
    snapMode: ListView.SnapOneItem
    clip: true
    highlightMoveDuration: 100
    keyNavigationEnabled: false
    currentIndex: 0
    onCurrentYearChanged: console.debug("currentyear", currentYear)
    onCurrentMonthChanged: console.debug("current month", currentMonth)

    model: Control.CalendarModel {
        id: calendarModel

        from: new Date()
        to: UtilsCpp.addYears(new Date(), 5)
    }

    delegate: FocusScope {
        id: page

        required property int index
        required property int year
        required property int month
        readonly property bool isCurrentIndex: index === root.currentIndex

        width: root.width
        height: root.height
        onIsCurrentIndexChanged: {
            if (isCurrentIndex)
                monthGrid.forceActiveFocus()
        }

        ColumnLayout {
            anchors.fill: parent
            spacing: Utils.getSizeWithScreenRatio(18)

            RowLayout {
                Layout.fillWidth: true
                spacing: Utils.getSizeWithScreenRatio(38)

                Text {
                    objectName: "calendarTitle"
                    text: UtilsCpp.toDateMonthAndYearString(new Date(page.year, page.month, 15))
                    font.pixelSize: Typography.p2l.pixelSize
                    font.weight: Typography.p2l.weight
                    font.capitalization: Font.Capitalize
                    wrapMode: Text.NoWrap
                }
                Item {
                    Layout.fillWidth: true
                }
                Button {
                    id: previousButton

                    objectName: "previousButton"
                    style: ButtonStyle.noBackground
                    icon.source: AppIcons.leftArrow
                    icon.width: width
                    icon.height: height
                    padding: 0
                    Layout.preferredWidth: Utils.getSizeWithScreenRatio(20)
                    Layout.preferredHeight: Utils.getSizeWithScreenRatio(20)
                    Accessible.name: Utils.textOr(qsTr("calendar_previous_month_accessible_name"), "calendar_previous_month_accessible_name",
                                                  "Previous month")
                    onClicked: root.previousMonth()
                }
                Button {
                    id: nextButton

                    objectName: "nextButton"
                    style: ButtonStyle.noBackground
                    icon.source: AppIcons.rightArrow
                    icon.width: width
                    icon.height: height
                    padding: 0
                    Layout.preferredWidth: Utils.getSizeWithScreenRatio(20)
                    Layout.preferredHeight: Utils.getSizeWithScreenRatio(20)
                    Accessible.name: Utils.textOr(qsTr("calendar_next_month_accessible_name"), "calendar_next_month_accessible_name",
                                                  "Next month")
                    onClicked: root.nextMonth()
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: Utils.getSizeWithScreenRatio(12)

                Control.DayOfWeekRow {
                    Layout.fillWidth: true
                    locale: monthGrid.locale
                    delegate: Text {
                        required property string shortName

                        text: shortName
                        color: DefaultStyle.main2_600
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        wrapMode: Text.NoWrap
                        font.pixelSize: Utils.getSizeWithScreenRatio(12)
                        font.weight: Utils.getSizeWithScreenRatio(300)
                    }
                }
                Control.MonthGrid {
                    id: monthGrid

                    objectName: "monthGrid"
                    focus: true
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    year: page.year
                    month: page.month
                    locale: Qt.locale(ConstantsCpp.DefaultLocale)
                    onClicked: date => root.pick(date)

                    delegate: FocusScope {
                        id: cell

                        required property var model
                        required property int index
                        readonly property var date: model.date
                        readonly property bool isPast: pastAtCreation
                        readonly property bool isSelectedDay: root.selectedDate !== undefined && root.selectedDate !== null
                                                              && UtilsCpp.datesAreEqual(root.selectedDate, date)
                        readonly property bool isToday: UtilsCpp.isCurrentDay(date)
                        // Fixed when the cell is made: a page kept open past midnight keeps it.
                        property bool pastAtCreation: false

                        objectName: "focusDay"
                        implicitWidth: Utils.getSizeWithScreenRatio(30)
                        implicitHeight: Utils.getSizeWithScreenRatio(30)
                        activeFocusOnTab: !isPast
                        focus: (UtilsCpp.isCurrentMonth(date) && UtilsCpp.isCurrentDay(date)) || index === 0
                        Component.onCompleted: pastAtCreation = UtilsCpp.daysOffset(new Date(), date) < 0

                        Accessible.role: Accessible.Button
                        Accessible.name: date.toLocaleDateString(Qt.locale(AppCpp.localeAsString), "dddd d MMMM yyyy")
                        Accessible.checkable: true
                        Accessible.checked: isSelectedDay
                        Accessible.onPressAction: {
                            if (!cell.isPast)
                                monthGrid.clicked(cell.date)
                        }

                        Keys.onPressed: event => {
                            if (cell.isPast)
                                return
                            if (event.key === Qt.Key_Space || event.key === Qt.Key_Enter || event.key === Qt.Key_Return) {
                                monthGrid.clicked(cell.date)
                                event.accepted = true
                            } else if (event.key === Qt.Key_Left) {
                                const previous = cell.nextItemInFocusChain(false)
                                if (!previous || previous.objectName !== "focusDay")
                                    previousButton.clicked()
                                else
                                    previous.forceActiveFocus(Qt.BacktabFocusReason)
                                event.accepted = true
                            } else if (event.key === Qt.Key_Right) {
                                const next = cell.nextItemInFocusChain()
                                if (!next || next.objectName !== "focusDay")
                                    nextButton.clicked()
                                else
                                    next.forceActiveFocus(Qt.TabFocusReason)
                                event.accepted = true
                            }
                        }

                        MouseArea {
                            id: hoverArea

                            objectName: "hoveringArea"
                            anchors.fill: parent
                            hoverEnabled: !cell.isPast
                            acceptedButtons: cell.isPast ? Qt.NoButton : Qt.LeftButton
                            cursorShape: !cell.isPast && containsMouse ? Qt.PointingHandCursor : Qt.ArrowCursor
                            onPressed: mouse => {
                                cell.forceActiveFocus(Qt.MouseFocusReason)
                                console.debug("focus day")
                                mouse.accepted = false
                            }
                        }
                        Rectangle {
                            objectName: "dayCircle"
                            anchors.centerIn: parent
                            width: Utils.getSizeWithScreenRatio(30)
                            height: Utils.getSizeWithScreenRatio(30)
                            radius: Utils.getSizeWithScreenRatio(50)
                            color: cell.isSelectedDay ? DefaultStyle.main1_500_main : "transparent"
                            // Drawn light: the default black would vanish on the popup's dark card.
                            border.color: DefaultStyle.main2_600
                            border.width: cell.activeFocus || hoverArea.containsMouse ? 1 : 0
                        }
                        Text {
                            objectName: "dayNumber"
                            anchors.centerIn: parent
                            text: UtilsCpp.toDateDayString(cell.date)
                            wrapMode: Text.NoWrap
                            font.pixelSize: Utils.getSizeWithScreenRatio(12)
                            font.weight: Utils.getSizeWithScreenRatio(300)
                            color: cell.isSelectedDay ? DefaultStyle.grey_0
                                 : cell.isToday ? DefaultStyle.main1_500_main
                                 : UtilsCpp.dateIsInMonth(cell.date, root.currentMonth, root.currentYear) ? DefaultStyle.main2_700
                                 : DefaultStyle.main2_400
                        }
                    }
                }
            }
        }
    }
}
