import QtQuick
import Tavrel
import "qrc:/qt/qml/Tavrel/view/Control/Tool/Helper/utils.js" as Utils

// The new-conversation form of the chat page: a contact to write to, or the way to a new
// group. It dials nothing (no guarded dial is given): its owner opens the conversation.
CreationFormLayout {
    objectName: "newChatForm"
    searchBarObjectName: "newChatSearchBar"
    startGroupButtonText: Utils.textOr(qsTr("chat_start_group_chat_title"), "chat_start_group_chat_title", "New group")
}
