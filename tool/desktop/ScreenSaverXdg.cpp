#include "ScreenSaverXdg.h"

#include <QProcess>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

ScreenSaverXdg::ScreenSaverXdg(QObject *parent) : QObject(parent) {
    m_timer.setInterval(PeriodMs);
    connect(&m_timer, &QTimer::timeout, this, &ScreenSaverXdg::reset);
    m_process.setStandardInputFile(QProcess::nullDevice());
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.setStandardErrorFile(QProcess::nullDevice());
    connect(&m_process, &QProcess::finished, this, &ScreenSaverXdg::onFinished);
    connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            onFinished(-1, QProcess::CrashExit);
    });
}

ScreenSaverXdg::~ScreenSaverXdg() {
    // A run still going is left to end on its own: the tool returns at once.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.disconnect(this);
        m_process.waitForFinished(1000);
    }
}

void ScreenSaverXdg::setScreenSaverStatus(bool status) {
    if (!status && !m_timer.isActive()) {
        m_timer.start();
        emit screenSaverStatusChanged(false);
    } else if (status && m_timer.isActive()) {
        m_timer.stop();
        emit screenSaverStatusChanged(true);
    }
}

void ScreenSaverXdg::reset() {
    // Looked up each time: PATH is the user's, and the tool may be installed meanwhile.
    const QString program = QStandardPaths::findExecutable(QString::fromLatin1(Program));
    if (program.isEmpty()) {
        if (!m_missingLogged)
            qInfo().noquote() << u"xdg-screensaver is not in PATH: the screen saver is not held off."_s;
        m_missingLogged = true;
        return;
    }
    m_missingLogged = false;
    // A run that has not ended yet is not doubled: the next period tries again.
    if (m_process.state() != QProcess::NotRunning)
        return;
    m_process.start(program, {u"reset"_s});
}

void ScreenSaverXdg::onFinished(int exitCode, QProcess::ExitStatus status) {
    const bool failed = status != QProcess::NormalExit || exitCode != 0;
    if (failed && !m_failureLogged)
        qInfo().noquote() << u"xdg-screensaver reset failed (exit %1): the screen saver is not held off."_s.arg(exitCode);
    m_failureLogged = failed;
}
