// The voicemail-drop service over the SDK core: drop sessions, their state and outcome journals; SDK thread.
// MINIMAL PLACEHOLDER: it makes its root folder, keeps the per-call status callback and the
// shutdown state, and has no drop store, journal, tick, preview or recording yet, so
// callActivity and reconcile find nothing to do. The voicemail issue replaces it behind the
// same operations.
#pragma once

#include "StorageIo.h"

#include "sdk/Call.h"
#include "sdk/Core.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace Voicemail {

class Service {
public:
    // (call, busy: a drop plays on the call, status text), called while the state of the call
    // of a drop session is published.
    using CallStatusCallback = std::function<void(const std::shared_ptr<tavrel::Call> &, bool, const QString &)>;

    // root: the application data folder followed by "/voicemail"; made owner-only when missing.
    Service(const std::shared_ptr<tavrel::Core> &core, const QString &root, StorageIo io);
    ~Service();
    Service(const Service &) = delete;
    Service &operator=(const Service &) = delete;

    void setCallStatusCallback(CallStatusCallback callback);
    // Publishes the state of the call of a drop session through the callback.
    void publishCallState(const std::shared_ptr<tavrel::Call> &call, bool busy, const QString &status);
    // Whether a drop plays into the call: its last published state was busy. False for null.
    bool dropping(const std::shared_ptr<tavrel::Call> &call) const;

    // Once: stops the tick, previews and recordings and cancels every drop session. Later calls
    // do nothing. Called before the core is stopped.
    void shutdown();
    bool isShutDown() const { return m_shutDown; }

    // A call exists: a running recording or preview stops, then the state is published.
    void callActivity();
    // Deletes the drop journals of calls no longer in the history; false when a deletion failed
    // (the message is kept for the next attempt).
    bool reconcile();
    QString reconcileFailureMessage() const { return m_reconcileFailure; }

    QString rootDirectory() const { return m_root; }

private:
    std::weak_ptr<tavrel::Core> m_core;
    QString m_root;
    StorageIo m_io;
    CallStatusCallback m_callStatus;
    // The calls whose last published state was busy (weak: an ended call drops out).
    std::vector<std::weak_ptr<tavrel::Call>> m_dropping;
    bool m_shutDown = false;
    QString m_reconcileFailure;
};

} // namespace Voicemail
