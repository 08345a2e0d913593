#include "CallHistoryProxy.h"

#include "core/history/CallHistoryGui.h"
#include "core/history/CallHistoryList.h"

#include <QQmlEngine>

using namespace Qt::StringLiterals;

CallHistoryProxy::CallHistoryProxy(QObject *parent) : QAbstractListModel(parent), m_list(CallHistoryList::instance()) {
    connect(m_list, &CallHistoryList::listAboutToBeReset, this, &CallHistoryProxy::listAboutToBeReset);
    connect(m_list, &CallHistoryList::listReset, this, &CallHistoryProxy::refilter);
    connect(m_list, &CallHistoryList::notConnectedTodayCountChanged, this,
            &CallHistoryProxy::notConnectedTodayCountChanged);
    refilter();
}

int CallHistoryProxy::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : shownCount();
}

int CallHistoryProxy::shownCount() const {
    const int matches = int(m_matches.size());
    return m_maxDisplayItems < 0 ? matches : std::min(matches, m_maxDisplayItems);
}

QVariant CallHistoryProxy::data(const QModelIndex &index, int role) const {
    if (role != EntryRole && role != Qt::DisplayRole)
        return {};
    return QVariant::fromValue(getAt(index.row()));
}

QHash<int, QByteArray> CallHistoryProxy::roleNames() const {
    return {{EntryRole, "modelData"}, {Qt::DisplayRole, "display"}};
}

void CallHistoryProxy::setFilterText(const QString &text) {
    if (text == m_filterText)
        return;
    m_filterText = text;
    emit filterTextChanged();
    refilter();
}

void CallHistoryProxy::setFilterType(int type) {
    if (type == m_filterType)
        return;
    m_filterType = type;
    emit filterTypeChanged();
    refilter();
}

void CallHistoryProxy::setInitialDisplayItems(int items) {
    if (items == m_initialDisplayItems || items < 1)
        return;
    const bool follow = m_maxDisplayItems >= 0 && m_maxDisplayItems <= items;
    m_initialDisplayItems = items;
    emit initialDisplayItemsChanged();
    // A taller list raises a limit that is not above the new page.
    if (follow && items > m_maxDisplayItems)
        setMaxDisplayItems(items);
}

void CallHistoryProxy::setDisplayItemsStep(int step) {
    if (step == m_displayItemsStep || step < 1)
        return;
    m_displayItemsStep = step;
    emit displayItemsStepChanged();
}

void CallHistoryProxy::setMaxDisplayItems(int items) {
    if (items == m_maxDisplayItems)
        return;
    const int before = shownCount();
    m_maxDisplayItems = items;
    const int after = shownCount();
    if (after > before) {
        beginInsertRows({}, before, after - 1);
        endInsertRows();
    } else if (after < before) {
        beginRemoveRows({}, after, before - 1);
        endRemoveRows();
    }
    emit maxDisplayItemsChanged();
    if (after != before)
        emit countChanged();
}

int CallHistoryProxy::notConnectedTodayCount() const {
    return m_list ? m_list->notConnectedTodayCount() : 0;
}

bool CallHistoryProxy::loaded() const {
    return m_list && m_list->loaded();
}

void CallHistoryProxy::displayMore() {
    if (m_maxDisplayItems < 0)
        return;
    const int limit = std::min(int(m_matches.size()), m_maxDisplayItems + m_displayItemsStep);
    if (limit > m_maxDisplayItems)
        setMaxDisplayItems(limit);
}

QObject *CallHistoryProxy::getAt(int index) const {
    if (!m_list || index < 0 || index >= shownCount())
        return nullptr;
    const auto &entries = m_list->entries();
    const int source = m_matches.at(index);
    if (source < 0 || source >= entries.size())
        return nullptr;
    auto *handle = new CallHistoryGui(entries.at(source));
    QQmlEngine::setObjectOwnership(handle, QQmlEngine::JavaScriptOwnership);
    return handle;
}

void CallHistoryProxy::reload() {
    if (m_list)
        m_list->reload(true);
}

void CallHistoryProxy::removeAllEntries() {
    if (m_list)
        m_list->removeAllEntries();
}

void CallHistoryProxy::removeEntriesOfAddress(const QString &address) {
    if (m_list)
        m_list->removeEntriesOfAddress(address);
}

void CallHistoryProxy::refilter() {
    beginResetModel();
    m_matches.clear();
    if (m_list) {
        const QString text = m_filterText == u"*"_s ? QString() : m_filterText;
        const auto &entries = m_list->entries();
        m_matches.reserve(entries.size());
        for (int i = 0; i < entries.size(); ++i) {
            const auto &entry = entries.at(i);
            const bool kind = m_filterType == All                                   ? true
                              : m_filterType == Missed                              ? entry->isMissed()
                              : m_filterType == NotConnected                        ? entry->isNotConnected()
                                                                                    : false;
            if (!kind)
                continue;
            if (!text.isEmpty() && !entry->displayName().contains(text, Qt::CaseInsensitive) &&
                !entry->remoteAddress().contains(text, Qt::CaseInsensitive))
                continue;
            m_matches << i;
        }
    }
    endResetModel();
    emit countChanged();
}
