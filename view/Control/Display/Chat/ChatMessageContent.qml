import QtQuick
import QtQuick.Layouts
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// The contents of one message, by kind, in a fixed order; tells the bubble whether the message
// is a single emoji-only text.
ColumnLayout {
    id: root

    property var chatMessageGui: null
    property var chatGui: null
    property int maxWidth: 300
    property string searchedTextPart: ""
    property string selectedText: ""
    readonly property bool isOnlyEmojis: textsProxy.count === 1 && textRepeater.count === 1 && !!textRepeater.itemAt(0)
                                         && textRepeater.itemAt(0).isOnlyEmojis
    readonly property alias textsProxy: textsProxy

    signal requestAutoPlayVoiceRecording()
    signal endOfVoiceRecordingReached()
    signal mouseEvent(var event)

    spacing: Utils.getSizeWithScreenRatio(5)

    ChatMessageContentProxy {
        id: textsProxy

        filterType: ChatMessageContentProxy.FilterContentType.Text
        chatMessageGui: root.chatMessageGui
    }
    Repeater {
        id: textRepeater

        model: textsProxy

        delegate: ChatTextContent {
            required property var modelData

            objectName: "chatTextContent"
            Layout.preferredWidth: Math.min(root.maxWidth, implicitWidth)
            contentGui: modelData
            chatGui: root.chatGui
            searchedTextPart: root.searchedTextPart
            onLastTextSelectedChanged: root.selectedText = selectedText
        }
    }
}
