import QtQuick
import QtQuick.Controls.Basic as Control
import QtQuick.Layouts
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// The side panel of a conversation view: hidden at first, and while shown exactly one content,
// chosen by its panel type and made anew at each showing. The contents only ask; the panel
// decides what replaces them. It also runs the forward flow, from the chosen target to the
// view showing that conversation.
Control.Control {
    id: root

    required property var view
    property alias panelType: contentLoader.panelType
    readonly property alias contentLoader: contentLoader

    // The message goes to the conversation, which the view then shows; the panel closes also
    // when that is the conversation already shown.
    function forwardTo(target: var): void {
        if (!target)
            return
        UtilsCpp.forwardMessageTo(view.chatMessage, target)
        // Handles are made anew at each read: the conversation shown is kept when it is the target.
        // The target's handle goes with the forward list, which goes as the panel hides: the view
        // gets a handle of its own.
        if (!view.chat || view.chat.core !== target.core)
            view.chat = target.newHandle()
        visible = false
    }
    function leaveMessageContent(): void {
        visible = false
        view.chatMessage = null
    }

    objectName: "detailsPanel"
    visible: false
    onVisibleChanged: {
        if (!visible)
            contentLoader.panelType = SelectedChatView.PanelType.None
    }
    background: Rectangle {
        color: DefaultStyle.grey_0

        RoundButton {
            objectName: "chatCloseDetailsButton"
            visible: contentLoader.panelType === SelectedChatView.PanelType.None
            anchors.top: parent.top
            anchors.left: parent.left
            style: ButtonStyle.noBackgroundOrange
            icon.source: AppIcons.leftArrow
            Accessible.name: Utils.textOr(qsTr("chat_close_details_accessible_name"), "chat_close_details_accessible_name",
                                          "Close the details")
            onClicked: root.visible = false
        }
    }
    topPadding: Utils.getSizeWithScreenRatio(39)
    rightPadding: Utils.getSizeWithScreenRatio(15)
    contentItem: Loader {
        id: contentLoader

        property int panelType: SelectedChatView.PanelType.None

        objectName: "detailsPanelLoader"
        active: root.visible
        sourceComponent: {
            switch (panelType) {
            case SelectedChatView.PanelType.EphemeralSettings:
                return ephemeralComponent
            case SelectedChatView.PanelType.MessageReactions:
                return reactionsComponent
            case SelectedChatView.PanelType.ImdnStatus:
                return imdnComponent
            case SelectedChatView.PanelType.SharedFiles:
            case SelectedChatView.PanelType.Medias:
                return sharedFilesComponent
            case SelectedChatView.PanelType.ForwardToList:
                return forwardToListsComponent
            case SelectedChatView.PanelType.ManageParticipants:
                return manageParticipantsComponent
            }
            return conversationInfosComponent
        }
    }

    Component {
        id: conversationInfosComponent

        ConversationInfos {
            objectName: "conversationInfos"
            chatGui: root.view.chat
            onEphemeralSettingsRequested: contentLoader.panelType = SelectedChatView.PanelType.EphemeralSettings
            onShowSharedFilesRequested: showMedias => contentLoader.panelType = showMedias ? SelectedChatView.PanelType.Medias
                                                                                         : SelectedChatView.PanelType.SharedFiles
            onManageParticipantsRequested: contentLoader.panelType = SelectedChatView.PanelType.ManageParticipants
            onOneOneCall: video => root.view.oneOneCall(video)
            onGroupCall: root.view.groupCall()
        }
    }
    Component {
        id: reactionsComponent

        MessageReactionsInfos {
            objectName: "reactionsInfos"
            chatMessageGui: root.view.chatMessage
            onGoBackRequested: root.leaveMessageContent()
        }
    }
    Component {
        id: imdnComponent

        MessageImdnStatusInfos {
            objectName: "imdnInfos"
            chatMessageGui: root.view.chatMessage
            onGoBackRequested: root.leaveMessageContent()
        }
    }
    Component {
        id: sharedFilesComponent

        MessageSharedFilesInfos {
            readonly property bool medias: contentLoader.panelType === SelectedChatView.PanelType.Medias

            objectName: "sharedFiles"
            chatGui: root.view.chat
            showAsSquare: medias
            title: medias ? Utils.textOr(qsTr("shared_medias_title"), "shared_medias_title", "Shared medias")
                          : Utils.textOr(qsTr("shared_documents_title"), "shared_documents_title", "Shared documents")
            filter: medias ? ChatMessageFileProxy.FilterContentType.Medias : ChatMessageFileProxy.FilterContentType.Documents
            onGoBackRequested: contentLoader.panelType = SelectedChatView.PanelType.None
        }
    }
    Component {
        id: manageParticipantsComponent

        ManageParticipants {
            objectName: "manageParticipants"
            chatGui: root.view.chat
            onDone: contentLoader.panelType = SelectedChatView.PanelType.None
        }
    }
    Component {
        id: ephemeralComponent

        EphemeralSettings {
            objectName: "ephemeralSettings"
            chatGui: root.view.chat
            onDone: contentLoader.panelType = SelectedChatView.PanelType.None
        }
    }
    Component {
        id: forwardToListsComponent

        MessageInfosLayout {
            id: forwardLayout

            // The contact chosen last and the look-up of its conversation: only its answer counts.
            property var selectedFriend: null
            property string selectedAddress: ""
            property var chatLookup: null
            readonly property var lookedUpChat: chatLookup && chatLookup.value ? chatLookup.value : null

            objectName: "forwardToList"
            title: Utils.textOr(qsTr("forward_to_title"), "forward_to_title", "Forward to…")
            onGoBackRequested: root.leaveMessageContent()
            onLookedUpChatChanged: {
                if (lookedUpChat)
                    root.forwardTo(lookedUpChat)
            }

            ColumnLayout {
                spacing: Utils.getSizeWithScreenRatio(31)
                Layout.fillWidth: true
                Layout.fillHeight: true

                SearchBar {
                    id: forwardSearch

                    objectName: "forwardSearchBar"
                    Layout.fillWidth: true
                    accessibleName: Utils.textOr(qsTr("chat_forward_search_accessible_name"), "chat_forward_search_accessible_name",
                                                 "Forward to")
                }
                Flickable {
                    id: forwardFlick

                    objectName: "forwardFlickable"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true
                    contentWidth: width
                    contentHeight: forwardColumn.implicitHeight
                    boundsBehavior: Flickable.StopAtBounds
                    Control.ScrollBar.vertical: ScrollBar {}

                    ColumnLayout {
                        id: forwardColumn

                        width: forwardFlick.width
                        spacing: Utils.getSizeWithScreenRatio(8)

                        RowLayout {
                            Layout.fillWidth: true

                            Text {
                                Layout.fillWidth: true
                                text: Utils.textOr(qsTr("conversations_title"), "conversations_title", "Conversations")
                                color: DefaultStyle.main2_900
                                font.pixelSize: Typography.h4.pixelSize
                                font.weight: Typography.h4.weight
                                Accessible.role: Accessible.Heading
                            }
                            RoundButton {
                                id: foldButton

                                objectName: "forwardConversationsFoldButton"
                                style: ButtonStyle.noBackground
                                checkable: true
                                checked: true
                                icon.source: checked ? AppIcons.upArrow : AppIcons.downArrow
                                Accessible.name: Utils.textOr(qsTr("conversations_title"), "conversations_title", "Conversations")
                            }
                        }
                        ChatListView {
                            objectName: "forwardChatList"
                            visible: foldButton.checked
                            interactive: false
                            Layout.fillWidth: true
                            Layout.preferredHeight: visible ? contentHeight : 0
                            searchBar: forwardSearch
                            onChatClicked: chat => root.forwardTo(chat)
                        }
                        AllContactListView {
                            objectName: "forwardContactList"
                            Layout.fillWidth: true
                            Layout.preferredHeight: contentHeight
                            showActions: false
                            showContactMenu: false
                            showFavorites: false
                            itemsRightMargin: 0
                            searchBarText: forwardSearch.text
                            onContactSelected: contact => {
                                const address = contact && contact.core ? String(contact.core.defaultAddress ?? "") : ""
                                // The same contact again after a failed look-up starts none.
                                if (address === "" || (address === forwardLayout.selectedAddress && forwardLayout.chatLookup))
                                    return
                                forwardLayout.selectedFriend = contact
                                forwardLayout.selectedAddress = address
                                forwardLayout.chatLookup = UtilsCpp.getChatForAddress(address)
                            }
                        }
                    }
                }
            }
        }
    }
}
