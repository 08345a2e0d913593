// A QML item that measures how often its window repaints and publishes the rate; GUI thread.
#pragma once

#include <QList>
#include <QQuickPaintedItem>
#include <functional>

// While visible, every paint asks for the next one, so it repaints once per frame of the window
// and the rate is the window's frame rate: the mean of the frame counts of the last two
// one-second windows. Hidden, it is not painted and measures nothing.
class FPSCounter : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(int fps READ fps NOTIFY fpsChanged)

public:
    explicit FPSCounter(QQuickItem *parent = nullptr);

    int fps() const { return m_fps; }
    void paint(QPainter *painter) override;
    // Adds a frame at the clock's time and publishes the rate; fpsChanged follows a change of
    // the one-second count, not of the rounded rate.
    void recalculateFPS();

    // Milliseconds since the epoch; the wall clock unless replaced (tests drive their own).
    void setClock(std::function<qint64()> clock);

signals:
    void fpsChanged(int fps);

private:
    int m_fps = 0;
    int m_previousCount = 0;
    QList<qint64> m_frameTimes; // oldest first
    std::function<qint64()> m_clock;
};
