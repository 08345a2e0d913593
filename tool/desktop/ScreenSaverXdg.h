// Keeps the screen saver away by running `xdg-screensaver reset` every 30 s; GUI thread.
#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>

// The fallback for a desktop whose screen-saver service does not answer. The tool is looked up
// in PATH and started directly, without a shell, detached and unchecked; the first run comes one
// period after the start.
class ScreenSaverXdg : public QObject {
    Q_OBJECT

public:
    static constexpr int PeriodMs = 30000;
    static constexpr const char *Program = "xdg-screensaver";

    explicit ScreenSaverXdg(QObject *parent = nullptr);

    // True while the timer is stopped.
    bool screenSaverStatus() const { return !m_timer.isActive(); }
    void setScreenSaverStatus(bool status);
    // For tests: a shorter period.
    void setPeriodMs(int ms) { m_timer.setInterval(ms); }
    bool isActive() const { return m_timer.isActive(); }

signals:
    void screenSaverStatusChanged(bool status);

private:
    void reset();

    QTimer m_timer;
    bool m_missingLogged = false;
};
