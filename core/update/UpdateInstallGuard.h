// Keeps an update from restarting the program during a call: the install decision and the
// call tracker that tells the update controller whether a call is active; GUI thread (the
// model-side feed observes in the SDK thread and posts here).
#pragma once

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <functional>
#include <utility>

class UpdateCore;

namespace UpdateInstallGuard {

enum class Decision { Install = 0, WaitForCall = 1, DoNotInstall = 2 };

// failedBefore: the offered version is the one of an earlier attempt that did not arrive;
// userConsent: the user (or the passed tonight deadline) asked for this install.
Decision decide(bool callActive, bool canAutoInstall, bool failedBefore, bool userConsent);

// Follows the SDK core's calls and the GUI call list; reports a call whenever it does not know.
class CallTracker : public QObject {
    Q_OBJECT
public:
    explicit CallTracker(QObject *parent = nullptr);

    // A null controller unbinds.
    void bind(UpdateCore *controller);
    void onCoreReady(int calls);
    void onCoreStopped();
    void onCallCreated(int calls);
    void onFirstCallStarted(int calls);
    // ended: the SDK call state is Error, End or Released.
    void onCallStateChanged(bool ended, int calls);
    void onLastCallEnded(int calls);
    void setCallListCount(int count);
    // Disconnects the list connections held so far and keeps these instead.
    void replaceListConnections(QList<QMetaObject::Connection> connections);
    void sync();

    bool coreReady() const { return m_coreReady; }
    int sdkCallCount() const { return m_sdkCallCount; }
    int listCallCount() const { return m_listCallCount; }
    bool callInProgress() const { return m_callInProgress; }
    // What sync hands to the controller.
    bool callActive() const;

private:
    QPointer<UpdateCore> m_controller;
    QList<QMetaObject::Connection> m_listConnections;
    bool m_coreReady = false;
    int m_sdkCallCount = 0;
    int m_listCallCount = 0;
    bool m_callInProgress = false;
};

// Feeds the tracker from any list model's top-level row count.
void wireCallListModel(QAbstractItemModel *model, CallTracker *tracker);

// Feeds the tracker from the call list: its rows, and its have-call flag as at least one call.
template <typename List>
void wireCallList(List *list, CallTracker *tracker) {
    if (!tracker)
        return;
    if (!list) {
        tracker->replaceListConnections({});
        tracker->setCallListCount(0);
        return;
    }
    // Held as a plain object and cast at each use: while the list is being destroyed its bases
    // still emit, and it no longer is a List then.
    const QPointer<QObject> guardedList = list;
    const QPointer<CallTracker> guardedTracker = tracker;
    const auto recount = [guardedList, guardedTracker] {
        if (!guardedTracker)
            return;
        const List *current = qobject_cast<const List *>(guardedList.data());
        const int rows = current ? current->rowCount() : 0;
        const bool haveCall = current && current->getHaveCall();
        guardedTracker->setCallListCount(haveCall ? std::max(rows, 1) : std::max(rows, 0));
    };
    QList<QMetaObject::Connection> connections;
    connections << QObject::connect(list, &List::haveCallChanged, tracker, recount);
    connections << QObject::connect(list, &QAbstractItemModel::rowsInserted, tracker, recount);
    connections << QObject::connect(list, &QAbstractItemModel::rowsRemoved, tracker, recount);
    connections << QObject::connect(list, &QAbstractItemModel::modelReset, tracker, recount);
    connections << QObject::connect(list, &QObject::destroyed, tracker, [guardedTracker] {
        if (guardedTracker)
            guardedTracker->setCallListCount(0);
    });
    tracker->replaceListConnections(std::move(connections));
    recount();
}

namespace detail {
// Runs task on the GUI thread when the tracker still exists there.
inline void postToTracker(const QPointer<CallTracker> &tracker, std::function<void(CallTracker *)> task) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [tracker, task = std::move(task)] {
            if (tracker)
                task(tracker.data());
        },
        Qt::QueuedConnection);
}
} // namespace detail

// Feeds the tracker from the SDK core's call events. The reactions run in the model's (SDK)
// thread, where the snapshot (core on, call count) is taken, and post plain values to the
// tracker. ready(state) tests the global state, ended(state) a call state; snapshot() answers
// (on, count), (false, 0) when the core is not On.
template <typename Model, typename ReadyTest, typename EndedTest, typename Snapshot>
void wireCallModel(Model *model, CallTracker *tracker, ReadyTest ready, EndedTest ended, Snapshot snapshot) {
    if (!model || !tracker)
        return;
    const QPointer<CallTracker> guarded = tracker;
    QObject::connect(model, &Model::globalStateChanged, model,
                     [guarded, ready, snapshot](const auto &, auto state, const auto &) {
                         if (!guarded)
                             return;
                         const bool isReady = ready(state);
                         const std::pair<bool, int> values = isReady ? snapshot() : std::pair<bool, int>(false, 0);
                         detail::postToTracker(guarded, [isReady, values](CallTracker *t) {
                             if (isReady && values.first)
                                 t->onCoreReady(values.second);
                             else
                                 t->onCoreStopped();
                         });
                     });
    QObject::connect(model, &Model::callCreated, model, [guarded, snapshot](const auto &) {
        if (!guarded)
            return;
        const int count = snapshot().second;
        detail::postToTracker(guarded, [count](CallTracker *t) { t->onCallCreated(count); });
    });
    QObject::connect(model, &Model::firstCallStarted, model, [guarded, snapshot] {
        if (!guarded)
            return;
        const int count = snapshot().second;
        detail::postToTracker(guarded, [count](CallTracker *t) { t->onFirstCallStarted(count); });
    });
    QObject::connect(model, &Model::callStateChanged, model,
                     [guarded, ended, snapshot](const auto &, const auto &, auto state, const auto &) {
                         if (!guarded)
                             return;
                         const bool isEnded = ended(state);
                         const int count = snapshot().second;
                         detail::postToTracker(guarded,
                                               [isEnded, count](CallTracker *t) { t->onCallStateChanged(isEnded, count); });
                     });
    QObject::connect(model, &Model::lastCallEnded, model, [guarded, snapshot] {
        if (!guarded)
            return;
        const int count = snapshot().second;
        detail::postToTracker(guarded, [count](CallTracker *t) { t->onLastCallEnded(count); });
    });
    // What the core is now, read once in its thread.
    QMetaObject::invokeMethod(
        model,
        [guarded, snapshot] {
            if (!guarded)
                return;
            const std::pair<bool, int> values = snapshot();
            detail::postToTracker(guarded, [values](CallTracker *t) {
                if (values.first)
                    t->onCoreReady(values.second);
                else
                    t->onCoreStopped();
            });
        },
        Qt::QueuedConnection);
}

} // namespace UpdateInstallGuard
