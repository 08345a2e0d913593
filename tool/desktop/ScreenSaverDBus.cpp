/*
 * Asks the desktop's screen saver service over D-Bus to hold the screen saver off, and hands the
 * cookie back when that is no longer wanted. The wish is stored apart from the requests under way:
 * calls are asynchronous, and each successful reply compares the wish with what was just reached
 * and sends the opposite request if they differ. Whether the service answers is reported by a
 * signal of its own.
 */
#include "ScreenSaverDBus.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

using namespace Qt::StringLiterals;

namespace {
const QString ScreenSaverInterfaceName = u"org.freedesktop.ScreenSaver"_s;

// The service replied but has no such object or interface at this path, which is the cue to try
// the other path.
bool noSuchObject(const QDBusError &error) {
    return error.type() == QDBusError::UnknownObject || error.type() == QDBusError::UnknownMethod ||
           error.type() == QDBusError::UnknownInterface;
}
// Nobody answered. For Inhibit this is an expected case and logs no warning; for UnInhibit it
// counts as the inhibition being gone.
bool serviceMissing(const QDBusError &error) {
    return error.type() == QDBusError::ServiceUnknown || error.type() == QDBusError::NoReply ||
           error.type() == QDBusError::Disconnected || error.type() == QDBusError::NoServer ||
           error.type() == QDBusError::Timeout || error.type() == QDBusError::TimedOut;
}
} // namespace

ScreenSaverDBus::ScreenSaverDBus(QDBusConnection bus, QObject *parent)
    : QObject(parent), m_bus(std::move(bus)), m_path(QString::fromLatin1(ServicePath)) {}

ScreenSaverDBus::~ScreenSaverDBus() {
    m_wantInhibit = false;
    // With an UnInhibit already under way the cookie is on its way back and is not sent twice.
    if (m_cookie && !m_unInhibitPending) {
        QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(ServiceName), m_path,
                                                           ScreenSaverInterfaceName, u"UnInhibit"_s);
        call << *m_cookie;
        // No reply is awaited: the object is going. The message leaves with the connection's
        // queue; a service also ends an inhibition when its client leaves the bus.
        m_bus.send(call);
    }
}

// The status is the reverse of the wish: false asks for an inhibition. If true follows false
// before the Inhibit reply, nothing is sent here, as there is no cookie yet; the reply handler
// then returns the cookie at once.
void ScreenSaverDBus::setScreenSaverStatus(bool status) {
    const bool inhibit = !status;
    if (m_wantInhibit == inhibit)
        return;
    m_wantInhibit = inhibit;
    // A cookie kept after a failed UnInhibit still stands for a live inhibition, so a new wish
    // needs no second request.
    if (inhibit && !m_cookie && !m_inhibitPending)
        sendInhibit(m_path);
    else if (!inhibit && m_cookie && !m_unInhibitPending)
        sendUnInhibit();
    // Otherwise a reply on its way is squared with the wish when it lands.
}

// The path is a parameter because the stored one changes only after a reply proves that it works.
void ScreenSaverDBus::sendInhibit(const QString &path) {
    if (!m_bus.isConnected()) {
        setServiceAnswers(false);
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(ServiceName), path, ScreenSaverInterfaceName, u"Inhibit"_s);
    call << QCoreApplication::applicationName() << u"Inhibit asked for a call or a full-screen window"_s;
    m_inhibitPending = true;
    // The watcher is a child of this object, so no reply is delivered after destruction.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, path](QDBusPendingCallWatcher *w) { onInhibitReply(w, path); });
}

void ScreenSaverDBus::onInhibitReply(QDBusPendingCallWatcher *watcher, const QString &path) {
    watcher->deleteLater();
    m_inhibitPending = false;
    const QDBusPendingReply<uint> reply = *watcher;
    if (reply.isError()) {
        const QDBusError error = reply.error();
        // Only a failure at the standard path leads to the legacy one, so the fallback runs at
        // most once per request and cannot loop.
        if (noSuchObject(error) && path == QLatin1String(ServicePath)) {
            if (m_wantInhibit) {
                sendInhibit(QString::fromLatin1(LegacyServicePath));
                return;
            }
        } else if (!serviceMissing(error) && !noSuchObject(error)) {
            qWarning().noquote() << u"Inhibit screen saver failed: `%1: %2`."_s.arg(error.name(), error.message());
        }
        setServiceAnswers(false);
        return;
    }
    // The cookie must go back to the object that issued it, so the path that answered is kept for
    // UnInhibit and for later requests.
    m_path = path;
    setServiceAnswers(true);
    m_cookie = reply.value();
    qInfo().noquote() << u"Inhibit screen saver."_s;
    emit screenSaverStatusChanged(false);
    // The reason went while the cookie was on its way.
    if (!m_wantInhibit)
        sendUnInhibit();
}

// Needs a stored cookie. It is copied into the reply handler, which clears the stored one only if
// it is still the same.
void ScreenSaverDBus::sendUnInhibit() {
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(ServiceName), m_path, ScreenSaverInterfaceName, u"UnInhibit"_s);
    const uint cookie = *m_cookie;
    call << cookie;
    m_unInhibitPending = true;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, cookie](QDBusPendingCallWatcher *w) { onUnInhibitReply(w, cookie); });
}

void ScreenSaverDBus::onUnInhibitReply(QDBusPendingCallWatcher *watcher, uint cookie) {
    watcher->deleteLater();
    m_unInhibitPending = false;
    const QDBusPendingReply<> reply = *watcher;
    // Any error other than a missing service leaves the inhibition in place, so no status change
    // is signalled.
    if (reply.isError() && !serviceMissing(reply.error())) {
        // The cookie is kept: the next lift hands it back again.
        qWarning().noquote()
            << u"Uninhibit screen saver failed: `%1: %2`."_s.arg(reply.error().name(), reply.error().message());
        return;
    }
    // A service that went away took its inhibitions with it.
    if (m_cookie == cookie)
        m_cookie.reset();
    qInfo().noquote() << u"Uninhibit screen saver."_s;
    emit screenSaverStatusChanged(true);
    // A new reason came while the cookie was on its way back.
    if (m_wantInhibit && !m_inhibitPending)
        sendInhibit(m_path);
}

// Signals only a change, so repeated failures or successes notify listeners once.
void ScreenSaverDBus::setServiceAnswers(bool answers) {
    if (m_serviceAnswers == answers)
        return;
    m_serviceAnswers = answers;
    emit serviceAnswersChanged(answers);
}
