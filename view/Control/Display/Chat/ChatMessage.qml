import QtQuick
import QtQuick as Quick
import QtQuick.Controls.Basic as Control
import QtQuick.Layouts
import ConstantsCpp
import SettingsCpp
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// One message of a conversation: the sender's name (groups), the forwarded and reply headers,
// the bubble with its contents and footer (countdown, edited mark, time, delivery state), the
// reactions under it, and beside it, while hovered or focused, the options menu and the
// reactions. It changes the message only through its requests (re-send, react); every other
// intent goes to the list as a …Requested signal. Names and reactions come from peers: plain
// text, names masked in privacy mode.
Control.Control {
    id: root

    property var chatMessage: null
    property var chat: null
    property color backgroundColor: DefaultStyle.main2_100
    property bool isFirstMessage: false
    property string searchedTextPart: ""
    property real maxWidth: parent ? parent.width : 300
    property bool tabStop: false

    readonly property var messageCore: chatMessage ? chatMessage.core : null
    readonly property string ownReaction: messageCore ? messageCore.ownReaction : ""
    readonly property bool isRemoteMessage: !!messageCore && messageCore.isRemoteMessage
    readonly property bool isFromChatGroup: !!messageCore && messageCore.isFromChatGroup
    readonly property bool isReply: !!messageCore && messageCore.isReply
    readonly property bool isForward: !!messageCore && messageCore.isForward
    readonly property bool isRetracted: !!messageCore && messageCore.isRetracted
    readonly property int msgState: messageCore ? messageCore.messageState : TavrelEnums.ChatMessageState.StateIdle
    readonly property bool showAvatar: isFromChatGroup && isRemoteMessage
    // Unscaled, as the avatar itself.
    readonly property real avatarWidth: showAvatar ? 26 : 0
    readonly property bool showName: isFromChatGroup && isRemoteMessage && isFirstMessage && !isReply
    readonly property bool onlyEmojis: !isRetracted && contents.isOnlyEmojis
    readonly property string fromName: messageCore ? UtilsCpp.maskPhone(messageCore.fromName, SettingsCpp.privacyMode) : ""
    readonly property string timeText: messageCore ? UtilsCpp.formatDate(messageCore.timestamp, true, false, "dd/MM") : ""
    readonly property bool actionsShown: hovered || activeFocus || (!!actionsLoader.item && actionsLoader.item.engaged)
    // The buttons beside the bubble and their popups exist only from the moment they are first
    // shown (or a menu is asked for) until nothing shows them any more.
    property bool actionsWanted: false
    // Set once a menu is asked for: from then on the buttons are made at once (see actionsLoader).
    property bool actionsAtOnce: false
    readonly property var optionsMenu: actionsLoader.item ? actionsLoader.item.optionsMenu : null
    readonly property var reactionsPopup: actionsLoader.item ? actionsLoader.item.reactionsPopup : null
    readonly property var moreEmojisPopup: actionsLoader.item ? actionsLoader.item.moreEmojisPopup : null
    readonly property alias contentView: contents
    readonly property real highlightOpacity: highlightLoader.item ? highlightLoader.item.opacity : 0
    // The highlight overlay exists while it flashes (see requestHighlight).
    property bool highlighted: false
    property bool menuHadFocus: false
    property bool menuOpenedFromMessage: false
    property bool menuKeyboardDriven: false
    readonly property bool isEdited: !!messageCore && messageCore.isEdited
    // Where a group member's bubble and name start: after the avatar.
    readonly property real sideMargin: showAvatar ? avatarWidth + ChatBubbleStyle.avatarGap : 0

    signal messageDeletionRequested()
    signal messageEditionRequested()
    signal replyToMessageRequested()
    signal forwardMessageRequested()
    signal showImdnStatusForMessageRequested()
    signal showReactionsForMessageRequested()
    signal searchMessageByIdRequested(string id)
    signal endOfVoiceRecordingReached()
    signal requestAutoPlayVoiceRecording()

    function requestHighlight(): void {
        if (!highlighted)
            highlighted = true
        else if (highlightLoader.item)
            highlightLoader.item.renew()
    }
    function endHighlight(): void {
        highlighted = false
    }
    function handleDefaultMouseEvent(event: var): void {
        if (event && event.button === Qt.RightButton)
            openOptionsMenu(false)
    }
    function openOptionsMenu(withKeyboard: bool): void {
        // The menu opens at once: the buttons are made now, or their making finished now.
        actionsAtOnce = true
        actionsWanted = true
        menuOpenedFromMessage = withKeyboard
        actionsLoader.item.openOptions(withKeyboard)
    }
    // Later, not at once: the pointer passing from the bubble to a button leaves one before it
    // enters the other.
    function releaseActions(): void {
        if (!actionsShown)
            actionsWanted = false
    }
    function react(emoji: string): void {
        if (!messageCore)
            return
        if (emoji === ownReaction)
            messageCore.lRemoveReaction()
        else
            messageCore.lSendReaction(emoji)
    }
    function copyText(): void {
        const text = contents.selectedText !== "" ? contents.selectedText : (messageCore ? messageCore.text : "")
        if (UtilsCpp.copyToClipboard(text))
            UtilsCpp.showInformationPopup(Utils.textOr(qsTr("chat_message_copied_to_clipboard_title"), "chat_message_copied_to_clipboard_title", "Copied"),
                                          Utils.textOr(qsTr("chat_message_copied_to_clipboard_toast"), "chat_message_copied_to_clipboard_toast", "in clipboard"))
    }
    function deliveryIcon(state: int): url {
        switch (state) {
        case TavrelEnums.ChatMessageState.StateDelivered:
            return AppIcons.envelope
        case TavrelEnums.ChatMessageState.StateDeliveredToUser:
            return AppIcons.check
        case TavrelEnums.ChatMessageState.StateDisplayed:
            return AppIcons.checks
        case TavrelEnums.ChatMessageState.StateNotDelivered:
            return AppIcons.warningCircle
        case TavrelEnums.ChatMessageState.StatePendingDelivery:
        case TavrelEnums.ChatMessageState.StateIdle:
        case TavrelEnums.ChatMessageState.StateQueued:
            return AppIcons.hourglass
        default:
            return ""
        }
    }
    function replyLabel(): string {
        const replied = messageCore ? UtilsCpp.maskPhone(messageCore.repliedToName, SettingsCpp.privacyMode) : ""
        if (isRemoteMessage)
            return replied === ""
                   ? Utils.textOr(qsTr("chat_message_remote_replied"), "chat_message_remote_replied", "%1 replied to").arg(fromName)
                   : Utils.textOr(qsTr("chat_message_remote_replied_to"), "chat_message_remote_replied_to", "%1 replied to %2").arg(fromName).arg(replied)
        return replied === ""
               ? Utils.textOr(qsTr("chat_message_user_replied"), "chat_message_user_replied", "You replied")
               : Utils.textOr(qsTr("chat_message_user_replied_to"), "chat_message_user_replied_to", "You replied to %1").arg(replied)
    }
    function accessibleText(): string {
        if (!messageCore)
            return ""
        const parts = [isRemoteMessage ? fromName : Utils.textOr(qsTr("chat_message_sent_by_me_accessible_name"), "chat_message_sent_by_me_accessible_name", "You")]
        // The retracted label is the encoder's own markup: its words, not its tags.
        const text = isRetracted ? messageCore.text.replace(/<[^>]*>/g, "") : messageCore.text
        if (text !== "")
            parts.push(text)
        else if (messageCore.isVoiceRecording)
            parts.push(Utils.textOr(qsTr("chat_message_voice_accessible_name"), "chat_message_voice_accessible_name", "Voice message"))
        else if (messageCore.hasFileContent)
            parts.push(Utils.textOr(qsTr("chat_message_file_accessible_name"), "chat_message_file_accessible_name", "File"))
        parts.push(timeText)
        return parts.join(", ")
    }

    objectName: "chatMessage"
    hoverEnabled: true
    focusPolicy: tabStop ? Qt.StrongFocus : Qt.ClickFocus
    activeFocusOnTab: tabStop
    leftPadding: isRemoteMessage ? ChatBubbleStyle.gap : 0
    rightPadding: 0
    topPadding: 0
    bottomPadding: 0
    Accessible.role: Accessible.ListItem
    Accessible.name: accessibleText()

    onRequestAutoPlayVoiceRecording: contents.requestAutoPlayVoiceRecording()
    onActionsShownChanged: {
        if (actionsShown)
            actionsWanted = true
        else
            Qt.callLater(releaseActions)
    }
    Keys.onPressed: event => {
        if (event.key === Qt.Key_Menu || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier))) {
            openOptionsMenu(true)
            event.accepted = true
        }
    }

    // Right clicks open the options menu; the left button belongs to the contents, and its
    // press only tells the texts that the pointer is on them.
    MouseArea {
        anchors.fill: parent
        z: -1
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onPressed: mouse => {
            if (mouse.button === Qt.LeftButton) {
                contents.engagePointer()
                mouse.accepted = false
            }
        }
        onClicked: mouse => root.handleDefaultMouseEvent(mouse)
    }

    // Plain items placed by their sizes, no layouts or controls inside: a list makes a bubble for
    // every row that scrolls in, and each item and binding of it is made again. What only some
    // messages show (the name line, forward and reply headers, the avatar, reactions, the
    // retracted label, the countdown, the edited mark) is a loader made active only for those.
    contentItem: Item {
        implicitHeight: bubble.y + Math.max(bubble.height, ChatBubbleStyle.actionsHeight) + (reactionsBar.visible ? reactionsBar.height - ChatBubbleStyle.reactionsOverlap : 0)

        // The name line, the forward and the reply headers, above the bubble.
        Loader {
            id: header

            width: parent.width
            active: root.showName || root.isForward || root.isReply
            sourceComponent: Column {
                spacing: ChatBubbleStyle.gap

                Loader {
                    objectName: "chatMessageSenderName"
                    active: root.showName
                    visible: active
                    x: root.sideMargin
                    sourceComponent: Quick.Text {
                        width: Math.min(implicitWidth, root.maxWidth)
                        maximumLineCount: 1
                        elide: Quick.Text.ElideRight
                        textFormat: Quick.Text.PlainText
                        text: root.fromName
                        font: Typography.p4
                        color: DefaultStyle.main2_500_main
                    }
                }
                Loader {
                    objectName: "chatMessageForwarded"
                    active: root.isForward
                    visible: active
                    x: root.isRemoteMessage ? root.sideMargin : parent.width - width
                    sourceComponent: RowLayout {
                        spacing: Utils.getSizeWithScreenRatio(8)

                        EffectImage {
                            Layout.preferredWidth: Utils.getSizeWithScreenRatio(12)
                            Layout.preferredHeight: Utils.getSizeWithScreenRatio(12)
                            imageSource: AppIcons.forward
                            colorizationColor: DefaultStyle.main2_500_main
                        }
                        Text {
                            text: Utils.textOr(qsTr("chat_message_forwarded"), "chat_message_forwarded", "Forwarded")
                            font: Typography.p4
                            color: DefaultStyle.main2_600
                        }
                    }
                }
                Loader {
                    objectName: "chatMessageReplyHeader"
                    visible: root.isReply
                    active: root.isReply
                    x: root.sideMargin
                    width: parent.width - root.sideMargin
                    sourceComponent: RowLayout {
                        id: replyHeaderRow

                        readonly property string replyText: root.messageCore ? root.messageCore.replyText : ""

                        layoutDirection: root.isRemoteMessage ? Qt.LeftToRight : Qt.RightToLeft
                        spacing: 0

                        ColumnLayout {
                            spacing: Utils.getSizeWithScreenRatio(5)

                            RowLayout {
                                Layout.alignment: root.isRemoteMessage ? Qt.AlignLeft : Qt.AlignRight
                                spacing: Utils.getSizeWithScreenRatio(8)

                                EffectImage {
                                    Layout.preferredWidth: Utils.getSizeWithScreenRatio(12)
                                    Layout.preferredHeight: Utils.getSizeWithScreenRatio(12)
                                    imageSource: AppIcons.reply
                                    colorizationColor: DefaultStyle.main2_600
                                }
                                Text {
                                    objectName: "chatMessageReplyLabel"
                                    text: root.replyLabel()
                                    font: Typography.p4
                                    color: DefaultStyle.main2_600
                                }
                            }
                            Control.Control {
                                id: replyPreview

                                objectName: "chatMessageReplyPreview"
                                visible: replyHeaderRow.replyText !== ""
                                Layout.alignment: root.isRemoteMessage ? Qt.AlignLeft : Qt.AlignRight
                                Layout.preferredWidth: Math.min(implicitWidth, root.maxWidth - root.avatarWidth)
                                topPadding: Utils.getSizeWithScreenRatio(12)
                                bottomPadding: Utils.getSizeWithScreenRatio(19)
                                leftPadding: Utils.getSizeWithScreenRatio(18)
                                rightPadding: Utils.getSizeWithScreenRatio(18)
                                hoverEnabled: true
                                Accessible.role: Accessible.Button
                                Accessible.name: replyPreviewText.text
                                background: Rectangle {
                                    color: DefaultStyle.grey_200
                                    radius: Utils.getSizeWithScreenRatio(16)
                                }
                                contentItem: Text {
                                    id: replyPreviewText

                                    text: replyHeaderRow.replyText
                                    font: Typography.p1
                                    color: DefaultStyle.main2_800
                                    maximumLineCount: 3
                                }
                                MouseArea {
                                    anchors.fill: parent
                                    cursorShape: Qt.PointingHandCursor
                                    onClicked: root.searchMessageByIdRequested(root.messageCore ? root.messageCore.replyMessageId : "")
                                }
                            }
                        }
                        Item {
                            Layout.fillWidth: true
                        }
                    }
                }
            }
        }
        Loader {
            objectName: "chatMessageAvatar"
            visible: root.showAvatar
            active: root.showAvatar
            y: bubble.y
            width: 26
            height: 26
            sourceComponent: Avatar {
                _address: root.messageCore ? root.messageCore.fromAddress : ""
            }
        }
        // The bubble goes up under the preview of the message it replies to.
        Item {
            id: bubble

            readonly property real topPadding: ChatBubbleStyle.topPadding
            readonly property real bottomPadding: ChatBubbleStyle.bottomPadding
            readonly property real leftPadding: ChatBubbleStyle.sidePadding
            readonly property real rightPadding: ChatBubbleStyle.sidePadding
            readonly property real innerWidth: root.maxWidth - 2 * ChatBubbleStyle.sidePadding

            objectName: "chatMessageBubble"
            z: 1
            x: root.isRemoteMessage ? root.sideMargin : parent.width - width
            y: !header.item ? 0 : header.height + (root.isReply && root.messageCore.replyText !== "" ? -ChatBubbleStyle.replyOverlap : ChatBubbleStyle.gap)
            width: 2 * ChatBubbleStyle.sidePadding + Math.min(Math.max(root.isRetracted ? retractedLabel.implicitWidth : contents.implicitWidth, footer.width),
                                              innerWidth)
            height: ChatBubbleStyle.topPadding + ChatBubbleStyle.bottomPadding + bubbleContent.height

            Rectangle {
                objectName: "chatMessageBubbleFill"
                anchors.fill: parent
                visible: !root.onlyEmojis
                color: root.backgroundColor
                radius: ChatBubbleStyle.radius

                // The first message of a run has one square corner, on the sender's side.
                Rectangle {
                    visible: root.isFirstMessage
                    width: ChatBubbleStyle.radius
                    height: ChatBubbleStyle.radius
                    x: root.isRemoteMessage ? 0 : parent.width - width
                    y: root.isRemoteMessage ? 0 : parent.height - height
                    color: root.backgroundColor
                }
            }
            // Fades in over 300 ms, holds, and fades out from 1000 ms after the request; a
            // request meanwhile does not prolong it, one while it fades out brings it back.
            Loader {
                id: highlightLoader

                anchors.fill: parent
                active: root.highlighted
                sourceComponent: Rectangle {
                    id: highlightOverlay

                    property bool holding: true

                    function renew(): void {
                        if (holding)
                            return
                        holding = true
                        flash.restart()
                    }

                    objectName: "chatMessageHighlight"
                    visible: !root.onlyEmojis
                    radius: ChatBubbleStyle.radius
                    color: Qt.lighter(root.backgroundColor, 2)
                    border.width: Utils.getSizeWithScreenRatio(2)
                    border.color: root.backgroundColor
                    opacity: 0

                    SequentialAnimation {
                        id: flash

                        running: true
                        NumberAnimation {
                            target: highlightOverlay
                            property: "opacity"
                            to: 0.8
                            duration: 300
                            easing.type: Easing.InOutQuad
                        }
                        PauseAnimation {
                            duration: 700
                        }
                        ScriptAction {
                            script: highlightOverlay.holding = false
                        }
                        NumberAnimation {
                            target: highlightOverlay
                            property: "opacity"
                            to: 0
                            duration: 300
                            easing.type: Easing.InOutQuad
                        }
                        // Released once the animation is over, not from within it.
                        onFinished: Qt.callLater(root.endHighlight)
                    }
                }
            }
            Column {
                id: bubbleContent

                x: ChatBubbleStyle.sidePadding
                y: ChatBubbleStyle.topPadding
                width: bubble.width - 2 * ChatBubbleStyle.sidePadding
                spacing: ChatBubbleStyle.gap

                Loader {
                    id: retractedLabel

                    objectName: "chatMessageRetractedLabel"
                    active: root.isRetracted
                    visible: active
                    width: parent.width
                    sourceComponent: Quick.Text {
                        // The deleted label is the application's own text, not the peer's. One
                        // line, elided in a bubble narrower than it: a rich text given its own
                        // natural width can wrap its last word onto a line of its own.
                        textFormat: Quick.Text.RichText
                        elide: Quick.Text.ElideRight
                        text: root.messageCore ? root.messageCore.text : ""
                        font: Typography.p1i
                        color: DefaultStyle.info_800_main
                    }
                }
                ChatMessageContent {
                    id: contents

                    objectName: "chatMessageContent"
                    visible: !root.isRetracted
                    width: parent.width
                    chatMessageGui: root.chatMessage
                    searchedTextPart: root.searchedTextPart
                    maxWidth: bubble.innerWidth
                    onMouseEvent: event => root.handleDefaultMouseEvent(event)
                    onEndOfVoiceRecordingReached: root.endOfVoiceRecordingReached()
                }
                // Countdown, edited mark, time and delivery state at their natural widths, on
                // the sender's side. The texts are of one height: only the icon is centred.
                Row {
                    id: footer

                    objectName: "chatMessageFooter"
                    x: root.isRemoteMessage ? 0 : parent.width - width
                    layoutDirection: root.isRemoteMessage ? Qt.RightToLeft : Qt.LeftToRight
                    spacing: ChatBubbleStyle.footerSpacing

                    Loader {
                        active: !!root.messageCore && root.messageCore.isEphemeral
                        visible: active
                        sourceComponent: RowLayout {
                            spacing: Utils.getSizeWithScreenRatio(3)

                            Text {
                                objectName: "chatMessageEphemeralTime"
                                text: root.messageCore ? UtilsCpp.formatDuration(root.messageCore.ephemeralDuration * 1000) : ""
                                font: Typography.p3
                                color: DefaultStyle.main2_500_main
                            }
                            EffectImage {
                                Layout.preferredWidth: 14
                                Layout.preferredHeight: 14
                                imageSource: AppIcons.clockCountDown
                                colorizationColor: DefaultStyle.main2_500_main
                            }
                        }
                    }
                    Row {
                        spacing: root.isRemoteMessage && !root.isEdited ? 0 : ChatBubbleStyle.gap

                        Loader {
                            objectName: "chatMessageEdited"
                            active: root.isEdited
                            visible: active
                            sourceComponent: Quick.Text {
                                textFormat: Quick.Text.PlainText
                                text: Utils.textOr(qsTr("conversation_message_edited_label"), "conversation_message_edited_label", "Edited")
                                font: Typography.p3
                                color: DefaultStyle.main2_500_main
                            }
                        }
                        Quick.Text {
                            objectName: "chatMessageTime"
                            textFormat: Quick.Text.PlainText
                            text: root.timeText
                            font: Typography.p3
                            color: DefaultStyle.main2_500_main
                        }
                        // The delivery state's place, 14 × 14 even when it shows nothing.
                        Loader {
                            readonly property url icon: root.deliveryIcon(root.msgState)
                            readonly property bool sending: root.msgState === TavrelEnums.ChatMessageState.StateInProgress
                                                            || root.msgState === TavrelEnums.ChatMessageState.StateFileTransferInProgress

                            objectName: "chatMessageDelivery"
                            anchors.verticalCenter: parent.verticalCenter
                            active: !root.isRemoteMessage
                            visible: active
                            width: 14
                            height: 14
                            sourceComponent: sending ? sendingComponent : String(icon) !== "" ? deliveryIconComponent : null
                        }
                    }
                }
            }
            // The reactions, on the side that faces the middle of the conversation.
            Loader {
                id: reactionsBar

                objectName: "chatMessageReactions"
                visible: active
                active: !!root.messageCore && root.messageCore.reactionsSingleton.length > 0
                y: bubble.height - ChatBubbleStyle.reactionsOverlap
                x: root.isRemoteMessage ? bubble.width - width : 0
                sourceComponent: Control.Control {
                    padding: Utils.getSizeWithScreenRatio(8)
                    hoverEnabled: true
                    Accessible.role: Accessible.Button
                    Accessible.name: Utils.textOr(qsTr("chat_message_reactions_accessible_name"), "chat_message_reactions_accessible_name", "Show reactions")
                    background: Rectangle {
                        color: DefaultStyle.grey_100
                        radius: Utils.getSizeWithScreenRatio(20)
                        border.width: Utils.getSizeWithScreenRatio(2)
                        border.color: DefaultStyle.grey_0
                    }
                    contentItem: Row {
                        spacing: Utils.getSizeWithScreenRatio(6)

                        Repeater {
                            model: root.messageCore ? root.messageCore.reactionsSingleton : []

                            delegate: Row {
                                required property var modelData

                                spacing: Utils.getSizeWithScreenRatio(2)

                                Text {
                                    objectName: "chatMessageReactionBody"
                                    // A peer's reaction is its text, never markup.
                                    text: UtilsCpp.encodeEmojiToQmlRichFormat(String(modelData.body ?? ""))
                                    textFormat: Text.PlainText
                                    font.family: DefaultStyle.defaultFont
                                    font.pixelSize: 15
                                }
                                Text {
                                    objectName: "chatMessageReactionCount"
                                    visible: modelData.count > 1
                                    anchors.bottom: parent.bottom
                                    text: String(modelData.count)
                                    font: Typography.p4
                                    color: DefaultStyle.main2_700
                                }
                            }
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: root.showReactionsForMessageRequested()
                    }
                }
            }
            // The focus ring goes round the bubble and its reactions.
            Loader {
                active: root.activeFocus
                sourceComponent: Rectangle {
                    objectName: "chatMessageFocusRing"
                    x: -Utils.getSizeWithScreenRatio(3)
                    y: -Utils.getSizeWithScreenRatio(3)
                    width: Math.max(bubble.width, reactionsBar.visible ? reactionsBar.x + reactionsBar.width : 0) + Utils.getSizeWithScreenRatio(6)
                    height: (reactionsBar.visible ? reactionsBar.y + reactionsBar.height : bubble.height) + Utils.getSizeWithScreenRatio(6)
                    color: "transparent"
                    radius: ChatBubbleStyle.radius
                    border.width: Utils.getSizeWithScreenRatio(3)
                    border.color: DefaultStyle.main2_900
                }
            }
        }
        // The options and reaction buttons, made while they are wanted (see actionsWanted),
        // beside the bubble and centred on it; their room is kept whether they are made or not,
        // so the bubble never moves.
        Loader {
            id: actionsLoader

            objectName: "chatMessageActionsLoader"
            x: root.isRemoteMessage ? bubble.x + bubble.width + ChatBubbleStyle.actionsMargin : bubble.x - ChatBubbleStyle.actionsMargin - width
            y: bubble.y + Math.max(0, (bubble.height - height) / 2)
            width: ChatBubbleStyle.actionsWidth
            height: ChatBubbleStyle.actionsHeight
            active: root.actionsWanted
            // For the pointer, made in the time between frames: a bubble shown under a pointer
            // that rests on the list (the conversation opened, a row scrolled in) is drawn
            // without waiting for its buttons and their popups, most of what a bubble would cost
            // to make. For the focus and a menu asked for, made at once, as the keys that follow
            // act on them.
            asynchronous: !root.activeFocus && !root.actionsAtOnce
            sourceComponent: actionsComponent
        }
    }

    Component {
        id: sendingComponent

        BusyIndicator {
            objectName: "chatMessageSending"
            indicatorWidth: 14
            indicatorHeight: 14
            indicatorColor: DefaultStyle.main2_900
        }
    }
    Component {
        id: deliveryIconComponent

        // The application's icon comes tinted from its image provider, as an effect image draws
        // it: one picture, where an effect image makes half a dozen items and loads the icon
        // twice, in the bubble of every message the user sent.
        Image {
            objectName: "chatMessageDeliveryIcon"
            source: String(root.deliveryIcon(root.msgState)) + "?color=" + String(DefaultStyle.main2_900).replace("#", "%23")
            sourceSize.width: 14
            sourceSize.height: 14
            fillMode: Image.PreserveAspectFit
        }
    }
    Component {
        id: actionsComponent

        RowLayout {
            // Held while the pointer or the focus is on a button or one of the popups is open.
            readonly property bool engaged: optionsButton.hovered || optionsButton.activeFocus || optionsButton.popup.visible
                                            || reactionButton.hovered || reactionButton.activeFocus || reactionButton.popup.visible
                                            || (!!moreEmojisPopup && moreEmojisPopup.visible)
            readonly property alias optionsMenu: optionsButton.popup
            readonly property alias reactionsPopup: reactionButton.popup
            readonly property var moreEmojisPopup: reactionsContent.item ? reactionsContent.item.moreEmojisPopup : null

            function openOptions(withKeyboard: bool): void {
                optionsButton.openedWithKeyboard = withKeyboard
                optionsButton.open()
            }

            objectName: "chatMessageActions"
            layoutDirection: root.isRemoteMessage ? Qt.LeftToRight : Qt.RightToLeft
            spacing: Utils.getSizeWithScreenRatio(7)
            opacity: root.actionsShown ? 1 : 0

            PopupButton {
                id: optionsButton

                objectName: "chatMessageOptionsButton"
                enabled: root.actionsShown
                activeFocusOnTab: false
                popUpTitle: Utils.textOr(qsTr("chat_message_options_accessible_name"), "chat_message_options_accessible_name", "Message options")
                popup.padding: 0
                popup.width: Utils.getSizeWithScreenRatio(220)
                popup.onAboutToHide: {
                    const focused = root.Window.activeFocusItem
                    root.menuHadFocus = !!focused && popup.contentItem !== null
                                        && (focused === popup.contentItem || Utils.isDescendant(focused, popup.contentItem))
                    root.menuKeyboardDriven = optionsButton.restoreWithKeyboard
                }
                popup.onClosed: {
                    const focused = root.Window.activeFocusItem
                    const w = root.Window.window
                    // The loader of the buttons is a focus scope: a closing popup may leave the focus on it.
                    const focusLost = !focused || focused === optionsButton || focused === actionsLoader || (w && focused === w.contentItem)
                    if (root.menuHadFocus && focusLost && (root.menuOpenedFromMessage || !optionsButton.activeFocus))
                        root.forceActiveFocus(root.menuKeyboardDriven ? Qt.TabFocusReason : Qt.MouseFocusReason)
                    root.menuHadFocus = false
                    root.menuOpenedFromMessage = false
                }
                popup.contentItem: OnDemandPopupContent {
                    popup: optionsButton.popup
                    sourceComponent: ColumnLayout {
                        spacing: 0

                        IconLabelButton {
                            objectName: "chatMessageResend"
                            visible: root.msgState === TavrelEnums.ChatMessageState.StateNotDelivered
                            Layout.fillWidth: true
                            Layout.preferredHeight: Utils.getSizeWithScreenRatio(45)
                            inverseLayout: true
                            style: ButtonStyle.hoveredBackground
                            icon.source: AppIcons.chatTeardropText
                            text: Utils.textOr(qsTr("chat_message_send_again"), "chat_message_send_again", "Re-send")
                            Accessible.name: text
                            onClicked: root.messageCore.lSend(false)
                        }
                        IconLabelButton {
                            objectName: "chatMessageReceptionInfo"
                            Layout.fillWidth: true
                            Layout.preferredHeight: Utils.getSizeWithScreenRatio(45)
                            inverseLayout: true
                            style: ButtonStyle.hoveredBackground
                            icon.source: AppIcons.chatTeardropText
                            text: Utils.textOr(qsTr("chat_message_reception_info"), "chat_message_reception_info", "Reception info")
                            Accessible.name: text
                            onClicked: {
                                root.showImdnStatusForMessageRequested()
                                optionsButton.close()
                            }
                        }
                        IconLabelButton {
                            objectName: "chatMessageEdit"
                            visible: !!root.messageCore && root.messageCore.isEditable
                            Layout.fillWidth: true
                            Layout.preferredHeight: Utils.getSizeWithScreenRatio(45)
                            inverseLayout: true
                            style: ButtonStyle.hoveredBackground
                            icon.source: AppIcons.pencil
                            text: Utils.textOr(qsTr("menu_edit_chat_message"), "menu_edit_chat_message", "Edit")
                            Accessible.name: text
                            onClicked: {
                                root.messageEditionRequested()
                                optionsButton.close()
                            }
                        }
                        IconLabelButton {
                            objectName: "chatMessageReply"
                            visible: !root.isRetracted
                            Layout.fillWidth: true
                            Layout.preferredHeight: Utils.getSizeWithScreenRatio(45)
                            inverseLayout: true
                            style: ButtonStyle.hoveredBackground
                            icon.source: AppIcons.reply
                            text: Utils.textOr(qsTr("chat_message_reply"), "chat_message_reply", "Reply")
                            Accessible.name: text
                            onClicked: {
                                root.replyToMessageRequested()
                                optionsButton.close()
                            }
                        }
                        IconLabelButton {
                            objectName: "chatMessageCopy"
                            visible: !root.isRetracted
                            Layout.fillWidth: true
                            Layout.preferredHeight: Utils.getSizeWithScreenRatio(45)
                            inverseLayout: true
                            style: ButtonStyle.hoveredBackground
                            icon.source: AppIcons.copy
                            text: contents.selectedText !== ""
                                  ? Utils.textOr(qsTr("chat_message_copy_selection"), "chat_message_copy_selection", "Copy selection")
                                  : Utils.textOr(qsTr("chat_message_copy"), "chat_message_copy", "Copy")
                            Accessible.name: text
                            onClicked: {
                                root.copyText()
                                optionsButton.close()
                            }
                        }
                        IconLabelButton {
                            objectName: "chatMessageForward"
                            visible: !root.isRetracted
                            Layout.fillWidth: true
                            Layout.preferredHeight: Utils.getSizeWithScreenRatio(45)
                            inverseLayout: true
                            style: ButtonStyle.hoveredBackground
                            icon.source: AppIcons.forward
                            text: Utils.textOr(qsTr("chat_message_forward"), "chat_message_forward", "Forward")
                            Accessible.name: text
                            onClicked: {
                                root.forwardMessageRequested()
                                optionsButton.close()
                            }
                        }
                        Rectangle {
                            Layout.fillWidth: true
                            Layout.preferredHeight: 1
                            color: DefaultStyle.main2_400
                        }
                        IconLabelButton {
                            objectName: "chatMessageDelete"
                            Layout.fillWidth: true
                            Layout.preferredHeight: Utils.getSizeWithScreenRatio(45)
                            inverseLayout: true
                            style: ButtonStyle.hoveredBackgroundRed
                            icon.source: AppIcons.trashCan
                            text: Utils.textOr(qsTr("chat_message_delete"), "chat_message_delete", "Delete")
                            Accessible.name: text
                            onClicked: {
                                root.messageDeletionRequested()
                                optionsButton.close()
                            }
                        }
                    }
                }
            }
            PopupButton {
                id: reactionButton

                objectName: "chatMessageReactButton"
                enabled: root.actionsShown
                activeFocusOnTab: false
                style: ButtonStyle.noBackground
                icon.source: AppIcons.smiley
                popUpTitle: Utils.textOr(qsTr("chat_message_react_accessible_name"), "chat_message_react_accessible_name", "React")
                popup.padding: Utils.getSizeWithScreenRatio(5)
                popup.contentItem: OnDemandPopupContent {
                    id: reactionsContent

                    popup: reactionButton.popup
                    // The picker's popup goes with the row that holds its button.
                    held: !!item && item.moreEmojisPopup.visible
                    sourceComponent: RowLayout {
                        readonly property alias moreEmojisPopup: moreEmojisButton.popup

                        spacing: Utils.getSizeWithScreenRatio(5)

                        Repeater {
                            model: ConstantsCpp.reactionsList

                            delegate: Button {
                                required property string modelData

                                objectName: "chatMessageQuickReaction"
                                implicitWidth: Utils.getSizeWithScreenRatio(36)
                                implicitHeight: Utils.getSizeWithScreenRatio(36)
                                style: ButtonStyle.noBackground
                                text: UtilsCpp.encodeEmojiToQmlRichFormat(modelData)
                                textFormat: Text.RichText
                                textSize: Utils.getSizeWithScreenRatio(18)
                                leftPadding: 0
                                rightPadding: 0
                                topPadding: 0
                                bottomPadding: 0
                                Accessible.name: modelData
                                background: Rectangle {
                                    radius: width / 2
                                    color: modelData === root.ownReaction ? DefaultStyle.grey_200 : "transparent"
                                }
                                onClicked: {
                                    root.react(modelData)
                                    reactionButton.close()
                                }
                            }
                        }
                        PopupButton {
                            id: moreEmojisButton

                            objectName: "chatMessageMoreEmojis"
                            style: ButtonStyle.noBackground
                            icon.source: AppIcons.plusCircle
                            popUpTitle: Utils.textOr(qsTr("chat_message_more_emojis_accessible_name"), "chat_message_more_emojis_accessible_name", "More emojis")
                            popupBackgroundColor: "#ffffff"
                            popup.width: Utils.getSizeWithScreenRatio(393)
                            popup.height: Utils.getSizeWithScreenRatio(291)
                            // Made for each opening, so each starts from the categories.
                            popup.contentItem: OnDemandPopupContent {
                                id: pickerContent

                                objectName: "chatMessageEmojiPickerContent"
                                popup: moreEmojisButton.popup
                                sourceComponent: EmojiPicker {
                                    objectName: "chatMessageEmojiPicker"
                                    onEmojiClicked: emoji => {
                                        root.react(emoji)
                                        moreEmojisButton.close()
                                        reactionButton.close()
                                    }
                                }
                            }
                            // Typing starts a search at once.
                            popup.onOpened: {
                                if (pickerContent.item)
                                    pickerContent.item.forceActiveFocus()
                            }
                        }
                    }
                }
            }
        }
    }
}
