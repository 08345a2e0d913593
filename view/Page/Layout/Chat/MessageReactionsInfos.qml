import QtQuick
import QtQuick.Layouts
import SettingsCpp
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// The reactions to one message: a first tab with them all, then a tab per emoji; the user's own
// reaction is removed by a click on its row.
MessageInfosLayout {
    id: root

    readonly property var messageCore: chatMessageGui ? chatMessageGui.core : null
    readonly property var singletons: messageCore ? messageCore.reactionsSingleton : []

    spacing: Utils.getSizeWithScreenRatio(25)
    title: Utils.textOr(qsTr("message_details_reactions_title"), "message_details_reactions_title", "Reactions")
    tabbarModel: messageCore ? messageCore.reactionsSingletonAsStrings : []
    listModel: EmojiProxy {
        reactions: root.messageCore ? root.messageCore.reactions : []
        filter: root.singletons && root.tabbar.currentIndex > 0 && root.tabbar.currentIndex - 1 < root.singletons.length
                ? String(root.singletons[root.tabbar.currentIndex - 1].body) : ""
    }
    listView.delegate: Item {
        id: reactionRow

        required property var modelData
        readonly property string address: modelData ? String(modelData.address ?? "") : ""
        readonly property var contactObj: address !== "" ? UtilsCpp.findFriendByAddress(address) : null
        readonly property var contact: contactObj && contactObj.value ? contactObj.value : null
        readonly property var nameObj: address !== "" ? UtilsCpp.getDisplayName(address) : null
        readonly property var isMeObj: address !== "" ? UtilsCpp.isMe(address) : null
        // The line's registered contact, or its identity: the room names our reaction by the
        // identity, which the contact does not always match.
        readonly property string ownIdentity: AppCpp.currentAccount && AppCpp.currentAccount.core
                                              ? String(AppCpp.currentAccount.core.identityAddress ?? "") : ""
        readonly property bool mine: (isMeObj ? isMeObj.value === true : false) || (address !== "" && address === ownIdentity)

        objectName: "reactionRow"
        width: ListView.view ? ListView.view.width : 0
        height: reactionLayout.implicitHeight

        RowLayout {
            id: reactionLayout

            anchors.left: parent.left
            anchors.right: parent.right
            spacing: Utils.getSizeWithScreenRatio(10)

            Avatar {
                Layout.preferredWidth: Utils.getSizeWithScreenRatio(45)
                Layout.preferredHeight: Utils.getSizeWithScreenRatio(45)
                contact: reactionRow.contact
                _address: reactionRow.contact ? "" : reactionRow.address
                shadowEnabled: false
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0

                Text {
                    objectName: "reactionName"
                    Layout.fillWidth: true
                    maximumLineCount: 1
                    wrapMode: Text.NoWrap
                    privacySensitive: true
                    identityText: reactionRow.nameObj && reactionRow.nameObj.value ? String(reactionRow.nameObj.value) : ""
                    font: Typography.p1
                    color: DefaultStyle.main2_700
                }
                Text {
                    objectName: "reactionDeleteHint"
                    visible: reactionRow.mine
                    text: Utils.textOr(qsTr("click_to_delete_reaction_info"), "click_to_delete_reaction_info", "Click to delete")
                    color: DefaultStyle.main2_600
                    font: Typography.p3
                }
            }
            Text {
                objectName: "reactionBody"
                // Emoji only: the body is the peer's text, shown as plain text.
                text: UtilsCpp.encodeEmojiToQmlRichFormat(reactionRow.modelData ? String(reactionRow.modelData.body ?? "") : "")
                font.pixelSize: Typography.h3.pixelSize
                font.weight: Typography.p3.weight
            }
        }
        MouseArea {
            objectName: "reactionRowArea"
            anchors.fill: parent
            enabled: reactionRow.mine
            hoverEnabled: true
            cursorShape: containsMouse ? Qt.PointingHandCursor : Qt.ArrowCursor
            onClicked: {
                if (root.messageCore)
                    root.messageCore.lRemoveReaction()
            }
        }
    }
}
