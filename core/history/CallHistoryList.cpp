#include "CallHistoryList.h"

#include "model/core/CoreModel.h"
#include "sdk/CallLog.h"
#include "sdk/Core.h"
#include "tool/Utils.h"
#include "tool/thread/Thread.h"

#include <QCoreApplication>
#include <QHash>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {
QList<CallHistoryCore::Values> readHistoryLogs() {
    QList<CallHistoryCore::Values> values;
    const auto coreModel = CoreModel::getInstance();
    const auto core = coreModel ? coreModel->getCore() : nullptr;
    if (!core)
        return values;
    for (const auto &log : core->getCallLogs()) {
        if (!log)
            continue;
        CallHistoryCore::Values entry;
        const auto remote = log->getRemoteAddress();
        entry.callId = Utils::coreStringToAppString(log->getCallId());
        entry.remoteAddress = remote ? Utils::coreStringToAppString(remote->asStringUriOnly()) : QString();
        entry.remoteDisplayName = remote ? Utils::coreStringToAppString(remote->getDisplayName()) : QString();
        entry.outgoing = log->getDir() == tavrel::Call::Dir::Outgoing;
        entry.status = int(log->getStatus());
        entry.date = QDateTime::fromSecsSinceEpoch(qint64(log->getStartDate()));
        entry.duration = log->getDuration();
        entry.errorCode = log->getErrorInfo() ? log->getErrorInfo()->getProtocolCode() : 0;
        entry.conference = log->wasConference();
        values << entry;
    }
    return values;
}

// Runs the work in the SDK thread when a core owner exists, else drops it.
template <typename Work>
bool inHistoryModelThread(Work work) {
    const auto coreModel = CoreModel::getInstance();
    if (!coreModel)
        return false;
    QMetaObject::invokeMethod(coreModel.get(), std::move(work), Qt::QueuedConnection);
    return true;
}
} // namespace

CallHistoryList *CallHistoryList::instance() {
    static QPointer<CallHistoryList> list;
    if (!list)
        list = new CallHistoryList(QCoreApplication::instance());
    list->connectCoreModel();
    return list;
}

CallHistoryList::CallHistoryList(QObject *parent) : QObject(parent) {
}

void CallHistoryList::connectCoreModel() {
    if (m_connected)
        return;
    const auto coreModel = CoreModel::getInstance();
    if (!coreModel)
        return;
    m_connected = true;
    QPointer<CallHistoryList> self = this;
    // A call that ended wrote its log: the rows are replaced in one step, unannounced.
    connect(
        coreModel.get(), &CoreModel::callLogUpdated, coreModel.get(),
        [self](const std::shared_ptr<tavrel::Core> &, const std::shared_ptr<tavrel::CallLog> &) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self]() {
                    if (self)
                        self->reload(false);
                },
                Qt::QueuedConnection);
        },
        Qt::DirectConnection);
    reload(true);
}

void CallHistoryList::reload(bool announced) {
    Thread::mustBeInMainThread(u"[CallHistoryList] reload"_s);
    if (announced)
        emit listAboutToBeReset();
    const quint64 generation = ++m_generation;
    QPointer<CallHistoryList> self = this;
    const bool posted = inHistoryModelThread([self, generation]() {
        const auto values = readHistoryLogs();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, values, generation]() {
                if (self)
                    self->apply(values, generation);
            },
            Qt::QueuedConnection);
    });
    if (!posted)
        apply({}, generation);
}

void CallHistoryList::apply(const QList<CallHistoryCore::Values> &values, quint64 generation) {
    // An answer overtaken by a later request is dropped; that request's answer follows.
    if (generation != m_generation)
        return;
    QList<QSharedPointer<CallHistoryCore>> entries;
    entries.reserve(values.size());
    for (const auto &value : values)
        entries << QSharedPointer<CallHistoryCore>(new CallHistoryCore(value), &QObject::deleteLater);
    m_loaded = true;
    setEntries(std::move(entries));
}

void CallHistoryList::setEntries(QList<QSharedPointer<CallHistoryCore>> entries) {
    m_entries = std::move(entries);
    // Attempts of today to one number that never connected, counted per number.
    const QDate today = QDate::currentDate();
    QHash<QString, int> attempts;
    int notConnected = 0;
    for (const auto &entry : std::as_const(m_entries)) {
        if (entry->isNotConnected() && entry->date().toLocalTime().date() == today) {
            ++attempts[entry->dialNumber()];
            ++notConnected;
        }
    }
    for (const auto &entry : std::as_const(m_entries)) {
        if (entry->isNotConnected() && entry->date().toLocalTime().date() == today)
            entry->setAttemptCount(attempts.value(entry->dialNumber(), 1));
    }
    const bool countChanged = notConnected != m_notConnectedToday;
    m_notConnectedToday = notConnected;
    emit listReset();
    if (countChanged)
        emit notConnectedTodayCountChanged();
}

void CallHistoryList::removeAllEntries() {
    ++m_generation;
    setEntries({});
    inHistoryModelThread([]() {
        const auto coreModel = CoreModel::getInstance();
        if (const auto core = coreModel ? coreModel->getCore() : nullptr)
            core->clearCallLogs();
    });
}

void CallHistoryList::removeEntriesOfAddress(const QString &address) {
    if (address.trimmed().isEmpty())
        return;
    QList<QSharedPointer<CallHistoryCore>> kept;
    QStringList removedIds;
    for (const auto &entry : std::as_const(m_entries)) {
        if (entry->remoteAddress() == address)
            removedIds << entry->callId();
        else
            kept << entry;
    }
    if (removedIds.isEmpty())
        return;
    ++m_generation;
    setEntries(std::move(kept));
    QPointer<CallHistoryList> self = this;
    inHistoryModelThread([removedIds, self]() {
        const auto coreModel = CoreModel::getInstance();
        const auto core = coreModel ? coreModel->getCore() : nullptr;
        if (!core)
            return;
        for (const QString &id : removedIds) {
            if (const auto log = core->findCallLogFromCallId(Utils::appStringToCoreString(id)))
                core->removeCallLog(log);
        }
        // A log written meanwhile is read back with the rest.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self]() {
                if (self)
                    self->reload(false);
            },
            Qt::QueuedConnection);
    });
}
