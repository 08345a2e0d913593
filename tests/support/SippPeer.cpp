#include "tests/support/SippPeer.h"

#include "tests/support/ProcessStop.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QUdpSocket>

using namespace Qt::StringLiterals;

SippPeer::~SippPeer() {
    stop();
}

bool SippPeer::start(const QString &folder, const QString &scenario, const QString &remote,
                     const QStringList &extra) {
    m_folder = folder;
    QFile file(folder + u"/scenario.xml"_s);
    if (!file.open(QIODevice::WriteOnly) || file.write(scenario.toUtf8()) < 0) {
        m_error = u"cannot write the scenario"_s;
        return false;
    }
    file.close();
    // A port found free may be taken again before sipp binds it: then sipp ends, and another
    // port is tried.
    for (int attempt = 0; attempt < 5; ++attempt) {
        m_port = freeLoopbackSipPorts();
        if (m_port == 0) {
            m_error = u"no free port"_s;
            return false;
        }
        // A busy machine that keeps sipp from running for a while must not end its call: its
        // watchdog ends a run by default once its timer came 3 s late ten times or 0.5 s late
        // 120 times, which loaded cores bring about within a test. Its own time limit only keeps
        // a sipp nobody ends from running on: a test with full sanitizer stacks on loaded cores
        // holds its call for minutes (sipp's limit ends the call as failed).
        QStringList arguments = {u"-sf"_s, folder + u"/scenario.xml"_s, u"-i"_s, u"127.0.0.1"_s, u"-p"_s,
                                 QString::number(m_port), u"-m"_s, u"1"_s, u"-timeout"_s, u"900"_s, u"-nostdin"_s,
                                 u"-watchdog_minor_maxtriggers"_s, u"100000000"_s, u"-watchdog_major_maxtriggers"_s,
                                 u"100000000"_s, u"-trace_msg"_s, u"-message_file"_s, folder + u"/messages.log"_s,
                                 u"-trace_err"_s, u"-error_file"_s, folder + u"/errors.log"_s};
        arguments += extra;
        if (!remote.isEmpty())
            arguments << remote;
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.setWorkingDirectory(folder);
        endWithStartingThread(m_process);
        m_process.start(u"sipp"_s, arguments);
        if (!m_process.waitForStarted(-1)) {
            m_error = u"sipp did not start: "_s + m_process.errorString();
            return false;
        }
        if (!remote.isEmpty())
            return true;
        // An answerer is ready once it holds its port: a port merely taken may be another
        // program's for a moment (a test of its own probing for a free port is handed the one
        // just released), and a request sent then is refused before sipp listens, which then
        // waits for it to the end of its time.
        // Over TCP (-t t1) it listens on that port of TCP.
        const auto transportAt = extra.indexOf(u"-t"_s);
        const bool tcp = transportAt >= 0 && transportAt + 1 < extra.size() && extra[transportAt + 1].startsWith(u't');
        while (m_process.state() == QProcess::Running) {
            if (processHoldsLoopbackPort(m_process.processId(), m_port, tcp ? LoopbackTransport::Tcp : LoopbackTransport::Udp))
                return true;
            // Not a plain sleep: waiting on the process is what lets QProcess see that sipp
            // has ended, so a sipp that cannot bind ends this loop instead of spinning forever.
            m_process.waitForFinished(25);
        }
        m_process.waitForFinished(-1);
        m_error = u"sipp ended at once: "_s + output();
    }
    return false;
}

bool SippPeer::finishedWithSuccess(int waitMs) {
    if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(waitMs)) {
        m_error = u"sipp still waited for its scenario's next message after %1 s"_s.arg(waitMs / 1000);
        stop();
        return false;
    }
    output();
    return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
}

void SippPeer::stop() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    stopProcess(m_process);
    output();
}

QString SippPeer::messages() const {
    QFile file(m_folder + u"/messages.log"_s);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString SippPeer::lastMessages() const {
    return u"sipp still waits; the end of its messages: "_s + messages().right(850);
}

QString SippPeer::output() {
    m_output += QString::fromLocal8Bit(m_process.readAll());
    return m_output;
}
