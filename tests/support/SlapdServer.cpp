/*
 * Builds a slapd configuration in the test's folder, loads the LDIF into the database offline,
 * then runs slapd in the foreground until it accepts connections on both ports. start() goes
 * through these steps in order, and the first one to fail leaves its reason in m_error and returns
 * false. The server's log gathers in m_output, which output() fills from the process each time it
 * is called.
 */
#include "tests/support/SlapdServer.h"

#include "tests/support/ProcessStop.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

using namespace Qt::StringLiterals;

SlapdServer::~SlapdServer() {
    stop();
}

bool SlapdServer::start(const QString &folder, const QByteArray &ldif, const QString &certificate,
                        const QString &privateKey, const QString &caFile) {
    m_port = freeLoopbackTcpPort();
    m_tlsPort = freeLoopbackTcpPort();
    // The ports are picked by two separate calls, so the same number could come back twice, and
    // one slapd cannot bind both listeners to it.
    if (!m_port || !m_tlsPort || m_port == m_tlsPort) {
        m_error = u"no free ports"_s;
        return false;
    }
    QDir().mkpath(folder + u"/db"_s);
    // The seven values go in through a single arg() call, so each %1 gets the folder and a percent
    // sign inside a path is not taken for a placeholder.
    const QString config = u"include /etc/ldap/schema/core.schema\n"
                           "include /etc/ldap/schema/cosine.schema\n"
                           "include /etc/ldap/schema/inetorgperson.schema\n"
                           "pidfile %1/slapd.pid\nargsfile %1/slapd.args\n"
                           "modulepath /usr/lib/ldap\nmoduleload back_mdb\n"
                           "TLSCertificateFile %2\nTLSCertificateKeyFile %3\nTLSCACertificateFile %4\n"
                           "database mdb\nmaxsize 10485760\nsuffix \"%5\"\nrootdn \"%6\"\nrootpw %7\n"
                           "directory %1/db\n"
                           "access to * by * read\n"_s.arg(folder, certificate, privateKey, caFile, baseDn(), adminDn(),
                                                           adminPassword());
    if (!writeFileBytes(folder + u"/slapd.conf"_s, config.toUtf8()) || !writeFileBytes(folder + u"/seed.ldif"_s, ldif)) {
        m_error = u"cannot write the configuration"_s;
        return false;
    }
    // slapadd writes straight into the database directory, so it has to finish before slapd opens
    // the same files.
    QProcess seed;
    seed.setProcessChannelMode(QProcess::MergedChannels);
    seed.start(u"slapadd"_s, {u"-f"_s, folder + u"/slapd.conf"_s, u"-l"_s, folder + u"/seed.ldif"_s});
    if (!seed.waitForFinished(60000) || seed.exitCode() != 0) {
        m_error = u"slapadd failed: "_s + QString::fromUtf8(seed.readAll());
        return false;
    }
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.setWorkingDirectory(folder);
    endWithStartingThread(m_process);
    // -d 256: the stats log on the output, and slapd stays in the foreground.
    m_process.start(u"slapd"_s, {u"-f"_s, folder + u"/slapd.conf"_s, u"-h"_s,
                                 u"ldap://127.0.0.1:%1/ ldaps://127.0.0.1:%2/"_s.arg(m_port).arg(m_tlsPort), u"-d"_s,
                                 u"256"_s});
    // This only tells that the program was launched; whether it listens is found out by the loop
    // below.
    if (!m_process.waitForStarted(-1)) {
        m_error = u"slapd did not start: "_s + m_process.errorString();
        return false;
    }
    // Up to 300 tries with pauses of 50 ms, about 15 seconds of waiting; both ports must accept,
    // as a test may use either.
    for (int attempt = 0; attempt < 300; ++attempt) {
        if (m_process.state() != QProcess::Running)
            break;
        if (loopbackAccepts(m_port) && loopbackAccepts(m_tlsPort))
            return true;
        QThread::msleep(50);
    }
    m_error = u"slapd is not listening: "_s + output();
    stop();
    return false;
}

void SlapdServer::stop() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    stopProcess(m_process);
    // Moves what slapd wrote up to its end into m_output, so the log can still be read after the
    // stop.
    output();
}

QString SlapdServer::output() {
    m_output += QString::fromUtf8(m_process.readAll());
    return m_output;
}
