/*
 * Moves the files of chat messages to and from the configured file-sharing server over https. An
 * upload posts a message's local files one after another and stores the address the server answers
 * for each. A download writes into a staging file beside the target and renames it once the size
 * fits. The list of transfers keeps each one alive while the network callbacks hold only weak
 * references. Once a request is sent, its finished signal leads to the one place where that kind
 * of transfer ends, and an abort takes the same way.
 */
#include "sdk/chat/FileTransfers.h"

#include "sdk/ChatMessage.h"
#include "sdk/ChatMessageListener.h"
#include "sdk/Config.h"
#include "sdk/Content.h"
#include "sdk/Core.h"
#include "sdk/LoggingService.h"
#include "sdk/chat/FileTransferDescription.h"
#include "sdk/engine/RandomToken.h"
#include "sdk/vfs/VxktFile.h"

#include <QFileInfo>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace tavrel {

namespace {

void transferLog(LogLevel level, const std::string &text) {
    LoggingService::get()->write("tavrel", level, "File transfer: " + text);
}

// A file of the profile read as a stream, through the file layer (so decrypted).
class LayerFileDevice : public QIODevice {
public:
    // Takes over the file handle: deleting the device closes it, so nobody else may.
    explicit LayerFileDevice(vxkt_file *file) : m_file(file) {}
    ~LayerFileDevice() override { vxkt_file_close(m_file); }
    // Random access with a known size lets the network layer rewind the body if it has to send it
    // again, without holding the whole file in memory.
    bool isSequential() const override { return false; }
    qint64 size() const override { return vxkt_file_size(m_file); }

protected:
    qint64 readData(char *data, qint64 maxSize) override {
        // Reads at the device's own position, so moving that position is all a seek needs.
        const int64_t n = vxkt_file_read(m_file, data, size_t(maxSize), pos());
        return n < 0 ? -1 : n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    vxkt_file *m_file;
};

QNetworkRequest transferRequest(const QUrl &url, const std::string &userAgent) {
    QNetworkRequest request(url);
    // Qt counts this as time without any progress, not as a limit on the whole transfer, so a
    // large file may take longer.
    request.setTransferTimeout(FileTransfers::kTransferTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // No cached login and no cookies go along or are kept, so a transfer neither uses nor changes
    // state left by other requests.
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setHeader(QNetworkRequest::UserAgentHeader, QString::fromStdString(userAgent));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // Set explicitly, so that a changed application-wide default cannot switch the certificate
    // check off for transfers.
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    request.setSslConfiguration(tls);
    return request;
}

// RFC 6266 / RFC 8187: the name as UTF-8, percent-encoded.
QByteArray dispositionFor(const std::string &name) {
    // Percent-encoding leaves plain ASCII whatever the name holds: "é.txt" is sent as
    // "%C3%A9.txt", and a line break could not end the header.
    return "attachment; filename*=UTF-8''" + QUrl::toPercentEncoding(QString::fromStdString(name));
}

bool isLocalFileContent(const std::shared_ptr<Content> &content) {
    return content && !content->isFileTransfer() && !content->getFilePath().empty() && !content->isIcalendar() &&
           !content->isText();
}

} // namespace

// State of one upload or download. The message is held weakly, so a transfer does not keep it
// alive. A non-null reply means that a request is running; the finished handlers take it out
// first, and the other handlers do nothing without it.
struct FileTransfers::Transfer {
    std::weak_ptr<ChatMessage> message;
    std::shared_ptr<Content> content; // the download's, or the upload under way
    QNetworkReply *reply = nullptr;
    std::function<void(bool)> done; // uploads
    // Downloads.
    vxkt_file *file = nullptr;
    std::string stagingPath;
    uint64_t announced = 0;
    uint64_t received = 0;
    // Starts below 0 so that a first progress of 0 percent is also reported.
    int lastPercent = -1;
    // Set together with failure before a download is aborted. The abort only gives a general
    // "cancelled" error, so the finished handler takes the reason from here.
    bool failed = false;
    std::string failure;
};

FileTransfers::FileTransfers(Core &core) : m_core(core) {}

FileTransfers::~FileTransfers() {
    // The signals are cut before the abort, which would otherwise run the finished handlers on an
    // object being destroyed. Uploads still running therefore end without their done being called.
    // An unfinished staging file is closed and then deleted.
    for (const auto &transfer : std::list(m_transfers)) {
        if (QNetworkReply *reply = std::exchange(transfer->reply, nullptr)) {
            QObject::disconnect(reply, nullptr, nullptr, nullptr);
            reply->abort();
            reply->deleteLater();
        }
        if (transfer->file) {
            vxkt_file_close(transfer->file);
            ::unlink(transfer->stagingPath.c_str());
        }
    }
}

// Created at the first transfer, so a client that shares no files never sets up a network manager.
QNetworkAccessManager &FileTransfers::network() {
    if (!m_network) {
        m_network = std::make_unique<QNetworkAccessManager>();
        // A redirect is never followed: a file comes from the server it was announced on.
        m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    }
    return *m_network;
}

// Asks the core anew at each call, so a changed setting applies to the next request and also to
// the check of an answer still to come. An unusable setting gives an empty URL.
QUrl FileTransfers::server() const {
    const std::string text = m_core.getFileTransferServer();
    if (!FileTransferDescription::isUsableUrl(text))
        return {};
    return QUrl(QString::fromStdString(text), QUrl::StrictMode);
}

bool FileTransfers::sameOrigin(const QUrl &url, const QUrl &server) {
    // The default port is filled in: an address without a port matches one with port 443, but not
    // one with 8443. Paths are not compared.
    return url.isValid() && server.isValid() && url.scheme() == QLatin1String("https") &&
           server.scheme() == QLatin1String("https") && !url.host().isEmpty() &&
           url.host().compare(server.host(), Qt::CaseInsensitive) == 0 && url.port(443) == server.port(443) &&
           url.userInfo().isEmpty();
}

bool FileTransfers::inProgress(const std::shared_ptr<ChatMessage> &message) const {
    return std::any_of(m_transfers.begin(), m_transfers.end(),
                       [&message](const auto &t) { return t->message.lock() == message; });
}

// Callers must hold a shared_ptr of their own and not a reference to the list's element, because
// the finish methods go on using the transfer after this.
void FileTransfers::forget(const std::shared_ptr<Transfer> &transfer) {
    m_transfers.remove(transfer);
}

// The callback may run before this returns, for instance when there is nothing to send (true) or
// no server is set (false).
void FileTransfers::upload(const std::shared_ptr<ChatMessage> &message, std::function<void(bool)> done) {
    auto transfer = std::make_shared<Transfer>();
    transfer->message = message;
    transfer->done = std::move(done);
    m_transfers.push_back(transfer);
    uploadNext(transfer);
}

// Sends the first local file that has no address yet and is called again from the finished
// handler. With a text, a photo and a recording, the first call posts the photo, the second the
// recording, and the third finds nothing left and reports success. A new upload after a failure
// skips files that already have their address.
void FileTransfers::uploadNext(const std::shared_ptr<Transfer> &transfer) {
    const auto message = transfer->message.lock();
    if (!message) {
        finishUpload(transfer, false, "the message is gone");
        return;
    }
    std::shared_ptr<Content> next;
    for (const auto &content : message->m_contents)
        if (isLocalFileContent(content) && content->getFileTransferUrl().empty()) {
            next = content;
            break;
        }
    if (!next) {
        finishUpload(transfer, true, {});
        return;
    }
    const QUrl target = server();
    if (target.isEmpty()) {
        finishUpload(transfer, false, "no file-sharing server is configured");
        return;
    }
    vxkt_file *file = vxkt_file_open(nullptr, next->getFilePath().c_str(), "r");
    if (!file) {
        finishUpload(transfer, false, "the file cannot be read: " + vxkt_file_last_error());
        return;
    }
    // The device owns the file from here, but nothing owns the device until setParent() below, so
    // each early return in between must delete it.
    auto *device = new LayerFileDevice(file);
    if (!device->open(QIODevice::ReadOnly)) {
        delete device;
        finishUpload(transfer, false, "the file cannot be read");
        return;
    }
    const uint64_t size = uint64_t(device->size());
    // A negative size would become a huge unsigned number in the conversion above and be refused
    // here as well.
    if (size > kMaxDownloadBytes) {
        delete device;
        finishUpload(transfer, false, "the file is larger than a transfer may be");
        return;
    }
    if (next->getName().empty())
        next->setName(QFileInfo(QString::fromStdString(next->getFilePath())).fileName().toStdString());
    next->setSize(size);
    QNetworkRequest request = transferRequest(target, m_core.getUserAgent());
    const std::string type = next->getType().empty() ? "application" : next->getType();
    const std::string subtype = next->getSubtype().empty() ? "octet-stream" : next->getSubtype();
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray::fromStdString(type + '/' + subtype));
    request.setHeader(QNetworkRequest::ContentLengthHeader, qulonglong(size));
    request.setRawHeader("Content-Disposition", dispositionFor(next->getName()));
    // The duration is taken as milliseconds and rounded up to whole seconds: 1500 gives 2499 /
    // 1000 = 2, and 2000 gives 2999 / 1000 = 2.
    if (next->isVoiceRecording())
        request.setRawHeader("X-Playing-Length", QByteArray::number((next->getFileDuration() + 999) / 1000));
    transfer->content = next;
    transfer->reply = network().post(request, device);
    // The body is read while the request runs, so the device must live as long as the reply; as
    // its child it is deleted with it.
    device->setParent(transfer->reply);
    // Weak, so the list alone decides how long the transfer lives and a late signal finds nothing
    // to work on.
    std::weak_ptr<Transfer> weak = transfer;
    QObject::connect(transfer->reply, &QNetworkReply::uploadProgress, transfer->reply, [weak](qint64 sent, qint64 total) {
        const auto t = weak.lock();
        const auto m = t ? t->message.lock() : nullptr;
        // Qt reports a total of -1 when the size is unknown and may report 0 at the end; neither
        // is passed on as progress.
        if (!m || total <= 0)
            return;
        const auto content = t->content;
        m->notify([content, sent, total](const std::shared_ptr<ChatMessage> &msg, ChatMessageListener &l) {
            l.onFileTransferProgressIndication(msg, content, size_t(sent), size_t(total));
        });
    });
    QObject::connect(transfer->reply, &QNetworkReply::finished, transfer->reply, [this, weak] {
        const auto t = weak.lock();
        if (!t || !t->reply)
            return;
        QNetworkReply *reply = std::exchange(t->reply, nullptr);
        // Deleted later because this code runs inside one of the reply's own signals. The reply
        // can still be read below.
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Status 0 means that no HTTP answer came at all. With a status, an error is reported by
        // its number in the next check, and so is a redirect, which is not followed.
        if (reply->error() != QNetworkReply::NoError && status == 0) {
            finishUpload(t, false, "the server cannot be reached: " + reply->errorString().toStdString());
            return;
        }
        if (status != 200 && status != 201) {
            finishUpload(t, false, "the server answered " + std::to_string(status));
            return;
        }
        // One byte more than allowed is read, which tells an answer that just fits from one that
        // is too long.
        const QByteArray body = reply->read(kMaxAnswerBytes + 1);
        const auto description = body.size() > kMaxAnswerBytes ? std::nullopt
                                                                 : FileTransferDescription::parse(body.toStdString());
        if (!description || !sameOrigin(QUrl(QString::fromStdString(description->url)), server())) {
            finishUpload(t, false, "the server's answer is no file description of its own");
            return;
        }
        // The address marks this file as sent, so the next uploadNext() moves on. Without it the
        // same file would be posted again.
        t->content->setFileTransferUrl(description->url);
        t->content->setFileTransferExpiry(description->until);
        uploadNext(t);
    });
}

void FileTransfers::finishUpload(const std::shared_ptr<Transfer> &transfer, bool ok, const std::string &why) {
    if (!ok)
        transferLog(LogLevel::Warning, "upload failed: " + why);
    // Removed from the list before done runs, so the callback finds this transfer over and may
    // start another. Taking done out of the transfer makes sure it is called once.
    forget(transfer);
    if (auto done = std::exchange(transfer->done, nullptr))
        done(ok);
}

// The caller must have set the target path beforehand. False means that nothing was started and
// the message state is untouched; true means that the download runs, and its outcome comes through
// the message state.
bool FileTransfers::download(const std::shared_ptr<ChatMessage> &message, const std::shared_ptr<Content> &content) {
    if (!message || !content || !content->isFileTransfer() || content->getFilePath().empty())
        return false;
    const QUrl origin = server();
    const QUrl url(QString::fromStdString(content->getFileTransferUrl()), QUrl::StrictMode);
    if (origin.isEmpty()) {
        transferLog(LogLevel::Warning, "download refused: no file-sharing server is configured");
        return false;
    }
    if (!FileTransferDescription::isUsableUrl(content->getFileTransferUrl()) || !sameOrigin(url, origin)) {
        transferLog(LogLevel::Warning, "download refused: the file is not on the account's file-sharing server");
        return false;
    }
    if (content->getFileSize() > kMaxDownloadBytes) {
        transferLog(LogLevel::Warning, "download refused: the announced file is larger than a transfer may be");
        return false;
    }
    for (const auto &t : m_transfers)
        if (t->content == content)
            return true; // already under way
    auto transfer = std::make_shared<Transfer>();
    transfer->message = message;
    transfer->content = content;
    transfer->announced = content->getFileSize();
    // A name of its own beside the target, never a file already there (which is left alone),
    // and never a type the profile keeps plain (see EncryptedOpenPolicy's exempt types).
    for (int attempt = 0; attempt < 8 && transfer->stagingPath.empty(); ++attempt) {
        // Lying in the target's directory, the staging file can later be moved into place by a
        // plain rename, without copying.
        const std::string candidate = content->getFilePath() + ".part-" + randomHex(8);
        if (::access(candidate.c_str(), F_OK) != 0)
            transfer->stagingPath = candidate;
    }
    if (transfer->stagingPath.empty()) {
        transferLog(LogLevel::Warning, "download refused: no free staging name beside the file");
        return false;
    }
    transfer->file = vxkt_file_open(nullptr, transfer->stagingPath.c_str(), "w");
    if (!transfer->file) {
        transferLog(LogLevel::Warning, "download refused: the file cannot be written: " + vxkt_file_last_error());
        return false;
    }
    // In the list before the state changes, so code reacting to the change already finds
    // inProgress() true.
    m_transfers.push_back(transfer);
    message->setState(ChatMessage::State::FileTransferInProgress);
    transfer->reply = network().get(transferRequest(url, m_core.getUserAgent()));
    std::weak_ptr<Transfer> weak = transfer;
    // Refuses a wrong answer as soon as its headers are in, before the body is written. A missing
    // length is accepted here, since the bytes are counted as they arrive.
    QObject::connect(transfer->reply, &QNetworkReply::metaDataChanged, transfer->reply, [weak] {
        const auto t = weak.lock();
        if (!t || !t->reply || t->failed)
            return;
        const int status = t->reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QVariant length = t->reply->header(QNetworkRequest::ContentLengthHeader);
        if (status != 200) {
            t->failed = true;
            t->failure = "the server answered " + std::to_string(status);
        } else if (length.isValid() && length.toULongLong() != t->announced) {
            t->failed = true;
            t->failure = "the server's length is not the announced size";
        }
        // Not from inside the reply's own header signal, which the network layer does not expect.
        if (t->failed)
            QMetaObject::invokeMethod(t->reply, &QNetworkReply::abort, Qt::QueuedConnection);
    });
    QObject::connect(transfer->reply, &QNetworkReply::readyRead, transfer->reply, [weak] {
        const auto t = weak.lock();
        if (!t || !t->reply || t->failed)
            return;
        while (t->reply->bytesAvailable() > 0) {
            const QByteArray chunk = t->reply->read(64 * 1024);
            // Checked before writing: with 100 bytes announced and 90 received, a chunk of 16
            // would make 106 and ends the download, so the staging file never grows beyond the
            // announced size.
            if (t->received + uint64_t(chunk.size()) > t->announced) {
                t->failed = true;
                t->failure = "the body is longer than the announced size";
                // The abort runs the finished handler at once, which clears t->reply and closes
                // the file. The loop must not go on after it, hence the return.
                t->reply->abort();
                return;
            }
            // The bytes received so far are also the offset to write at. A short write counts as a
            // failure, since it would leave a gap before the next chunk.
            if (vxkt_file_write(t->file, chunk.constData(), size_t(chunk.size()), int64_t(t->received)) != chunk.size()) {
                t->failed = true;
                t->failure = "the file cannot be written";
                t->reply->abort();
                return;
            }
            t->received += uint64_t(chunk.size());
        }
        // An empty file counts as 100 percent, which avoids dividing by zero. For 150 of 400 bytes
        // this gives 37; listeners hear only of a changed percentage, not of each chunk.
        const int percent = t->announced ? int(t->received * 100 / t->announced) : 100;
        const auto m = t->message.lock();
        if (m && percent != t->lastPercent) {
            t->lastPercent = percent;
            const auto content = t->content;
            const size_t offset = size_t(t->received), total = size_t(t->announced);
            m->notify([content, offset, total](const std::shared_ptr<ChatMessage> &msg, ChatMessageListener &l) {
                l.onFileTransferProgressIndication(msg, content, offset, total);
            });
        }
    });
    QObject::connect(transfer->reply, &QNetworkReply::finished, transfer->reply, [this, weak] {
        const auto t = weak.lock();
        if (!t || !t->reply)
            return;
        QNetworkReply *reply = std::exchange(t->reply, nullptr);
        reply->deleteLater();
        // Asked before the reply's error, which after our own abort would hide the real reason.
        if (t->failed) {
            finishDownload(t, false, t->failure);
            return;
        }
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() != QNetworkReply::NoError || status != 200) {
            finishDownload(t, false, status ? "the server answered " + std::to_string(status)
                                            : "the server cannot be reached: " + reply->errorString().toStdString());
            return;
        }
        // More than announced was stopped while reading, so a difference here means that bytes are
        // missing.
        if (t->received != t->announced) {
            finishDownload(t, false, "the body is shorter than the announced size");
            return;
        }
        finishDownload(t, true, {});
    });
    return true;
}

// The end of each started download. The order matters: the seal is checked while the file is open,
// the file is closed before it is renamed or deleted, and listeners are told last.
void FileTransfers::finishDownload(const std::shared_ptr<Transfer> &transfer, bool ok, const std::string &why) {
    forget(transfer);
    vxkt_file *file = std::exchange(transfer->file, nullptr);
    // With an encrypted profile a received file is kept only sealed.
    const bool mustSeal = vxkt_vfs_get_default() == vexkit::vxEncryptedVfs;
    // This case logs its own message; why is empty on the way here, so the general failure line
    // below stays silent.
    if (ok && mustSeal && !vxkt_file_is_encrypted(file)) {
        ok = false;
        transferLog(LogLevel::Error, "download not kept: the file layer did not seal it");
    }
    // Closed on failure too. The result counts, as a write error may show only when the file is
    // closed.
    const bool written = file && vxkt_file_close(file) == 0;
    const std::string path = transfer->content->getFilePath();
    // The rename puts the complete file at the target in one step, so a partly written file is
    // never seen there.
    if (ok && (!written || std::rename(transfer->stagingPath.c_str(), path.c_str()) != 0)) {
        ok = false;
        transferLog(LogLevel::Warning, "download not kept: the file cannot be written");
    } else if (!ok && !why.empty()) {
        transferLog(LogLevel::Warning, "download failed: " + why);
    }
    const auto message = transfer->message.lock();
    const auto content = transfer->content;
    if (!ok) {
        ::unlink(transfer->stagingPath.c_str());
        // No file exists for this content now. As download() refuses an empty path, a new attempt
        // must set one first.
        content->setFilePath({});
        if (message)
            message->setState(ChatMessage::State::FileTransferError);
        return;
    }
    // Downloaded: the content is a local file from now on.
    content->setFileTransfer(false);
    // With the message gone the file stays at its target, but nothing is saved or reported.
    if (!message)
        return;
    // Saved first, so that whoever reacts to the new state or the notification finds the stored
    // message up to date.
    message->save();
    message->setState(ChatMessage::State::FileTransferDone);
    message->notify([content](const std::shared_ptr<ChatMessage> &m, ChatMessageListener &l) { l.onFileTransferTerminated(m, content); });
}

// Ends each running transfer of the message. It walks a copy of the list, because an abort leads
// through the finished handler to forget(), which removes the entry while the loop is still going.
void FileTransfers::cancel(const std::shared_ptr<ChatMessage> &message) {
    for (const auto &transfer : std::list(m_transfers)) {
        if (transfer->message.lock() != message)
            continue;
        if (QNetworkReply *reply = transfer->reply) {
            // Only the download's finished handler reads these two fields; an upload goes by the
            // reply's own error.
            transfer->failed = true;
            transfer->failure = "cancelled";
            reply->abort(); // finished runs now and ends it
        }
    }
}

} // namespace tavrel
