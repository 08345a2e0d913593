#include "DesktopTools.h"

#include <QGuiApplication>
#include <QPalette>

#include <QWindow>

DesktopTools::DesktopTools(QObject *parent) : QObject(parent) {}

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
