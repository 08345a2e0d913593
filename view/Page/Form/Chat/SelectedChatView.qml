import QtQuick
import QtQuick.Layouts
import SettingsCpp
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// One conversation: a header with the peer, its marks and the call, search and details
// buttons, a search in the history, the message column over the composer, and a side panel
// with one content at a time. The host sets `chat` (and `call` in the call window, which then
// shows the header content in its own panel header), and `meeting` when the conversation is a
// meeting's, whose call then joins the meeting. Calls go through the window's dial dispatch like
// every other dial.
FocusScope {
    id: root

    enum PanelType {
        MessageReactions,
        SharedFiles,
        Medias,
        ImdnStatus,
        ForwardToList,
        ManageParticipants,
        EphemeralSettings,
        None
    }

    property var chat: null
    // The message the reactions, delivery-status and forward panels are about.
    property var chatMessage: null
    property var contactObj: chat && chat.core ? UtilsCpp.findFriendByAddress(chat.core.peerAddress) : null
    property var contact: contactObj && contactObj.value ? contactObj.value : null
    property alias messagesLoading: body.messagesLoading
    property var call: null
    // The one surface the whole conversation is drawn on (the message history, the tray and the
    // mention list): the page's own in the main window, the side panel's card in the call window.
    property color surfaceColor: DefaultStyle.grey_0
    // The band the composer stands in: apart from the history in the main window, where the
    // composer's black field needs a band that is not black; the same card in the call window.
    property color composerColor: DefaultStyle.grey_100
    // The meeting the conversation belongs to (a ConferenceInfoGui): its call joins the meeting.
    property var meeting: null
    readonly property alias callHeaderContent: chatHeader
    property bool replyingToMessage: false
    property bool editingMessage: false
    property bool backButtonVisible: false
    property string lastChar: ""
    property var announcedChat: null
    property var currentAccount: AppCpp.currentAccount
    readonly property var currentAccountCore: currentAccount ? currentAccount.core : null
    property bool showEncryptedInfo: !!currentAccountCore && String(currentAccountCore.vantaServerUrl ?? "") !== ""
                                     && String(currentAccountCore.conferenceFactoryAddress ?? "") !== ""
    readonly property var chatCore: chat ? chat.core : null
    readonly property bool isGroup: !!chatCore && chatCore.isGroupChat
    readonly property bool readOnly: !!chatCore && chatCore.isReadOnly
    // A one-to-one title names a person: masked in privacy mode; a group's subject never is.
    readonly property string shownTitle: chatCore ? (isGroup ? String(chatCore.title ?? "")
                                                             : UtilsCpp.maskPhone(String(chatCore.title ?? ""), SettingsCpp.privacyMode)) : ""
    readonly property alias searchBarShown: searchBarLayout.visible
    readonly property alias chatMessagesListView: body.messagesList
    readonly property alias messageSender: body.composer
    readonly property alias detailsPanel: sidePanel
    readonly property alias chatCalls: chatCalls

    signal oneOneCall(bool video)
    signal groupCall()
    signal backButtonPressed()

    function showPanel(type: int): void {
        sidePanel.panelType = type
        sidePanel.visible = true
    }
    function hidePanel(): void {
        sidePanel.visible = false
    }
    function showSearch(): void {
        searchBarLayout.visible = true
    }
    function hideSearch(): void {
        searchBarLayout.visible = false
    }
    // Enter, Return and the arrow buttons: a changed text starts a new search, the same text
    // steps to the next match in the asked direction.
    function confirmSearch(forward: bool): void {
        const list = body.messagesList
        if (chatMessagesSearchBar.text !== list.filterText)
            list.filterText = chatMessagesSearchBar.text
        else
            list.findIndexWithFilter(forward)
    }
    // The application knows the conversation shown to the user (no popup announces its
    // messages): this view's while it is shown in the active window.
    function updateShownChat(): void {
        const shown = visible && !!chat && Window.active ? chat : null
        if (shown === announcedChat)
            return
        if (announcedChat && AppCpp.currentChat === announcedChat)
            AppCpp.currentChat = null
        announcedChat = shown
        if (shown)
            AppCpp.currentChat = shown
    }
    function markRead(): void {
        if (chatCore && body.messagesList.lastItemVisible)
            chatCore.lMarkAsRead()
    }

    objectName: "selectedChatView"
    onOneOneCall: video => chatCalls.oneOneCall(video)
    onGroupCall: chatCalls.groupCall()
    onChatChanged: {
        updateShownChat()
        chatMessage = null
        replyingToMessage = false
        editingMessage = false
        hideSearch()
        hidePanel()
    }
    onVisibleChanged: updateShownChat()
    Window.onActiveChanged: updateShownChat()
    Component.onCompleted: updateShownChat()
    Component.onDestruction: {
        if (announcedChat && AppCpp.currentChat === announcedChat)
            AppCpp.currentChat = null
    }
    onActiveFocusChanged: {
        if (activeFocus)
            markRead()
    }
    Keys.onPressed: event => {
        if (event.key === Qt.Key_F && (event.modifiers & Qt.ControlModifier)) {
            showSearch()
            event.accepted = true
        }
    }

    ChatCalls {
        id: chatCalls

        window: mainWindow
        chat: root.chat
        contact: root.contact
        meeting: root.meeting
        popupParent: root
    }
    // Under everything: a press on a part that takes none gives the keys to the view.
    MouseArea {
        objectName: "chatViewBackground"
        anchors.fill: parent
        onPressed: mouse => {
            root.forceActiveFocus()
            mouse.accepted = false
        }
    }
    RowLayout {
        anchors.fill: parent
        spacing: 0

        MainRightPanel {
            id: splitPanel

            objectName: "chatSplitPanel"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            panelColor: root.surfaceColor
            header.visible: !root.call
            header.leftPadding: Utils.getSizeWithScreenRatio(32)
            header.rightPadding: Utils.getSizeWithScreenRatio(32)
            header.topPadding: Utils.getSizeWithScreenRatio(6)
            header.bottomPadding: Utils.getSizeWithScreenRatio(searchBarLayout.visible ? 3 : 6)
            headerContentItem: Item {
                id: headerHolder

                implicitHeight: chatHeader.parent === headerHolder ? chatHeader.implicitHeight : 0

                ColumnLayout {
                    id: chatHeader

                    objectName: "chatHeader"
                    width: parent ? parent.width : 0
                    spacing: searchBarLayout.visible ? Utils.getSizeWithScreenRatio(9) : 0
                    // In the call window the panel header holds it beside its close button.
                    Layout.fillWidth: true
                    Layout.preferredWidth: root.call ? Math.max(0, root.width - Utils.getSizeWithScreenRatio(16 + 12 + 41)) : -1
                    Layout.leftMargin: 0

                    GridLayout {
                        id: chatInfosLayout

                        // In the call window only the search toggle stays beside the title.
                        readonly property bool stacked: !root.call && splitPanel.width - splitPanel.header.leftPadding - splitPanel.header.rightPadding
                                                        < headerInfos.implicitWidth + headerActionButtons.implicitWidth

                        objectName: "chatInfosLayout"
                        Layout.fillWidth: true
                        columns: stacked ? 1 : 3
                        rowSpacing: Utils.getSizeWithScreenRatio(8)
                        columnSpacing: 0

                        RowLayout {
                            id: headerInfos

                            objectName: "chatHeaderInfos"
                            spacing: Utils.getSizeWithScreenRatio(12)
                            Layout.fillWidth: chatInfosLayout.stacked
                            Layout.minimumWidth: 0

                            RoundButton {
                                objectName: "chatBackButton"
                                visible: root.backButtonVisible
                                // With no conversation to type in, the way back is where the keys go.
                                focus: root.backButtonVisible && !root.chat
                                style: ButtonStyle.noBackground
                                icon.source: AppIcons.leftArrow
                                icon.width: Utils.getSizeWithScreenRatio(24)
                                icon.height: Utils.getSizeWithScreenRatio(24)
                                Accessible.name: Utils.textOr(qsTr("chat_back_accessible_name"), "chat_back_accessible_name",
                                                              "Back to the conversation list")
                                onPressed: root.backButtonPressed()
                            }
                            Avatar {
                                objectName: "chatHeaderAvatar"
                                Layout.preferredWidth: Utils.getSizeWithScreenRatio(45)
                                Layout.preferredHeight: Utils.getSizeWithScreenRatio(45)
                                contact: root.contact
                                displayNameVal: root.chatCore ? String(root.chatCore.avatarUri ?? "") : ""
                                secured: !!root.chatCore && root.chatCore.isSecured
                            }
                            ColumnLayout {
                                spacing: Utils.getSizeWithScreenRatio(2)
                                Layout.fillWidth: true
                                Layout.minimumWidth: 0

                                Text {
                                    objectName: "chatHeaderTitle"
                                    Layout.fillWidth: true
                                    // Whole pixels: the layout rounds a fractional width down,
                                    // which would cut the last letters of a title that fits.
                                    Layout.preferredWidth: Math.ceil(implicitWidth)
                                    Layout.maximumWidth: Math.ceil(implicitWidth)
                                    text: UtilsCpp.encodeEmojiToQmlRichFormat(root.shownTitle)
                                    maximumLineCount: 1
                                    wrapMode: Text.NoWrap
                                    font.pixelSize: Typography.h4.pixelSize
                                    font.weight: Utils.getSizeWithScreenRatio(400)
                                    color: DefaultStyle.main2_600
                                    Accessible.role: Accessible.Heading
                                    Accessible.name: root.shownTitle
                                }
                                RowLayout {
                                    objectName: "chatEphemeralLine"
                                    visible: !!root.chatCore && root.chatCore.ephemeralEnabled
                                    spacing: Utils.getSizeWithScreenRatio(4)

                                    EffectImage {
                                        Layout.preferredWidth: Utils.getSizeWithScreenRatio(14)
                                        Layout.preferredHeight: Utils.getSizeWithScreenRatio(14)
                                        imageSource: AppIcons.clockCountDown
                                        colorizationColor: DefaultStyle.main2_900
                                    }
                                    Text {
                                        objectName: "chatEphemeralText"
                                        text: root.chatCore ? UtilsCpp.getEphemeralFormatedTime(root.chatCore.ephemeralLifetime) : ""
                                        color: DefaultStyle.main2_900
                                        font.pixelSize: Typography.p3.pixelSize
                                        font.weight: Typography.p3.weight
                                    }
                                }
                            }
                            EffectImage {
                                objectName: "chatNotEncryptedMark"
                                visible: root.showEncryptedInfo && !!root.chatCore && !root.chatCore.isEncrypted
                                Layout.preferredWidth: Utils.getSizeWithScreenRatio(14)
                                Layout.preferredHeight: Utils.getSizeWithScreenRatio(14)
                                imageSource: AppIcons.lockSimpleOpen
                                colorizationColor: DefaultStyle.warning_700
                            }
                            EffectImage {
                                objectName: "chatMutedMark"
                                visible: !!root.chatCore && root.chatCore.muted
                                Layout.preferredWidth: Utils.getSizeWithScreenRatio(20)
                                Layout.preferredHeight: Utils.getSizeWithScreenRatio(20)
                                imageSource: AppIcons.bellSlash
                                colorizationColor: DefaultStyle.main2_900
                            }
                        }
                        Item {
                            visible: !chatInfosLayout.stacked
                            Layout.fillWidth: true
                        }
                        RowLayout {
                            id: headerActionButtons

                            objectName: "chatHeaderActions"
                            spacing: Utils.getSizeWithScreenRatio(16)

                            RoundButton {
                                objectName: "chatCallButton"
                                visible: !root.call && !root.readOnly
                                style: ButtonStyle.noBackground
                                icon.source: AppIcons.phone
                                Accessible.name: Utils.textOr(qsTr("chat_call_accessible_name"), "chat_call_accessible_name", "Call")
                                onPressed: {
                                    if (root.isGroup)
                                        root.groupCall()
                                    else
                                        root.oneOneCall(false)
                                }
                            }
                            RoundButton {
                                id: searchToggle

                                objectName: "chatSearchButton"
                                style: ButtonStyle.noBackground
                                icon.source: AppIcons.search
                                checkable: true
                                checked: searchBarLayout.visible
                                Accessible.name: Utils.textOr(qsTr("chat_search_in_history_accessible_name"),
                                                              "chat_search_in_history_accessible_name", "Search in the conversation")
                                onToggled: searchBarLayout.visible = checked
                            }
                            RoundButton {
                                objectName: "chatVideoCallButton"
                                // A meeting is joined through its call button, with the camera
                                // chosen in its waiting room.
                                visible: !root.call && !root.isGroup && !root.meeting
                                style: ButtonStyle.noBackground
                                icon.source: AppIcons.videoCamera
                                Accessible.name: Utils.textOr(qsTr("chat_video_call_accessible_name"), "chat_video_call_accessible_name",
                                                              "Video call")
                                onPressed: root.oneOneCall(true)
                            }
                            RoundButton {
                                objectName: "chatDetailsPanelButton"
                                visible: !root.call
                                style: ButtonStyle.noBackground
                                icon.source: AppIcons.info
                                checkable: true
                                checked: sidePanel.visible
                                Accessible.name: Utils.textOr(qsTr("chat_details_accessible_name"), "chat_details_accessible_name",
                                                              "Conversation details")
                                onToggled: {
                                    if (checked)
                                        root.showPanel(SelectedChatView.PanelType.None)
                                    else
                                        root.hidePanel()
                                }
                            }
                        }
                    }
                    GridLayout {
                        id: searchBarLayout

                        objectName: "chatSearchBarLayout"
                        visible: false
                        Layout.fillWidth: true
                        columns: root.call ? 1 : 3
                        columnSpacing: Utils.getSizeWithScreenRatio(50)
                        rowSpacing: Utils.getSizeWithScreenRatio(8)
                        onVisibleChanged: {
                            if (visible) {
                                chatMessagesSearchBar.forceActiveFocus()
                            } else {
                                chatMessagesSearchBar.clearText()
                                body.messagesList.filterText = ""
                            }
                        }

                        SearchBar {
                            id: chatMessagesSearchBar

                            objectName: "chatMessagesSearchBar"
                            Layout.fillWidth: true
                            Layout.rightMargin: Utils.getSizeWithScreenRatio(10)
                            delaySearch: false
                            accessibleName: Utils.textOr(qsTr("chat_search_in_history_accessible_name"),
                                                         "chat_search_in_history_accessible_name", "Search in the conversation")
                            onEnterPressed: root.confirmSearch(!(enterModifiers & Qt.ShiftModifier))
                            Keys.onEscapePressed: event => {
                                root.hideSearch()
                                event.accepted = true
                            }
                        }
                        RowLayout {
                            spacing: Utils.getSizeWithScreenRatio(10)

                            RoundButton {
                                objectName: "chatSearchPreviousButton"
                                style: ButtonStyle.noBackground
                                icon.source: AppIcons.upArrow
                                Accessible.name: Utils.textOr(qsTr("chat_search_previous_accessible_name"),
                                                              "chat_search_previous_accessible_name", "Previous result")
                                onClicked: root.confirmSearch(false)
                            }
                            RoundButton {
                                objectName: "chatSearchNextButton"
                                style: ButtonStyle.noBackground
                                icon.source: AppIcons.downArrow
                                Accessible.name: Utils.textOr(qsTr("chat_search_next_accessible_name"), "chat_search_next_accessible_name",
                                                              "Next result")
                                onClicked: root.confirmSearch(true)
                            }
                        }
                        RoundButton {
                            objectName: "chatSearchCloseButton"
                            visible: !root.call
                            Layout.rightMargin: Utils.getSizeWithScreenRatio(20)
                            style: ButtonStyle.noBackground
                            icon.source: AppIcons.closeX
                            Accessible.name: Utils.textOr(qsTr("chat_search_close_accessible_name"), "chat_search_close_accessible_name",
                                                          "Close the search")
                            onClicked: root.hideSearch()
                        }
                    }
                }
            }
            content: ConversationBody {
                id: body

                view: root
            }
        }
        Rectangle {
            objectName: "chatDetailsSeparator"
            visible: sidePanel.visible && sidePanel.width < root.width
            Layout.fillHeight: true
            Layout.preferredWidth: 1
            color: DefaultStyle.main2_200
        }
        ConversationSidePanel {
            id: sidePanel

            view: root
            Layout.fillHeight: true
            Layout.preferredWidth: Math.min(Utils.getSizeWithScreenRatio(387), root.width)
        }
    }
}
