/*
 * Loads the files shared in a conversation and serves them as rows. A new conversation or content
 * kind emits lUpdate, which runs load at once; load collects the contents in the SDK thread and
 * returns to the GUI thread to replace the rows. Nothing loads before setSelf has made the link
 * and the connection, which create sees to.
 */
#include "ChatMessageFileList.h"

#include "core/chat/ChatCore.h"
#include "core/chat/message/ChatMessageContentGui.h"
#include "model/chat/ChatModel.h"
#include "model/core/CoreModel.h"
#include "tool/thread/Thread.h"

#include "sdk/Content.h"

#include <QJSEngine>
#include <QThread>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(ChatMessageFileList)

QSharedPointer<ChatMessageFileList> ChatMessageFileList::create() {
    QSharedPointer<ChatMessageFileList> list(new ChatMessageFileList(), &QObject::deleteLater);
    list->setSelf(list);
    if (QThread *gui = Thread::getApplicationThread())
        list->moveToThread(gui);
    return list;
}

ChatMessageFileList::ChatMessageFileList(QObject *parent) : ListProxy(parent) {
    Thread::mustBeInMainThread(getClassName());
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
}

ChatMessageFileList::~ChatMessageFileList() {
    Thread::mustBeInMainThread(u"~"_s + getClassName());
    beginResetModel();
    m_list.clear();
    endResetModel();
    m_link = nullptr;
    m_chat = nullptr;
}

// Needs the shared pointer, so it can't be part of the constructor. Call it once: a second call
// would connect lUpdate again and run load twice per signal.
void ChatMessageFileList::setSelf(const QSharedPointer<ChatMessageFileList> &self) {
    m_link = SafeConnection<ChatMessageFileList, CoreModel>::create(self, CoreModel::getInstance());
    connect(this, &ChatMessageFileList::lUpdate, this, &ChatMessageFileList::load, Qt::DirectConnection);
}

void ChatMessageFileList::setChatCore(const QSharedPointer<ChatCore> &chat) {
    if (m_chat == chat)
        return;
    // Stored before lUpdate, because the direct connection runs load inside the emit and load
    // reads m_chat.
    m_chat = chat;
    emit lUpdate();
    emit chatChanged();
}

void ChatMessageFileList::setFilterType(int kind) {
    if (m_contentKind == kind)
        return;
    m_contentKind = kind;
    emit lUpdate();
}

void ChatMessageFileList::load() {
    Thread::mustBeInMainThread(log().arg(u"void ChatMessageFileList::load()"_s));
    const auto chatModel = m_chat ? m_chat->getModel() : nullptr;
    // Without a conversation or its model the rows are emptied at once, with no trip to the SDK
    // thread.
    if (!chatModel) {
        resetData();
        return;
    }
    // Kind and link are copied so that the SDK thread works with the values of this request, even
    // if the members change meanwhile.
    const int kind = m_contentKind;
    auto link = m_link;
    if (!link)
        return;
    link->invokeToModel([this, link, chatModel, kind]() {
        Thread::mustBeInTavrelThread(log().arg(u"void ChatMessageFileList::load()"_s));
        std::list<std::shared_ptr<tavrel::Content>> contents;
        if (kind != DocumentKind)
            contents = chatModel->getSharedMedias();
        // AllKinds passes both tests, and splice then appends the documents behind the media.
        if (kind != MediaKind)
            contents.splice(contents.end(), chatModel->getSharedDocuments());
        QList<QSharedPointer<ChatMessageContentCore>> files;
        for (const auto &content : contents)
            if (content && !content->isVoiceRecording())
                files << ChatMessageContentCore::create(content, nullptr);
        link->invokeToCore([this, files]() { resetData(files); });
    });
}

QVariant ChatMessageFileList::data(const QModelIndex &index, int role) const {
    if (role != 0 || !index.isValid() || index.row() < 0 || index.column() < 0 || index.row() >= m_list.size())
        return {};
    // Rows are held under a base type; a failed cast gives an invalid QVariant.
    const auto content = m_list.at(index.row()).objectCast<ChatMessageContentCore>();
    return content ? QVariant::fromValue(m_handles.keep(new ChatMessageContentGui(content))) : QVariant();
}
