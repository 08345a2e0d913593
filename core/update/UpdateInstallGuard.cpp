/*
 * Reduces SDK call events and a list's row count to one answer, whether a call is active, and
 * pushes it to the bound controller after each update. The two sources keep separate counters, and
 * either one above zero is enough to report a call. Wiring another model drops the connections of
 * the former one, so the tracker follows one list at a time.
 */
#include "UpdateInstallGuard.h"

#include "UpdateCore.h"

namespace UpdateInstallGuard {

Decision decide(bool callActive, bool canAutoInstall, bool failedBefore, bool userConsent) {
    // The order decides ties: without auto-install the answer is DoNotInstall even during a call,
    // and a call gives WaitForCall even after a failed attempt.
    if (!canAutoInstall)
        return Decision::DoNotInstall;
    if (callActive)
        return Decision::WaitForCall;
    if (failedBefore && !userConsent)
        return Decision::DoNotInstall;
    return Decision::Install;
}

CallTracker::CallTracker(QObject *parent) : QObject(parent) {}

void CallTracker::bind(UpdateCore *controller) {
    m_controller = controller;
    sync();
}

void CallTracker::onCoreReady(int calls) {
    m_coreReady = true;
    // A call noted before the core reported ready must not be lost: calls 0 with the flag set
    // gives 1, without it 0.
    m_sdkCallCount = (m_callInProgress && calls <= 0) ? 1 : std::max(calls, 0);
    sync();
}

void CallTracker::onCoreStopped() {
    m_coreReady = false;
    m_callInProgress = false;
    m_sdkCallCount = 0;
    sync();
}

void CallTracker::onCallCreated(int calls) {
    m_callInProgress = true;
    // The event itself proves a call, so a count of 0 is raised to 1.
    m_sdkCallCount = std::max(calls, 1);
    sync();
}

void CallTracker::onFirstCallStarted(int calls) {
    onCallCreated(calls);
}

void CallTracker::onCallStateChanged(bool ended, int calls) {
    m_callInProgress = !ended;
    m_sdkCallCount = ended ? std::max(calls, 0) : std::max(calls, 1);
    sync();
}

void CallTracker::onLastCallEnded(int calls) {
    m_callInProgress = false;
    m_sdkCallCount = std::max(calls, 0);
    sync();
}

void CallTracker::setCallListCount(int count) {
    m_listCallCount = std::max(count, 0);
    sync();
}

void CallTracker::replaceListConnections(QList<QMetaObject::Connection> connections) {
    for (const QMetaObject::Connection &connection : std::as_const(m_listConnections))
        QObject::disconnect(connection);
    m_listConnections = std::move(connections);
}

bool CallTracker::callActive() const {
    // Until the core is ready, and again once it stops, this is true even with both counts at 0.
    return !m_coreReady || m_sdkCallCount > 0 || m_listCallCount > 0;
}

void CallTracker::sync() {
    // The counters change without a controller too, so a later bind hands over the current state.
    if (!m_controller)
        return;
    m_controller->setCallActive(callActive());
}

void wireCallListModel(QAbstractItemModel *model, CallTracker *tracker) {
    if (!tracker)
        return;
    if (!model) {
        tracker->replaceListConnections({});
        tracker->setCallListCount(0);
        return;
    }
    const QPointer<QAbstractItemModel> guardedModel = model;
    const QPointer<CallTracker> guardedTracker = tracker;
    const auto recount = [guardedModel, guardedTracker] {
        if (guardedTracker)
            guardedTracker->setCallListCount(guardedModel ? guardedModel->rowCount() : 0);
    };
    QList<QMetaObject::Connection> connections;
    connections << QObject::connect(model, &QAbstractItemModel::rowsInserted, tracker, recount);
    connections << QObject::connect(model, &QAbstractItemModel::rowsRemoved, tracker, recount);
    connections << QObject::connect(model, &QAbstractItemModel::modelReset, tracker, recount);
    // The rows can no longer be read at this point, so the count is set to 0 directly instead of
    // through recount.
    connections << QObject::connect(model, &QObject::destroyed, tracker, [guardedTracker] {
        if (guardedTracker)
            guardedTracker->setCallListCount(0);
    });
    tracker->replaceListConnections(std::move(connections));
    tracker->setCallListCount(model->rowCount());
}

} // namespace UpdateInstallGuard
