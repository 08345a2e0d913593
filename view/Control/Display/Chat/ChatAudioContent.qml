import QtQuick
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// The one view of a voice message: it plays a voice-recording content, or, in the composer and
// without a content, records a new message and hands the closed recording to its owner. The
// player and the recorder exist only while their role is active; a content given later ends
// the recording role.
Item {
    id: root

    property ChatMessageContentGui chatMessageContentGui: null
    property bool recording: false
    // The asynchronous value of UtilsCpp.createVoiceRecordingMessage: its value is the message.
    property var chatMessageObj
    readonly property ChatMessageGui chatMessage: chatMessageObj && chatMessageObj.value ? chatMessageObj.value : null
    readonly property bool isPlaying: soundPlayerLoader.item !== null && soundPlayerLoader.item.core !== null
                                      && soundPlayerLoader.item.core.playbackState === TavrelEnums.PlaybackState.PlayingState
    readonly property RecorderGui recorderGui: recorderLoader.item

    signal voiceRecordingMessageCreationRequested(RecorderGui recorderGui)
    signal stopRecording()
    signal endOfFileReached()

    // Auto-play: the recording plays again from its start.
    function requestPlaying(): void {
        if (soundPlayerLoader.item)
            play(true)
    }
    function createVoiceMessageInChat(chat: var): void {
        if (recorderLoader.item) {
            chatMessageObj = UtilsCpp.createVoiceRecordingMessage(recorderLoader.item, chat)
        } else {
            UtilsCpp.showInformationPopup(
                Utils.textOr(qsTr("information_popup_error_title"), "information_popup_error_title", "Error"),
                Utils.textOr(qsTr("information_popup_voice_message_error_message"),
                             "information_popup_voice_message_error_message",
                             "Failed to create voice message : error in recorder"), false)
        }
    }
    function play(restartIfPlaying: var): void {
        const player = soundPlayerLoader.item
        if (!player)
            return
        // A new player drops what it is asked before its first build: the request waits for it.
        if (!soundPlayerLoader.built) {
            soundPlayerLoader.pendingRequest = restartIfPlaying ? "restart" : "play"
            return
        }
        if (root.isPlaying && !restartIfPlaying)
            player.core.lPause()
        else if (restartIfPlaying)
            player.core.lRestart()
        else
            player.core.lPlay()
    }
    function refresh(): void {
        if (soundPlayerLoader.item)
            soundPlayerLoader.item.core.lRefreshPosition()
        else if (recorderLoader.item)
            recorderLoader.item.core.lRefresh()
    }

    implicitWidth: Utils.getSizeWithScreenRatio(269)
    implicitHeight: Utils.getSizeWithScreenRatio(48)

    onIsPlayingChanged: isPlaying ? mediaProgressBar.resume() : mediaProgressBar.stop()
    onStopRecording: {
        if (recorderLoader.item)
            recorderLoader.item.core.lStop()
    }

    Loader {
        id: soundPlayerLoader

        readonly property var contentCore: root.chatMessageContentGui ? root.chatMessageContentGui.core : null
        readonly property int duration: contentCore ? contentCore.fileDuration
                                                    : item && item.core ? item.core.duration : 0
        readonly property int position: item && item.core ? item.core.position : 0

        // Whether the player's first build has run, and the play request that waits for it.
        property bool built: false
        property string pendingRequest: ""

        objectName: "voicePlayerLoader"
        active: contentCore !== null && contentCore.isVoiceRecording
        // The source is bound once the handlers are in place, so its first value opens the file.
        onLoaded: {
            built = false
            pendingRequest = ""
            item.source = Qt.binding(() => soundPlayerLoader.contentCore ? soundPlayerLoader.contentCore.filePath : "")
        }
        sourceComponent: SoundPlayerGui {
            objectName: "voicePlayer"
            onSourceChanged: {
                if (source === "")
                    return
                core.lOpen()
                mediaProgressBar.value = 0
                root.refresh()
            }
            onPositionChanged: {
                mediaProgressBar.progressPosition = soundPlayerLoader.position
                mediaProgressBar.value = soundPlayerLoader.duration > 0
                    ? 100 * soundPlayerLoader.position / soundPlayerLoader.duration : 0
            }
            onErrorChanged: error => {
                if (error !== "")
                    UtilsCpp.showInformationPopup(
                        Utils.textOr(qsTr("information_popup_error_title"), "information_popup_error_title", "Error"),
                        error, false)
            }
            onEofReached: root.endOfFileReached()
        }
    }
    Connections {
        target: soundPlayerLoader.item ? soundPlayerLoader.item.core : null

        // Built, or built anew on another device: the file is opened (again) so that seeking
        // works, and a play asked meanwhile runs now.
        function onModelRebuilt(): void {
            soundPlayerLoader.built = true
            const player = soundPlayerLoader.item
            if (player.source !== "") {
                player.core.lOpen()
                root.refresh()
            }
            const request = soundPlayerLoader.pendingRequest
            soundPlayerLoader.pendingRequest = ""
            if (request !== "")
                root.play(request === "restart")
        }
    }
    Loader {
        id: recorderLoader

        readonly property int duration: item && item.core ? item.core.duration : 0
        readonly property int recorderState: item && item.core ? item.core.state : TavrelEnums.RecorderState.Closed

        objectName: "voiceRecorderLoader"
        active: root.recording && root.chatMessageContentGui === null
        sourceComponent: RecorderGui {
            id: recorder

            objectName: "voiceRecorder"
            onReady: core.lStart()
            onStateChanged: state => {
                if (state === TavrelEnums.RecorderState.Running) {
                    mediaProgressBar.start()
                } else if (state === TavrelEnums.RecorderState.Closed) {
                    mediaProgressBar.stop()
                    root.voiceRecordingMessageCreationRequested(recorder)
                }
            }
        }
    }

    MediaProgressBar {
        id: mediaProgressBar

        objectName: "voiceProgressBar"
        anchors.fill: parent
        progressDuration: soundPlayerLoader.active ? soundPlayerLoader.duration : recorderLoader.duration
        progressPosition: 0
        value: 0
        recording: recorderLoader.recorderState === TavrelEnums.RecorderState.Running
        onRefreshPositionRequested: root.refresh()
        onPlayStopButtonToggled: {
            if (soundPlayerLoader.item)
                root.play(false)
            else if (recorderLoader.item)
                recorderLoader.item.core.lStop()
        }
        onSeekRequested: ms => {
            if (soundPlayerLoader.item)
                soundPlayerLoader.item.core.lSeek(ms)
        }
        onEndReached: {
            if (soundPlayerLoader.item)
                soundPlayerLoader.item.core.lStop()
        }
    }
}
