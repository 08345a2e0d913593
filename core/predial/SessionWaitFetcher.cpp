/*
 * Passes fetches to a transport, queueing them while a session is being opened; the queue is sent
 * in order when the opening ends or the wait runs out.
 */
#include "SessionWaitFetcher.h"

#include <utility>

SessionWaitFetcher::SessionWaitFetcher(IPreDialFetcher *transport, OpeningFunction opening, QObject *parent)
    : QObject(parent), m_transport(transport), m_opening(std::move(opening)) {
    m_maxWait.setSingleShot(true);
    m_maxWait.setInterval(DefaultMaxWaitMs);
    connect(&m_maxWait, &QTimer::timeout, this, &SessionWaitFetcher::sendHeld);
}

void SessionWaitFetcher::fetch(const QString &number, const QString &etag, Callback callback) {
    if (!m_transport) {
        // Answered from the event loop, so the callback never runs inside fetch itself.
        QTimer::singleShot(0, this, [callback = std::move(callback)] {
            if (callback)
                callback(0, {}, {});
        });
        return;
    }
    if (!m_opening || !m_opening()) {
        m_transport->fetch(number, etag, std::move(callback));
        return;
    }
    // The wait is counted from the first fetch held: later ones go with it.
    if (m_held.isEmpty())
        m_maxWait.start();
    m_held.append({number, etag, std::move(callback)});
}

void SessionWaitFetcher::sessionStateChanged() {
    if (!m_held.isEmpty() && !(m_opening && m_opening()))
        sendHeld();
}

void SessionWaitFetcher::sendHeld() {
    m_maxWait.stop();
    // The list is emptied before sending, so a fetch held during the loop joins a new queue with
    // its own wait.
    const QList<Held> held = std::exchange(m_held, {});
    for (const Held &fetch : held)
        m_transport->fetch(fetch.number, fetch.etag, fetch.callback);
}
