#include "CallHistoryList.h"

#include "core/history/CallHistoryGui.h"
#include "model/core/CoreModel.h"
#include "model/history/PartyHistoryRemoval.h"
#include "model/supervisor/SpyCallRegistry.h"
#include "model/voicemail/Service.h"
#include "tool/Utils.h"
#include "tool/thread/Thread.h"

#include "sdk/Account.h"
#include "sdk/AccountParams.h"
#include "sdk/CallLog.h"
#include "sdk/Core.h"

#include <QQmlEngine>
#include <QSet>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(CallHistoryList)

namespace {
std::shared_ptr<const tavrel::Address> accountIdentityOf(const std::shared_ptr<tavrel::Account> &account) {
    const auto params = account ? account->getParams() : nullptr;
    return params ? params->getIdentityAddress() : nullptr;
}

// The call ids of the supervision calls that are up; their logs never show in the history.
QSet<std::string> supervisionCallIds(const std::shared_ptr<tavrel::Core> &core) {
    QSet<std::string> ids;
    for (const auto &call : core->getCalls()) {
        const auto callLog = call ? call->getCallLog() : nullptr;
        if (callLog && SpyCallRegistry::isSpyCall(call))
            ids.insert(callLog->getCallId());
    }
    return ids;
}
} // namespace

QSharedPointer<CallHistoryList> CallHistoryList::create() {
    QSharedPointer<CallHistoryList> list(new CallHistoryList(), &QObject::deleteLater);
    if (QThread *gui = Thread::getApplicationThread())
        list->moveToThread(gui);
    list->setSelf(list);
    return list;
}

CallHistoryList::CallHistoryList(QObject *parent) : ListProxy(parent) {
    Thread::mustBeInMainThread(getClassName());
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
    // Connected before any view: the views filter the changed rows in their own handlers of
    // these signals, which then read fresh keys.
    const auto stale = [this] { m_searchKeysStale = true; };
    connect(this, &QAbstractItemModel::rowsInserted, this, stale);
    connect(this, &QAbstractItemModel::rowsRemoved, this, stale);
    connect(this, &QAbstractItemModel::rowsMoved, this, stale);
    connect(this, &QAbstractItemModel::modelReset, this, stale);
    connect(this, &QAbstractItemModel::dataChanged, this, stale);
    connect(this, &QAbstractItemModel::layoutChanged, this, stale);
}

CallHistoryList::~CallHistoryList() {
    Thread::mustBeInMainThread(u"~"_s + getClassName());
    // The base's last reset must not reach this part of the object, gone by then.
    disconnect(this, nullptr, this, nullptr);
    m_modelConnection.reset();
    // Handles still alive belong to no engine any more, or to a C++ caller that never freed them.
    for (const QPointer<CallHistoryGui> &handle : std::as_const(m_handles))
        delete handle.data();
}

void CallHistoryList::setSelf(QSharedPointer<CallHistoryList> me) {
    const auto coreModel = CoreModel::getInstance();
    if (!coreModel)
        return;
    m_modelConnection = SafeConnection<CallHistoryList, CoreModel>::create(me, coreModel);
    auto connection = m_modelConnection;

    connection->connectFromCore(&CallHistoryList::lUpdate, [this, connection](bool signalReset) {
        Thread::mustBeInMainThread(log().arg(u"lUpdate"_s));
        if (signalReset)
            emit listAboutToBeReset();
        // One rebuild for the requests that come before it starts: it reads the history as the
        // last of them left it. A request made once it started asks for another.
        if (m_rebuildQueued.exchange(true))
            return;
        const bool queued = connection->invokeToModel([this, connection]() {
            Thread::mustBeInTavrelThread(log().arg(u"rebuild"_s));
            m_rebuildQueued = false;
            QList<QSharedPointer<CallHistoryCore>> entries;
            const auto core = CoreModel::getInstance() ? CoreModel::getInstance()->getCore() : nullptr;
            const auto account = core ? core->getDefaultAccount() : nullptr;
            if (account) {
                const int limit = core->getMaxCallLogs();
                core->setMaxCallLogs(-1);
                const auto callLogs = account->getCallLogs();
                core->setMaxCallLogs(limit);
                const auto supervision = supervisionCallIds(core);
                for (const auto &callLog : callLogs) {
                    if (!callLog || supervision.contains(callLog->getCallId()) ||
                        SpyCallRegistry::isSpyTarget(callLog->getRemoteAddress()))
                        continue;
                    auto entry = createCallHistoryCore(callLog);
                    toConnect(entry.get());
                    entries.prepend(entry);
                }
            }
            connection->invokeToCore([this, entries]() {
                setEntries(entries);
                // After the rows: a view that waits for a row looks for it in these first.
                if (--m_rebuildsAwaited == 0)
                    emit rebuildingChanged();
            });
        });
        // Dropped (the SDK thread is gone): a later request may try again.
        if (!queued) {
            m_rebuildQueued = false;
        } else if (++m_rebuildsAwaited == 1) {
            emit rebuildingChanged();
        }
    });
    connection->connectFromModel(&CoreModel::defaultAccountChanged,
                                 [this, connection](const std::shared_ptr<tavrel::Core> &,
                                                    const std::shared_ptr<tavrel::Account> &) {
                                     connection->invokeToCore([this]() { emit lUpdate(true); });
                                 });
    connection->connectFromModel(&CoreModel::callLogUpdated, [this, connection](const std::shared_ptr<tavrel::Core> &core,
                                                                               const std::shared_ptr<tavrel::CallLog> &callLog) {
        const auto local = callLog ? callLog->getLocalAddress() : nullptr;
        const auto identity = accountIdentityOf(core ? core->getDefaultAccount() : nullptr);
        if (!local || !identity || !identity->weakEqual(local)) {
            qInfo().noquote() << log().arg(u"call log does not refer to current account, return"_s);
            return;
        }
        connection->invokeToCore([this]() { emit lUpdate(false); });
    });
    connection->connectFromModel(&CoreModel::callHistoryPruned, [this, connection]() {
        connection->invokeToCore([this]() { emit lUpdate(false); });
    });
    connection->connectFromCore(&CallHistoryList::lRemoveEntriesForAddress, [this, connection](const QString &address) {
        connection->invokeToModel([this, connection, address]() {
            const auto coreModel = CoreModel::getInstance();
            const auto core = coreModel ? coreModel->getCore() : nullptr;
            const auto removal = CallHistory::removePartyHistory(core, address);
            if (!removal.removed.isEmpty()) {
                coreModel->sweepHistory();
                if (const auto voicemail = coreModel->getVoicemailService())
                    for (const QString &callId : removal.removed)
                        voicemail->removeOutcome(callId);
            }
            connection->invokeToCore([this, removal]() {
                dropEntries(removal.removed);
                for (const QString &callId : removal.kept)
                    emit removeFailed(callId);
            });
        });
    });
    connection->connectFromCore(&CallHistoryList::lRemoveAllEntries, [this, connection]() {
        connection->invokeToModel([this, connection]() {
            const auto coreModel = CoreModel::getInstance();
            const auto core = coreModel ? coreModel->getCore() : nullptr;
            const auto account = core ? core->getDefaultAccount() : nullptr;
            if (!account) {
                qWarning().noquote() << log().arg(u"no line to clear the history of: the history is kept"_s);
                connection->invokeToCore([this]() { keepAfterClearing(std::nullopt); });
                return;
            }
            account->clearCallLogs();
            coreModel->sweepHistory();
            // The rows follow what the SDK holds once it has acted: what it kept stays listed.
            QSet<QString> kept;
            for (const auto &callLog : account->getCallLogs())
                kept << Utils::coreStringToAppString(callLog->getCallId());
            if (!kept.isEmpty())
                qWarning().noquote() << log().arg(u"%1 call logs stayed in the history after it was cleared"_s.arg(kept.size()));
            connection->invokeToCore([this, kept]() { keepAfterClearing(kept); });
        });
    });
    emit lUpdate(true);
}

QVariant CallHistoryList::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= m_list.size() || role != Qt::DisplayRole)
        return QVariant();
    const auto core = m_list.at(index.row()).objectCast<CallHistoryCore>();
    if (!core)
        return QVariant();
    // Amortised: the collected handles go each time the list of handles doubled.
    if (m_handles.size() >= 64 && (m_handles.size() & (m_handles.size() - 1)) == 0)
        m_handles.removeIf([](const QPointer<CallHistoryGui> &handle) { return handle.isNull(); });
    auto *handle = new CallHistoryGui(core);
    m_handles.append(handle);
    return QVariant::fromValue(handle);
}

const CallHistoryList::SearchKey *CallHistoryList::searchKeyAt(int row) const {
    if (row < 0 || row >= m_list.size())
        return nullptr;
    if (m_searchKeysStale || m_searchKeys.size() != m_list.size()) {
        // The texts first, into a buffer of their whole size (it never moves while filled),
        // then the views into it.
        QList<const CallHistoryCore *> entries;
        entries.reserve(m_list.size());
        qsizetype length = 0;
        for (const auto &item : std::as_const(m_list)) {
            const auto *entry = qobject_cast<const CallHistoryCore *>(item.data());
            entries.append(entry);
            if (entry)
                length += entry->displayName().size() + entry->remoteAddress().size();
        }
        m_searchTexts.clear();
        m_searchTexts.reserve(length);
        QList<std::pair<qsizetype, qsizetype>> nameLengths;
        nameLengths.reserve(entries.size());
        for (const CallHistoryCore *entry : std::as_const(entries)) {
            const QString name = entry ? entry->displayName() : QString();
            const QString address = entry ? entry->remoteAddress() : QString();
            nameLengths.append({name.size(), address.size()});
            m_searchTexts.append(name);
            m_searchTexts.append(address);
        }
        m_searchKeys.clear();
        m_searchKeys.reserve(entries.size());
        const QStringView texts(m_searchTexts);
        qsizetype from = 0;
        for (qsizetype row = 0; row < entries.size(); ++row) {
            const auto [nameLength, addressLength] = nameLengths.at(row);
            // A row without an entry shows in no search: it keeps an empty key.
            SearchKey key;
            if (const CallHistoryCore *entry = entries.at(row))
                key = SearchKey{entry->isMissed(), entry->isOutcomeRow(), texts.sliced(from, nameLength),
                                texts.sliced(from + nameLength, addressLength)};
            m_searchKeys.append(key);
            from += nameLength + addressLength;
        }
        m_searchKeysStale = false;
    }
    return &m_searchKeys.at(row);
}

void CallHistoryList::setEntries(const QList<QSharedPointer<CallHistoryCore>> &entries) {
    Thread::mustBeInMainThread(log().arg(u"setEntries"_s));
    beginResetModel();
    m_list.clear();
    m_list.reserve(entries.size());
    for (const auto &entry : entries)
        m_list << entry.objectCast<QObject>();
    updateOutcomeCounts();
    endResetModel();
}

void CallHistoryList::updateOutcomeCounts() {
    QList<CallHistory::Snapshot> snapshots;
    snapshots.reserve(m_list.size());
    QList<CallHistoryCore *> entries;
    entries.reserve(m_list.size());
    for (const auto &item : std::as_const(m_list)) {
        auto *entry = qobject_cast<CallHistoryCore *>(item.data());
        entries << entry;
        snapshots << (entry ? entry->snapshot() : CallHistory::Snapshot());
    }
    const QString account = snapshots.isEmpty() ? QString() : snapshots.first().localAddress;
    const auto counts = CallHistory::countAttempts(snapshots, account, QDate::currentDate());
    for (qsizetype row = 0; row < entries.size(); ++row)
        if (entries[row])
            entries[row]->setAttemptCount(counts.perEntry.value(row));
    if (counts.today != m_notConnectedToday) {
        m_notConnectedToday = counts.today;
        emit notConnectedTodayCountChanged();
    }
}

void CallHistoryList::remove(const int &row) {
    if (row < 0 || row >= m_list.size())
        return;
    if (auto *entry = qobject_cast<CallHistoryCore *>(m_list.at(row).data()))
        entry->remove();
}

void CallHistoryList::removeEntriesWithFilter(const QString &filter) {
    Thread::mustBeInMainThread(log().arg(u"removeEntriesWithFilter"_s));
    // A text that every address contains would wipe the whole history.
    if (filter.trimmed().isEmpty()) {
        qWarning().noquote() << log().arg(u"no party given: no history removed"_s);
        return;
    }
    emit lRemoveEntriesForAddress(filter.trimmed());
}

void CallHistoryList::removeAllEntries() {
    Thread::mustBeInMainThread(log().arg(u"removeAllEntries"_s));
    // The rows stay until the SDK has cleared the logs: a history it kept is never shown gone.
    emit lRemoveAllEntries();
}

void CallHistoryList::keepAfterClearing(const std::optional<QSet<QString>> &kept) {
    Thread::mustBeInMainThread(log().arg(u"keepAfterClearing"_s));
    if (kept && kept->isEmpty()) {
        beginResetModel();
        m_list.clear();
        updateOutcomeCounts();
        endResetModel();
        return;
    }
    QStringList gone;
    QStringList refused;
    for (const auto &item : std::as_const(m_list)) {
        const auto *entry = qobject_cast<CallHistoryCore *>(item.data());
        if (!entry)
            continue;
        (kept && !kept->contains(entry->callId()) ? gone : refused) << entry->callId();
    }
    dropEntries(gone);
    for (const QString &callId : std::as_const(refused))
        emit removeFailed(callId);
}

void CallHistoryList::dropEntries(const QStringList &callIds) {
    if (callIds.isEmpty())
        return;
    const QSet<QString> gone(callIds.begin(), callIds.end());
    for (qsizetype row = m_list.size() - 1; row >= 0; --row) {
        const auto *entry = qobject_cast<CallHistoryCore *>(m_list.at(row).data());
        if (entry && gone.contains(entry->callId()))
            removeRows(int(row), 1);
    }
    updateOutcomeCounts();
}

QSharedPointer<CallHistoryCore> CallHistoryList::createCallHistoryCore(const std::shared_ptr<tavrel::CallLog> &callLog) {
    return CallHistoryCore::create(callLog);
}

void CallHistoryList::toConnect(CallHistoryCore *core) {
    // The entry emits in the SDK thread; the rows change in the list's thread.
    QPointer<CallHistoryCore> entry = core;
    // A new name is searched from the next keystroke on.
    connect(core, &CallHistoryCore::displayNameChanged, this, [this] { m_searchKeysStale = true; });
    connect(
        core, &CallHistoryCore::removed, this,
        [this, entry]() {
            if (!entry)
                return;
            ListProxy::remove(entry.data());
            updateOutcomeCounts();
        },
        Qt::QueuedConnection);
    connect(
        core, &CallHistoryCore::removeFailed, this,
        [this, entry]() {
            if (!entry)
                return;
            qWarning().noquote() << log().arg(u"the call log stayed in the history: the row is kept"_s);
            emit removeFailed(entry->callId());
        },
        Qt::QueuedConnection);
}
