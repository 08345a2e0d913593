#include "DesktopTools.h"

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
