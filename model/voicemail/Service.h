// The voicemail-drop back end beside the SDK core: message store, drop journals, drops in progress,
// commands from the screens and the published state map; SDK thread.
//
// The map is published when one of its inputs changes, and only then: its own commands, the
// role (setRole), a call's state (callActivity, and the core's first and last call for
// canRecord), the default line and the provisioned configuration (the core's events, heard by
// the service itself), the history's journals (reconcile, removeOutcome) and the preview's end.
// The 250 ms tick runs only while something needs time: a recording (its elapsed time and its
// 60-second limit), a preview, or a drop not yet gone (its deadline, its journal's retries, its
// call's end); an idle line does not wake the SDK thread.
#pragma once

#include "DropSession.h"
#include "OutcomeStore.h"
#include "Policy.h"
#include "Scope.h"
#include "SdkVoicemailCallPort.h"
#include "SdkVoicemailRecorder.h"
#include "StorageIo.h"
#include "Store.h"

#include "sdk/Account.h"
#include "sdk/Call.h"
#include "sdk/Core.h"
#include "sdk/CoreListener.h"
#include "sdk/Player.h"
#include "sdk/PlayerListener.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariantMap>
#include <functional>
#include <list>
#include <optional>
#include <memory>

namespace Voicemail {

class Service : public QObject {
public:
    // (call, busy: a drop plays on the call, status text), told for every drop on every publish.
    using CallStatusCallback = std::function<void(const std::shared_ptr<tavrel::Call> &, bool, const QString &)>;
    using Sink = std::function<void(const QVariantMap &)>;

    // One drop that got past the journal, kept until its call ended and its journal holds every event.
    struct Entry {
        QString token;
        QString callRef;
        Scope scope;
        std::shared_ptr<tavrel::Call> call;
        Store::Pin pin;
        std::shared_ptr<SdkVoicemailCallPort> port;
        std::unique_ptr<DropSession> session;
        qint64 startedMs = 0; // on the service's clock; the session's time base
    };

    // root: the application data folder followed by "/voicemail". Deletes a preview file left
    // behind, recovers every scope and listens to the core's events; the tick waits for work.
    Service(const std::shared_ptr<tavrel::Core> &core, const QString &root, StorageIo io);
    ~Service() override;
    Service(const Service &) = delete;
    Service &operator=(const Service &) = delete;

    void setCallStatusCallback(CallStatusCallback callback) { m_callObserver = std::move(callback); }
    // Replaces the sink and publishes at once.
    void setSink(Sink sink);
    void setRole(const QString &lineKey, const QString &role, bool available);
    // "campaign", "select", "delete", "import", "importBytes"; every command but a stopped
    // service's publishes.
    void command(const QString &name, const QVariant &value, int slot);

    // Plays the selected message into the call; true when playback started. scopeKey and
    // selectedId are what the caller last saw; eligible may refuse until the drop started.
    bool request(const std::shared_ptr<tavrel::Call> &call, const QString &callRef, const QString &scopeKey,
                 const QString &selectedId, std::function<bool()> eligible);
    // A message plays into that very call (or it is being ended after it).
    bool dropping(const std::shared_ptr<tavrel::Call> &call) const;
    // Deletes the journals of a call removed from the history; publishes only a failure.
    void removeOutcome(const QString &callId);
    // The outcome of the drop made into that call (see OutcomeStore::outcomeOfCall).
    std::optional<QString> dropOutcomeOf(const QString &callId) const { return m_outcomes->outcomeOfCall(callId); }

    // Plays WAV bytes on the default output device; true when playback started. Every outcome
    // publishes and leaves its reason in previewError (empty on success).
    bool preview(const QByteArray &wav);
    // Stops and releases the preview and deletes its file; publishes when one was playing.
    void stopPreview();
    QString previewError() const { return m_previewError; }
    bool previewing() const { return m_previewing; }
    bool recording() const { return m_recorder != nullptr; }

    // Once: stops the tick and the core's events, the preview and a recording, and cancels every
    // drop. Later calls do nothing.
    void shutdown();
    bool isShutDown() const { return m_stopped; }
    // A call state changed: a call stops a recording and a preview. (canRecord follows the core's
    // first and last call by itself.)
    void callActivity();
    // Keeps the journals in step with the call history; false when the pass failed (retried later,
    // and published).
    bool reconcile();
    QString reconcileFailureMessage() const { return m_reconcileFailure; }

    Policy policy() const;
    Scope scope() const;
    QString rootDirectory() const { return m_root; }
    QString error() const { return m_error; }
    // SHA-256 hex of user@domain, the domain in lower case; never empty.
    static QString identityKey(const QString &user, const QString &domain);
    static QString accountKey(const std::shared_ptr<tavrel::Account> &account);
    // Test seams: runs one tick now; replaces the monotonic clock (milliseconds) of the drops
    // and of the recording's 60-second limit; whether the tick's timer runs.
    void tickForTest() { tick(); }
    void setClockForTest(std::function<qint64()> nowMs) { m_nowMs = std::move(nowMs); }
    bool tickRunningForTest() const { return m_timer.isActive(); }

private:
    // The preview player's end of file, posted to the service when it still exists.
    class PreviewEvents : public tavrel::PlayerListener {
    public:
        PreviewEvents(Service *owner, std::function<void()> onEnd) : m_owner(owner), m_onEnd(std::move(onEnd)) {}
        void onEofReached(const std::shared_ptr<tavrel::Player> &player) override;

    private:
        QPointer<Service> m_owner;
        std::function<void()> m_onEnd;
    };

    // The core's events that change what the map is read from: the default line (also when it is
    // removed, which the core tells as a removal only), the provisioned configuration, and the
    // first and last call (canRecord). Called in the core's turn; silent once detached.
    class CoreEvents : public tavrel::CoreListener {
    public:
        explicit CoreEvents(Service *owner) : m_owner(owner) {}
        void detach() { m_owner = nullptr; }
        void onConfiguringStatus(const std::shared_ptr<tavrel::Core> &, tavrel::ConfiguringState,
                                 const std::string &) override;
        void onDefaultAccountChanged(const std::shared_ptr<tavrel::Core> &,
                                     const std::shared_ptr<tavrel::Account> &) override;
        void onAccountRemoved(const std::shared_ptr<tavrel::Core> &, const std::shared_ptr<tavrel::Account> &) override;
        void onFirstCallStarted(const std::shared_ptr<tavrel::Core> &) override;
        void onLastCallEnded(const std::shared_ptr<tavrel::Core> &) override;

    private:
        Service *m_owner; // same thread; cleared by shutdown before the service goes
    };

    void tick();
    // Something the map is read from changed outside the service: a recording whose scope is no
    // longer managed ends unsaved, and what changed is published.
    void inputsChanged();
    // Starts the tick when work needs time, stops it when the last work ended.
    void followWork();
    bool needsTime() const;
    bool failPreview(const QString &message);
    void stopPreviewForCall();
    void startRecording(int slot);
    // Ends the recording; with save, the finished file becomes the slot's message when the
    // scope and the right to manage it are unchanged. Never publishes.
    void stopRecording(bool save);
    // The recording's scope may no longer be managed, or another scope became current.
    bool recordingScopeLost() const;
    void publish(bool onlyChanged = false); // onlyChanged: said only when it differs from the last
    void portEvent(const QString &token, bool endOfFile);
    void importBytes(const Scope &scope, const Policy &policy, const QByteArray &bytes, int slot);
    // True when an entry went.
    bool removeFinishedEntries();
    void restoreMediaResourceModeWhenIdle();
    bool anyEntryDropping() const;
    QString refusedRequest(const QString &message);

    std::shared_ptr<tavrel::Core> m_core;
    Store m_store;
    std::shared_ptr<OutcomeStore> m_outcomes;
    StorageIo m_io;
    std::list<Entry> m_entries; // request order; a list so that entries never move
    Sink m_sink;
    std::optional<QVariantMap> m_published; // what the sink heard last
    CallStatusCallback m_callObserver;
    QTimer m_timer; // runs only while needsTime()
    std::shared_ptr<CoreEvents> m_coreEvents;
    QString m_campaign;
    QString m_lineKey;
    QString m_role;
    QString m_error;
    bool m_available = false;
    bool m_stopped = false;
    int m_savedMediaResourceMode = 0;
    bool m_mediaResourceModeSaved = false;
    std::shared_ptr<SdkVoicemailRecorder> m_recorder;
    Scope m_recordingScope;
    int m_recordingSlot = 0;
    Store::Pin m_recordingPath; // the staging file, pinned against recovery while it records
    qint64 m_recordingStartMs = 0; // on the service clock, so that the 60 s limit can be tested
    QString m_root;
    QString m_previewPath;
    QString m_previewError;
    std::shared_ptr<tavrel::Player> m_player;
    std::shared_ptr<PreviewEvents> m_previewEvents;
    bool m_previewing = false;
    QString m_reconcileFailure;
    std::function<qint64()> m_nowMs;
};

} // namespace Voicemail
