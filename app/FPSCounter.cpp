#include "FPSCounter.h"

#include <QDateTime>

FPSCounter::FPSCounter(QQuickItem *parent)
    : QQuickPaintedItem(parent), m_clock([] { return QDateTime::currentDateTime().toMSecsSinceEpoch(); }) {
    setFlag(QQuickItem::ItemHasContents);
    // Shown again: the paint loop restarts; times older than a second drop out at once.
    connect(this, &QQuickItem::visibleChanged, this, [this] { update(); });
}

void FPSCounter::setClock(std::function<qint64()> clock) {
    m_clock = std::move(clock);
}

void FPSCounter::paint(QPainter *) {
    if (!isVisible())
        return;
    recalculateFPS();
    update();
}

void FPSCounter::recalculateFPS() {
    const qint64 now = m_clock();
    m_frameTimes.append(now);
    // A time exactly one second old stays; the one just added always does.
    while (m_frameTimes.first() < now - 1000)
        m_frameTimes.removeFirst();
    const int count = int(m_frameTimes.size());
    m_fps = (count + m_previousCount) / 2;
    if (count != m_previousCount)
        emit fpsChanged(m_fps);
    m_previousCount = count;
}
