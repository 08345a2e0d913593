// Keeps the screen saver away by running `xdg-screensaver reset` every 30 s; GUI thread.
#pragma once

#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTimer>

// The fallback for a desktop whose screen-saver service does not answer. The tool is looked up
// in PATH and started directly, without a shell; the first run comes one period after the start.
// Its output never reaches the program's console (the tool is a shell script that prints the
// errors of the commands it runs, an X server tool's "not found" among them): a run that fails
// is logged once, with its exit code, until a run succeeds again.
class ScreenSaverXdg : public QObject {
    Q_OBJECT

public:
    static constexpr int PeriodMs = 30000;
    static constexpr const char *Program = "xdg-screensaver";

    explicit ScreenSaverXdg(QObject *parent = nullptr);
    ~ScreenSaverXdg() override;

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

    void onFinished(int exitCode, QProcess::ExitStatus status);

    QTimer m_timer;
    QProcess m_process;
    bool m_missingLogged = false;
    bool m_failureLogged = false;
};
