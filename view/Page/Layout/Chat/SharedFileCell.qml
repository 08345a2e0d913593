import QtQuick
import QtQuick.Layouts
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// One cell of the shared files: the file's thumbnail or its name and size. A press cancels a
// transfer in progress, downloads a file not downloaded yet and opens a downloaded one.
Item {
    id: root

    required property var modelData
    readonly property var contentCore: modelData ? modelData.core : null
    property bool showAsSquare: false
    readonly property bool hasThumbnail: !!contentCore && contentCore.wasDownloaded && UtilsCpp.canHaveThumbnail(contentCore.filePath)

    objectName: "sharedFileCell"

    Rectangle {
        anchors.fill: parent
        radius: Utils.getSizeWithScreenRatio(10)
        color: DefaultStyle.grey_100
        clip: true

        Image {
            objectName: "sharedFileThumbnail"
            anchors.fill: parent
            visible: root.hasThumbnail
            source: root.hasThumbnail ? root.contentCore.thumbnail : ""
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
        }
        RowLayout {
            visible: !root.hasThumbnail
            anchors.fill: parent
            anchors.margins: Utils.getSizeWithScreenRatio(8)
            spacing: Utils.getSizeWithScreenRatio(8)

            EffectImage {
                Layout.preferredWidth: Utils.getSizeWithScreenRatio(root.showAsSquare ? 0 : 24)
                Layout.preferredHeight: Utils.getSizeWithScreenRatio(24)
                visible: !root.showAsSquare
                imageSource: AppIcons.file
                colorizationColor: DefaultStyle.main2_600
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0

                Text {
                    objectName: "sharedFileName"
                    Layout.fillWidth: true
                    text: root.contentCore ? String(root.contentCore.name ?? "") : ""
                    maximumLineCount: root.showAsSquare ? 3 : 1
                    font: Typography.p2
                    color: DefaultStyle.main2_700
                }
                Text {
                    Layout.fillWidth: true
                    text: root.contentCore ? Utils.formatSize(root.contentCore.fileSize) : ""
                    font: Typography.p3
                    color: DefaultStyle.main2_600
                }
            }
        }
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onPressed: {
            const core = root.contentCore
            if (!core)
                return
            if (core.isFileTransfer && core.fileOffset > 0 && core.fileOffset < core.fileSize && !core.wasDownloaded)
                core.lCancelDownloadFile()
            else if (!core.wasDownloaded)
                core.lDownloadFile()
            else
                core.lOpenFile()
        }
    }
}
