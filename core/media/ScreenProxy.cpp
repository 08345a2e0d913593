/*
 * Chains a ScreenList, a sorting stage and the inherited paging layer, and holds no mode of its
 * own. Mode reads, mode writes and refreshes walk back down the chain to the list, whose
 * modeChanged is passed on as this object's.
 */
#include "ScreenProxy.h"

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(ScreenProxy)

ScreenProxy::SortFilterList::SortFilterList(QAbstractItemModel *list, Qt::SortOrder order)
    : SortFilterProxy(list, order) {
}

bool ScreenProxy::SortFilterList::filterAcceptsRow(int, const QModelIndex &) const {
    return true;
}

bool ScreenProxy::SortFilterList::lessThan(const QModelIndex &left, const QModelIndex &right) const {
    auto *screens = qobject_cast<ScreenList *>(sourceModel());
    if (!screens)
        return false;
    // A window row has no "screenIndex", so its value converts to 0: two windows compare 0 < 0,
    // false both ways, and count as equal.
    const int a = screens->getAt(left.row()).value(u"screenIndex"_s).toInt();
    const int b = screens->getAt(right.row()).value(u"screenIndex"_s).toInt();
    return a < b;
}

ScreenProxy::ScreenProxy(QObject *parent) : LimitProxy(parent) {
    auto *screens = new ScreenList(this);
    setSourceModels(new SortFilterList(screens, Qt::AscendingOrder));
    connect(screens, &ScreenList::modeChanged, this, &ScreenProxy::modeChanged);
}

ScreenProxy::~ScreenProxy() = default;

// Undoes the constructor's stacking: this proxy's source is the sorting stage, whose source is the
// list. Null if either is of another type, which the callers check.
ScreenList *ScreenProxy::list() const {
    auto *stage = qobject_cast<QSortFilterProxyModel *>(sourceModel());
    return stage ? qobject_cast<ScreenList *>(stage->sourceModel()) : nullptr;
}

ScreenList::Mode ScreenProxy::getMode() const {
    const ScreenList *screens = list();
    return screens ? screens->getMode() : ScreenList::WINDOWS;
}

void ScreenProxy::setMode(ScreenList::Mode mode) {
    if (ScreenList *screens = list())
        screens->setMode(mode);
}

void ScreenProxy::update() {
    if (ScreenList *screens = list())
        screens->update();
}
