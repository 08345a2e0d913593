#include "ChatMessageFileProxy.h"

#include "core/chat/ChatCore.h"
#include "core/chat/ChatGui.h"
#include "tool/Utils.h"

DEFINE_ABSTRACT_OBJECT(ChatMessageFileProxy)

bool ChatMessageFileProxy::SortFilterList::filterAcceptsRow(int sourceRow, const QModelIndex &) const {
    if (getFilterType() == int(FilterContentType::All))
        return true;
    const auto *list = qobject_cast<ChatMessageFileList *>(sourceModel());
    const auto content = list && sourceRow >= 0 && sourceRow < list->rowCount()
                             ? list->getSharedList<ChatMessageContentCore>().value(sourceRow)
                             : nullptr;
    if (!content)
        return false;
    // Read afresh: a download may have given the row its file since the last test.
    const QString path = content->getFilePath();
    const bool media = Utils::isVideo(path) || Utils::isImage(path) || Utils::isAnimatedImage(path);
    return getFilterType() == int(FilterContentType::Medias) ? media : !media;
}

bool ChatMessageFileProxy::SortFilterList::lessThan(const QModelIndex &, const QModelIndex &) const {
    // Never sorted: the rows keep the SDK's order.
    return true;
}

ChatMessageFileProxy::ChatMessageFileProxy(QObject *parent) : LimitProxy(parent), m_list(ChatMessageFileList::create()) {
    connect(m_list.data(), &ChatMessageFileList::chatChanged, this, &ChatMessageFileProxy::chatGuiChanged);
    connect(this, &LimitProxy::filterTypeChanged, this, [this]() { QSortFilterProxyModel::invalidate(); });
    setSourceModels(new SortFilterList(m_list.data()));
}

ChatMessageFileProxy::~ChatMessageFileProxy() {
    // The inner stage goes with the list, later (deleteLater): this view lets go of it first.
    QSortFilterProxyModel::setSourceModel(nullptr);
}

ChatGui *ChatMessageFileProxy::getChatGui() const {
    const auto chat = m_list->getChatCore();
    return chat ? new ChatGui(chat) : nullptr;
}

void ChatMessageFileProxy::setChatGui(ChatGui *chat) {
    m_list->setChatCore(chat ? chat->getSharedCore() : nullptr);
}
