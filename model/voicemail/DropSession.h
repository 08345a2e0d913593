// One voicemail drop: plays a message into a call, hangs up at its end and journals every step in
// order; acts only through its ports, holds no timer or thread; SDK thread.
#pragma once

#include "CallPlayerPort.h"
#include "DropEvent.h"
#include "DropJournalPort.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <memory>

namespace Voicemail {

class DropSession {
public:
    enum class State : int32_t {
        Idle = 0,
        Preparing = 1,
        Playing = 2,
        PlaybackEnded = 3,
        Completed = 4,
        Failed = 5,
        Interrupted = 6,
        Cancelled = 7,
    };

    DropSession(QString token, std::shared_ptr<CallPlayerPort> port, std::shared_ptr<DropJournalPort> journal);
    ~DropSession();
    DropSession(const DropSession &) = delete;
    DropSession &operator=(const DropSession &) = delete;

    // True only when the message is playing. Nothing touches the call before Requested is journalled.
    bool request(const QString &path, int durationMs);
    void playbackEof(const QString &token);
    void callEnded(const QString &token);
    // Ends an active session as Cancelled; nothing in any other state.
    void cancel();
    // elapsedMs: on the owner's clock, started just before request.
    void advance(int64_t elapsedMs);
    // Offers the queued events to the journal again, oldest first.
    void retryJournal();

    QString token() const { return m_token; }
    State state() const { return m_state; }
    bool active() const { return m_state == State::Playing || m_state == State::PlaybackEnded; }
    qsizetype pendingCount() const { return m_pending.size(); }

private:
    void record(DropEvent event);
    void prepareFailed();

    const QString m_token;
    std::shared_ptr<CallPlayerPort> m_port;
    std::shared_ptr<DropJournalPort> m_journal;
    State m_state = State::Idle;
    QList<DropEvent> m_pending; // refused events, oldest first; later events wait behind them
    int64_t m_deadline = 0;
    bool m_microphoneIsolated = false;
};

} // namespace Voicemail
