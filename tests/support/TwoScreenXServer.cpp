/*
 * Runs Xvfb as a child process and points DISPLAY at it. start() must come before the application
 * object, which reads DISPLAY as it is made.
 */
#include "TwoScreenXServer.h"

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

bool TwoScreenXServer::start() {
    // Xvfb picks a free display itself and writes its number once it listens.
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    m_xvfb.setProcessChannelMode(QProcess::ForwardedChannels);
    // Runs in the child before Xvfb does, putting the pipe's write end where -displayfd 3 expects
    // it.
    m_xvfb.setChildProcessModifier([fd = fds[1]] { dup2(fd, 3); });
    m_xvfb.start(u"Xvfb"_s, {u"-displayfd"_s, u"3"_s, u"-screen"_s, u"0"_s, u"1024x768x24"_s, u"-screen"_s, u"1"_s,
                             u"800x600x24"_s, u"-nolisten"_s, u"tcp"_s, u"-noreset"_s});
    ::close(fds[1]);
    if (!m_xvfb.waitForStarted()) {
        ::close(fds[0]);
        return false;
    }
    QByteArray number;
    char c;
    // With the parent's write end closed, this ends at the newline or when Xvfb exits.
    while (::read(fds[0], &c, 1) == 1 && c != '\n')
        number.append(c);
    ::close(fds[0]);
    if (number.isEmpty())
        return false;
    qputenv("DISPLAY", ":" + number);
    return true;
}

TwoScreenXServer::~TwoScreenXServer() {
    if (m_xvfb.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(m_xvfb.processId()), SIGTERM);
    m_xvfb.waitForFinished();
}
