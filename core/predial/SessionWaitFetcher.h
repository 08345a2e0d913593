// Holds the pre-dial fetches asked while the platform session is being opened; GUI thread.
#pragma once

#include "core/predial/IPreDialFetcher.h"

#include <QList>
#include <QObject>
#include <QTimer>
#include <functional>

// The session is opened after the line registers (the role proof reads the line's secret from
// the keychain, then asks the console twice), seconds on a loaded desktop, while the dialer is
// already shown. A number dialled then would be sent without a session, refused at once and
// reported as a platform that cannot be reached. Here its fetch waits until the session exists
// or its opening ended without one, at most maxWaitMs, and then goes to the transport, which
// answers as it always does (status 0 when there is still no session). A fetch asked while no
// session is being opened goes through at once.
class SessionWaitFetcher : public QObject, public IPreDialFetcher {
    Q_OBJECT

public:
    // Whether a session is being opened now and none is there yet.
    using OpeningFunction = std::function<bool()>;
    static constexpr int DefaultMaxWaitMs = 20000;

    // The transport must outlive this object (make it a child of it).
    SessionWaitFetcher(IPreDialFetcher *transport, OpeningFunction opening, QObject *parent = nullptr);

    IPreDialFetcher *transport() const { return m_transport; }
    int maxWaitMs() const { return m_maxWait.interval(); }
    void setMaxWaitMs(int ms) { m_maxWait.setInterval(ms); }
    qsizetype heldCount() const { return m_held.size(); }

    void fetch(const QString &number, const QString &etag, Callback callback) override;
    // The session or its opening changed: held fetches go on once no session is being opened.
    void sessionStateChanged();

private:
    struct Held {
        QString number;
        QString etag;
        Callback callback;
    };
    void sendHeld();

    IPreDialFetcher *m_transport;
    OpeningFunction m_opening;
    QList<Held> m_held;
    QTimer m_maxWait;
};
