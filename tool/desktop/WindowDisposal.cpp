#include "tool/desktop/WindowDisposal.h"

#include <QMetaObject>
#include <QWindow>

void WindowDisposal::deleteAfterLastFrame(QWindow *window) {
    if (!window)
        return;
    window->hide();
    // A queued call, not deleteLater() at once: Qt Test's waits deliver deferred deletions before
    // the posted events ahead of them, never a queued call before them.
    QMetaObject::invokeMethod(window, &QObject::deleteLater, Qt::QueuedConnection);
}
