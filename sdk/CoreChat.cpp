// The core's chat rooms (sdk/chat/ChatRooms keeps them).
#include "sdk/ChatRoom.h"
#include "sdk/Core.h"
#include "sdk/chat/ChatRooms.h"
#include "sdk/chat/FileTransferDescription.h"
#include "sdk/chat/FileTransfers.h"

#include <QString>

#include <algorithm>

namespace tavrel {

// Room requests on the core pass to one ChatRooms object, which is made at the first request and
// reused afterwards; file transfers follow the same pattern with FileTransfers. Nothing locks this
// creation, so the first calls must not race on two threads. The account's room filter stands
// apart: it reads the account's own room list and builds a new, sorted one.
ChatRooms &Core::chatRooms() {
    if (!m_chatRooms)
        m_chatRooms = std::make_unique<ChatRooms>(*this);
    return *m_chatRooms;
}

// Decided from the configured server address alone, so it answers without creating the
// FileTransfers object.
bool Core::fileTransferAvailable() const {
    return FileTransferDescription::isUsableUrl(getFileTransferServer());
}

FileTransfers &Core::fileTransfers() {
    if (!m_fileTransfers)
        m_fileTransfers = std::make_unique<FileTransfers>(*this);
    return *m_fileTransfers;
}

std::shared_ptr<ChatRoom> Core::createChatRoom(const std::shared_ptr<const ConferenceParams> &params,
                                               const std::list<std::shared_ptr<Address>> &participants) {
    return chatRooms().create(params, participants);
}

std::shared_ptr<ChatRoom> Core::searchChatRoom(const std::shared_ptr<const ConferenceParams> &params,
                                               const std::shared_ptr<const Address> &local, const std::shared_ptr<const Address> &remote,
                                               const std::list<std::shared_ptr<Address>> &participants) {
    return chatRooms().search(params, local, remote, participants);
}

void Core::deleteChatRoom(const std::shared_ptr<ChatRoom> &room) {
    chatRooms().remove(room);
}

std::list<std::shared_ptr<ChatRoom>> Core::getChatRooms() {
    return chatRooms().all();
}

// A filter that is empty or only spaces keeps each room. The account's own list is neither
// reordered nor shortened.
std::list<std::shared_ptr<ChatRoom>> Account::filterChatRooms(const std::string &filter) const {
    const QString wanted = QString::fromStdString(filter).trimmed();
    std::list<std::shared_ptr<ChatRoom>> rooms;
    // A part of the text is enough and case is ignored: "ANN" finds "Joanna".
    auto holds = [&wanted](const std::string &text) { return QString::fromStdString(text).contains(wanted, Qt::CaseInsensitive); };
    for (const auto &room : m_chatRooms) {
        bool match = wanted.isEmpty() || holds(room->getSubject()) ||
                     (room->getPeerAddress() && (holds(room->getPeerAddress()->asStringUriOnly()) ||
                                                 holds(room->getPeerAddress()->getDisplayName())));
        // Once the room matches, the remaining participants are no longer compared.
        for (const auto &participant : room->getParticipants())
            match = match || (participant->getAddress() && (holds(participant->getAddress()->asStringUriOnly()) ||
                                                            holds(participant->getAddress()->getDisplayName())));
        if (match)
            rooms.push_back(room);
    }
    // Latest update first; rooms with equal times keep their order from m_chatRooms, as list sort
    // is stable.
    rooms.sort([](const auto &a, const auto &b) { return a->getLastUpdateTime() > b->getLastUpdateTime(); });
    return rooms;
}

} // namespace tavrel
