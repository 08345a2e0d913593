import QtQuick
import QtQuick.Layouts
import Tavrel

// Test fixture, not a product window: a conversation's details side panel as the conversation
// view hosts it (one content at a time, made when shown and gone when hidden), with the
// conversation's calls, in a window of the application's own kind; what the contents asked of
// the window is recorded.
AbstractWindow {
    id: mainWindow

    property var chat: null
    property var chatMessage: null
    // The side panel's content: "details", "ephemeral", "manage", "medias", "documents",
    // "imdn", "reactions".
    property string panel: "details"
    property var contactRequests: []
    readonly property alias calls: calls
    readonly property Item content: panelLoader.item
    readonly property Item panelArea: panelArea

    function displayContactPage(address: var): void {
        contactRequests = contactRequests.concat([["show", String(address)]])
    }
    function displayCreateContactPage(name: var, address: var): void {
        contactRequests = contactRequests.concat([["create", String(address)]])
    }

    objectName: "chatDetailsTestWindow"
    width: 900
    height: 900
    visible: true
    color: DefaultStyle.grey_0
    onChatChanged: panel = "details"

    ChatCalls {
        id: calls

        window: mainWindow
        chat: mainWindow.chat
        contact: panelLoader.item && panelLoader.item.contact !== undefined ? panelLoader.item.contact : null
        popupParent: mainWindow.contentItem
    }
    // The side panel's place beside the conversation: as wide as the view gives it.
    Rectangle {
        id: panelArea

        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.right: parent.right
        width: 387
        color: DefaultStyle.grey_0

        Rectangle {
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: 1
            color: DefaultStyle.main2_200
        }
    }
    Loader {
        id: panelLoader

        anchors.fill: panelArea
        anchors.topMargin: 10
        anchors.leftMargin: 1
        active: mainWindow.chat !== null
        sourceComponent: {
            switch (mainWindow.panel) {
            case "ephemeral": return ephemeralComp
            case "manage": return manageComp
            case "medias": return mediasComp
            case "documents": return documentsComp
            case "imdn": return imdnComp
            case "reactions": return reactionsComp
            default: return detailsComp
            }
        }
    }
    Component {
        id: detailsComp

        ConversationInfos {
            objectName: "conversationInfos"
            chatGui: mainWindow.chat
            onEphemeralSettingsRequested: mainWindow.panel = "ephemeral"
            onShowSharedFilesRequested: showMedias => mainWindow.panel = showMedias ? "medias" : "documents"
            onManageParticipantsRequested: mainWindow.panel = "manage"
            onOneOneCall: video => calls.oneOneCall(video)
            onGroupCall: calls.groupCall()
        }
    }
    Component {
        id: ephemeralComp

        EphemeralSettings {
            objectName: "ephemeralSettings"
            chatGui: mainWindow.chat
            onDone: mainWindow.panel = "details"
        }
    }
    Component {
        id: manageComp

        ManageParticipants {
            objectName: "manageParticipants"
            chatGui: mainWindow.chat
            onDone: mainWindow.panel = "details"
        }
    }
    Component {
        id: mediasComp

        MessageSharedFilesInfos {
            objectName: "sharedFiles"
            chatGui: mainWindow.chat
            filter: ChatMessageFileProxy.FilterContentType.Medias
            showAsSquare: true
            title: "Shared medias"
            onGoBackRequested: mainWindow.panel = "details"
        }
    }
    Component {
        id: documentsComp

        MessageSharedFilesInfos {
            objectName: "sharedFiles"
            chatGui: mainWindow.chat
            filter: ChatMessageFileProxy.FilterContentType.Documents
            title: "Shared documents"
            onGoBackRequested: mainWindow.panel = "details"
        }
    }
    Component {
        id: imdnComp

        MessageImdnStatusInfos {
            objectName: "imdnInfos"
            chatMessageGui: mainWindow.chatMessage
            onGoBackRequested: mainWindow.panel = "details"
        }
    }
    Component {
        id: reactionsComp

        MessageReactionsInfos {
            objectName: "reactionsInfos"
            chatMessageGui: mainWindow.chatMessage
            onGoBackRequested: mainWindow.panel = "details"
        }
    }
}
