import QtQuick
import QtQuick.Controls.Basic as Control
import Qt5Compat.GraphicalEffects
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// A date field: the styled combo box showing the picked day ("Today", "Yesterday" or
// "ddd d, MMMM"), whose popup holds a month calendar. A pick or a preset closes the popup;
// the field takes the focus back once the popup has closed. Controls' own Calendar type is
// kept behind its qualifier: the calendar here is the module's.
ComboBox {
    id: root

    readonly property var selectedDate: calendar.selectedDate
    property alias calendar: calendar
    property alias contentText: contentText

    accessibleValue: contentText.text
    onSelectedDateChanged: popupItem.close()

    contentItem: Text {
        id: contentText

        objectName: "calendarComboText"
        anchors.fill: parent
        anchors.leftMargin: Utils.getSizeWithScreenRatio(15)
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.NoWrap
        font.pixelSize: Utils.getSizeWithScreenRatio(14)
        font.weight: Font.Bold
        text: calendar.selectedDate === undefined || calendar.selectedDate === null
              ? "" : UtilsCpp.formatDate(calendar.selectedDate, false, true, "ddd d, MMMM")
    }

    popup: Control.Popup {
        id: popupItem

        objectName: "calendarPopup"
        y: root.height
        width: Utils.getSizeWithScreenRatio(321)
        height: Utils.getSizeWithScreenRatio(270)
        topPadding: Utils.getSizeWithScreenRatio(25)
        bottomPadding: Utils.getSizeWithScreenRatio(24)
        leftPadding: Utils.getSizeWithScreenRatio(21)
        rightPadding: Utils.getSizeWithScreenRatio(19)
        closePolicy: Control.Popup.CloseOnEscape
        onOpened: calendar.forceActiveFocus()
        onClosed: root.forceActiveFocus()

        background: Item {
            Rectangle {
                id: calendarBg

                objectName: "calendarBg"
                anchors.fill: parent
                color: DefaultStyle.grey_0
                radius: Utils.getSizeWithScreenRatio(16)
                border.color: DefaultStyle.main1_500_main
                border.width: calendar.activeFocus ? 1 : 0
            }
            DropShadow {
                anchors.fill: calendarBg
                source: calendarBg
                color: DefaultStyle.grey_1000
                radius: 4
                samples: 9
                opacity: 0.1
            }
        }
        contentItem: Calendar {
            id: calendar

            objectName: "calendar"
        }
    }
}
