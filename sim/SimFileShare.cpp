/*
 * Runs a small HTTPS file store: a POST to /files saves the body in a temporary folder and answers
 * with XML that holds the download URL, and a GET on that URL returns the bytes. Each socket has a
 * Connection in m_connections; onReadable gathers its request head, handleHead decides, and the
 * body then runs into finishUpload or a download is started by serveGet. Larger downloads are
 * continued from the bytesWritten handler. Finished files are listed in m_files, and each
 * connection carries one request.
 */
#include "sim/SimFileShare.h"

#include <QFile>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QUrl>
#include <QXmlStreamWriter>

using namespace Qt::StringLiterals;

namespace sim {

namespace {
// Limit for the request line and headers together; the body is not counted.
constexpr qsizetype kMaxHeadBytes = 16 * 1024;
constexpr qint64 kServeChunk = 256 * 1024;

QByteArray headerValue(const QList<QByteArray> &lines, const QByteArray &name) {
    for (const QByteArray &line : lines) {
        const qsizetype colon = line.indexOf(':');
        // The request line normally has no colon and is passed over. A missing header and an empty
        // one both give an empty result.
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

// The filename* (RFC 8187) or filename of a Content-Disposition value.
QString fileNameOf(const QByteArray &disposition) {
    // Two passes, so that filename* wins even when filename comes first. For
    // filename*=UTF-8''a%20b.txt, ten characters are cut off, then everything up to the two
    // quotes, and decoding a%20b.txt gives "a b.txt".
    for (const QByteArray &part : disposition.split(';')) {
        const QByteArray item = part.trimmed();
        if (item.startsWith("filename*=")) {
            QByteArray value = item.mid(10);
            const qsizetype quote = value.indexOf("''");
            if (quote >= 0)
                value = value.mid(quote + 2);
            return QUrl::fromPercentEncoding(value);
        }
    }
    for (const QByteArray &part : disposition.split(';')) {
        const QByteArray item = part.trimmed();
        if (item.startsWith("filename="))
            return QString::fromUtf8(item.mid(9)).remove(u'"');
    }
    return u"file"_s;
}
} // namespace

// State of one request. upload is set only while a body is being received, and serving only while
// a download still has bytes to read; the handlers use these two pointers to tell what the
// connection is doing. expected and received count body bytes, without the head.
struct SimFileShare::Connection {
    QPointer<QSslSocket> socket;
    QByteArray head;
    bool headDone = false;
    QByteArray method;
    QString path;
    QByteArray contentType;
    QString name;
    qint64 expected = 0;
    qint64 received = 0;
    std::unique_ptr<QFile> upload;
    QString uploadId;
    // A GET being served in pieces.
    std::unique_ptr<QFile> serving;
};

SimFileShare::SimFileShare(QObject *parent) : QObject(parent) {}

SimFileShare::~SimFileShare() { stop(); }

// Ends any earlier run first, then makes a fresh temporary folder, which is deleted together with
// its QTemporaryDir. With port 0 the system picks a free port, and port() reports the real one
// afterwards.
bool SimFileShare::start(const QHostAddress &address, quint16 port, const QSslCertificate &certificate, const QSslKey &key) {
    stop();
    m_dir = std::make_unique<QTemporaryDir>();
    if (!m_dir->isValid())
        return false;
    m_address = address;
    m_listener = new QSslServer(this);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(certificate);
    tls.setPrivateKey(key);
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_listener->setSslConfiguration(tls);
    connect(m_listener, &QSslServer::pendingConnectionAvailable, this, &SimFileShare::onConnection);
    return m_listener->listen(address, port);
}

void SimFileShare::stop() {
    for (const auto &connection : std::as_const(m_connections))
        if (connection->socket)
            connection->socket->abort();
    m_connections.clear();
    delete m_listener.data();
}

quint16 SimFileShare::port() const { return m_listener ? m_listener->serverPort() : 0; }

QUrl SimFileShare::uploadUrl() const {
    QUrl url;
    url.setScheme(u"https"_s);
    url.setHost(m_address.toString());
    url.setPort(port());
    url.setPath(u"/files"_s);
    return url;
}

QUrl SimFileShare::fileUrl(const QString &id) const {
    QUrl url = uploadUrl();
    url.setPath(u"/files/"_s + id);
    return url;
}

// An unknown id, an unreadable file and a file of no bytes all give an empty result.
QByteArray SimFileShare::fileBytes(const QString &id) const {
    const auto it = m_files.find(id);
    if (it == m_files.end())
        return {};
    QFile file(it->path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Needs a folder, so a call before the first start does nothing. The id is registered only when
// the write took all bytes.
void SimFileShare::putFile(const QString &id, const QByteArray &bytes, const QByteArray &contentType) {
    if (!m_dir)
        return;
    Stored stored;
    stored.contentType = contentType;
    stored.name = id;
    stored.path = m_dir->filePath(u"put-"_s + QString::number(m_nextId++));
    stored.size = bytes.size();
    QFile file(stored.path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size())
        m_files.insert(id, stored);
}

void SimFileShare::onConnection() {
    // One signal may stand for several waiting connections, so the queue is emptied here.
    while (m_listener && m_listener->hasPendingConnections()) {
        auto *socket = qobject_cast<QSslSocket *>(m_listener->nextPendingConnection());
        if (!socket)
            continue;
        auto connection = std::make_shared<Connection>();
        connection->socket = socket;
        m_connections.insert(socket, connection);
        connect(socket, &QSslSocket::readyRead, this, [this, socket] { onReadable(socket); });
        connect(socket, &QSslSocket::disconnected, this, [this, socket] {
            if (const auto connection = m_connections.take(socket)) {
                // Still set only when the body did not arrive in full, because finishUpload resets
                // it; a completed file is therefore not removed here.
                if (connection->upload) {
                    connection->upload->remove(); // cut short: nothing kept
                }
            }
            socket->deleteLater();
        });
        // Sends the next piece only when at most one piece is still queued, so a large file does
        // not fill the memory. A file of 600 KiB goes out as 256, 256 and 88 KiB, the first
        // written by serveGet. After the last piece the socket is closed, and disconnectFromHost
        // still sends what is queued.
        connect(socket, &QSslSocket::bytesWritten, this, [this, socket] {
            const auto it = m_connections.find(socket);
            if (it == m_connections.end() || !(*it)->serving || socket->bytesToWrite() > kServeChunk)
                return;
            const QByteArray piece = (*it)->serving->read(kServeChunk);
            if (!piece.isEmpty())
                socket->write(piece);
            if ((*it)->serving->atEnd()) {
                (*it)->serving.reset();
                socket->disconnectFromHost();
            }
        });
        // Data that arrived before readyRead was connected would raise no new signal, so it is
        // read at once.
        if (socket->bytesAvailable() > 0)
            onReadable(socket);
    }
}

void SimFileShare::onReadable(QSslSocket *socket) {
    const auto it = m_connections.find(socket);
    if (it == m_connections.end())
        return;
    Connection &connection = **it;
    if (!connection.headDone) {
        // Reads at most one byte past the limit: 16385 bytes without a blank line prove that the
        // head is too long, and head never grows beyond that.
        connection.head += socket->read(kMaxHeadBytes + 1 - connection.head.size());
        const qsizetype end = connection.head.indexOf("\r\n\r\n");
        if (end < 0) {
            if (connection.head.size() > kMaxHeadBytes)
                answer(socket, 431, "Request Header Fields Too Large");
            return;
        }
        // The same read may have taken the start of the body, which can no longer be read from the
        // socket and is kept here. If a 200-byte head, blank line included, and 1000 body bytes
        // came together, rest holds those 1000. Bytes beyond Content-Length are dropped.
        const QByteArray rest = connection.head.mid(end + 4);
        connection.head.truncate(end);
        connection.headDone = true;
        handleHead(connection);
        // No upload means that handleHead has answered already: a GET, a refusal or an empty
        // upload.
        if (!connection.upload)
            return;
        if (!rest.isEmpty()) {
            connection.upload->write(rest.left(connection.expected));
            connection.received += qMin<qint64>(rest.size(), connection.expected);
        }
    }
    if (!connection.upload)
        return;
    while (socket->bytesAvailable() > 0 && connection.received < connection.expected) {
        const QByteArray chunk = socket->read(qMin<qint64>(64 * 1024, connection.expected - connection.received));
        if (chunk.isEmpty())
            break;
        connection.upload->write(chunk);
        connection.received += chunk.size();
    }
    // Also reached when rest held the whole body and the loop did not run.
    if (connection.received >= connection.expected)
        finishUpload(connection);
}

void SimFileShare::handleHead(Connection &connection) {
    QList<QByteArray> lines = connection.head.split('\n');
    for (QByteArray &line : lines)
        line = line.trimmed();
    // value() gives an empty string for a missing part, so a malformed request line falls through
    // to the refusals below.
    const QList<QByteArray> start = lines.value(0).split(' ');
    connection.method = start.value(0);
    connection.path = QString::fromLatin1(start.value(1));
    // Recorded before any check, so refused requests appear in m_requests too.
    m_requests << QString::fromLatin1(connection.method) + u' ' + connection.path;
    QSslSocket *socket = connection.socket;
    if (connection.method == "GET") {
        serveGet(connection);
        return;
    }
    // The path is checked before the method: PUT on /files gets 405, but PUT on any other path
    // gets 404.
    if (connection.path != u"/files"_s) {
        answer(socket, 404, "Not Found");
        return;
    }
    if (connection.method != "POST") {
        answer(socket, 405, "Method Not Allowed");
        return;
    }
    // The end of the body is found only by counting up to Content-Length, so a chunked body cannot
    // be received.
    if (!headerValue(lines, "Transfer-Encoding").isEmpty()) {
        answer(socket, 411, "Length Required");
        return;
    }
    bool ok = false;
    const QByteArray lengthText = headerValue(lines, "Content-Length");
    // A missing, malformed or negative length ends in the same 411.
    connection.expected = lengthText.toLongLong(&ok);
    if (!ok || connection.expected < 0) {
        answer(socket, 411, "Length Required");
        return;
    }
    // Decided from the announced length, before a file is created.
    if (connection.expected > m_maxUploadBytes) {
        answer(socket, 413, "Payload Too Large");
        return;
    }
    connection.contentType = headerValue(lines, "Content-Type");
    if (connection.contentType.isEmpty())
        connection.contentType = "application/octet-stream";
    connection.name = fileNameOf(headerValue(lines, "Content-Disposition"));
    // This number becomes both the file's name on disk and the last part of its URL. putFile draws
    // from the same counter.
    connection.uploadId = QString::number(m_nextId++);
    connection.upload = std::make_unique<QFile>(m_dir->filePath(u"upload-"_s + connection.uploadId));
    if (!connection.upload->open(QIODevice::WriteOnly)) {
        connection.upload.reset();
        answer(socket, 500, "Internal Server Error");
        return;
    }
    // With no body, no further data need arrive to trigger completion, so it happens here.
    if (connection.expected == 0)
        finishUpload(connection);
}

void SimFileShare::finishUpload(Connection &connection) {
    Stored stored;
    stored.contentType = connection.contentType;
    stored.name = connection.name;
    stored.path = connection.upload->fileName();
    stored.size = connection.received;
    // Closing flushes the data before anyone can fetch it, and the reset keeps the disconnected
    // handler from deleting the stored file. The path has to be read before that.
    connection.upload->close();
    connection.upload.reset();
    m_files.insert(connection.uploadId, stored);

    QByteArray xml;
    QXmlStreamWriter out(&xml);
    const QString ns = u"urn:gsma:params:xml:ns:rcs:rcs:fthttp"_s;
    out.writeStartDocument();
    out.writeDefaultNamespace(ns);
    out.writeStartElement(ns, u"file"_s);
    out.writeStartElement(ns, u"file-info"_s);
    out.writeAttribute(u"type"_s, u"file"_s);
    out.writeTextElement(ns, u"file-size"_s, QString::number(stored.size));
    out.writeTextElement(ns, u"file-name"_s, stored.name);
    // Parameters are left out of the XML, so "text/plain; charset=utf-8" is reported as
    // text/plain, while the download sends the full stored type.
    out.writeTextElement(ns, u"content-type"_s, QString::fromLatin1(stored.contentType.split(';').value(0).trimmed()));
    out.writeEmptyElement(ns, u"data"_s);
    out.writeAttribute(u"url"_s, fileUrl(connection.uploadId).toString());
    out.writeAttribute(u"until"_s, QDateTime::currentDateTimeUtc().addDays(1).toString(Qt::ISODate));
    out.writeEndElement();
    out.writeEndElement();
    out.writeEndDocument();
    // The file is in m_files by now, so a client that follows the URL at once will find it.
    answer(connection.socket, 201, "Created", xml, "application/vnd.gsma.rcs-ft-http+xml");
    emit uploaded(connection.uploadId);
}

void SimFileShare::serveGet(Connection &connection) {
    QSslSocket *socket = connection.socket;
    // A prepared raw answer goes out byte for byte, with its own status line, and comes before the
    // stored files. It is used once: the next GET on that path is handled normally.
    if (const auto raw = m_rawAnswers.find(connection.path); raw != m_rawAnswers.end()) {
        socket->write(raw.value());
        m_rawAnswers.erase(raw);
        socket->disconnectFromHost();
        return;
    }
    const QString prefix = u"/files/"_s;
    // For /files/7 the id is "7". The path is compared as sent, without decoding or removing a
    // query.
    const auto it = connection.path.startsWith(prefix) ? m_files.find(connection.path.mid(prefix.size())) : m_files.end();
    if (it == m_files.end()) {
        answer(socket, 404, "Not Found");
        return;
    }
    connection.serving = std::make_unique<QFile>(it->path);
    if (!connection.serving->open(QIODevice::ReadOnly)) {
        connection.serving.reset();
        answer(socket, 500, "Internal Server Error");
        return;
    }
    socket->write("HTTP/1.1 200 OK\r\nContent-Type: " + it->contentType + "\r\nContent-Length: " +
                  QByteArray::number(connection.serving->size()) + "\r\nConnection: close\r\n\r\n");
    socket->write(connection.serving->read(kServeChunk));
    // A file that fits into the first piece, or is empty, is finished here; otherwise serving
    // stays set and the bytesWritten handler goes on.
    if (connection.serving->atEnd()) {
        connection.serving.reset();
        socket->disconnectFromHost();
    }
}

void SimFileShare::answer(QSslSocket *socket, int status, const QByteArray &reason, const QByteArray &body,
                          const QByteArray &contentType, bool close) {
    // Connection holds its socket in a QPointer, which turns null when the socket is destroyed.
    if (!socket)
        return;
    socket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\nContent-Type: " + contentType +
                  "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    if (close)
        socket->disconnectFromHost();
}

} // namespace sim
