/*
 * Handles one content of a message: it announces the file's path and thumbnail, starts its
 * download, opens it, copies it elsewhere or deletes it. The path stored in the SDK's content is
 * the shared state: downloadFile sets it before the transfer, and createThumbnail, openFile and
 * saveAs read it back. An empty path therefore means there is no local file, and openFile then
 * turns to downloadFile. Failures are told through return values, an optional error text or a log
 * line.
 */
#include "ChatMessageContentModel.h"

#include "model/chat/ChatDownloadName.h"
#include "model/chat/ChatMessageModel.h"

#include "sdk/Content.h"
#include "tool/Utils.h"
#include "tool/constants/Constants.h"
#include "tool/enum/TavrelEnums.h"
#include "tool/thread/Thread.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QMetaEnum>
#include <QSaveFile>
#include <QUrl>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(ChatMessageContentModel)

namespace {
// tr hands back the id itself when no translation is loaded; the English text then stands in, so
// users do not see a bare id.
QString contentText(const char *id, const char *english) {
    const QString translated = ChatMessageContentModel::tr(id);
    return translated == QLatin1String(id) ? QString::fromUtf8(english) : translated;
}

void openLocal(const QString &path) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
} // namespace

ChatMessageContentModel::ChatMessageContentModel(std::shared_ptr<tavrel::Content> content,
                                                 std::shared_ptr<ChatMessageModel> chatMessageModel)
    : m_content(std::move(content)), m_chatMessageModel(std::move(chatMessageModel)) {
    if (m_content && (m_content->isFile() || m_content->isFileEncrypted() || m_content->isFileTransfer()))
        createThumbnail();
    // The state is read anew from the message model when its signal arrives, rather than taken
    // from the signal's arguments. With this as context, the connection ends with the object.
    if (m_chatMessageModel)
        connect(m_chatMessageModel.get(), &ChatMessageModel::msgStateChanged, this,
                [this]() { emit messageStateChanged(m_chatMessageModel->getState()); });
}

ChatMessageContentModel::~ChatMessageContentModel() {
    Thread::mustBeInTavrelThread(u"~ChatMessageContentModel"_s);
}

void ChatMessageContentModel::createThumbnail() {
    const QString path = m_content ? Utils::coreStringToAppString(m_content->getFilePath()) : QString();
    if (path.isEmpty())
        return;
    // A path alone does not count as downloaded: a regular file must be there, so a transfer whose
    // file does not exist yet is announced as false.
    emit wasDownloadedChanged(m_content, QFileInfo(path).isFile());
    emit thumbnailChanged(u"image://%1/%2"_s.arg(QLatin1String(kThumbnailProviderId), path));
    emit filePathChanged(m_content, path);
}

bool ChatMessageContentModel::downloadFile(const QString &name, QString *errorMessage) {
    // Returns false so that each failing branch can fill in the reason and leave in one statement;
    // a caller that passed no errorMessage just gets the false.
    auto refuse = [errorMessage](const QString &text) {
        if (errorMessage)
            *errorMessage = text;
        return false;
    };
    const QString folder = ChatDownloadName::downloadFolder();
    qInfo().noquote() << u"try to download %1"_s.arg(folder + ChatDownloadName::safeName(name));
    if (!m_chatMessageModel)
        return refuse(contentText("download_error_object_doesnt_exist",
                                  "Internal error : message object associated to this content does not exist anymore !"));
    using State = tavrel::ChatMessage::State;
    const State state = m_chatMessageModel->getState();
    switch (state) {
    // A running transfer is answered before the path is touched. Going on would pick a new free
    // name and repoint the content while its file is still being written.
    case State::FileTransferInProgress:
        return true;
    case State::Delivered:
    case State::FileTransferError:
    case State::FileTransferDone:
    case State::DeliveredToUser:
    case State::Displayed:
    case State::FileTransferCancelling:
        break;
    default: {
        const auto mirrored = TavrelEnums::fromTavrel(state);
        qWarning().noquote() << u"Wrong message state when requesting downloading, state= %1"_s.arg(
            QLatin1String(QMetaEnum::fromType<TavrelEnums::ChatMessageState>().valueToKey(int(mirrored))));
        return refuse(contentText("download_file_server_error", "Error while trying to download content : %1")
                          .arg(TavrelEnums::toString(mirrored)));
    }
    }
    // The peer's name is taken as a plain name in the folder, never as a path.
    const QString path = ChatDownloadName::pathInFolder(folder, name);
    if (path.isEmpty()) {
        qWarning().noquote() << u"Unable to create safe file path for: %1."_s.arg(name);
        return refuse(contentText("download_file_error_no_safe_file_path", "Unable to create safe file path for: %1").arg(name));
    }
    // downloadContent is given the content and no path, so the target has to be set on the content
    // before that call.
    m_content->setFilePath(Utils::appStringToCoreString(path));
    if (!m_content->isFileTransfer()) {
        qWarning().noquote() << u"file transfer is not available"_s;
        return refuse(contentText("download_file_error_file_transfer_unavailable",
                                  "This file was already downloaded and is no more on the server. Your peer have to resend it if "
                                  "you want to get it"));
    }
    if (m_content->getFileSize() > size_t(Constants::FileSizeLimit)) {
        // Shown with its name and size, never fetched.
        qWarning().noquote() << log().arg(u"announced file over the size limit, not downloaded"_s);
        // The path is cleared again because openFile takes a non-empty one as a local file; left
        // in place, it would name a file that was not fetched.
        m_content->setFilePath({});
        return refuse(contentText("download_file_error_too_large", "%1 is larger than files may be (%2 bytes): it is not downloaded")
                          .arg(name)
                          .arg(Constants::FileSizeLimit));
    }
    if (m_content->getName().empty()) {
        qWarning().noquote() << u"content name is null, can't download it !"_s;
        return refuse(contentText("download_file_error_null_name", "Content name is null, can't download it !"));
    }
    qInfo().noquote() << log().arg(u"Download file : %1"_s.arg(name));
    const auto message = m_chatMessageModel->getMonitor();
    if (message && message->downloadContent(m_content)) {
        qInfo().noquote() << log().arg(u"Download succeed : %1"_s.arg(name));
        return true;
    }
    // Nothing was started: the content names no file that will never come.
    m_content->setFilePath({});
    qWarning().noquote() << u"Unable to download file of entry %1."_s.arg(name);
    return refuse(contentText("download_file_error_unable_to_download", "Unable to download file of entry %1").arg(name));
}

void ChatMessageContentModel::openFile(const QString &name, bool wasDownloaded, bool showDirectory) {
    const QString path = m_content ? Utils::coreStringToAppString(m_content->getFilePath()) : QString();
    const auto message = m_chatMessageModel ? m_chatMessageModel->getMonitor() : nullptr;
    // A received message that is not yet downloaded goes to downloadFile, and so does a content
    // without a path. An outgoing message with a path is opened even when wasDownloaded is false,
    // since its file is already on this device.
    if (m_chatMessageModel && ((!wasDownloaded && message && !message->isOutgoing()) || path.isEmpty())) {
        downloadFile(name);
        return;
    }
    const QFileInfo info(path);
    // When the file is gone, the folder it was in is opened instead of nothing at all.
    if (showDirectory || !info.exists()) {
        openLocal(info.absolutePath());
        return;
    }
    // A file sealed with the profile goes to the desktop's viewer as a plain copy in the
    // owner-only folder of plain copies (emptied at the next start), never as its ciphertext.
    QString shown = info.absoluteFilePath();
    if (m_content->isFileEncrypted()) {
        shown = Utils::coreStringToAppString(m_content->exportPlainFile());
        if (shown.isEmpty()) {
            qWarning().noquote() << log().arg(u"no plain copy of the file could be made to open it"_s);
            return;
        }
    }
    // If the desktop cannot open the file, its folder is shown: the folder of the stored file, not
    // that of the plain copy.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(shown)))
        openLocal(info.absolutePath());
}

bool ChatMessageContentModel::saveAs(const QString &path) {
    // A non-empty export is treated as a temporary copy that this method must delete at the end,
    // whether or not saving worked. With an empty one the stored file itself is read, and
    // temporary stays false so that it is not deleted.
    QString source = m_content ? Utils::coreStringToAppString(m_content->exportPlainFile()) : QString();
    const bool temporary = !source.isEmpty();
    if (!temporary)
        source = m_content ? Utils::coreStringToAppString(m_content->getFilePath()) : QString();
    if (source.isEmpty()) {
        emit fileSavedChanged(false);
        return false;
    }
    // The path arrives percent-encoded: "a%20b.pdf" is saved as "a b.pdf".
    const QString destination = QUrl::fromPercentEncoding(path.toUtf8());
    bool ok = false;
    {
        // Written beside the target and renamed over it: an old file is replaced whole or kept.
        QFile in(source);
        QSaveFile out(destination);
        if (in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly)) {
            ok = true;
            // A 150 KiB file is copied in chunks of 64, 64 and 22 KiB. An empty read before the
            // end or a short write clears ok, commit is then skipped and QSaveFile drops what it
            // wrote. An empty source skips the loop and is saved as an empty file.
            while (ok && !in.atEnd()) {
                const QByteArray chunk = in.read(64 * 1024);
                ok = !chunk.isEmpty() && out.write(chunk) == chunk.size();
            }
            ok = ok && out.commit();
        }
    }
    // The source was closed at the end of the block above; Windows, for one, does not delete a
    // file that is still open.
    if (temporary)
        QFile::remove(source);
    emit fileSavedChanged(ok);
    return ok;
}

void ChatMessageContentModel::cancelDownloadFile() {
    if (m_chatMessageModel && m_chatMessageModel->getMonitor())
        m_chatMessageModel->getMonitor()->cancelFileTransfer();
}

void ChatMessageContentModel::removeDownloadedFile(const QString &path) {
    if (path.isEmpty())
        return;
    // The path comes from the caller and not from m_content, so it is checked against the download
    // folder before anything is deleted.
    if (!ChatDownloadName::isInFolder(path, ChatDownloadName::downloadFolder())) {
        qWarning().noquote() << log().arg(u"not removed: the file is not in the download folder"_s);
        return;
    }
    QFile::remove(path);
}
