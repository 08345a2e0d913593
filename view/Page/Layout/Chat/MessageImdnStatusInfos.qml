import QtQuick
import QtQuick.Layouts
import SettingsCpp
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// The delivery status of one message per recipient: one tab per state (read, received, sent,
// error) with its count, the recipients of the chosen state under it.
MessageInfosLayout {
    id: root

    readonly property var messageCore: chatMessageGui ? chatMessageGui.core : null
    readonly property var groups: messageCore ? messageCore.imdnStatusAsSingletons : []

    spacing: Utils.getSizeWithScreenRatio(25)
    title: Utils.textOr(qsTr("message_details_status_title"), "message_details_status_title", "Message status")
    tabbarModel: messageCore ? messageCore.imdnStatusListAsString : []
    listModel: ImdnStatusProxy {
        imdnStatusList: root.messageCore ? root.messageCore.imdnStatusList : []
        filter: root.groups && root.tabbar.currentIndex >= 0 && root.tabbar.currentIndex < root.groups.length
                ? root.groups[root.tabbar.currentIndex].state : TavrelEnums.ChatMessageState.StateIdle
    }
    listView.delegate: Item {
        id: statusRow

        required property var modelData
        readonly property string address: modelData ? String(modelData.address ?? "") : ""
        readonly property var contactObj: address !== "" ? UtilsCpp.findFriendByAddress(address) : null
        readonly property var contact: contactObj && contactObj.value ? contactObj.value : null
        readonly property var nameObj: address !== "" ? UtilsCpp.getDisplayName(address) : null
        readonly property var time: modelData ? modelData.lastUpdatedTime : undefined

        objectName: "imdnStatusRow"
        width: ListView.view ? ListView.view.width : 0
        height: statusLayout.implicitHeight

        RowLayout {
            id: statusLayout

            anchors.left: parent.left
            anchors.right: parent.right
            spacing: Utils.getSizeWithScreenRatio(10)

            Avatar {
                objectName: "imdnStatusAvatar"
                Layout.preferredWidth: Utils.getSizeWithScreenRatio(45)
                Layout.preferredHeight: Utils.getSizeWithScreenRatio(45)
                contact: statusRow.contact
                _address: statusRow.contact ? "" : statusRow.address
                shadowEnabled: false
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0

                Text {
                    objectName: "imdnStatusName"
                    Layout.fillWidth: true
                    maximumLineCount: 1
                    wrapMode: Text.NoWrap
                    privacySensitive: true
                    identityText: statusRow.nameObj && statusRow.nameObj.value ? String(statusRow.nameObj.value) : ""
                    font: Typography.p1
                    color: DefaultStyle.main2_700
                }
                Text {
                    objectName: "imdnStatusPresence"
                    visible: statusRow.contact !== null
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignLeft
                    text: statusRow.contact ? String(statusRow.contact.core.presenceStatus ?? "") : ""
                    color: statusRow.contact ? statusRow.contact.core.presenceColor : DefaultStyle.main2_600
                    font: Typography.p3
                }
            }
            Text {
                objectName: "imdnStatusTime"
                text: statusRow.time === undefined || statusRow.time === null ? ""
                      : UtilsCpp.isCurrentDay(statusRow.time) ? UtilsCpp.toTimeString(statusRow.time, "hh:mm")
                                                             : UtilsCpp.formatDate(statusRow.time, true)
                font: Typography.p3
                color: DefaultStyle.main2_600
            }
        }
    }
}
