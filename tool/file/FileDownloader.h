// Fetches one file over HTTP or HTTPS into a folder, with byte progress, a stall time-out, a
// size cap, a name-collision rule and an optional SHA-256 check; the thread that owns it.
#pragma once

#include "tool/thread/AbstractObject.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

class QNetworkReply;

// The transfer is written to an owner-only temporary file beside the destination, which takes
// the destination's name only once the transfer is complete and its checksum matched; a failure
// leaves nothing behind. The destination's name is the URL's last path segment when that is a
// bare file name ("download" otherwise: a decoded "/", ".", "..", a control character). Redirects
// are refused; so is a body above the size cap, by its Content-Length or as it arrives.
class FileDownloader : public QObject, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT
    Q_PROPERTY(QUrl url READ getUrl WRITE setUrl NOTIFY urlChanged)
    Q_PROPERTY(QString downloadFolder READ getDownloadFolder WRITE setDownloadFolder NOTIFY downloadFolderChanged)
    Q_PROPERTY(qint64 readBytes READ getReadBytes NOTIFY readBytesChanged)
    Q_PROPERTY(qint64 totalBytes READ getTotalBytes NOTIFY totalBytesChanged)
    Q_PROPERTY(bool downloading READ isDownloading NOTIFY downloadingChanged)
    Q_PROPERTY(QString checksum READ getChecksum WRITE setChecksum NOTIFY checksumChanged)

public:
    static constexpr int TimeoutTickMs = 5000;
    // The cap when the caller sets none (bytes).
    static constexpr qint64 DefaultMaxBytes = 256ll * 1024 * 1024;

    explicit FileDownloader(QObject *parent = nullptr);
    // Aborts a running transfer; its temporary file goes.
    ~FileDownloader() override;

    QUrl getUrl() const { return m_url; }
    void setUrl(const QUrl &url);
    QString getDownloadFolder() const { return m_downloadFolder; }
    void setDownloadFolder(const QString &folder);
    qint64 getReadBytes() const { return m_readBytes; }
    qint64 getTotalBytes() const { return m_totalBytes; }
    bool isDownloading() const { return m_downloading; }
    QString getChecksum() const { return m_checksum; }
    // Lower-case hex SHA-256; empty: no check.
    void setChecksum(const QString &checksum);
    void setOverwriteFile(bool overwrite) { m_overwriteFile = overwrite; }
    // Bodies above it are refused; 0 or less: the default.
    void setMaxBytes(qint64 bytes) { m_maxBytes = bytes > 0 ? bytes : DefaultMaxBytes; }
    // For tests: a shorter stall tick.
    void setTimeoutTickMs(int ms) { m_timeout.setInterval(ms); }
    QString getDestinationFileName() const { return m_destination; }

    // The bare file name the URL names, else "download".
    static QString fileNameOf(const QUrl &url);
    // A name that stays inside its folder: not empty, ".", "..", no "/", no control character.
    static bool isBareName(const QString &name);

    // Downloads on the calling thread's events, waiting at most 5000 ms; the destination path,
    // or empty text for a relative URL, a failure, a missing result or a transfer still running
    // at the end (it is then aborted).
    static QString synchronousDownload(const QUrl &url, const QString &folder, bool overwrite);

    Q_INVOKABLE void download();
    Q_INVOKABLE bool remove();

signals:
    void urlChanged(const QUrl &url);
    void downloadFolderChanged(const QString &folder);
    void readBytesChanged(qint64 bytes);
    void totalBytesChanged(qint64 bytes);
    void downloadingChanged(bool downloading);
    void checksumChanged();
    void downloadFinished(const QString &filePath);
    void downloadFailed();

private:
    void onReadyRead();
    void onProgress(qint64 received, qint64 total);
    void onFinished();
    void onTimeoutTick();
    // Ends the transfer as failed: logs, deletes the temporary file.
    void fail(const QString &reason);
    void endTransfer();
    void setReadBytes(qint64 bytes);
    void setTotalBytes(qint64 bytes);
    void setDownloading(bool downloading);
    QString chooseDestination(const QString &folderPart) const;

    QUrl m_url;
    QString m_downloadFolder;
    QString m_checksum;
    QString m_destination;
    QFile m_output; // open on the temporary file's descriptor
    QString m_temporary;
    qint64 m_readBytes = 0;
    qint64 m_totalBytes = 0;
    qint64 m_maxBytes = DefaultMaxBytes;
    qint64 m_bytesAtLastTick = 0;
    bool m_downloading = false;
    bool m_overwriteFile = false;
    bool m_failed = false;
    QPointer<QNetworkReply> m_reply;
    QNetworkAccessManager m_manager;
    QTimer m_timeout;
};
