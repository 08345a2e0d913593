import QtQuick
import QtQuick as Quick
import QtQuick.Controls.Basic as Control
import Qt5Compat.GraphicalEffects
import SettingsCpp
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// The call recordings as cards under month headings, newest first, paged in as the user
// scrolls. It owns its model; rows are told apart by their recording object, never by the
// handle, since the model hands out a new handle on every read.
ListView {
    id: root

    property string searchBarText: ""
    property bool hoverEnabled: true
    property var selectedRecording: null
    readonly property bool loading: recordingProxy.loading
    property real busyIndicatorSize: Utils.getSizeWithScreenRatio(60)
    property string playingFilePath: ""
    property bool playing: false
    readonly property real rowHeight: Utils.getSizeWithScreenRatio(63)

    signal playRequested(var recording)

    function selectIndex(index: int): void {
        currentIndex = index
    }
    function resetSelections(): void {
        selectedRecording = null
        currentIndex = -1
    }
    function reload(): void {
        recordingProxy.reload()
    }
    function moveToCurrentItem(): void {
        if (currentIndex >= 0)
            positionViewAtIndex(currentIndex, ListView.Contain)
    }

    objectName: "recordListView"
    clip: true
    spacing: Utils.getSizeWithScreenRatio(8)
    cacheBuffer: Math.max(0, height / 2)
    highlightFollowsCurrentItem: false
    keyNavigationEnabled: false
    currentIndex: -1

    model: RecordingProxy {
        id: recordingProxy

        filterText: root.searchBarText
        initialDisplayItems: Math.max(20, Math.round(2 * root.height / root.rowHeight))
        displayItemsStep: Math.floor(initialDisplayItems / 2)
        onListAboutToBeReset: root.resetSelections()
    }

    onCurrentIndexChanged: {
        moveToCurrentItem()
        if (currentIndex >= 0 && currentItem) {
            selectedRecording = currentItem.itemGui
            currentItem.forceActiveFocus()
        }
    }
    onAtYEndChanged: if (atYEnd && count > 0) recordingProxy.displayMore()

    Keys.onUpPressed: event => {
                          if (count > 0)
                              selectIndex(currentIndex > 0 ? currentIndex - 1 : count - 1)
                          event.accepted = true
                      }
    Keys.onDownPressed: event => {
                            if (count > 0)
                                selectIndex(currentIndex >= 0 && currentIndex < count - 1 ? currentIndex + 1 : 0)
                            event.accepted = true
                        }

    header: Item {
        width: root.width
        height: root.loading ? root.busyIndicatorSize : 0

        BusyIndicator {
            objectName: "recordListBusy"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: root.loading
            indicatorWidth: root.busyIndicatorSize
            indicatorHeight: root.busyIndicatorSize
            indicatorColor: DefaultStyle.main1_500_main
        }
    }
    footer: Item {
        width: root.width
        height: Utils.getSizeWithScreenRatio(38)
    }

    section.property: "$sectionMonth"
    section.criteria: ViewSection.FullString
    section.delegate: MonthHeadings.recordMonth

    Control.ScrollBar.vertical: ScrollBar {
        objectName: "recordListScrollBar"
        rightPadding: Utils.getSizeWithScreenRatio(8)
        active: true
        interactive: true
        policy: root.contentHeight > root.height ? Control.ScrollBar.AlwaysOn : Control.ScrollBar.AlwaysOff
    }

    delegate: FocusScope {
        id: row

        required property var model
        required property int index
        readonly property var itemGui: model["$modelData"]
        readonly property var recordingCore: itemGui ? itemGui.core : null
        readonly property bool isSelected: recordingCore !== null && root.selectedRecording !== null
                                           && root.selectedRecording !== undefined
                                           && root.selectedRecording.core === recordingCore
        readonly property bool isPlaying: root.playing && recordingCore !== null && root.playingFilePath === recordingCore.filePath

        objectName: "recordRow" + index
        width: root.width
        height: root.loading ? 0 : root.rowHeight
        visible: !root.loading

        Item {
            id: container

            anchors.fill: parent
            anchors.rightMargin: Utils.getSizeWithScreenRatio(38)

            Rectangle {
                id: card

                objectName: "recordCard"
                anchors.fill: parent
                anchors.rightMargin: Utils.getSizeWithScreenRatio(5)
                radius: Utils.getSizeWithScreenRatio(10)
                color: row.isSelected ? DefaultStyle.main2_200 : DefaultStyle.grey_0

                Row {
                    anchors.fill: parent
                    anchors.leftMargin: Utils.getSizeWithScreenRatio(16)
                    anchors.rightMargin: Utils.getSizeWithScreenRatio(16)
                    anchors.topMargin: Utils.getSizeWithScreenRatio(10)
                    anchors.bottomMargin: Utils.getSizeWithScreenRatio(10)
                    spacing: Utils.getSizeWithScreenRatio(8)

                    EffectImage {
                        id: kindIcon

                        objectName: "recordKindIcon"
                        width: Utils.getSizeWithScreenRatio(20)
                        height: width
                        imageSource: row.recordingCore && row.recordingCore.isVideo ? AppIcons.videoCamera : AppIcons.phone
                        colorizationColor: DefaultStyle.main2_600
                    }
                    Column {
                        width: parent.width - kindIcon.width - durationText.width - playButton.width - 3 * parent.spacing
                        spacing: Utils.getSizeWithScreenRatio(2)

                        Text {
                            objectName: "recordName"
                            width: parent.width
                            wrapMode: Quick.Text.NoWrap
                            text: row.recordingCore ? UtilsCpp.maskPhone(row.recordingCore.displayName, SettingsCpp.privacyMode) : ""
                            color: DefaultStyle.main2_700
                            font: Typography.p2
                        }
                        Text {
                            objectName: "recordDate"
                            width: parent.width
                            wrapMode: Quick.Text.NoWrap
                            text: row.recordingCore ? UtilsCpp.toDateString(row.recordingCore.dateTime, "d MMMM") + " · "
                                                      + UtilsCpp.toDateHourString(row.recordingCore.dateTime) : ""
                            color: DefaultStyle.main2_500_main
                            font: Typography.p1
                        }
                    }
                    Text {
                        id: durationText

                        objectName: "recordDuration"
                        height: parent.height
                        verticalAlignment: Quick.Text.AlignBottom
                        wrapMode: Quick.Text.NoWrap
                        text: row.recordingCore ? row.recordingCore.durationString : ""
                        color: DefaultStyle.main2_500_main
                        font: Typography.p1
                    }
                    EffectImage {
                        id: playButton

                        objectName: "recordPlayButton"
                        anchors.verticalCenter: parent.verticalCenter
                        width: Utils.getSizeWithScreenRatio(24)
                        height: width
                        imageSource: row.isPlaying ? AppIcons.pauseFill : AppIcons.playFill
                        colorizationColor: DefaultStyle.main2_900

                        MouseArea {
                            objectName: "recordPlayArea"
                            anchors.fill: parent
                            hoverEnabled: root.hoverEnabled
                            cursorShape: Qt.PointingHandCursor
                            onClicked: {
                                root.selectIndex(row.index)
                                root.playRequested(row.itemGui)
                            }
                        }
                    }
                }
            }
            DropShadow {
                anchors.fill: card
                source: card
                horizontalOffset: 0
                verticalOffset: 0
                radius: 8
                samples: 17
                spread: 0.0
                color: Qt.rgba(0, 0, 0, 0.2)
                z: -1
            }
            MouseArea {
                objectName: "recordRowArea"
                anchors.left: parent.left
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                width: parent.width - Utils.getSizeWithScreenRatio(24 + 16)
                hoverEnabled: root.hoverEnabled
                cursorShape: Qt.PointingHandCursor
                onClicked: root.selectIndex(row.index)
            }
        }
    }
}
