import QtQuick
import QtQuick as Quick
import QtQuick.Controls.Basic as Control
import QtQuick.Dialogs
import QtQuick.Layouts
import SettingsCpp
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// The recordings kept on disk: the list on the left, and on the right a small player for the
// selected one, with seeking, export and delete. No sound outlives the page.
AbstractMainPage {
    id: root

    readonly property var selectedRecording: recordList.selectedRecording
    readonly property var selectedCore: selectedRecording ? selectedRecording.core : null
    readonly property bool isPlaying: soundPlayer.core.playbackState === TavrelEnums.PlaybackState.PlayingState
    readonly property int playerDuration: selectedCore && selectedCore.duration > 0 ? selectedCore.duration
                                                                                    : soundPlayer.core.duration
    property int playerPosition: 0
    property bool videoResetting: false
    readonly property alias recordList: recordList
    readonly property alias soundPlayer: soundPlayer

    function stopPlayback(): void {
        positionTimer.stop()
        soundPlayer.core.lStop(true)
        playerPosition = 0
    }
    function togglePlayback(): void {
        if (!selectedCore)
            return
        if (isPlaying)
            soundPlayer.core.lPause()
        else
            soundPlayer.core.lPlay()
    }
    function seekTo(x: real, barWidth: real): void {
        if (playerDuration <= 0 || barWidth <= 0)
            return
        const ms = Math.round(x * playerDuration / barWidth)
        soundPlayer.core.lSeek(ms)
        playerPosition = ms
    }
    function exportSelected(): void {
        if (!selectedCore)
            return
        exportDialog.selectedFile = UtilsCpp.fromLocalFile(selectedCore.filePath)
        exportDialog.open()
    }
    function deleteSelected(): void {
        if (!selectedCore)
            return
        UtilsCpp.getMainWindow().showConfirmationLambdaPopup(
            "", Utils.textOr(qsTr("record_delete_confirmation_message"), "record_delete_confirmation_message", "Delete this recording?"),
            "", function (answer) {
                if (answer !== 1 || !root.selectedCore)
                    return
                root.stopPlayback()
                const core = root.selectedCore
                recordList.resetSelections()
                core.removeFile()
            })
    }
    function resetVideo(): void {
        videoResetting = true
        videoResetTimer.restart()
    }
    objectName: "recordPage"
    showDefaultItem: false
    rightPanelColor: DefaultStyle.grey_0

    onSelectedCoreChanged: {
        stopPlayback()
        if (selectedCore) {
            soundPlayer.source = selectedCore.filePath
            if (rightPanelStackView.depth === 0)
                rightPanelStackView.replace(playerComponent, {}, Control.StackView.Immediate)
            resetVideo()
        } else {
            soundPlayer.source = ""
            rightPanelStackView.clear(Control.StackView.Immediate)
        }
    }
    onIsPlayingChanged: if (isPlaying) resetVideo()
    onVisibleChanged: if (!visible) stopPlayback()
    Component.onDestruction: stopPlayback()

    SoundPlayerGui {
        id: soundPlayer

        onSourceChanged: if (source !== "") core.lOpen()
        onPositionChanged: root.playerPosition = core.position
        onEofReached: {
            positionTimer.stop()
            root.playerPosition = 0
        }
        onErrorChanged: error => UtilsCpp.showInformationPopup(
                            Utils.textOr(qsTr("information_popup_error_title"), "information_popup_error_title", "Error"), error, false)
    }
    Connections {
        target: soundPlayer.core

        function onPlaybackStateChanged(): void {
            if (soundPlayer.core.playbackState === TavrelEnums.PlaybackState.PlayingState)
                positionTimer.start()
            else
                positionTimer.stop()
        }
    }
    Timer {
        id: positionTimer

        interval: 200
        repeat: true
        running: false
        onTriggered: soundPlayer.core.lRefreshPosition()
    }
    Timer {
        id: videoResetTimer

        interval: 1
        onTriggered: root.videoResetting = false
    }
    FileDialog {
        id: exportDialog

        objectName: "recordExportDialog"
        fileMode: FileDialog.SaveFile
        onAccepted: {
            if (root.selectedCore)
                root.selectedCore.exportTo(UtilsCpp.toLocalFile(selectedFile))
        }
    }

    leftPanelContent: ColumnLayout {
        spacing: 0
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.leftMargin: Utils.getSizeWithScreenRatio(45)

        Text {
            objectName: "recordPageTitle"
            text: Utils.textOr(qsTr("record_list_title"), "record_list_title", "Records")
            font: Typography.h2
            color: DefaultStyle.main2_700
            Layout.fillWidth: true
            Layout.rightMargin: Utils.getSizeWithScreenRatio(38)
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        SearchBar {
            id: searchBar

            objectName: "recordSearchBar"
            placeholderText: Utils.textOr(qsTr("record_list_search_hint"), "record_list_search_hint", "Find recording")
            visible: recordList.count > 0 || searchBar.text !== ""
            Layout.fillWidth: true
            Layout.topMargin: Utils.getSizeWithScreenRatio(18)
            Layout.rightMargin: Utils.getSizeWithScreenRatio(38)
            KeyNavigation.down: recordList
        }
        ColumnLayout {
            objectName: "recordEmptyState"
            visible: recordList.count === 0 && !recordList.loading
            spacing: 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.rightMargin: Utils.getSizeWithScreenRatio(38)

            // The icon's own black would not show on the dark ground, as on the other main pages.
            EffectImage {
                objectName: "recordEmptyImage"
                imageSource: AppIcons.noItemImage
                colorizationColor: DefaultStyle.textMuted
                // As wide as the panel allows up to its own size, its proportions kept.
                Layout.fillWidth: true
                Layout.maximumWidth: Utils.getSizeWithScreenRatio(359)
                Layout.preferredHeight: width * 314 / 359
                Layout.topMargin: Utils.getSizeWithScreenRatio(46)
                Layout.alignment: Qt.AlignHCenter
            }
            Text {
                objectName: "recordEmptyText"
                text: searchBar.text !== "" ? Utils.textOr(qsTr("list_filter_no_result_found"), "list_filter_no_result_found", "No result…")
                                            : Utils.textOr(qsTr("record_list_empty"), "record_list_empty", "No record")
                font: Typography.h4
                color: DefaultStyle.main2_700
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                Layout.fillWidth: true
                Layout.topMargin: Utils.getSizeWithScreenRatio(39)
            }
            Item {
                Layout.fillHeight: true
            }
        }
        RecordListView {
            id: recordList

            searchBarText: searchBar.text
            playingFilePath: root.selectedCore ? root.selectedCore.filePath : ""
            playing: root.isPlaying
            visible: count > 0 || loading
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.topMargin: Utils.getSizeWithScreenRatio(38) - Utils.getSizeWithScreenRatio(24)
            onPlayRequested: root.togglePlayback()
            Keys.onEscapePressed: event => {
                                      searchBar.forceActiveFocus()
                                      event.accepted = true
                                  }
        }
    }

    Component {
        id: playerComponent

        ColumnLayout {
            objectName: "recordPlayerPanel"
            spacing: 0

            RowLayout {
                spacing: Utils.getSizeWithScreenRatio(8)
                Layout.fillWidth: true
                Layout.leftMargin: Utils.getSizeWithScreenRatio(16)
                Layout.rightMargin: Utils.getSizeWithScreenRatio(16)
                Layout.topMargin: Utils.getSizeWithScreenRatio(10)
                Layout.bottomMargin: Utils.getSizeWithScreenRatio(10)

                Button {
                    objectName: "recordPlayerBackButton"
                    style: ButtonStyle.noBackground
                    icon.source: AppIcons.leftArrow
                    icon.width: Utils.getSizeWithScreenRatio(24)
                    icon.height: Utils.getSizeWithScreenRatio(24)
                    Layout.preferredWidth: Utils.getSizeWithScreenRatio(30)
                    Layout.preferredHeight: Utils.getSizeWithScreenRatio(30)
                    Accessible.name: Utils.textOr(qsTr("back_previous_menu_accessible_name"), "back_previous_menu_accessible_name",
                                                  "Back to previous menu")
                    onClicked: recordList.resetSelections()
                }
                ColumnLayout {
                    spacing: Utils.getSizeWithScreenRatio(2)
                    Layout.fillWidth: true

                    Text {
                        objectName: "recordPlayerName"
                        text: root.selectedCore ? UtilsCpp.maskPhone(root.selectedCore.displayName, SettingsCpp.privacyMode) : ""
                        font: Typography.p2
                        color: DefaultStyle.main2_700
                        wrapMode: Quick.Text.NoWrap
                        Layout.fillWidth: true
                    }
                    Text {
                        objectName: "recordPlayerDate"
                        text: root.selectedCore ? UtilsCpp.toDateString(root.selectedCore.dateTime, "d MMMM") + " · "
                                                  + UtilsCpp.toDateHourString(root.selectedCore.dateTime) : ""
                        font: Typography.p1
                        color: DefaultStyle.main2_500_main
                        wrapMode: Quick.Text.NoWrap
                        Layout.fillWidth: true
                    }
                }
                Button {
                    objectName: "recordExportButton"
                    style: ButtonStyle.noBackground
                    icon.source: AppIcons.download
                    icon.width: Utils.getSizeWithScreenRatio(24)
                    icon.height: Utils.getSizeWithScreenRatio(24)
                    Layout.preferredWidth: Utils.getSizeWithScreenRatio(30)
                    Layout.preferredHeight: Utils.getSizeWithScreenRatio(30)
                    Accessible.name: Utils.textOr(qsTr("record_export_accessible_name"), "record_export_accessible_name",
                                                  "Export the recording")
                    onClicked: root.exportSelected()
                }
                Button {
                    objectName: "recordDeleteButton"
                    style: ButtonStyle.noBackground
                    icon.source: AppIcons.trashCan
                    icon.width: Utils.getSizeWithScreenRatio(24)
                    icon.height: Utils.getSizeWithScreenRatio(24)
                    Layout.preferredWidth: Utils.getSizeWithScreenRatio(30)
                    Layout.preferredHeight: Utils.getSizeWithScreenRatio(30)
                    Accessible.name: Utils.textOr(qsTr("record_delete_accessible_name"), "record_delete_accessible_name",
                                                  "Delete the recording")
                    onClicked: root.deleteSelected()
                }
            }
            Rectangle {
                objectName: "recordMediaArea"
                color: DefaultStyle.grey_1000
                Layout.fillWidth: true
                Layout.fillHeight: true

                EffectImage {
                    objectName: "recordMusicIcon"
                    anchors.centerIn: parent
                    visible: !(root.selectedCore && root.selectedCore.isVideo)
                    width: Utils.getSizeWithScreenRatio(48)
                    height: width
                    imageSource: AppIcons.musicNotes
                    colorizationColor: DefaultStyle.main2_900
                }
                Loader {
                    objectName: "recordVideoLoader"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.bottom: transport.top
                    active: root.selectedCore !== null && root.selectedCore.isVideo && !root.videoResetting
                    sourceComponent: CameraGui {
                        id: video

                        objectName: "recordVideo"
                        qmlName: "recordPlayer"
                        player: soundPlayer
                        onRequestNewRenderer: if (root.isPlaying && !video.isReady) root.resetVideo()
                    }
                }
                RowLayout {
                    id: transport

                    objectName: "recordTransport"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.margins: Utils.getSizeWithScreenRatio(20)
                    spacing: Utils.getSizeWithScreenRatio(16)

                    EffectImage {
                        objectName: "recordPlayPause"
                        imageSource: root.isPlaying ? AppIcons.pauseFill : AppIcons.playFill
                        colorizationColor: DefaultStyle.main2_900
                        Layout.preferredWidth: Utils.getSizeWithScreenRatio(20)
                        Layout.preferredHeight: Utils.getSizeWithScreenRatio(20)

                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: root.togglePlayback()
                        }
                    }
                    Item {
                        id: bar

                        objectName: "recordProgressBar"
                        Layout.fillWidth: true
                        Layout.preferredHeight: Utils.getSizeWithScreenRatio(16)

                        Rectangle {
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            height: Utils.getSizeWithScreenRatio(3)
                            radius: height / 2
                            // Not the black of the media area, on which a black track vanishes.
                            color: DefaultStyle.main2_600
                            opacity: 0.4
                        }
                        Rectangle {
                            objectName: "recordProgressFill"
                            anchors.left: parent.left
                            anchors.verticalCenter: parent.verticalCenter
                            height: Utils.getSizeWithScreenRatio(3)
                            radius: height / 2
                            color: DefaultStyle.main1_500_main
                            width: root.playerDuration > 0 ? bar.width * Math.min(1, root.playerPosition / root.playerDuration) : 0
                        }
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: mouse => root.seekTo(mouse.x, bar.width)
                        }
                    }
                    Text {
                        objectName: "recordTimeLabel"
                        text: UtilsCpp.formatDuration(root.playerPosition > 0 ? root.playerPosition : root.playerDuration)
                        font: Typography.p1
                        color: DefaultStyle.main2_900
                        wrapMode: Quick.Text.NoWrap
                    }
                }
            }
        }
    }
}
