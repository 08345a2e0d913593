/*
 * Drives one drop as a state machine: request mutes the agent and starts the player, playbackEof
 * hangs up, and callEnded settles the drop as completed or interrupted. Steps after Requested join
 * the m_pending queue and leave it only once the journal accepts them, which keeps their order.
 * The owner feeds elapsed time to advance, which cancels a drop that outlasts its deadline.
 */
#include "DropSession.h"

namespace Voicemail {

namespace {
// Time given beyond the message's length for the call to end before the drop is cancelled.
constexpr int64_t kDropDeadlineGraceMs = 5000;
} // namespace

DropSession::DropSession(QString token, std::shared_ptr<CallPlayerPort> port, std::shared_ptr<DropJournalPort> journal)
    : m_token(std::move(token)), m_port(std::move(port)), m_journal(std::move(journal)) {}

DropSession::~DropSession() {
    cancel();
}

bool DropSession::request(const QString &path, int durationMs) {
    if (m_state != State::Idle || m_token.isEmpty() || !m_port || !m_journal || path.isEmpty() || durationMs < 1 ||
        durationMs > 60000 || !m_port->eligible())
        return false;
    m_state = State::Preparing;
    // Journalled directly: when it is refused the call must stay exactly as it was.
    if (!m_journal->append(m_token, DropEvent::Requested)) {
        m_state = State::Failed;
        // Both events wait for a later retryJournal, Requested first.
        m_pending.append(DropEvent::Requested);
        m_pending.append(DropEvent::Failed);
        return false;
    }
    if (!m_port->isolateMicrophone()) {
        prepareFailed();
        return false;
    }
    m_microphoneIsolated = true;
    // Eligibility is asked again because the call may have changed since the first check.
    if (!m_port->eligible() || !m_port->open(path) || !m_port->start()) {
        prepareFailed();
        return false;
    }
    m_state = State::Playing;
    // A message of 20000 ms gives a deadline of 25000 ms.
    m_deadline = int64_t(durationMs) + kDropDeadlineGraceMs;
    record(DropEvent::Started);
    return true;
}

void DropSession::prepareFailed() {
    m_state = State::Failed;
    m_port->close();
    if (m_microphoneIsolated) { // the call goes on, so the agent must be heard again
        m_port->restoreMicrophone();
        m_microphoneIsolated = false;
    }
    record(DropEvent::Failed);
}

void DropSession::record(DropEvent event) {
    m_pending.append(event);
    retryJournal();
}

void DropSession::retryJournal() {
    while (!m_pending.isEmpty()) {
        // Stopping at the first refusal keeps a later event from overtaking it.
        if (!m_journal->append(m_token, m_pending.first()))
            return;
        m_pending.removeFirst();
    }
}

void DropSession::playbackEof(const QString &token) {
    if (token != m_token || m_state != State::Playing)
        return;
    m_state = State::PlaybackEnded;
    record(DropEvent::PlaybackFinished);
    m_port->close();
    // Recorded before terminate, so a CallEnded reported from inside that call still lands behind
    // it.
    record(DropEvent::HangupRequested);
    m_port->terminate();
}

void DropSession::callEnded(const QString &token) {
    if (token != m_token)
        return;
    if (m_state == State::PlaybackEnded) {
        m_state = State::Completed;
        record(DropEvent::CallEnded);
        record(DropEvent::Completed);
    } else if (m_state == State::Playing) {
        m_state = State::Interrupted;
        m_port->close();
        record(DropEvent::CallEnded);
        record(DropEvent::Interrupted);
    }
}

void DropSession::cancel() {
    if (!active())
        return;
    const State previous = m_state;
    m_state = State::Cancelled;
    m_port->close();
    // After PlaybackEnded the hang-up was already recorded and requested, so only Cancelled is
    // added.
    if (previous == State::Playing) {
        record(DropEvent::HangupRequested);
        m_port->terminate();
    }
    record(DropEvent::Cancelled);
}

void DropSession::advance(int64_t elapsedMs) {
    if (active() && elapsedMs >= m_deadline)
        cancel();
}

} // namespace Voicemail
