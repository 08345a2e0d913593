#include "PayloadTypeProxy.h"

DEFINE_ABSTRACT_OBJECT(PayloadTypeProxy)

PayloadTypeProxy::SortFilterList::SortFilterList(QAbstractItemModel *list) : SortFilterProxy(list) {
}

QSharedPointer<PayloadTypeCore> PayloadTypeProxy::SortFilterList::coreAt(int row) const {
    auto *list = qobject_cast<PayloadTypeList *>(sourceModel());
    if (!list || row < 0 || row >= list->rowCount())
        return {};
    return list->getAt(row).objectCast<PayloadTypeCore>();
}

int PayloadTypeProxy::SortFilterList::rowFlags(const PayloadTypeCore &core) {
    int flags = 0;
    switch (core.getFamily()) {
    case PayloadTypeCore::Family::Audio:
        flags = Audio;
        break;
    case PayloadTypeCore::Family::Video:
        flags = Video;
        break;
    case PayloadTypeCore::Family::Text:
        flags = Text;
        break;
    }
    return flags | (core.isDownloadable() ? Downloadable : NotDownloadable);
}

bool PayloadTypeProxy::SortFilterList::accepts(int filterType, int flags) {
    const int families = Audio | Video | Text;
    const int downloads = Downloadable | NotDownloadable;
    const bool familyOk = !(filterType & families) || (filterType & flags & families);
    const bool downloadOk = !(filterType & downloads) || (filterType & flags & downloads);
    return familyOk && downloadOk;
}

bool PayloadTypeProxy::SortFilterList::filterAcceptsRow(int sourceRow, const QModelIndex &) const {
    const auto core = coreAt(sourceRow);
    return core && accepts(getFilterType(), rowFlags(*core));
}

bool PayloadTypeProxy::SortFilterList::lessThan(const QModelIndex &left, const QModelIndex &right) const {
    const auto a = coreAt(left.row());
    const auto b = coreAt(right.row());
    return a && b && a->getMimeType() < b->getMimeType();
}

PayloadTypeProxy::PayloadTypeProxy(QObject *parent) : LimitProxy(parent), m_list(PayloadTypeList::create()) {
    auto *stage = new SortFilterList(m_list.data());
    stage->setParent(this);
    setSourceModels(stage);
}

PayloadTypeProxy::~PayloadTypeProxy() = default;

void PayloadTypeProxy::reload() {
    emit m_list->lUpdate();
}
