/*
 * Downloads one URL at a time into a hidden temporary file beside the destination and renames it
 * into place once it is complete and its checksum, if one is set, matches. download() opens the
 * file and starts the request; the reply's signals then write the data, while a timer watches for
 * a stall. Errors during the transfer go through fail(), which removes the partial file.
 * endTransfer() resets the state before the final signal, so a slot may start the next download at
 * once.
 */
#include "FileDownloader.h"

#include "tool/network/NetworkTeardown.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardPaths>
#include <QUuid>

#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(FileDownloader)

namespace {
// Lower-case hex, compared exactly with m_checksum, which has to be written the same way. An
// unreadable file gives an empty string, which matches no checksum that is set.
QString sha256Of(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return QString::fromLatin1(hash.result().toHex());
}
} // namespace

FileDownloader::FileDownloader(QObject *parent) : QObject(parent) {
    m_timeout.setInterval(TimeoutTickMs);
    connect(&m_timeout, &QTimer::timeout, this, &FileDownloader::onTimeoutTick);
    // With the manual policy a redirect ends as an ordinary reply with a 3xx status, which
    // onFinished refuses.
    m_manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    NetworkTeardown::endWithApplication(m_manager, this);
}

FileDownloader::~FileDownloader() {
    // abort() emits finished() before it returns; without the disconnect onFinished would run in
    // the middle of the destruction.
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
    }
    if (m_output.isOpen())
        m_output.close();
    if (!m_temporary.isEmpty())
        QFile::remove(m_temporary);
}

void FileDownloader::setUrl(const QUrl &url) {
    if (m_downloading) {
        qWarning().noquote() << log().arg(u"Unable to set url, a file is downloading."_s);
        return;
    }
    if (m_url == url)
        return;
    m_url = url;
    emit urlChanged(url);
}

void FileDownloader::setDownloadFolder(const QString &folder) {
    if (m_downloading) {
        qWarning().noquote() << log().arg(u"Unable to set download folder, a file is downloading."_s);
        return;
    }
    if (m_downloadFolder == folder)
        return;
    m_downloadFolder = folder;
    emit downloadFolderChanged(folder);
}

// Accepted during a transfer too, unlike the URL and the folder: the value is read only once the
// body is complete.
void FileDownloader::setChecksum(const QString &checksum) {
    if (m_checksum == checksum)
        return;
    m_checksum = checksum;
    emit checksumChanged();
}

// Keeps a name from the URL inside the download folder: no separator, no "." or "..", no control
// character. Dots elsewhere are fine, as in "a..b".
bool FileDownloader::isBareName(const QString &name) {
    return !name.isEmpty() && name != u"."_s && name != u".."_s && !name.contains(u'/') &&
           std::none_of(name.cbegin(), name.cend(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

QString FileDownloader::fileNameOf(const QUrl &url) {
    // The last segment of the decoded path: a "%2F" decodes to a separator and the segment after
    // it is taken, which must still be a plain name.
    const QString path = url.path(QUrl::FullyDecoded);
    // Without a slash lastIndexOf gives -1 and the whole path is taken. "/a%2F.." decodes to
    // "/a/..", whose last segment ".." is refused and becomes "download", as does the empty name
    // after a trailing slash.
    const QString name = path.mid(path.lastIndexOf(u'/') + 1);
    return isBareName(name) ? name : u"download"_s;
}

QString FileDownloader::chooseDestination(const QString &folderPart) const {
    const QString name = fileNameOf(m_url);
    QString destination = folderPart + name;
    // A file to replace stays until the new one is renamed over it: a failed download keeps it.
    if (m_overwriteFile)
        return destination;
    // exists() follows links and reports a dangling one as absent, so the link itself is checked
    // as well.
    if (!QFileInfo::exists(destination) && !QFileInfo(destination).isSymLink())
        return destination;
    const QFileInfo info(name);
    // The number goes before the last suffix: "a.tar.gz" becomes "a.tar(1).gz". A name like
    // ".profile" has an empty base and becomes "download(1).profile".
    const QString base = info.completeBaseName().isEmpty() ? u"download"_s : info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    for (int n = 1;; ++n) {
        destination = folderPart + base + u'(' + QString::number(n) + u')' + suffix;
        if (!QFileInfo::exists(destination) && !QFileInfo(destination).isSymLink())
            return destination;
    }
}

void FileDownloader::download() {
    if (m_downloading) {
        qWarning().noquote() << log().arg(u"Unable to download file. Already downloading!"_s);
        return;
    }
    // Has to come before setDownloading(true), after which setDownloadFolder refuses to change
    // anything.
    if (m_downloadFolder.isEmpty())
        setDownloadFolder(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
    m_failed = false;
    setReadBytes(0);
    setTotalBytes(0);
    const QString folderPart = QDir::cleanPath(m_downloadFolder) + u'/';
    m_destination = chooseDestination(folderPart);
    // Owner-only from its creation, with a name nobody else picked.
    const QString temporary = folderPart + u'.' + QUuid::createUuid().toString(QUuid::WithoutBraces) + u".part"_s;
    // O_EXCL and O_NOFOLLOW make the open fail if the name exists, even as a link. The file lies
    // in the destination's folder because rename() cannot cross file systems.
    const int fd = ::open(QFile::encodeName(temporary).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          0600);
    setDownloading(true);
    if (fd < 0 || !m_output.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        // AutoCloseHandle applies only once QFile has taken the descriptor, so after a failed open
        // it is closed here.
        if (fd >= 0) {
            ::close(fd);
            QFile::remove(temporary);
        }
        qWarning().noquote() << log().arg(u"Could not write into `%1`."_s.arg(m_destination));
        setDownloading(false);
        emit downloadFailed();
        return;
    }
    m_temporary = temporary;
    QNetworkRequest request(m_url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    m_reply = m_manager.get(request);
    // Refuses an oversized file from its declared length, before the body is fetched. A missing or
    // too small length is caught by the count in onReadyRead.
    connect(m_reply, &QNetworkReply::metaDataChanged, this, [this] {
        const QVariant length = m_reply ? m_reply->header(QNetworkRequest::ContentLengthHeader) : QVariant();
        if (length.isValid() && length.toLongLong() > m_maxBytes)
            fail(u"Download of %1 failed: %2 bytes is above the %3 allowed."_s.arg(m_url.toString())
                     .arg(length.toLongLong())
                     .arg(m_maxBytes));
    });
    connect(m_reply, &QNetworkReply::readyRead, this, &FileDownloader::onReadyRead);
    connect(m_reply, &QNetworkReply::downloadProgress, this, &FileDownloader::onProgress);
    connect(m_reply, &QNetworkReply::finished, this, &FileDownloader::onFinished);
    // Only logs: as ignoreSslErrors() is not called, the reply ends with an error that onFinished
    // handles.
    connect(m_reply, &QNetworkReply::sslErrors, this, [this](const QList<QSslError> &errors) {
        for (const QSslError &error : errors)
            qWarning().noquote() << log().arg(u"SSL error: %1"_s.arg(error.errorString()));
    });
    m_bytesAtLastTick = 0;
    m_timeout.start();
}

void FileDownloader::onReadyRead() {
    if (!m_reply || m_failed)
        return;
    const QByteArray data = m_reply->readAll();
    // Checked before writing, so the file does not grow past the limit; a body of exactly
    // m_maxBytes passes.
    if (m_output.size() + data.size() > m_maxBytes) {
        fail(u"Download of %1 failed: the body is above the %2 bytes allowed."_s.arg(m_url.toString()).arg(m_maxBytes));
        return;
    }
    if (m_output.write(data) != data.size())
        fail(u"Could not write into `%1` (%2)."_s.arg(m_destination, m_output.errorString()));
}

// Qt gives a total of -1 when the size is unknown.
void FileDownloader::onProgress(qint64 received, qint64 total) {
    setReadBytes(received);
    setTotalBytes(total);
}

// A stall check, not a limit on the whole duration: it fails when a full tick brought no new
// bytes. The first tick compares with 0, so connecting counts as well.
void FileDownloader::onTimeoutTick() {
    if (m_readBytes == m_bytesAtLastTick) {
        fail(u"Download of %1 failed: timeout."_s.arg(m_url.toString()));
        return;
    }
    m_bytesAtLastTick = m_readBytes;
}

void FileDownloader::onFinished() {
    if (!m_reply || m_failed)
        return;
    if (m_reply->error() != QNetworkReply::NoError) {
        fail(u"Download of %1 failed: %2"_s.arg(m_url.toString(), m_reply->errorString()));
        return;
    }
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (QList<int>{301, 302, 303, 305, 307, 308}.contains(status)) {
        fail(u"Request was redirected."_s);
        return;
    }
    // Takes what is still buffered in the reply. This may call fail(), which has then already
    // cleaned up and signalled, hence the check after it.
    onReadyRead();
    if (m_failed)
        return;
    // Write errors such as a full disk may show only here, and the hash below reads the file by
    // its path, so the data must have left the buffer.
    if (!m_output.flush()) {
        fail(u"Could not write into `%1` (%2)."_s.arg(m_destination, m_output.errorString()));
        return;
    }
    m_output.close();
    const QString checksum = sha256Of(m_temporary);
    if (!m_checksum.isEmpty() && m_checksum != checksum) {
        qCritical().noquote() << log().arg(u"File cannot be downloaded : Bad checksum "_s + checksum);
        QFile::remove(m_temporary);
        m_temporary.clear();
        endTransfer();
        emit downloadFailed();
        return;
    }
    // rename(2) replaces whatever took the name meanwhile, a link included, without following it.
    if (::rename(QFile::encodeName(m_temporary).constData(), QFile::encodeName(m_destination).constData()) != 0) {
        fail(u"Could not write into `%1`."_s.arg(m_destination));
        return;
    }
    m_temporary.clear();
    qInfo().noquote() << log().arg(u"Download of %1 finished to %2"_s.arg(m_url.toString(), m_destination));
    endTransfer();
    emit downloadFinished(m_destination);
}

// The flag is set first, so a second failure or a late callback does nothing until download()
// clears it. The reply is disconnected before abort(), which would otherwise call onFinished from
// here.
void FileDownloader::fail(const QString &reason) {
    if (m_failed)
        return;
    m_failed = true;
    qWarning().noquote() << log().arg(reason);
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
    }
    if (m_output.isOpen())
        m_output.close();
    if (!m_temporary.isEmpty())
        QFile::remove(m_temporary);
    m_temporary.clear();
    endTransfer();
    emit downloadFailed();
}

void FileDownloader::endTransfer() {
    m_timeout.stop();
    // Runs inside the reply's own signals, so the reply must not be deleted directly.
    if (m_reply)
        m_reply->deleteLater();
    m_reply = nullptr;
    setDownloading(false);
}

// Blocks the caller but keeps serving events, so other slots of the application may run meanwhile.
// An empty result means failure or no end within five seconds; in the latter case the local
// downloader's destructor aborts the request and removes the partial file.
QString FileDownloader::synchronousDownload(const QUrl &url, const QString &folder, bool overwrite) {
    if (url.isRelative()) {
        qWarning().noquote() << u"FileDownloader: The specified URL is not valid"_s;
        return {};
    }
    FileDownloader downloader;
    downloader.setUrl(url);
    downloader.setOverwriteFile(overwrite);
    downloader.setDownloadFolder(folder);
    bool ended = false;
    connect(&downloader, &FileDownloader::downloadFinished, &downloader, [&ended] { ended = true; });
    connect(&downloader, &FileDownloader::downloadFailed, &downloader, [&ended] { ended = true; });
    downloader.download();
    QDeadlineTimer deadline(5000);
    while (!ended && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents() does not serve deferred deletions by itself, so they are sent
        // explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    if (!ended)
        return {};
    const QString destination = downloader.getDestinationFileName();
    if (!QFileInfo::exists(destination)) {
        qWarning().noquote() << u"FileDownloader: Cannot download the specified file"_s;
        return {};
    }
    return destination;
}

// Refused during a transfer, when m_destination may still name the older file that is to be
// replaced.
bool FileDownloader::remove() {
    if (m_destination.isEmpty() || m_downloading || !QFileInfo::exists(m_destination))
        return false;
    return QFile::remove(m_destination);
}

void FileDownloader::setReadBytes(qint64 bytes) {
    if (m_readBytes == bytes)
        return;
    m_readBytes = bytes;
    emit readBytesChanged(bytes);
}

void FileDownloader::setTotalBytes(qint64 bytes) {
    if (m_totalBytes == bytes)
        return;
    m_totalBytes = bytes;
    emit totalBytesChanged(bytes);
}

void FileDownloader::setDownloading(bool downloading) {
    if (m_downloading == downloading)
        return;
    m_downloading = downloading;
    emit downloadingChanged(downloading);
}
