/*
 * Filters and sorts the call list for QML and passes its current call, flags and merge request
 * along. setSourceModel ties the proxy to one CallList at a time; with any other model the rows
 * are rejected and the flags read false. Writes to the current call go to the list and return as a
 * queued change signal, which drops the cached handle.
 */
#include "CallProxy.h"

#include "core/call/CallGui.h"
#include "core/call/CallList.h"

#include <QQmlEngine>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(CallProxy)

namespace {
// Reads the core from the shared list, not through data(), which would create a new QML handle for
// each row filtered or compared.
CallCore *rowCore(QAbstractItemModel *model, int row, const QModelIndex &parent) {
    auto *list = qobject_cast<CallList *>(model);
    if (!list)
        return nullptr;
    const auto items = list->getSharedList<CallCore>();
    return row >= 0 && row < items.size() ? items.at(row).data() : nullptr;
    Q_UNUSED(parent)
}
} // namespace

CallProxy::CallProxy(QObject *parent) : SortFilterProxy() {
    setParent(parent);
}

CallProxy::~CallProxy() = default;

CallList *CallProxy::sourceList() const {
    return qobject_cast<CallList *>(sourceModel());
}

void CallProxy::setSourceModel(QAbstractItemModel *model) {
    // The old list's links are cut first; otherwise it would go on changing this proxy, and a
    // merge request would reach both lists.
    if (auto *old = sourceList()) {
        disconnect(old, &CallList::currentCallChanged, this, &CallProxy::resetCurrentCall);
        disconnect(old, &CallList::haveCallChanged, this, &CallProxy::haveCallChanged);
        disconnect(old, &CallList::haveNonAdminMeetingChanged, this, &CallProxy::haveNonAdminMeetingChanged);
        disconnect(this, &CallProxy::lMergeAll, old, &CallList::lMergeAll);
    }
    if (auto *list = qobject_cast<CallList *>(model)) {
        connect(list, &CallList::currentCallChanged, this, &CallProxy::resetCurrentCall, Qt::QueuedConnection);
        connect(list, &CallList::haveCallChanged, this, &CallProxy::haveCallChanged, Qt::QueuedConnection);
        connect(list, &CallList::haveNonAdminMeetingChanged, this, &CallProxy::haveNonAdminMeetingChanged,
                Qt::QueuedConnection);
        connect(this, &CallProxy::lMergeAll, list, &CallList::lMergeAll);
    }
    SortFilterProxy::setSourceModel(model);
}

CallGui *CallProxy::getCurrentCall() {
    auto *list = sourceList();
    // A live cached handle is returned as is, so repeated QML reads don't create more. The
    // QPointer turns null when the engine frees the handle.
    if (!list || m_currentCall)
        return m_currentCall.data();
    m_currentCall = list->getCurrentCall();
    return m_currentCall.data();
}

void CallProxy::setCurrentCall(CallGui *call) {
    if (auto *list = sourceList())
        list->setCurrentCall(call);
}

void CallProxy::resetCurrentCall() {
    // Cleared before the signal, so that a binding reading the property in response gets a handle
    // on the new call.
    m_currentCall = nullptr;
    // Without the current call the rows depend on which call that is: a transfer list must
    // never offer the call being transferred.
    if (!m_showCurrentCall) {
        invalidateFilter();
        emit countChanged();
    }
    emit currentCallChanged();
}

bool CallProxy::getHaveCall() const {
    const auto *list = sourceList();
    return list && list->getHaveCall();
}

bool CallProxy::getHaveNonAdminMeeting() const {
    const auto *list = sourceList();
    return list && list->getHaveNonAdminMeeting();
}

void CallProxy::setShowCurrentCall(bool show) {
    if (m_showCurrentCall == show)
        return;
    m_showCurrentCall = show;
    // The filter is redone before the signals, so listeners reading the count see the new rows.
    invalidateFilter();
    emit showCurrentCallChanged();
    emit countChanged();
}

bool CallProxy::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const {
    const CallCore *core = rowCore(sourceModel(), sourceRow, sourceParent);
    if (!core)
        return false;
    const QString filter = getFilterText();
    const bool matchAll = filter.isEmpty() || filter == u"*"_s;
    // Tested before the text match, so even an empty filter or "*" can't bring the hidden current
    // call back.
    if (!m_showCurrentCall) {
        const auto *list = sourceList();
        if (list && list->getCurrentCallCore().data() == core)
            return false;
    }
    if (matchAll)
        return true;
    // Escaping makes the text literal: "a.b" finds "a.b" but not "axb". Case is ignored, and the
    // text may match anywhere in the address.
    const QRegularExpression search(QRegularExpression::escape(filter), QRegularExpression::CaseInsensitiveOption |
                                                                            QRegularExpression::UseUnicodePropertiesOption);
    return core->getRemoteAddress().contains(search);
}

// Orders by remote address with case-sensitive comparison, so "Bob" comes before "alice". A
// missing core is never less, which leaves such pairs equal.
bool CallProxy::lessThan(const QModelIndex &left, const QModelIndex &right) const {
    const CallCore *a = rowCore(sourceModel(), left.row(), left.parent());
    const CallCore *b = rowCore(sourceModel(), right.row(), right.parent());
    if (!a || !b)
        return false;
    return a->getRemoteAddress() < b->getRemoteAddress();
}
