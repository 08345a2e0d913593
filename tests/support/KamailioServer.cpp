#include "tests/support/KamailioServer.h"

#include "tests/support/ProcessStop.h"
#include "tests/support/TestSupport.h"

#include "sdk/Account.h"
#include "sdk/AccountParams.h"
#include "sdk/Address.h"
#include "sdk/AuthInfo.h"
#include "sdk/Core.h"
#include "sdk/Factory.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>
#include <QThread>

using namespace Qt::StringLiterals;

namespace {
// The configuration shared with the demo: tests/support/sip.
QString sharedFile(const QString &name) {
    QFile file(QStringLiteral(RURU_SIP_PEERS_DIR) + u'/' + name);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString md5(const QString &text) {
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

bool writeFile(const QString &path, const QString &text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) == text.toUtf8().size();
}

} // namespace

KamailioServer::~KamailioServer() {
    stop();
}

bool KamailioServer::start(const QString &folder, const QList<User> &users, const QString &certificateChain,
                           const QString &privateKey) {
    m_port = freeLoopbackSipPorts(2); // its TLS on the next
    if (!m_port) {
        m_error = u"no free ports"_s;
        return false;
    }
    QDir(folder).mkpath(u"db"_s);
    QDir(folder).mkpath(u"run"_s);
    const QString config = sharedFile(u"kamailio.cfg"_s), tls = sharedFile(u"tls.cfg"_s),
                  version = sharedFile(u"db-version"_s);
    QString subscribers = sharedFile(u"db-subscriber-header"_s);
    if (config.isEmpty() || tls.isEmpty() || version.isEmpty() || subscribers.isEmpty()) {
        m_error = u"cannot read the configuration in "_s + QStringLiteral(RURU_SIP_PEERS_DIR);
        return false;
    }
    int id = 1;
    for (const auto &user : users) {
        // The realm is the From domain, 127.0.0.1; empty ha1 columns would refuse every answer.
        const QString ha1 = md5(user.name + u":127.0.0.1:"_s + user.password);
        const QString ha1b = md5(user.name + u"@127.0.0.1:127.0.0.1:"_s + user.password);
        subscribers += u"%1:%2:127.0.0.1:%3:%4:%5\n"_s.arg(id++).arg(user.name, user.password, ha1, ha1b);
    }
    QString filledConfig = QString(config)
                               .replace(u"@PORT@"_s, QString::number(m_port))
                               .replace(u"@TLSPORT@"_s, QString::number(m_port + 1))
                               .replace(u"@DIR@"_s, folder);
    for (const QString &alias : std::as_const(m_aliases)) {
        const QString tlsListen = u"listen=tls:127.0.0.1:%1\n"_s.arg(m_port + 1);
        filledConfig.replace(tlsListen, tlsListen + u"alias="_s + alias + u"\n"_s);
    }
    if (m_tcpLifetime > 0) {
        filledConfig.replace(u"tcp_children=2\n"_s, u"tcp_children=2\ntcp_connection_lifetime=%1\n"_s.arg(m_tcpLifetime));
        // A TLS connection's idle time is the tls module's own setting.
        filledConfig.replace(u"modparam(\"tls\", \"config\""_s,
                             u"modparam(\"tls\", \"connection_timeout\", %1)\nmodparam(\"tls\", \"config\""_s.arg(m_tcpLifetime));
    }
    const QString filledTls = QString(tls).replace(u"@KEY@"_s, privateKey).replace(u"@CERT@"_s, certificateChain);
    if (!writeFile(folder + u"/kamailio.cfg"_s, filledConfig) || !writeFile(folder + u"/tls.cfg"_s, filledTls) ||
        !writeFile(folder + u"/db/version"_s, version) || !writeFile(folder + u"/db/subscriber"_s, subscribers)) {
        m_error = u"cannot write the configuration"_s;
        return false;
    }
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.setWorkingDirectory(folder);
    endWithStartingThread(m_process);
    m_process.start(u"kamailio"_s, {u"-f"_s, folder + u"/kamailio.cfg"_s, u"-DD"_s, u"-E"_s, u"-m"_s, u"64"_s,
                                    u"-M"_s, u"8"_s, u"-Y"_s, folder + u"/run"_s, u"-P"_s,
                                    folder + u"/run/kamailio.pid"_s, u"-w"_s, folder});
    if (!m_process.waitForStarted(-1)) {
        m_error = u"kamailio did not start: "_s + m_process.errorString();
        return false;
    }
    // Ready once both stream ports take connections. On two loaded cores its
    // start (shared memory, a process per worker, TLS set-up) took longer than 10 s.
    QElapsedTimer started;
    started.start();
    while (started.elapsed() < 45000) {
        if (m_process.state() != QProcess::Running)
            break;
        if (loopbackAccepts(m_port) && loopbackAccepts(tlsPort()))
            return true;
        QThread::msleep(50);
    }
    // Qt Test cuts a failure's message at about a thousand characters, and kamailio's start
    // writes more than that before anything goes wrong: its last words come here.
    const bool running = m_process.state() == QProcess::Running;
    const QString said = output();
    m_error = (running ? u"kamailio took no connection on ports %1 and %2 within %3 s"_s.arg(m_port).arg(tlsPort()).arg(started.elapsed() / 1000)
                       : u"kamailio ended after %1 s, exit code %2"_s.arg(started.elapsed() / 1000).arg(m_process.exitCode()))
        + u"; the end of what it wrote: "_s + said.right(600);
    stop();
    return false;
}

void KamailioServer::stop() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    stopProcess(m_process);
    output();
}

QString KamailioServer::output() {
    // What kamailio wrote by now may still sit in the pipe, unread without an event loop.
    while (m_process.state() == QProcess::Running && m_process.waitForReadyRead(20))
        m_output += QString::fromLocal8Bit(m_process.readAll());
    m_output += QString::fromLocal8Bit(m_process.readAll());
    return m_output;
}

QString KamailioServer::report() {
    const QString requests = received().join(u'\n');
    const QString state = m_process.state() != QProcess::NotRunning ? u"still runs"_s
                          : m_process.exitStatus() == QProcess::CrashExit
                              ? u"ended by a signal"_s
                              : u"ended with exit code %1"_s.arg(m_process.exitCode());
    return requests + u"\nkamailio "_s + state + u"; the end of its output:\n"_s + output().right(3000);
}

QStringList KamailioServer::received() {
    // A request retransmitted over UDP (a slow answer on a busy machine) logs the same line
    // again: the Call-ID and CSeq make each request's line its own, so it is listed once.
    QStringList lines;
    for (const auto &line : output().split(u'\n'))
        if (const auto at = line.indexOf(u"IN "_s); at >= 0 && (at == 0 || !line[at - 1].isLetterOrNumber()))
            if (const QString request = line.mid(at).trimmed(); !lines.contains(request))
                lines << request;
    return lines;
}

std::shared_ptr<tavrel::Account> KamailioServer::addLine(tavrel::Core &core, const QString &transport, int expires,
                                                         const QString &password, const QString &authUserId,
                                                         bool proxyRoute) const {
    using tavrel::Address;
    const std::string port = std::to_string(transport == QStringLiteral("tls") ? tlsPort() : this->port());
    auto params = core.createAccountParams();
    params->setIdentityAddress(Address::parse("sip:alice@127.0.0.1"));
    params->setServerAddress(Address::parse("sip:127.0.0.1:" + port + ";transport=" + transport.toStdString()));
    params->setExpires(expires);
    params->enableRegister(true);
    if (proxyRoute)
        // The route names the transport too: it is the first hop of every request.
        params->setRoutesAddresses({Address::parse("sip:127.0.0.1:" + port +
                                                   (transport == QStringLiteral("udp") ? std::string()
                                                                                        : ";transport=" + transport.toStdString()) +
                                                   ";lr")});
    core.addAuthInfo(tavrel::Factory::get()->createAuthInfo("alice", authUserId.toStdString(),
                                                            password.toStdString(), "", "", "127.0.0.1"));
    auto account = core.createAccount(params);
    if (core.addAccount(account) != 0)
        return nullptr;
    return account;
}
