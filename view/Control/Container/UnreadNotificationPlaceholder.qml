import QtQuick
import QtQuick as Quick
import QtQuick.Controls.Basic as Control
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// PLACEHOLDER of the module's count badge until the display components bring theirs (the
// navigation rail then uses it instead): a red circle with the count ("99+" above 99), shown
// only for a positive count, with the accessible name that says what is counted.
Control.Control {
    id: root

    property int unread: 0
    property string badgeType: translated("unread", "Unread")
    property string kind: ""

    function translated(key: string, english: string): string {
        const text = qsTr(key)
        return text === key ? english : text
    }
    function plural(key: string, one: string, other: string): string {
        const text = qsTr(key, "", unread)
        return text === key ? (unread === 1 ? one : other).replace("%n", unread) : text
    }

    width: Utils.getSizeWithScreenRatio(14)
    height: Utils.getSizeWithScreenRatio(14)
    visible: unread > 0
    focusPolicy: Qt.TabFocus
    activeFocusOnTab: true
    Accessible.role: Accessible.StaticText
    Accessible.name: kind === "missedCalls" ? plural("badge_missed_calls_accessible_name", "%n missed call", "%n missed calls")
                   : kind === "unreadMessages" ? plural("badge_unread_messages_accessible_name", "%n unread message", "%n unread messages")
                   : translated("unread_notification_accessible_name", "%1 notification badge: %2 unread").arg(badgeType).arg(unread)

    background: Rectangle {
        radius: width / 2
        color: DefaultStyle.danger_500_main
        border.color: DefaultStyle.main2_900
        border.width: root.activeFocus ? Utils.getSizeWithScreenRatio(2) : 0
    }
    contentItem: Quick.Text {
        text: root.unread > 99 ? "99+" : String(root.unread)
        color: DefaultStyle.main2_900
        horizontalAlignment: Quick.Text.AlignHCenter
        verticalAlignment: Quick.Text.AlignVCenter
        font.pixelSize: Utils.getSizeWithScreenRatio(10)
        fontSizeMode: Quick.Text.Fit
    }
}
