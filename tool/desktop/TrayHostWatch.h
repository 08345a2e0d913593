// Whether the desktop shows tray icons: a status-notifier host on the session bus. Known
// without a blocking call once started, so a window's close never waits on the tray host.
#pragma once

#include <QDBusConnection>
#include <QObject>

class QDBusServiceWatcher;

class TrayHostWatch : public QObject {
    Q_OBJECT

public:
    // available: the answer of a full check made at start (Qt's own, which may block).
    TrayHostWatch(const QDBusConnection &bus, bool available, QObject *parent = nullptr);

    bool isAvailable() const { return m_available; }

signals:
    void availableChanged(bool available);

private:
    void setAvailable(bool available);
    // Asks a watcher that just appeared whether a host stands behind it, without waiting.
    void askHost();

    QDBusConnection m_bus;
    QDBusServiceWatcher *m_watcher = nullptr;
    bool m_available = false;
};
