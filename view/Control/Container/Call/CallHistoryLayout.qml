import QtQuick
import QtQuick.Layouts
import SettingsCpp
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// The upper part of a call-history entry's details: avatar, name, number, presence and the
// actions that fit the entry, with a slot beside the avatar and a content area below. A call to
// the stored address is asked of dialGuard (the owner's guarded dial); without a guard the
// actions dial nothing.
ColumnLayout {
    id: root

    property var callHistoryGui: null
    property var contact: null
    readonly property var historyCore: callHistoryGui ? callHistoryGui.core : null
    property var conferenceInfo: historyCore ? historyCore.conferenceInfo : null
    readonly property bool isConference: conferenceInfo !== undefined && conferenceInfo !== null
    property string specificAddress: ""
    readonly property string contactAddress: specificAddress !== "" ? specificAddress
                                             : contact && contact.core ? contact.core.defaultAddress : ""
    readonly property var computedContactNameObj: UtilsCpp.getDisplayName(contactAddress)
    readonly property string computedContactName: computedContactNameObj && computedContactNameObj.value
                                                  ? String(computedContactNameObj.value) : ""
    readonly property string contactName: contact && contact.core && contact.core.fullName ? contact.core.fullName
                                          : historyCore && historyCore.displayName ? historyCore.displayName
                                                                                  : computedContactName
    property alias buttonContent: buttonSlot.children
    property alias detailContent: detailArea.children
    // function (address, options): the owner's guarded dial; true when a call was requested.
    property var dialGuard: null

    signal conferenceChatDisplayRequested()

    function gatedDial(options: var): bool {
        if (typeof dialGuard !== "function")
            return false
        return dialGuard(specificAddress, options)
    }
    function call(video: bool): void {
        if (specificAddress === "") {
            if (contact && typeof mainWindow !== "undefined")
                mainWindow.startCallWithContact(contact, video, root)
            return
        }
        gatedDial(video ? { "localVideoEnabled": true } : {})
    }
    function joinMeeting(): void {
        if (!conferenceInfo)
            return
        const window = UtilsCpp.getOrCreateCallsWindow()
        if (window && typeof window.setupConference === "function")
            window.setupConference(conferenceInfo)
        UtilsCpp.smartShowWindow(window)
    }

    spacing: Utils.getSizeWithScreenRatio(30)

    ColumnLayout {
        Layout.alignment: Qt.AlignHCenter
        spacing: Utils.getSizeWithScreenRatio(13)

        Item {
            implicitWidth: Utils.getSizeWithScreenRatio(360)
            implicitHeight: avatar.height
            Layout.alignment: Qt.AlignHCenter

            Avatar {
                id: avatar

                anchors.horizontalCenter: parent.horizontalCenter
                width: Utils.getSizeWithScreenRatio(100)
                height: Utils.getSizeWithScreenRatio(100)
                contact: root.contact
                isConference: root.isConference
                displayNameVal: root.contactName
            }
            Item {
                id: buttonSlot

                anchors.right: parent.right
                anchors.rightMargin: Utils.getSizeWithScreenRatio(20)
                anchors.verticalCenter: avatar.verticalCenter
                width: Utils.getSizeWithScreenRatio(30)
                height: Utils.getSizeWithScreenRatio(30)
            }
        }
        ColumnLayout {
            Layout.preferredWidth: Utils.getSizeWithScreenRatio(360)
            Layout.alignment: Qt.AlignHCenter
            spacing: Utils.getSizeWithScreenRatio(5)

            Text {
                objectName: "callDetailTitle"
                // As wide as the column, given here and not by the layout alone: the module's
                // text sizes itself to its text, and the layout kept the width of the first,
                // empty, name, so the contact's name that arrives later was drawn in nothing.
                Layout.fillWidth: true
                width: parent ? parent.width : 0
                elide: Text.ElideRight
                // A conference's name is the party's address or a meeting's subject, both from
                // outside: masked as every other name.
                identityText: UtilsCpp.maskPhone(root.contactName, SettingsCpp.privacyMode)
                maximumLineCount: 1
                horizontalAlignment: Text.AlignHCenter
                color: DefaultStyle.textPrimary
                font.pixelSize: Typography.h4.pixelSize
                font.weight: Typography.h4.weight
            }
            Text {
                objectName: "callDetailNumber"
                visible: !root.isConference && !!root.historyCore && root.historyCore.remoteNumber !== ""
                Layout.fillWidth: true
                // The module's text follows its text's width when the text changes (privacy switched,
                // presence), which the layout does not put right: it keeps the column's.
                width: parent ? parent.width : 0
                identityText: root.historyCore ? UtilsCpp.maskPhone(root.historyCore.remoteNumber, SettingsCpp.privacyMode) : ""
                maximumLineCount: 1
                elide: Text.ElideMiddle
                horizontalAlignment: Text.AlignHCenter
                color: DefaultStyle.textSecondary
                font.family: DefaultStyle.monoFont
                font.pixelSize: Utils.getSizeWithScreenRatio(12)
                font.weight: Font.Normal
            }
            Text {
                objectName: "callDetailPresence"
                visible: !!root.contact
                Layout.fillWidth: true
                width: parent ? parent.width : 0
                identityText: root.contact && root.contact.core ? (root.contact.core.presenceStatus ?? "") : ""
                horizontalAlignment: Text.AlignHCenter
                color: root.contact && root.contact.core && root.contact.core.presenceColor ? root.contact.core.presenceColor
                                                                                            : DefaultStyle.textSecondary
                font.pixelSize: Utils.getSizeWithScreenRatio(12)
                font.weight: Font.Normal
            }
        }
    }
    MediumButton {
        objectName: "callDetailJoinMeetingButton"
        visible: root.isConference && !SettingsCpp.disableMeetingsFeature && !meetingRow.visible
        Layout.alignment: Qt.AlignHCenter
        style: ButtonStyle.grey
        text: Utils.textOr(qsTr("meeting_info_join_title"), "meeting_info_join_title", "Join meeting")
        onClicked: root.joinMeeting()
    }
    RowLayout {
        id: meetingRow

        visible: root.isConference && !SettingsCpp.disableMeetingsFeature && !!root.historyCore && root.historyCore.hasChat
        Layout.alignment: Qt.AlignHCenter
        spacing: Utils.getSizeWithScreenRatio(72)

        LabelButton {
            label: Utils.textOr(qsTr("meeting_info_join_title"), "meeting_info_join_title", "Join meeting")
            button.objectName: "callDetailMeetingJoinButton"
            button.icon.source: AppIcons.videoconference
            button.icon.width: Utils.getSizeWithScreenRatio(24)
            button.icon.height: Utils.getSizeWithScreenRatio(24)
            button.onClicked: root.joinMeeting()
        }
        LabelButton {
            visible: !SettingsCpp.disableChatFeature
            label: Utils.textOr(qsTr("contact_conversation_action"), "contact_conversation_action", "Conversation")
            button.objectName: "callDetailConversationButton"
            button.icon.source: AppIcons.chatTeardropText
            button.icon.width: Utils.getSizeWithScreenRatio(24)
            button.icon.height: Utils.getSizeWithScreenRatio(24)
            button.onPressed: root.conferenceChatDisplayRequested()
        }
    }
    RowLayout {
        visible: !root.isConference
        Layout.alignment: Qt.AlignHCenter
        spacing: Utils.getSizeWithScreenRatio(72)

        LabelButton {
            label: Utils.textOr(qsTr("contact_call_action"), "contact_call_action", "Call")
            button.objectName: "callDetailCallButton"
            button.icon.source: AppIcons.phone
            button.icon.width: Utils.getSizeWithScreenRatio(24)
            button.icon.height: Utils.getSizeWithScreenRatio(24)
            button.onClicked: root.call(false)
        }
        LabelButton {
            visible: !!SettingsCpp.videoEnabled
            label: Utils.textOr(qsTr("contact_video_call_action"), "contact_video_call_action", "Video call")
            button.objectName: "callDetailVideoButton"
            button.icon.source: AppIcons.videoCamera
            button.icon.width: Utils.getSizeWithScreenRatio(24)
            button.icon.height: Utils.getSizeWithScreenRatio(24)
            button.onClicked: root.call(true)
        }
    }
    ColumnLayout {
        id: detailArea

        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: Utils.getSizeWithScreenRatio(30)
    }
}
