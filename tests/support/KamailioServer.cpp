#include "tests/support/KamailioServer.h"

#include "tests/support/ProcessStop.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QUdpSocket>

using namespace Qt::StringLiterals;

namespace {
// One UDP worker: with two, a 180 and the 200 right behind it may be forwarded in the wrong
// order, and a provisional response that arrives after the final one is rightly dropped.
const char *kConfig = R"(#!KAMAILIO
debug=2
log_stderror=yes
children=1
tcp_children=2
auto_aliases=no
enable_tls=yes
listen=udp:127.0.0.1:@PORT@
listen=tcp:127.0.0.1:@PORT@
listen=tls:127.0.0.1:@TLSPORT@
mpath="/usr/lib/x86_64-linux-gnu/kamailio/modules/"
loadmodule "tls.so"
loadmodule "tm.so"
loadmodule "sl.so"
loadmodule "rr.so"
loadmodule "pv.so"
loadmodule "maxfwd.so"
loadmodule "textops.so"
loadmodule "siputils.so"
loadmodule "xlog.so"
loadmodule "usrloc.so"
loadmodule "registrar.so"
loadmodule "db_text.so"
loadmodule "auth.so"
loadmodule "auth_db.so"
modparam("tls", "config", "@DIR@/tls.cfg")
modparam("usrloc", "db_mode", 0)
modparam("auth_db", "db_url", "text://@DIR@/db")
modparam("auth_db", "calculate_ha1", 1)
modparam("auth_db", "password_column", "password")
modparam("auth_db", "use_domain", 0)

request_route {
    xlog("L_ALERT", "IN $rm $pr $ru $ci $cs\n");
    if (!mf_process_maxfwd_header("10")) {
        sl_send_reply("483", "Too Many Hops");
        exit;
    }
    if (has_totag()) {
        if (loose_route()) {
            t_relay();
            exit;
        }
        if (is_method("ACK")) {
            if (t_check_trans()) t_relay();
            exit;
        }
        sl_send_reply("404", "Not here");
        exit;
    }
    if (is_method("CANCEL")) {
        if (t_check_trans()) t_relay();
        exit;
    }
    if (is_method("REGISTER")) {
        # Flags 0: the auth user ID may differ from the user of the address of record.
        if (!auth_check("$fd", "subscriber", "0")) {
            auth_challenge("$fd", "0");
            exit;
        }
        consume_credentials();
        if (!save("location")) sl_reply_error();
        xlog("L_ALERT", "SAVED $ct\n");
        exit;
    }
    # A preloaded Route naming this proxy.
    loose_route();
    if ((is_method("INVITE") || is_method("MESSAGE")) && $fd == "127.0.0.1") {
        if (!proxy_authorize("$fd", "subscriber")) {
            proxy_challenge("$fd", "0");
            exit;
        }
        consume_credentials();
    }
    record_route();
    if (uri == myself && !lookup("location")) {
        sl_send_reply("404", "Not Found");
        exit;
    }
    t_relay();
}
)";

QString md5(const QString &text) {
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

bool writeFile(const QString &path, const QString &text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) == text.toUtf8().size();
}

// A port free on UDP and TCP whose next port is free on TCP.
quint16 freePorts() {
    for (int attempt = 0; attempt < 50; ++attempt) {
        QUdpSocket udp;
        if (!udp.bind(QHostAddress::LocalHost, 0))
            continue;
        const quint16 port = udp.localPort();
        if (port >= 65535)
            continue;
        QTcpServer tcp, tls;
        if (tcp.listen(QHostAddress::LocalHost, port) && tls.listen(QHostAddress::LocalHost, port + 1))
            return port;
    }
    return 0;
}

bool accepts(quint16 port) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    const bool connected = socket.waitForConnected(500);
    socket.abort();
    return connected;
}
} // namespace

KamailioServer::~KamailioServer() {
    stop();
}

bool KamailioServer::start(const QString &folder, const QList<User> &users, const QString &certificateChain,
                           const QString &privateKey) {
    m_port = freePorts();
    if (!m_port) {
        m_error = u"no free ports"_s;
        return false;
    }
    QDir(folder).mkpath(u"db"_s);
    QDir(folder).mkpath(u"run"_s);
    QString subscribers = u"id(int,auto) username(string) domain(string) password(string) ha1(string) ha1b(string)\n"_s;
    int id = 1;
    for (const auto &user : users) {
        // The realm is the From domain, 127.0.0.1; empty ha1 columns would refuse every answer.
        const QString ha1 = md5(user.name + u":127.0.0.1:"_s + user.password);
        const QString ha1b = md5(user.name + u"@127.0.0.1:127.0.0.1:"_s + user.password);
        subscribers += u"%1:%2:127.0.0.1:%3:%4:%5\n"_s.arg(id++).arg(user.name, user.password, ha1, ha1b);
    }
    QString config = QString::fromUtf8(kConfig);
    config.replace(u"@PORT@"_s, QString::number(m_port));
    config.replace(u"@TLSPORT@"_s, QString::number(m_port + 1));
    config.replace(u"@DIR@"_s, folder);
    if (m_tcpLifetime > 0) {
        config.replace(u"tcp_children=2\n"_s, u"tcp_children=2\ntcp_connection_lifetime=%1\n"_s.arg(m_tcpLifetime));
        // A TLS connection's idle time is the tls module's own setting.
        config.replace(u"modparam(\"tls\", \"config\""_s,
                       u"modparam(\"tls\", \"connection_timeout\", %1)\nmodparam(\"tls\", \"config\""_s.arg(m_tcpLifetime));
    }
    const QString tls = u"[server:default]\nmethod = TLSv1.2+\nverify_certificate = no\nrequire_certificate = no\n"
                        "private_key = %1\ncertificate = %2\n\n"
                        "[client:default]\nverify_certificate = no\nrequire_certificate = no\n"_s.arg(privateKey,
                                                                                               certificateChain);
    if (!writeFile(folder + u"/kamailio.cfg"_s, config) || !writeFile(folder + u"/tls.cfg"_s, tls) ||
        !writeFile(folder + u"/db/version"_s,
                   u"id(int,auto) table_name(string) table_version(int)\n0:subscriber:7\n0:location:9\n"_s) ||
        !writeFile(folder + u"/db/subscriber"_s, subscribers)) {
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
    // Ready once both stream ports take connections.
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (m_process.state() != QProcess::Running)
            break;
        if (accepts(m_port) && accepts(tlsPort()))
            return true;
        QThread::msleep(50);
    }
    m_error = u"kamailio is not listening: "_s + output();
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
