#include "tool/desktop/WindowDisposal.h"

#include <QMetaObject>
#include <QWindow>

void WindowDisposal::deleteAfterLastFrame(QWindow *window) {
    if (!window)
        return;
    window->hide();
    // Not deleteLater() at once: Qt Test's waits serve the deferred deletions ahead of the other
    // posted events, while a queued call keeps its place behind them.
    QMetaObject::invokeMethod(window, &QObject::deleteLater, Qt::QueuedConnection);
}
