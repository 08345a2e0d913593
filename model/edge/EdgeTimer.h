// A QTimer-like timer on an EdgeClock, so that the manual clock can drive it; SDK thread.
#pragma once

#include <QObject>
#include <QTimer>

class EdgeClock;

class EdgeTimer : public QObject {
    Q_OBJECT
public:
    // The clock must outlive the timer or be real; with a real clock a QTimer does the work.
    explicit EdgeTimer(EdgeClock *clock, QObject *parent = nullptr);
    ~EdgeTimer() override;

    void setInterval(int ms) { m_interval = ms; }
    int interval() const { return m_interval; }
    void setSingleShot(bool singleShot) { m_singleShot = singleShot; }
    void start();
    void stop();
    bool isActive() const;

signals:
    void timeout();

private:
    friend class EdgeClock;
    EdgeClock *m_clock;
    QTimer m_timer;
    int m_interval = 0;
    bool m_singleShot = false;
    bool m_active = false; // manual clock only
    qint64 m_due = 0;      // manual clock only
};
