/*
 * Writes radicale's configuration, user file and address books into one folder, runs the server as
 * a child process and talks to it over HTTPS. seedAddressBook() and start() must get the same
 * folder, as both derive the storage path from it. start() picks the port that url() and the
 * requests then use. Server output gathers in m_output, which outlives the process and explains a
 * failed start.
 */
#include "tests/support/RadicaleServer.h"

#include "tests/support/ProcessStop.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

using namespace Qt::StringLiterals;

RadicaleServer::~RadicaleServer() {
    stop();
}

bool RadicaleServer::seedAddressBook(const QString &folder, const QString &user, const QString &book,
                                     const QString &displayName, const QMap<QString, QByteArray> &cards) {
    // Has to match filesystem_folder in start(): radicale looks below it for collection-root, then
    // user, then collection.
    const QString path = folder + u"/collections/collection-root/"_s + user + u'/' + book;
    if (!QDir().mkpath(path))
        return false;
    // Radicale takes the collection's kind and display name from this file; the tag is what makes
    // the folder an address book.
    const QByteArray props = R"({"tag": "VADDRESSBOOK", "D:displayname": ")" + displayName.toUtf8() + "\"}";
    if (!writeFileBytes(path + u"/.Radicale.props"_s, props))
        return false;
    for (auto it = cards.begin(); it != cards.end(); ++it) {
        if (!writeFileBytes(path + u'/' + it.key(), it.value()))
            return false;
    }
    return true;
}

bool RadicaleServer::start(const QString &folder, const QMap<QString, QString> &users, const QString &certificateChain,
                           const QString &privateKey) {
    // The port is only found free here and is bound later by radicale. Another process could take
    // it in between, which the socket check below would notice.
    m_port = freeLoopbackTcpPort();
    if (!m_port) {
        m_error = u"no free port"_s;
        return false;
    }
    QByteArray htpasswd;
    // One name:password line per user, in clear text to match htpasswd_encryption = plain.
    for (auto it = users.begin(); it != users.end(); ++it)
        htpasswd += it.key().toUtf8() + ':' + it.value().toUtf8() + '\n';
    // The port replaces %1 first; the second arg() then fills %2 to %5 in a single pass, so a
    // percent sign in a path is not taken for a marker. %4, the folder, occurs twice.
    const QString config = u"[server]\nhosts = 127.0.0.1:%1\nssl = True\ncertificate = %2\nkey = %3\n"
                           "[auth]\ntype = htpasswd\nhtpasswd_filename = %4/users\nhtpasswd_encryption = plain\n"
                           "realm = %5\ndelay = 0\n"
                           "[rights]\ntype = owner_only\n"
                           "[storage]\nfilesystem_folder = %4/collections\n"
                           "[web]\ntype = none\n"
                           "[logging]\nlevel = info\nmask_passwords = True\n"_s.arg(m_port)
                               .arg(certificateChain, privateKey, folder, realm());
    QDir().mkpath(folder + u"/collections"_s);
    if (!writeFileBytes(folder + u"/users"_s, htpasswd) || !writeFileBytes(folder + u"/config"_s, config.toUtf8())) {
        m_error = u"cannot write the configuration"_s;
        return false;
    }
    // output() then gets standard error too, in sequence with standard output.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.setWorkingDirectory(folder);
    endWithStartingThread(m_process);
    m_process.start(u"radicale"_s, {u"--config"_s, folder + u"/config"_s});
    if (!m_process.waitForStarted(-1)) {
        m_error = u"radicale did not start: "_s + m_process.errorString();
        return false;
    }
    // 300 tries with 50 ms between them give the server about 15 seconds.
    for (int attempt = 0; attempt < 300; ++attempt) {
        if (m_process.state() != QProcess::Running)
            break;
        // Its own listening socket, not whatever takes connections there.
        if (processHoldsLoopbackPort(m_process.processId(), m_port, LoopbackTransport::Tcp))
            return true;
        QThread::msleep(50);
    }
    m_error = u"radicale is not listening: "_s + output();
    stop();
    return false;
}

void RadicaleServer::stop() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    stopProcess(m_process);
    // Called for its effect: it moves the last text from the process into m_output.
    output();
}

QString RadicaleServer::url(const QString &path) const {
    return u"https://localhost:%1"_s.arg(m_port) + path;
}

// readAll() empties the process's buffer, so new text is appended and each call returns everything
// gathered so far.
QString RadicaleServer::output() {
    m_output += QString::fromUtf8(m_process.readAll());
    return m_output;
}

int RadicaleServer::put(const QString &path, const QString &user, const QString &password, const QByteArray &card,
                        const QString &caFile) {
    return request("PUT", path, user, password, card, caFile);
}

int RadicaleServer::remove(const QString &path, const QString &user, const QString &password, const QString &caFile) {
    return request("DELETE", path, user, password, {}, caFile);
}

// Turns Qt's asynchronous request into a blocking call: a local event loop runs until the reply
// finishes or 20 seconds pass.
int RadicaleServer::request(const QByteArray &method, const QString &path, const QString &user, const QString &password,
                            const QByteArray &body, const QString &caFile) {
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(url(path)));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // Replaces the list of trusted CAs: with VerifyPeer the server's chain must lead to caFile and
    // its certificate must name localhost, the host in url().
    tls.setCaCertificates(QSslCertificate::fromPath(caFile));
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    request.setSslConfiguration(tls);
    // Sent with the first request, so no 401 challenge has to be answered.
    request.setRawHeader("Authorization", "Basic " + (user + u':' + password).toUtf8().toBase64());
    if (!body.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/vcard; charset=utf-8"));
    QNetworkReply *reply = network.sendCustomRequest(request, method, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    // Without an HTTP response the attribute is not set and toInt() gives 0.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // After a timeout the transfer is still running. The reply is deleted before network, its
    // parent, goes out of scope.
    reply->abort();
    delete reply;
    return status;
}
