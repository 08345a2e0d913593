/*
 * Follows whether a tray host is registered, starting from the value the caller passes in. Owner
 * changes of the watcher service drive it: a lost owner gives false at once, while a new owner
 * leads to an asynchronous property query whose reply gives the value. Both ways end in
 * setAvailable, which signals only a real change.
 */
#include "TrayHostWatch.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

using namespace Qt::StringLiterals;

namespace {
const QString WatcherService = u"org.kde.StatusNotifierWatcher"_s;
const QString WatcherPath = u"/StatusNotifierWatcher"_s;
} // namespace

TrayHostWatch::TrayHostWatch(const QDBusConnection &bus, bool available, QObject *parent)
    : QObject(parent), m_bus(bus), m_available(available) {
    m_watcher = new QDBusServiceWatcher(WatcherService, m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString &, const QString &, const QString &newOwner) {
                if (newOwner.isEmpty())
                    setAvailable(false);
                else
                    askHost();
            });
}

void TrayHostWatch::askHost() {
    QDBusMessage ask = QDBusMessage::createMethodCall(WatcherService, WatcherPath,
                                                      u"org.freedesktop.DBus.Properties"_s, u"Get"_s);
    ask << WatcherService << u"IsStatusNotifierHostRegistered"_s;
    auto *pending = new QDBusPendingCallWatcher(m_bus.asyncCall(ask), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        const QDBusPendingReply<QDBusVariant> reply = *call;
        call->deleteLater();
        // An error reply counts as no host. The variant is nested because Properties.Get wraps its
        // result in a D-Bus variant, so value() yields the wrapper and variant() the boolean.
        setAvailable(!reply.isError() && reply.value().variant().toBool());
    });
}

void TrayHostWatch::setAvailable(bool available) {
    if (m_available == available)
        return;
    m_available = available;
    emit availableChanged(available);
}
