// The file-sharing server of chat: files uploaded by POST are kept and served by GET, over HTTPS
// on a port of its own; the request body is streamed to disk with its own size cap, never held
// whole in memory. Lives on the simulator's thread.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

class QSslServer;
class QSslSocket;
class QFile;

namespace sim {

// POST /files with the file as the body (Content-Length required, else 411; Content-Type and
// Content-Disposition's filename* name it): 201 with the RCS file description
// (application/vnd.gsma.rcs-ft-http+xml) naming https://HOST:PORT/files/ID until a day later;
// 413 as soon as the announced length passes the cap (no byte past the length is read). GET /files/ID: the
// bytes with their type and length; 404 for an unknown id. Anything else: 404 or 405.
class SimFileShare : public QObject {
    Q_OBJECT
public:
    struct Stored {
        QByteArray contentType;
        QString name;
        QString path; // on disk, in the share's own temporary folder
        qint64 size = 0;
    };

    explicit SimFileShare(QObject *parent = nullptr);
    ~SimFileShare() override;

    bool start(const QHostAddress &address, quint16 port, const QSslCertificate &certificate, const QSslKey &key);
    void stop();
    quint16 port() const;
    // https://ADDRESS:PORT/files, the upload address.
    QUrl uploadUrl() const;
    QUrl fileUrl(const QString &id) const;

    qint64 maxUploadBytes() const { return m_maxUploadBytes; }
    void setMaxUploadBytes(qint64 bytes) { m_maxUploadBytes = bytes; }

    // The files kept, by id.
    const QHash<QString, Stored> &files() const { return m_files; }
    QByteArray fileBytes(const QString &id) const;
    // Puts bytes under an id of the test's choosing (served like an upload).
    void putFile(const QString &id, const QByteArray &bytes, const QByteArray &contentType = "application/octet-stream");
    // The raw bytes written instead of the answer to the next GET of that path (a redirect, a
    // lying length...); the connection closes after them.
    void setRawAnswer(const QString &path, const QByteArray &bytes) { m_rawAnswers.insert(path, bytes); }
    // Requests received, "METHOD PATH", oldest first.
    QStringList requests() const { return m_requests; }

signals:
    void uploaded(const QString &id);

private:
    struct Connection;
    void onConnection();
    void onReadable(QSslSocket *socket);
    void handleHead(Connection &connection);
    void finishUpload(Connection &connection);
    void answer(QSslSocket *socket, int status, const QByteArray &reason, const QByteArray &body = {},
                const QByteArray &contentType = "text/plain", bool close = true);
    void serveGet(Connection &connection);

    QPointer<QSslServer> m_listener;
    QHostAddress m_address;
    std::unique_ptr<QTemporaryDir> m_dir;
    qint64 m_maxUploadBytes = 524288000 + 1024 * 1024;
    QHash<QString, Stored> m_files;
    QHash<QString, QByteArray> m_rawAnswers;
    QHash<QSslSocket *, std::shared_ptr<Connection>> m_connections;
    QStringList m_requests;
    int m_nextId = 1;
};

} // namespace sim
