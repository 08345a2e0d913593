/*
 * Filters a message's contents by kind for QML through two stacked models: the inner
 * SortFilterList picks rows of the content list, and the proxy itself stands on top of that
 * filter. An index from QML is therefore mapped twice before it names a row of the list, while
 * changes skip the models and go straight to the shared list.
 */
#include "ChatMessageContentProxy.h"

#include "core/chat/message/ChatMessageContentGui.h"
#include "core/chat/message/ChatMessageGui.h"

DEFINE_ABSTRACT_OBJECT(ChatMessageContentProxy)

bool ChatMessageContentProxy::SortFilterList::filterAcceptsRow(int sourceRow, const QModelIndex &) const {
    const auto *list = qobject_cast<ChatMessageContentList *>(sourceModel());
    if (!list || sourceRow < 0 || sourceRow >= list->rowCount())
        return false;
    const auto content = list->getSharedList<ChatMessageContentCore>().value(sourceRow);
    if (!content)
        return false;
    switch (FilterContentType(getFilterType())) {
    case FilterContentType::File: return !content->isVoiceRecording() && (content->isFile() || content->isFileTransfer());
    case FilterContentType::Text: return content->isText();
    case FilterContentType::Voice: return content->isVoiceRecording();
    case FilterContentType::Conference: return content->isCalendar();
    case FilterContentType::All: return true;
    case FilterContentType::Unknown:
    // The filter type arrives by a cast, so a number outside the enum also lands here and hides
    // the row.
    default: return false;
    }
}

ChatMessageContentProxy::ChatMessageContentProxy(QObject *parent) : LimitProxy(parent), m_list(ChatMessageContentList::create()) {
    setSourceModel(m_list.data());
}

ChatMessageContentProxy::~ChatMessageContentProxy() {
    // Lets go of the source while m_list still exists. The qualified call is needed because the
    // override would wrap the null in a new SortFilterList.
    QSortFilterProxyModel::setSourceModel(nullptr);
}

void ChatMessageContentProxy::setSourceModel(QAbstractItemModel *model) {
    setSourceModels(new SortFilterList(model));
}

ChatMessageGui *ChatMessageContentProxy::getChatMessageGui() const {
    return m_list->getChatMessage();
}

void ChatMessageContentProxy::setChatMessageGui(ChatMessageGui *message) {
    m_list->setChatMessageGui(message);
}

ChatMessageContentGui *ChatMessageContentProxy::getChatMessageContentAtIndex(int index) const {
    const QModelIndex inner = mapToSource(this->index(index, 0));
    const auto *stage = qobject_cast<const QSortFilterProxyModel *>(sourceModel());
    if (!inner.isValid() || !stage)
        return nullptr;
    // With contents text, file, file and the File filter, index 1 is row 1 of the filter but row 2
    // of the list; only the latter fits getSharedList().
    const QModelIndex row = stage->mapToSource(inner);
    if (!row.isValid())
        return nullptr;
    const auto content = m_list->getSharedList<ChatMessageContentCore>().value(row.row());
    return content ? new ChatMessageContentGui(content) : nullptr;
}

void ChatMessageContentProxy::addFiles(const QStringList &paths) {
    emit m_list->lAddFiles(paths);
}

void ChatMessageContentProxy::removeContent(ChatMessageContentGui *content) {
    if (content)
        m_list->remove(content->getSharedCore().objectCast<QObject>());
}

void ChatMessageContentProxy::clear() {
    m_list->resetData();
}

void ChatMessageContentProxy::clearFilesFromCache() {
    m_list->clearFilesFromCache();
}
