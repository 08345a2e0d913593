#include "DesktopTools.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QPalette>
#include <QWindow>

namespace {
const QString ScreenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString ScreenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString ScreenSaverInterface = QStringLiteral("org.freedesktop.ScreenSaver");

QDBusMessage screenSaverCall(const QString &method) {
    return QDBusMessage::createMethodCall(ScreenSaverService, ScreenSaverPath, ScreenSaverInterface, method);
}
} // namespace

DesktopTools::DesktopTools(QObject *parent) : QObject(parent) {}

DesktopTools::~DesktopTools() {
    // A reply still on its way finds no object: the service ends the inhibition when our
    // connection goes, as it does for any client that leaves.
    uninhibit();
}

void DesktopTools::setScreenSaverStatus(bool status) {
    if (m_screenSaverStatus == status)
        return;
    m_screenSaverStatus = status;
    if (status)
        uninhibit();
    else
        inhibit();
    emit screenSaverStatusChanged();
}

void DesktopTools::inhibit() {
    if (m_cookie || m_pendingInhibit)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage call = screenSaverCall(QStringLiteral("Inhibit"));
    call << QCoreApplication::applicationName() << QStringLiteral("Full screen");
    m_pendingInhibit = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(m_pendingInhibit, &QDBusPendingCallWatcher::finished, this, &DesktopTools::onInhibitReply);
}

void DesktopTools::onInhibitReply(QDBusPendingCallWatcher *watcher) {
    watcher->deleteLater();
    if (watcher != m_pendingInhibit)
        return;
    m_pendingInhibit = nullptr;
    const QDBusPendingReply<uint> reply = *watcher;
    if (reply.isError()) {
        qInfo().noquote() << "The screen saver cannot be held off:" << reply.error().message();
        return;
    }
    m_cookie = reply.value();
    // Full screen ended while the cookie was on its way.
    if (m_screenSaverStatus)
        uninhibit();
}

void DesktopTools::uninhibit() {
    // The pending call's reply finds the status true and lets the inhibition go then.
    if (!m_cookie)
        return;
    QDBusMessage call = screenSaverCall(QStringLiteral("UnInhibit"));
    call << *m_cookie;
    m_cookie.reset();
    QDBusConnection::sessionBus().asyncCall(call);
}

void DesktopTools::bringToFront(QWindow *window) {
    if (!window)
        return;
    window->raise();
    window->requestActivate();
}

bool DesktopTools::isInForeground(const QWindow *window) {
    return window && window->isExposed() && window->isActive();
}

void DesktopTools::applyDarkTitleBar(QWindow *window) {
    if (window)
        window->setProperty("darkTitleBar", true);
}

void DesktopTools::init() {
    QPalette palette;
    const QColor canvas(0x00, 0x00, 0x00);
    const QColor card(0x11, 0x11, 0x11);
    const QColor control(0x16, 0x16, 0x16);
    const QColor text(0xFF, 0xFF, 0xFF);
    const QColor muted(0xA0, 0xA0, 0xA0);
    const QColor accent(0xC7, 0xF5, 0x42);
    palette.setColor(QPalette::Window, canvas);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, control);
    palette.setColor(QPalette::AlternateBase, card);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::PlaceholderText, muted);
    palette.setColor(QPalette::Button, control);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::ToolTipBase, card);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::Highlight, accent);
    palette.setColor(QPalette::HighlightedText, canvas);
    palette.setColor(QPalette::Link, accent);
    palette.setColor(QPalette::Disabled, QPalette::Text, muted);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, muted);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, muted);
    QGuiApplication::setPalette(palette);
}
