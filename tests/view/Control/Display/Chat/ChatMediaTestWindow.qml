import QtQuick
import Tavrel

// Test fixture, not a product window: the chat's file views, voice views, a meeting invitation
// and the group form over what the test hands them, with what they emitted and the popups and
// confirmations they asked of their window recorded.
Window {
    id: root

    property var fileContent: null
    property var mediaContent: null
    property var receivedMessage: null
    property var voiceFirst: null
    property var voiceSecond: null
    property bool recording: false
    property var recordedContent: null
    property var invitationInfo: null
    property var preDial: null
    property int firstEnds: 0
    property int secondEnds: 0
    property int creationRequests: 0
    property var lastRecorder: null
    property int returnRequests: 0
    property int groupRequests: 0
    property var invitationMouseEvents: []
    property var popups: []
    property var confirmations: []
    readonly property alias fileTile: fileTile
    readonly property alias fileRow: fileRow
    readonly property alias receivedTiles: receivedTiles
    readonly property alias imageView: imageView
    readonly property alias animatedView: animatedView
    readonly property alias videoView: videoView
    readonly property alias voiceA: voiceA
    readonly property alias voiceB: voiceB
    readonly property alias recorderView: recorderView
    readonly property alias invitation: invitation
    readonly property alias groupForm: groupForm

    // As the application's windows do, for the views that reach their window.
    function showInformationPopup(title: var, description: var, isSuccess: var): void {
        popups.push({ "title": String(title), "text": String(description), "success": !!isSuccess })
        popupsChanged()
    }
    function showConfirmationLambdaPopup(title: string, text: string, details: string, callback: var,
                                         firstText: var, secondText: var): void {
        confirmations.push({ "title": title, "text": text, "callback": callback })
        confirmationsChanged()
    }

    width: 1260
    height: 980
    visible: true
    color: DefaultStyle.grey_0

    FileView {
        id: fileTile

        objectName: "fileTile"
        x: 20; y: 20; width: 95; height: 95
        contentGui: root.fileContent
    }
    FileView {
        id: fileRow

        objectName: "fileRow"
        x: 140; y: 20; width: 300; height: 69
        showAsSquare: false
        contentGui: root.fileContent
    }
    ChatMessageContentProxy {
        id: receivedContents

        chatMessageGui: root.receivedMessage
        filterType: ChatMessageContentProxy.File
    }
    Row {
        id: receivedTiles

        objectName: "receivedTiles"
        x: 20; y: 140
        spacing: 10

        Repeater {
            model: receivedContents

            FileView {
                required property var modelData

                objectName: "receivedTile"
                width: 95
                height: 95
                contentGui: modelData
            }
        }
    }
    ImageFileView {
        id: imageView

        objectName: "imageView"
        x: 460; y: 20; width: 285; height: 200
        cache: false
        contentGui: root.mediaContent
        visible: source != ""
    }
    AnimatedImageFileView {
        id: animatedView

        objectName: "animatedView"
        x: 760; y: 20; width: 200; height: 200
        cache: false
        contentGui: root.mediaContent
    }
    VideoFileView {
        id: videoView

        objectName: "videoView"
        x: 980; y: 20; width: 200; height: 200
        contentGui: root.mediaContent
        visible: root.mediaContent !== null && root.mediaContent.core.isVideo
    }
    Column {
        x: 20; y: 280
        spacing: 16

        ChatAudioContent {
            id: voiceA

            objectName: "voiceA"
            width: 269; height: 48
            chatMessageContentGui: root.voiceFirst
            // As the message list does: the next voice message plays when this one ends.
            onEndOfFileReached: {
                root.firstEnds++
                voiceB.requestPlaying()
            }
        }
        ChatAudioContent {
            id: voiceB

            objectName: "voiceB"
            width: 269; height: 48
            chatMessageContentGui: root.voiceSecond
            onEndOfFileReached: root.secondEnds++
        }
        ChatAudioContent {
            id: recorderView

            objectName: "recorderView"
            width: 269; height: 48
            recording: root.recording
            chatMessageContentGui: root.recordedContent
            onVoiceRecordingMessageCreationRequested: recorderGui => {
                root.creationRequests++
                root.lastRecorder = recorderGui
            }
        }
    }
    ChatMessageInvitationBubble {
        id: invitation

        objectName: "invitation"
        x: 340; y: 280
        conferenceInfoGui: root.invitationInfo
        preDial: root.preDial
        onMouseEvent: event => {
            root.invitationMouseEvents.push(event.button)
            root.invitationMouseEventsChanged()
        }
    }
    GroupCreationFormLayout {
        id: groupForm

        objectName: "groupForm"
        x: 860; y: 280; width: 380; height: 460
        formTitle: "New group"
        createGroupButtonText: "Create"
        onReturnRequested: root.returnRequests++
        onGroupCreationRequested: root.groupRequests++
    }
}
