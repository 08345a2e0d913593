import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Basic as Control
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// Chooses a whole screen or one window to share in a conference, and starts or stops sharing.
// The choice lives in the call's video-source descriptor; the conference switches sharing.
ColumnLayout {
    id: mainItem

    property var call: null
    property var conference: call && call.core ? call.core.conference : null
    property var desc: call && call.core ? call.core.videoSourceDescriptor : null
    property bool isLocalScreenSharing: conference && conference.core ? conference.core.isLocalScreenSharing === true : false
    property bool screenSharingAvailable: conference !== null && conference.core !== undefined
                                          && (!conference.core.isScreenSharingEnabled || isLocalScreenSharing)
    // The rows of the screens ({name, screenIndex}) and of the windows ({name, windowId}):
    // lists given by the host until the screen lists of the desktop are offered as a model.
    property var screens: []
    property var windows: []

    spacing: Utils.getSizeWithScreenRatio(12)
    onIsLocalScreenSharingChanged: if (isLocalScreenSharing && call && call.core) call.core.videoSourceDescriptor = desc

    component ScreenPreviewLayout: Control.Control {
        id: tile
        signal clicked
        property int screenIndex
        property bool selected: false
        property bool displayScreen: true
        property real horizontalMargin: 0
        property var rowData: ({})
        leftPadding: Utils.getSizeWithScreenRatio(18)
        rightPadding: Utils.getSizeWithScreenRatio(18)
        topPadding: Utils.getSizeWithScreenRatio(13)
        bottomPadding: Utils.getSizeWithScreenRatio(13)
        focusPolicy: Qt.NoFocus
        background: Rectangle {
            anchors.fill: parent
            anchors.leftMargin: tile.horizontalMargin
            anchors.rightMargin: tile.horizontalMargin
            color: tile.selected ? DefaultStyle.main2_100 : DefaultStyle.grey_0
            border.color: tile.selected ? DefaultStyle.main2_400 : DefaultStyle.main2_200
            border.width: Utils.getSizeWithScreenRatio(2)
            radius: Utils.getSizeWithScreenRatio(10)
            MouseArea {
                anchors.fill: parent
                onClicked: tile.clicked()
            }
        }
        contentItem: ColumnLayout {
            spacing: 0
            Item {
                id: thumbnailArea
                Layout.fillWidth: true
                Layout.fillHeight: true
                Image {
                    anchors.centerIn: parent
                    sourceSize.width: thumbnailArea.width
                    sourceSize.height: thumbnailArea.height
                    cache: false
                    source: tile.rowData.windowId ? "image://window/" + tile.rowData.windowId : "image://screen/" + tile.screenIndex
                }
            }
            RowLayout {
                Layout.topMargin: Utils.getSizeWithScreenRatio(6)
                spacing: Utils.getSizeWithScreenRatio(5)
                Image {
                    visible: !tile.displayScreen
                    Layout.preferredWidth: Utils.getSizeWithScreenRatio(15)
                    Layout.preferredHeight: Utils.getSizeWithScreenRatio(15)
                    sourceSize.width: Utils.getSizeWithScreenRatio(15)
                    sourceSize.height: Utils.getSizeWithScreenRatio(15)
                    cache: false
                    source: !tile.displayScreen && tile.rowData.windowId ? "image://window_icon/" + tile.rowData.windowId : ""
                }
                Text {
                    objectName: "screenTileLabel"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    textFormat: Text.PlainText
                    text: tile.displayScreen ? Utils.textOr(qsTr("screencast_settings_screen"), "screencast_settings_screen", "Screen %1").arg(tile.screenIndex + 1)
                                             : (tile.rowData.name ?? "")
                    font.pixelSize: Utils.getSizeWithScreenRatio(tile.displayScreen ? 14 : 10)
                }
            }
        }
    }

    Text {
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        text: Utils.textOr(qsTr("screencast_settings_choose_window_text"), "screencast_settings_choose_window_text",
                           "Please choose the screen or window you would like to share with other participants.")
        font.pixelSize: Utils.getSizeWithScreenRatio(14)
        color: DefaultStyle.main2_500_main
    }
    TabBar {
        id: bar
        objectName: "screencastTabBar"
        Layout.fillWidth: true
        spacing: Utils.getSizeWithScreenRatio(40)
        pixelSize: Utils.getSizeWithScreenRatio(16)
        model: [Utils.textOr(qsTr("screencast_settings_all_screen_label"), "screencast_settings_all_screen_label", "Full screen"),
                Utils.textOr(qsTr("screencast_settings_one_window_label"), "screencast_settings_one_window_label", "Window")]
    }
    StackLayout {
        id: stacklayout
        currentIndex: bar.currentIndex
        Layout.fillWidth: true
        ListView {
            id: screensLayout
            objectName: "screensLayout"
            Layout.fillWidth: true
            Layout.preferredHeight: visible ? contentHeight : 0
            spacing: Utils.getSizeWithScreenRatio(16)
            clip: true
            currentIndex: -1
            model: mainItem.screens
            onVisibleChanged: if (!visible) currentIndex = -1
            delegate: ScreenPreviewLayout {
                required property int index
                required property var modelData
                objectName: "screenTile" + index
                width: screensLayout.width
                height: Utils.getSizeWithScreenRatio(219)
                horizontalMargin: Utils.getSizeWithScreenRatio(8)
                screenIndex: index
                rowData: modelData
                selected: mainItem.desc && mainItem.desc.core ? mainItem.desc.core.screenSharingIndex === index : false
                onClicked: {
                    screensLayout.currentIndex = index
                    mainItem.desc.core.screenSharingIndex = index
                    if (mainItem.isLocalScreenSharing)
                        mainItem.call.core.videoSourceDescriptor = mainItem.desc
                }
            }
        }
        GridView {
            id: windowsLayout
            objectName: "windowsLayout"
            Layout.fillWidth: true
            Layout.preferredHeight: visible ? contentHeight : 0
            cellWidth: width / 2
            cellHeight: Utils.getSizeWithScreenRatio(112 + 15)
            clip: true
            currentIndex: -1
            model: mainItem.windows
            onVisibleChanged: if (!visible) currentIndex = -1
            delegate: Item {
                required property int index
                required property var modelData
                width: windowsLayout.cellWidth
                height: windowsLayout.cellHeight
                ScreenPreviewLayout {
                    objectName: "windowTile" + parent.index
                    anchors.fill: parent
                    anchors.margins: Utils.getSizeWithScreenRatio(7)
                    displayScreen: false
                    screenIndex: parent.index
                    rowData: parent.modelData
                    selected: mainItem.desc && mainItem.desc.core ? mainItem.desc.core.windowId === parent.modelData.windowId : false
                    onClicked: {
                        windowsLayout.currentIndex = parent.index
                        mainItem.desc.core.windowId = parent.modelData.windowId
                        if (mainItem.isLocalScreenSharing)
                            mainItem.call.core.videoSourceDescriptor = mainItem.desc
                    }
                }
            }
        }
    }
    BigButton {
        objectName: "screencastShareButton"
        Layout.alignment: Qt.AlignHCenter
        visible: mainItem.screenSharingAvailable
        enabled: mainItem.isLocalScreenSharing || windowsLayout.currentIndex !== -1 || screensLayout.currentIndex !== -1
        style: ButtonStyle.main
        text: mainItem.isLocalScreenSharing ? Utils.textOr(qsTr("stop"), "stop", "Stop") : Utils.textOr(qsTr("share"), "share", "Share")
        onClicked: mainItem.conference.core.lToggleScreenSharing()
    }
}
