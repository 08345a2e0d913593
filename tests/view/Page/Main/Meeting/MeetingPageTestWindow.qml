import QtQuick
import Tavrel

// Test fixture, not a product window: no window of the application places the meetings page,
// so it is hosted here, in a window with the popups and the guarded dial of the application's
// windows.
AbstractWindow {
    id: mainWindow

    readonly property alias page: page
    readonly property alias sizedList: sizedList

    width: 1200
    height: 760
    visible: true
    color: DefaultStyle.grey_100

    MeetingPage {
        id: page

        anchors.fill: parent
    }
    // A list of a height the test sets, for its paging; never shown.
    MeetingListView {
        id: sizedList

        objectName: "sizedMeetingList"
        visible: false
        width: 300
        height: 100
    }
}
