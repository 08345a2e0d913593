// The time source of the edge manager: the monotonic clock, or a manual one that tests move; SDK thread.
#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>

class EdgeTimer;

class EdgeClock : public QObject {
    Q_OBJECT
public:
    enum class Mode { Real, Manual };
    explicit EdgeClock(Mode mode = Mode::Real, QObject *parent = nullptr);
    ~EdgeClock() override;

    // Milliseconds since the clock was made.
    qint64 now() const;
    bool isManual() const { return m_mode == Mode::Manual; }
    // Manual clock only: moves time forward by ms, firing each due timer at its due time, in
    // order; a timer started by a handler fires within the same advance when it falls due.
    void advance(qint64 ms);

private:
    friend class EdgeTimer;
    void attach(EdgeTimer *timer) { m_timers << timer; }
    void detach(EdgeTimer *timer) { m_timers.removeAll(timer); }

    Mode m_mode;
    QElapsedTimer m_elapsed;
    qint64 m_manualNow = 0;
    QList<EdgeTimer *> m_timers;
};
