import QtQuick
import QtQuick.Layouts
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// The contents of one message, by kind, top to bottom: voice recordings, meeting invitations,
// one file as a large picture, animation or video (else every file in a grid of tiles), then the
// texts. Tells the bubble whether the message is a single emoji-only text. Most messages are one
// text: that is drawn by a text view of its own and nothing else is made. Any other message (a
// voice recording, an invitation, files, several texts) is laid out by a column made only for
// it, whose views of each kind are made only for the kinds it has (a list makes a bubble for
// every row that scrolls in).
Item {
    id: root

    property var chatMessageGui: null
    property var chatGui: null
    property int maxWidth: 300
    property string searchedTextPart: ""
    property string selectedText: ""
    readonly property var messageCore: chatMessageGui ? chatMessageGui.core : null
    readonly property var textContents: messageCore ? messageCore.textContents : []
    // One text and nothing else.
    readonly property bool singleText: textContents.length <= 1
                                       && !(messageCore && (messageCore.isVoiceRecording || messageCore.isCalendarInvite || messageCore.hasFileContent))
    readonly property bool isOnlyEmojis: singleText && singleTextView.isOnlyEmojis

    signal requestAutoPlayVoiceRecording()
    // A left press on the bubble: the hovered text makes its editor (see ChatTextContent).
    signal pointerPressed()
    signal endOfVoiceRecordingReached()
    signal mouseEvent(var event)

    function engagePointer(): void {
        if (singleText)
            singleTextView.engagePointer()
        else
            pointerPressed()
    }

    implicitWidth: singleText ? singleTextView.width : mixedContents.implicitWidth
    implicitHeight: singleText ? (singleTextView.visible ? singleTextView.height : 0) : mixedContents.implicitHeight

    ChatTextContent {
        id: singleTextView

        objectName: "chatTextContent"
        // Whole pixels: a rich text given its natural width to the fraction wraps its last word.
        width: Math.min(root.maxWidth, Math.ceil(implicitWidth))
        contentGui: root.singleText && root.textContents.length > 0 ? root.textContents[0] : null
        searchedTextPart: root.searchedTextPart
        onLastTextSelectedChanged: root.selectedText = lastTextSelected
    }
    Loader {
        id: mixedContents

        width: parent.width
        active: !root.singleText
        sourceComponent: ColumnLayout {
            id: mixed

            readonly property bool hasVoice: !!root.messageCore && root.messageCore.isVoiceRecording
            readonly property bool hasInvitation: !!root.messageCore && root.messageCore.isCalendarInvite
            readonly property bool hasFiles: !!root.messageCore && root.messageCore.hasFileContent

            spacing: ChatBubbleStyle.gap

            Loader {
                objectName: "chatVoiceContents"
                active: mixed.hasVoice
                visible: active
                sourceComponent: ColumnLayout {
                    spacing: mixed.spacing

                    Repeater {
                        model: ChatMessageContentProxy {
                            filterType: ChatMessageContentProxy.FilterContentType.Voice
                            chatMessageGui: root.chatMessageGui
                        }

                        delegate: ChatAudioContent {
                            id: voiceView

                            required property var modelData

                            objectName: "chatVoiceContent"
                            Layout.preferredWidth: Utils.getSizeWithScreenRatio(269)
                            Layout.preferredHeight: Utils.getSizeWithScreenRatio(48)
                            chatMessageContentGui: modelData
                            onEndOfFileReached: root.endOfVoiceRecordingReached()

                            Connections {
                                target: root
                                function onRequestAutoPlayVoiceRecording() {
                                    voiceView.requestPlaying()
                                }
                            }
                        }
                    }
                }
            }
            Loader {
                objectName: "chatInvitationContents"
                active: mixed.hasInvitation
                visible: active
                sourceComponent: ColumnLayout {
                    spacing: mixed.spacing

                    Repeater {
                        model: ChatMessageContentProxy {
                            filterType: ChatMessageContentProxy.FilterContentType.Conference
                            chatMessageGui: root.chatMessageGui
                        }

                        delegate: ChatMessageInvitationBubble {
                            required property var modelData

                            objectName: "chatInvitationContent"
                            Layout.preferredWidth: Utils.getSizeWithScreenRatio(490)
                            conferenceInfoGui: modelData && modelData.core ? modelData.core.conferenceInfo : null
                            onMouseEvent: event => root.mouseEvent(event)
                        }
                    }
                }
            }
            Loader {
                objectName: "chatFileContents"
                active: mixed.hasFiles
                visible: active
                Layout.fillWidth: true
                sourceComponent: filesComponent
            }
            Repeater {
                model: root.textContents

                delegate: ChatTextContent {
                    id: mixedText

                    required property var modelData

                    objectName: "chatTextContent"
                    Layout.preferredWidth: Math.min(root.maxWidth, Math.ceil(implicitWidth))
                    Layout.preferredHeight: implicitHeight
                    contentGui: modelData
                    searchedTextPart: root.searchedTextPart
                    onLastTextSelectedChanged: root.selectedText = lastTextSelected

                    Connections {
                        target: root
                        function onPointerPressed() {
                            mixedText.engagePointer()
                        }
                    }
                }
            }
            Component {
                id: filesComponent

                ColumnLayout {
                    id: files

                    property ChatMessageContentProxy filescontentProxy: ChatMessageContentProxy {
                        filterType: ChatMessageContentProxy.FilterContentType.File
                        chatMessageGui: root.chatMessageGui
                    }
                    // The only file, handed to the large views; null unless there is exactly one.
                    readonly property var singleFile: filescontentProxy.count === 1 ? filescontentProxy.getChatMessageContentAtIndex(0) : null
                    readonly property string singleFilePath: singleFile && singleFile.core ? singleFile.core.filePath : ""
                    readonly property bool largeViewShown: largeImage.visible || largeAnimation.visible || largeVideo.visible

                    spacing: mixed.spacing

                    ImageFileView {
                        id: largeImage

                        objectName: "chatLargeImage"
                        contentGui: files.singleFile
                        visible: !!files.singleFile && String(source) !== "" && UtilsCpp.isImage(files.singleFilePath)
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignHCenter
                        Layout.preferredHeight: visible && sourceSize.width > 0 ? width * sourceSize.height / sourceSize.width : 0
                        cache: false
                    }
                    AnimatedImageFileView {
                        id: largeAnimation

                        property real initialSourceWidth: 0
                        property real initialSourceHeight: 0
                        property bool initialization: true

                        objectName: "chatLargeAnimation"
                        contentGui: files.singleFile
                        visible: !!files.singleFile && String(source) !== "" && UtilsCpp.isAnimatedImage(files.singleFilePath)
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignHCenter
                        Layout.preferredHeight: paintedHeight
                        cache: false
                        // Decoded no wider than the bubble allows.
                        onStatusChanged: {
                            if (status !== Image.Ready)
                                return
                            if (initialization) {
                                initialSourceWidth = sourceSize.width
                                initialSourceHeight = sourceSize.height
                                initialization = false
                            }
                            if (initialSourceWidth <= 0)
                                return
                            const w = Math.min(initialSourceWidth, root.maxWidth)
                            sourceSize.width = w
                            sourceSize.height = Math.round(w / initialSourceWidth * initialSourceHeight)
                        }
                    }
                    VideoFileView {
                        id: largeVideo

                        readonly property real side: Math.min(Utils.getSizeWithScreenRatio(285), root.maxWidth)

                        objectName: "chatLargeVideo"
                        contentGui: files.singleFile
                        visible: !!files.singleFile && UtilsCpp.isVideo(files.singleFilePath)
                        width: side
                        height: side
                        Layout.preferredWidth: side
                        Layout.preferredHeight: side
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignHCenter
                    }
                    ChatFilesGridLayout {
                        id: filesGrid

                        objectName: "chatFilesGrid"
                        visible: files.filescontentProxy.count > 0 && !files.largeViewShown
                        // No tiles behind a large view.
                        proxyModel: visible ? files.filescontentProxy : null
                        maxWidth: Utils.getSizeWithScreenRatio(115 * 3)
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                    }
                }
            }
        }
    }
}
