import QtQuick
import QtQuick.Controls.Basic as Control
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// The time-of-day picker: an editable "hh:mm" field over the styled combo box whose list holds
// the day's 48 half hours. The value is kept within the optional bounds minTime and maxTime. A
// typed time reaches the value when the field loses the focus or on Enter; an hour above 23 or
// a minute above 59 is refused there: the field says so and the time stays what it was.
ComboBox {
    id: root

    property var selectedDateTime
    property string selectedTimeString: ""
    readonly property int selectedHour: partOf(input.text, 0)
    readonly property int selectedMin: partOf(input.text, 1)
    property alias contentText: input
    property var minTime
    property var maxTime
    // The last typed text that was no time of day; empty once a time is accepted.
    property string refusedText: ""
    readonly property bool refused: refusedText !== ""
    readonly property string refusalText: Utils.textOr(qsTr("meeting_schedule_time_refused_tooltip"), "meeting_schedule_time_refused_tooltip",
                                                       "%1 is not a time of day: enter 00:00 to 23:59").arg(refusedText)

    function isSet(value: var): bool {
        return value !== undefined && value !== null && !isNaN(value)
    }
    function partOf(text: string, index: int): int {
        const parts = text.split(":")
        const value = parseInt(parts.length > index ? parts[index] : "", 10)
        return isNaN(value) ? 0 : value
    }
    function dateTimeAt(hour: int, minute: int): var {
        return UtilsCpp.createDateTime(isSet(selectedDateTime) ? selectedDateTime : new Date(), hour, minute)
    }
    // The field's text becomes the time, unless it is no time of day.
    function commitTyped(): void {
        root.listView.currentIndex = -1
        if (input.text === selectedTimeString)
            return
        const hour = selectedHour
        const minute = selectedMin
        if (hour > 23 || minute > 59) {
            refusedText = input.text
            input.text = selectedTimeString
            return
        }
        refusedText = ""
        selectedDateTime = dateTimeAt(hour, minute)
    }
    function pickRow(index: int): void {
        root.listView.currentIndex = index
        refusedText = ""
        selectedDateTime = dateTimeAt(Math.floor(index / 2), index % 2 === 0 ? 0 : 30)
        root.popup.close()
    }

    editable: true
    indicatorRightMargin: Utils.getSizeWithScreenRatio(10)
    borderColor: refused ? DefaultStyle.danger_500_main : DefaultStyle.borderDefault
    activeFocusedBorderColor: refused ? DefaultStyle.danger_500_main : DefaultStyle.accent
    popup.width: Utils.getSizeWithScreenRatio(73)
    popup.height: Math.min(Utils.getSizeWithScreenRatio(204), root.listView.contentHeight)
    popup.closePolicy: Control.Popup.CloseOnPressOutsideParent | Control.Popup.CloseOnPressOutside | Control.Popup.CloseOnEscape
    // The day's half hours; the list's rows are this box's own (set once it is built: the base
    // box binds its list to its model while the popup is shown).
    model: 48
    Component.onCompleted: root.listView.delegate = timeRow

    Component {
        id: timeRow

        Item {
            id: row

            required property int index
            readonly property var dateTime: root.dateTimeAt(Math.floor(index / 2), index % 2 === 0 ? 0 : 30)
            readonly property bool shown: !root.isSet(root.minTime) || UtilsCpp.timeOffset(root.minTime, dateTime) > 0

            objectName: "timeRow"
            // As wide as the list: the popup is narrower than the box.
            width: ListView.view ? ListView.view.width : root.width
            height: shown ? Utils.getSizeWithScreenRatio(25) : 0
            visible: shown
            Accessible.role: Accessible.MenuItem
            Accessible.name: rowText.text
            Accessible.onPressAction: root.pickRow(index)

            Text {
                id: rowText

                anchors.fill: parent
                text: Qt.formatDateTime(row.dateTime, "hh:mm")
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                wrapMode: Text.NoWrap
                font.pixelSize: Typography.p1.pixelSize
                font.weight: Typography.p1.weight
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: root.pickRow(row.index)
            }
        }
    }

    // Emptied first so that the field shows the result even when it equals the time shown
    // before the user typed something else; each clamp runs this once more.
    onSelectedDateTimeChanged: {
        selectedTimeString = ""
        if (!isSet(selectedDateTime))
            return
        if (isSet(minTime) && UtilsCpp.timeOffset(minTime, selectedDateTime) < 0) {
            selectedDateTime = minTime
            return
        }
        if (isSet(maxTime) && UtilsCpp.timeOffset(maxTime, selectedDateTime) > 0) {
            selectedDateTime = maxTime
            return
        }
        selectedTimeString = Qt.formatDateTime(selectedDateTime, "hh:mm")
    }
    onSelectedTimeStringChanged: input.text = selectedTimeString

    Connections {
        target: root.popup
        function onOpened(): void {
            input.forceActiveFocus()
        }
    }

    Control.ToolTip.visible: refused && (root.hovered || input.activeFocus)
    Control.ToolTip.text: refusalText

    contentItem: TextInput {
        id: input

        objectName: "timeInput"
        inputMask: "00:00"
        horizontalAlignment: TextInput.AlignHCenter
        verticalAlignment: TextInput.AlignVCenter
        color: DefaultStyle.main2_600
        selectionColor: DefaultStyle.main1_500_main
        selectedTextColor: DefaultStyle.grey_0
        font.family: DefaultStyle.defaultFont
        font.pixelSize: Typography.p2l.pixelSize
        font.weight: Typography.p2l.weight
        Accessible.role: Accessible.EditableText
        Accessible.name: root.accessibleLabel
        Accessible.description: root.refused ? root.refusalText : ""

        onActiveFocusChanged: {
            if (activeFocus)
                selectAll()
            else
                root.commitTyped()
        }
        onFocusChanged: {
            if (!focus && !activeFocus)
                root.commitTyped()
        }
        onTextEdited: root.refusedText = ""
        Keys.onPressed: event => {
            if (event.key === Qt.Key_Enter || event.key === Qt.Key_Return) {
                // The editable box hands its focus straight back to the field: the typed
                // time is committed here, and the field shows the result selected.
                root.commitTyped()
                input.selectAll()
                event.accepted = true
            } else if (event.key === Qt.Key_Space) {
                if (root.popup.visible)
                    root.popup.close()
                else
                    root.popup.open()
                event.accepted = true
            }
        }
    }
}
