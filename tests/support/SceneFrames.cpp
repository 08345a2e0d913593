#include "SceneFrames.h"

#include <QObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

// Qt Quick's own pixmap cache, which Qt 6.4 exports but declares in a private header only (not
// installed here): dropping the cached pictures that no item holds is all that is asked of it.
class QQuickPixmap {
public:
    static void purgeCache();
};

namespace SceneFrames {

bool waitForNextFrame(QQuickWindow *window, int timeoutMs) {
    if (!window)
        return false;
    // Both signals come from the render thread; queued to one receiver here, they arrive in the
    // order sent. A synchronisation needs this thread, so none heard here began before the
    // call; a frame synchronised earlier may still be drawing, and its swap comes first.
    QObject receiver;
    bool synchronised = false;
    bool drawn = false;
    QObject::connect(window, &QQuickWindow::beforeSynchronizing, &receiver, [&] { synchronised = true; },
                     Qt::QueuedConnection);
    QObject::connect(window, &QQuickWindow::frameSwapped, &receiver, [&] {
        if (synchronised)
            drawn = true;
        else
            window->update(); // that frame's request was taken by the one drawing: ask again
    }, Qt::QueuedConnection);
    // A frame that shows nothing new is still drawn when asked for: without the request, a
    // change whose frame came before this call would wait out the whole time-out.
    window->update();
    // Emissions still queued when this returns go with the receiver.
    return QTest::qWaitFor([&] { return drawn; }, timeoutMs);
}

// A stack view between pages slides them with animators: the render thread moves what is drawn
// and the item's place is written only when the slide ends, so the item reads as standing all
// along. And until the slide ends the stack view lets no press through to its pages.
static bool inPageTransition(const QQuickItem *item) {
    for (const QQuickItem *at = item; at; at = at->parentItem()) {
        if (at->inherits("QQuickStackView") && at->property("busy").toBool())
            return true;
    }
    return false;
}

bool standsStill(const QQuickItem *item, int timeoutMs) {
    if (!item || inPageTransition(item))
        return false;
    const QPointF before = item->mapToScene(QPointF(0, 0));
    return waitForNextFrame(item->window(), timeoutMs) && item->mapToScene(QPointF(0, 0)) == before &&
           !inPageTransition(item);
}

bool dropCachedPictures(QQuickWindow *window, int timeoutMs) {
    QQuickPixmap::purgeCache();
    return waitForNextFrame(window, timeoutMs);
}

} // namespace SceneFrames
