import QtQuick
import QtQuick.Controls.Basic as Control
import UtilsCpp
import SettingsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// The tile of one file content: its animated picture, its thumbnail, a square card or a list
// row, chosen from the file's type. A press cancels a running transfer, fetches a file that is
// not downloaded yet, or opens it. It acts only through the content's requests.
Item {
    id: root

    property ChatMessageContentGui contentGui: null
    property bool showAsSquare: true
    property int thumbnailFillMode: Image.PreserveAspectCrop

    readonly property var contentCore: contentGui ? contentGui.core : null
    readonly property string thumbnail: contentCore && contentCore.thumbnail ? String(contentCore.thumbnail) : ""
    readonly property string name: contentCore ? contentCore.name : ""
    // A file name comes from the peer: shown plain, its numbers masked in privacy mode.
    readonly property string shownName: UtilsCpp.maskPhone(name, SettingsCpp.privacyMode)
    readonly property string filePath: contentCore ? contentCore.filePath : ""
    readonly property bool wasDownloaded: contentCore ? contentCore.wasDownloaded : false
    readonly property real fileSize: contentCore ? contentCore.fileSize : 0
    readonly property real fileOffset: contentCore ? contentCore.fileOffset : 0
    readonly property bool isImage: contentCore !== null && UtilsCpp.isImage(filePath)
    readonly property bool isVideo: contentCore !== null && UtilsCpp.isVideo(filePath)
    readonly property bool isPdf: contentCore !== null && UtilsCpp.isPdf(filePath)
    readonly property bool isText: contentCore !== null && UtilsCpp.isText(filePath)
    readonly property bool isAnimatedImage: contentCore !== null && wasDownloaded && UtilsCpp.isAnimatedImage(filePath)
    readonly property bool haveThumbnail: contentCore !== null && wasDownloaded && UtilsCpp.canHaveThumbnail(filePath)
                                          && UtilsCpp.fileExists(filePath)
    // Follows only the states reported after the tile was made.
    property bool isTransferring: false
    readonly property string imageSource: contentCore === null ? ""
                                        : isImage ? AppIcons.fileImage
                                        : isPdf ? AppIcons.filePdf
                                        : isText ? AppIcons.fileText
                                        : AppIcons.file
    readonly property int progressValue: fileSize > 0 ? Math.floor(100 * fileOffset / fileSize) : 0
    // Which view the tile shows: "", "animated", "thumbnail", "square" or "row".
    readonly property string viewKind: contentCore === null ? ""
                                     : isAnimatedImage ? "animated"
                                     : haveThumbnail ? "thumbnail"
                                     : showAsSquare ? "square"
                                     : "row"
    readonly property bool hovered: mouseArea.containsMouse

    // A tile given another file knows nothing of its transfer yet.
    onContentCoreChanged: isTransferring = false

    Connections {
        target: root.contentCore
        ignoreUnknownSignals: true

        function onMsgStateChanged(state: int): void {
            root.isTransferring = state === TavrelEnums.ChatMessageState.StateFileTransferInProgress
                                  || state === TavrelEnums.ChatMessageState.StateInProgress
        }
    }

    Loader {
        id: thumbnailProvider

        objectName: "thumbnailProvider"
        anchors.fill: parent
        state: mouseArea.containsMouse ? "hovered" : ""
        sourceComponent: root.viewKind === "animated" ? animatedImage
                       : root.viewKind === "thumbnail" ? thumbnailImage
                       : root.viewKind === "square" ? squareCard
                       : root.viewKind === "row" ? listRow
                       : undefined

        states: State { name: "hovered" }
    }
    MouseArea {
        id: mouseArea

        objectName: "fileViewMouseArea"
        anchors.fill: thumbnailProvider
        enabled: root.viewKind !== ""
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        propagateComposedEvents: true
        // A cursor shape set inside a loader does not take: the override cursor carries it.
        onEntered: UtilsCpp.setGlobalCursor(Qt.PointingHandCursor)
        onExited: UtilsCpp.restoreGlobalCursor()
        onPressed: mouse => {
            mouse.accepted = true
            if (root.isTransferring)
                root.contentCore.lCancelDownloadFile()
            else if (!root.wasDownloaded)
                root.contentCore.lDownloadFile()
            else
                root.contentCore.lOpenFile()
        }
        onClicked: mouse => mouse.accepted = false
        onDoubleClicked: mouse => mouse.accepted = false
        onPressAndHold: mouse => mouse.accepted = false
    }

    Component {
        id: animatedImage

        AnimatedImage {
            objectName: "fileAnimatedImage"
            source: Utils.fileUrl(root.filePath)
            fillMode: Image.PreserveAspectFit
            autoTransform: true
            mipmap: false
        }
    }
    Component {
        id: thumbnailImage

        Item {
            objectName: "fileThumbnailView"

            Rectangle {
                objectName: "thumbnailLoadingVeil"
                anchors.fill: parent
                visible: picture.status === Image.Loading
                color: Qt.rgba(DefaultStyle.main1_200.r, DefaultStyle.main1_200.g, DefaultStyle.main1_200.b, 0.2)

                BusyIndicator {
                    anchors.centerIn: parent
                    width: Utils.getSizeWithScreenRatio(20)
                    height: width
                }
            }
            Image {
                id: picture

                objectName: "fileThumbnailImage"
                anchors.fill: parent
                source: root.isVideo ? "" : root.thumbnail
                sourceSize.width: width
                sourceSize.height: height
                autoTransform: true
                fillMode: root.thumbnailFillMode
                mipmap: false
                visible: !root.isVideo && status !== Image.Loading
            }
            Rectangle {
                objectName: "fileVideoTile"
                anchors.fill: parent
                visible: root.isVideo
                color: DefaultStyle.grey_1000

                EffectImage {
                    anchors.centerIn: parent
                    width: Utils.getSizeWithScreenRatio(24)
                    height: width
                    imageSource: AppIcons.playFill
                    colorizationColor: DefaultStyle.main2_900
                }
            }
            EffectImage {
                objectName: "thumbnailFallbackIcon"
                anchors.fill: parent
                visible: !root.isVideo && (picture.status === Image.Error || picture.source == "")
                imageSource: AppIcons.fileImage
                fillMode: Image.PreserveAspectFit
            }
        }
    }
    Component {
        id: squareCard

        Control.Control {
            objectName: "fileSquareCard"
            hoverEnabled: false
            topPadding: Utils.getSizeWithScreenRatio(23)
            leftPadding: Utils.getSizeWithScreenRatio(4)
            rightPadding: Utils.getSizeWithScreenRatio(4)
            bottomPadding: Utils.getSizeWithScreenRatio(4)

            background: Rectangle {
                color: FileViewStyle.extension.background.color
                radius: FileViewStyle.extension.radius

                Rectangle {
                    objectName: "fileCardBand"
                    anchors.top: parent.top
                    anchors.left: parent.left
                    anchors.right: parent.right
                    height: Utils.getSizeWithScreenRatio(23)
                    color: DefaultStyle.main2_200
                    radius: parent.radius

                    // Squares the band's lower corners off, so only the card's top is round.
                    Rectangle {
                        anchors.bottom: parent.bottom
                        anchors.left: parent.left
                        anchors.right: parent.right
                        height: parent.radius
                        color: parent.color
                    }
                    EffectImage {
                        objectName: "fileTypeIcon"
                        anchors.centerIn: parent
                        width: Utils.getSizeWithScreenRatio(14)
                        height: width
                        imageSource: root.imageSource
                        colorizationColor: DefaultStyle.main2_600
                    }
                }
            }
            contentItem: Item {
                readonly property bool ringShown: root.isTransferring && root.progressValue !== 0

                Text {
                    objectName: "fileCardName"
                    anchors.fill: parent
                    anchors.bottomMargin: sizeText.height
                    visible: !parent.ringShown
                    text: root.shownName
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    wrapMode: Text.WrapAnywhere
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    color: DefaultStyle.main2_800
                    font.pixelSize: Typography.f1.pixelSize
                    font.weight: Typography.f1l.weight
                }
                Text {
                    id: sizeText

                    objectName: "fileCardSize"
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    visible: !parent.ringShown
                    text: Utils.formatSize(root.fileSize)
                    color: DefaultStyle.main2_600
                    font: Typography.f1l
                }
                RoundProgressBar {
                    objectName: "fileProgressRing"
                    anchors.centerIn: parent
                    visible: parent.ringShown
                    to: 100
                    value: root.progressValue
                }
                // The download hint: over the area below the band while the pointer is on a
                // file that is not on disk yet.
                Rectangle {
                    objectName: "fileDownloadHint"
                    anchors.fill: parent
                    anchors.margins: -Utils.getSizeWithScreenRatio(4)
                    anchors.topMargin: 0
                    visible: thumbnailProvider.state === "hovered" && !root.wasDownloaded
                    color: Qt.rgba(DefaultStyle.grey_0.r, DefaultStyle.grey_0.g, DefaultStyle.grey_0.b, 0.5)

                    EffectImage {
                        anchors.centerIn: parent
                        width: Utils.getSizeWithScreenRatio(24)
                        height: width
                        imageSource: AppIcons.download
                        colorizationColor: DefaultStyle.main2_600
                    }
                }
            }
        }
    }
    Component {
        id: listRow

        Control.Control {
            objectName: "fileListRow"
            hoverEnabled: false
            rightPadding: Utils.getSizeWithScreenRatio(17)
            leftPadding: 0
            topPadding: 0
            bottomPadding: 0

            background: Rectangle {
                color: DefaultStyle.grey_100
                radius: Utils.getSizeWithScreenRatio(10)
            }
            contentItem: Row {
                spacing: Utils.getSizeWithScreenRatio(16)

                Rectangle {
                    width: Utils.getSizeWithScreenRatio(58)
                    height: parent.height
                    color: DefaultStyle.main2_200
                    radius: Utils.getSizeWithScreenRatio(10)

                    // Only the left side is round.
                    Rectangle {
                        anchors.right: parent.right
                        width: parent.radius
                        height: parent.height
                        color: parent.color
                    }
                    EffectImage {
                        objectName: "fileTypeIcon"
                        anchors.centerIn: parent
                        width: Utils.getSizeWithScreenRatio(22)
                        height: width
                        imageSource: root.imageSource
                        colorizationColor: DefaultStyle.main2_600
                    }
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: Utils.getSizeWithScreenRatio(1)
                    width: parent.width - Utils.getSizeWithScreenRatio(58 + 16)

                    Text {
                        objectName: "fileRowName"
                        width: parent.width
                        text: root.shownName
                        maximumLineCount: 1
                        elide: Text.ElideRight
                        color: DefaultStyle.main2_800
                        font: Typography.p2
                    }
                    Text {
                        objectName: "fileRowSize"
                        width: parent.width
                        // The plain byte count, without unit.
                        text: String(root.fileSize)
                        color: DefaultStyle.main2_600
                        font: Typography.p4
                    }
                }
            }
        }
    }
}
