// The supervision call as the DTMF port sees it, over the call's GUI-side object and the SDK
// call; GUI thread (its checks and clean-up hop to the SDK thread and back).
#pragma once

#include "core/supervisor/SpyCallHandle.h"
#include "tool/thread/SafeConnection.h"

#include <QSharedPointer>
#include <memory>

class App;
class CallCore;
class CoreModel;
namespace tavrel {
class Call;
}

class AppSpyCallHandle : public SpyCallHandle {
    Q_OBJECT

public:
    // With a call object: follows its state, conference flag and digit results, and checks the
    // telephone-event negotiation once at once.
    AppSpyCallHandle(QSharedPointer<CallCore> callCore, std::shared_ptr<tavrel::Call> call,
                     QSharedPointer<SafeConnection<App, CoreModel>> appConnection, QObject *parent = nullptr);

    QString callId() const override;
    bool streamsRunning() const override;
    bool conference() const override;
    bool telephoneEventNegotiated() const override { return m_negotiated; }
    void sendSupervisorDtmf(quint64 id, QChar digit) override;
    void cancelSupervisorDtmf(quint64 id) override;
    void applyTelephoneEventsNegotiated(bool negotiated) override;

    // Whether the SDK call can carry telephone events now: remote audio enabled and received
    // (receive-only or send-receive), and a used audio payload type. SDK thread.
    static bool telephoneEventsUsable(const std::shared_ptr<tavrel::Call> &call);

private:
    void onStateChanged(int state);
    // Asks the SDK thread for the negotiation; the answer sets it and emits observedChanged.
    void revalidate();
    // Removes the call from the supervision registry and its log from the history.
    void dropHistoryAndForget();

    QSharedPointer<CallCore> m_callCore;
    std::shared_ptr<tavrel::Call> m_sdkCall;
    QSharedPointer<SafeConnection<App, CoreModel>> m_appConnection;
    bool m_negotiated = false;
    bool m_endedEmitted = false;
    bool m_connected = false; // its streams ran once
    bool m_forgotten = false;
};
