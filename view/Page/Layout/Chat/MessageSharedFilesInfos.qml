import QtQuick
import QtQuick.Layouts
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// What was exchanged as files in one conversation: its media as a grid of squares, four to a
// row, or its documents as rows. Read once per showing: files that arrive meanwhile show the
// next time.
MessageInfosLayout {
    id: root

    property var chatGui: null
    property int filter: ChatMessageFileProxy.FilterContentType.All
    property bool showAsSquare: false
    readonly property bool documents: filter === ChatMessageFileProxy.FilterContentType.Documents

    spacing: Utils.getSizeWithScreenRatio(25)

    GridView {
        id: grid

        property bool loading: true

        objectName: "sharedFilesGrid"
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.preferredHeight: contentHeight
        clip: true
        cellWidth: root.documents ? width : Math.round(width / 4)
        cellHeight: root.documents ? Utils.getSizeWithScreenRatio(69) : Math.round(width / 4)
        model: ChatMessageFileProxy {
            id: files

            chat: root.chatGui
            filterType: root.filter
        }
        delegate: FileView {
            required property var modelData

            objectName: "sharedFileCell"
            width: grid.cellWidth - 2
            height: grid.cellHeight - 2
            contentGui: modelData
            showAsSquare: root.showAsSquare
        }

        Connections {
            target: files

            function onModelAboutToBeReset(): void { grid.loading = true }
            function onModelReset(): void { grid.loading = false }
        }
        BusyIndicator {
            objectName: "sharedFilesBusy"
            anchors.centerIn: parent
            visible: grid.loading
            width: Utils.getSizeWithScreenRatio(40)
            height: Utils.getSizeWithScreenRatio(40)
        }
        Text {
            objectName: "sharedFilesEmptyText"
            anchors.centerIn: parent
            visible: !grid.loading && grid.count === 0
            text: root.filter === ChatMessageFileProxy.FilterContentType.Medias
                  ? Utils.textOr(qsTr("no_shared_medias"), "no_shared_medias", "No media")
                  : Utils.textOr(qsTr("no_shared_documents"), "no_shared_documents", "No document")
            font: Typography.p2l
            color: DefaultStyle.main2_600
        }
    }
    Item {
        Layout.fillHeight: true
    }
}
