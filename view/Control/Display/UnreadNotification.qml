import QtQuick
import QtQuick as Quick
import QtQuick.Controls.Basic as Control
import Qt5Compat.GraphicalEffects
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// The round counter on the corner of a tab, button or row: hidden at 0 or below, "99+" above
// 100, reachable by Tab, with an accessible name that says what it counts.
Control.Control {
    id: root

    property int unread: 0
    property string badgeType: Utils.textOr(qsTr("unread"), "unread", "Unread")
    // "missedCalls", "unreadMessages", or anything else for the generic name.
    property string kind: ""

    readonly property string shownText: unread > 100 ? "99+" : String(unread)
    readonly property string accessibleName: {
        if (kind === "missedCalls") {
            const text = qsTr("badge_missed_calls_accessible_name", "", unread)
            return Utils.textOr(text, "badge_missed_calls_accessible_name",
                                (unread === 1 ? "%1 missed call" : "%1 missed calls").arg(unread))
        }
        if (kind === "unreadMessages") {
            const text = qsTr("badge_unread_messages_accessible_name", "", unread)
            return Utils.textOr(text, "badge_unread_messages_accessible_name",
                                (unread === 1 ? "%1 unread message" : "%1 unread messages").arg(unread))
        }
        return Utils.textOr(qsTr("unread_notification_accessible_name"), "unread_notification_accessible_name",
                            "%1 notification badge: %2 unread").arg(badgeType).arg(unread)
    }

    width: Utils.getSizeWithScreenRatio(14)
    height: Utils.getSizeWithScreenRatio(14)
    visible: unread > 0
    focus: true
    focusPolicy: Qt.TabFocus
    activeFocusOnTab: true
    Accessible.role: Accessible.StaticText
    Accessible.name: accessibleName

    background: Item {
        anchors.fill: parent
        Rectangle {
            id: circle
            objectName: "circle"
            anchors.fill: parent
            radius: width / 2
            color: DefaultStyle.danger_500_main
            border.color: DefaultStyle.main2_900
            border.width: root.activeFocus ? 2 : 0
        }
        DropShadow {
            anchors.fill: circle
            source: circle
            z: -1
            color: DefaultStyle.grey_1000
            radius: 8
            samples: 17
            opacity: 0.15
        }
    }
    contentItem: Text {
        objectName: "count"
        anchors.fill: parent
        text: root.shownText
        horizontalAlignment: Quick.Text.AlignHCenter
        verticalAlignment: Quick.Text.AlignVCenter
        color: DefaultStyle.main2_900
        font.pixelSize: Utils.getSizeWithScreenRatio(10)
        fontSizeMode: Quick.Text.Fit
    }
}
