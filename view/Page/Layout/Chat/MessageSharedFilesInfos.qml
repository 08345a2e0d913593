import QtQuick
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// PLACEHOLDER of the chat pages' shared-files view, until the chat pages land (chat is off by
// default): it takes the conversation and the filter and, with no conversation to list, shows
// the empty text of the filter's kind.
FocusScope {
    id: root

    property var chatGui: null
    property int filter: ChatMessageFileProxy.FilterContentType.All
    property bool showTitle: true

    Text {
        objectName: "sharedFilesEmptyText"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: Utils.getSizeWithScreenRatio(40)
        text: root.filter === ChatMessageFileProxy.FilterContentType.Medias
              ? Utils.textOr(qsTr("no_shared_medias"), "no_shared_medias", "No media")
              : Utils.textOr(qsTr("no_shared_documents"), "no_shared_documents", "No document")
        color: DefaultStyle.textSecondary
        font.pixelSize: Typography.h4.pixelSize
        font.weight: Typography.h4.weight
    }
}
