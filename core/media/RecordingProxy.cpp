/*
 * Stacks the models behind the recordings page: the scanned list at the bottom, a stage that
 * filters and sorts it, and the paging layer this class inherits. The list's reset and loading
 * signals are passed on to QML, while reload and removal requests go straight to the list, past
 * the filter and the paging.
 */
#include "RecordingProxy.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(RecordingProxy)

RecordingProxy::SortFilterList::SortFilterList(QAbstractItemModel *list, Qt::SortOrder order)
    : SortFilterProxy(list, order) {
}

// Takes a row of the source list, not of the sorted view. A row out of range or a source of
// another type gives null, which both callers test.
QSharedPointer<RecordingCore> RecordingProxy::SortFilterList::coreAt(int row) const {
    auto *list = qobject_cast<RecordingList *>(sourceModel());
    if (!list || row < 0 || row >= list->rowCount())
        return {};
    return list->getAt(row).objectCast<RecordingCore>();
}

bool RecordingProxy::SortFilterList::filterAcceptsRow(int sourceRow, const QModelIndex &) const {
    const QString text = getFilterText();
    if (text.isEmpty() || text == u"*"_s)
        return true;
    // Escaped, so the text is searched literally: "a.b" finds "a.b" but not "axb".
    const QRegularExpression pattern(QRegularExpression::escape(text), QRegularExpression::CaseInsensitiveOption |
                                                                           QRegularExpression::UseUnicodePropertiesOption);
    const auto recording = coreAt(sourceRow);
    if (!recording)
        return false;
    return pattern.match(recording->getDisplayName()).hasMatch() || pattern.match(recording->getFileName()).hasMatch();
}

bool RecordingProxy::SortFilterList::lessThan(const QModelIndex &left, const QModelIndex &right) const {
    const auto a = coreAt(left.row());
    const auto b = coreAt(right.row());
    if (!a || !b)
        return false;
    if (a->getDateTime() == b->getDateTime())
        return a->getFileName() < b->getFileName();
    return a->getDateTime() < b->getDateTime();
}

RecordingProxy::RecordingProxy(QObject *parent) : LimitProxy(parent), m_list(RecordingList::create()) {
    connect(m_list.data(), &RecordingList::listAboutToBeReset, this, &RecordingProxy::listAboutToBeReset);
    connect(m_list.data(), &RecordingList::loadingChanged, this, [this](bool loading) {
        // m_loading starts true, so a first report of true emits nothing; QML is notified only
        // when the value changes.
        if (loading == m_loading)
            return;
        m_loading = loading;
        emit loadingChanged();
    });
    auto *stage = new SortFilterList(m_list.data(), Qt::DescendingOrder);
    stage->setParent(this);
    setSourceModels(stage);
}

RecordingProxy::~RecordingProxy() = default;

void RecordingProxy::reload() {
    emit m_list->lUpdate();
}

void RecordingProxy::removeAll() {
    m_list->removeAll();
}
