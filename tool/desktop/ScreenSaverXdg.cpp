#include "ScreenSaverXdg.h"

#include <QProcess>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

ScreenSaverXdg::ScreenSaverXdg(QObject *parent) : QObject(parent) {
    m_timer.setInterval(PeriodMs);
    connect(&m_timer, &QTimer::timeout, this, &ScreenSaverXdg::reset);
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
    QProcess::startDetached(program, {u"reset"_s});
}
