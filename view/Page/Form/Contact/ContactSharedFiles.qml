import QtQuick
import QtQuick.Layouts
import UtilsCpp
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils
import "qrc:/qt/qml/Tavrel/view/Style/buttonStyle.js" as ButtonStyle

// The media or the documents exchanged with a contact in the one-to-one conversation with it;
// the listing is the chat's shared-files view, this panel only finds the conversation.
MainRightPanel {
    id: root

    property var contact: null
    property int filter: ChatMessageFileProxy.FilterContentType.Medias
    readonly property string title: filter === ChatMessageFileProxy.FilterContentType.Medias
                                    ? Utils.textOr(qsTr("contact_shared_medias_title"), "contact_shared_medias_title", "Shared medias")
                                    : Utils.textOr(qsTr("contact_shared_documents_title"), "contact_shared_documents_title",
                                                   "Shared documents")
    // Asked again whenever the contact or its default address changes.
    readonly property var chatRequest: contact && contact.core ? UtilsCpp.getChatForAddress(contact.core.defaultAddress) : null
    readonly property var chat: chatRequest && chatRequest.value ? chatRequest.value : null

    signal close()

    contentTopPadding: Utils.getSizeWithScreenRatio(24)

    headerContentItem: RowLayout {
        Text {
            objectName: "contactSharedFilesTitle"
            text: root.title
            color: DefaultStyle.main2_900
            font.pixelSize: Utils.getSizeWithScreenRatio(20)
            font.weight: Typography.h4.weight
            Accessible.role: Accessible.Heading
            Accessible.name: text
            Layout.fillWidth: true
        }
        Button {
            objectName: "contactSharedFilesCloseButton"
            style: ButtonStyle.noBackground
            icon.source: AppIcons.closeX
            icon.width: Utils.getSizeWithScreenRatio(24)
            icon.height: Utils.getSizeWithScreenRatio(24)
            Layout.preferredWidth: Utils.getSizeWithScreenRatio(30)
            Layout.preferredHeight: Utils.getSizeWithScreenRatio(30)
            Accessible.name: Utils.textOr(qsTr("close_accessible_name"), "close_accessible_name", "Close %1").arg(root.title)
            onClicked: root.close()
        }
    }
    content: MessageSharedFilesInfos {
        objectName: "contactSharedFilesList"
        anchors.fill: parent
        showTitle: false
        chatGui: root.chat
        filter: root.filter
    }
}
