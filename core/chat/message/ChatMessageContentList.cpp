/*
 * Fills a list model with the contents of one chat message or with files the user attaches, and
 * gives QML a handle for each row. Setting a message emits lUpdate, which runs reload(). Attaching
 * takes three steps: addFiles() copies the files into the download folder in the GUI thread, the
 * SDK thread turns the copies into contents, and the GUI thread appends these as rows and shows
 * the errors. Removing a row or clearing the list goes by the path of each content and deletes
 * only files that lie in that folder.
 */
#include "ChatMessageContentList.h"

#include "core/IGuiApplicationPort.h"
#include "core/chat/message/ChatMessageContentGui.h"
#include "core/chat/message/ChatMessageCore.h"
#include "core/chat/message/ChatMessageGui.h"
#include "core/setting/SettingsCore.h"
#include "model/chat/ChatDownloadName.h"
#include "model/core/CoreModel.h"
#include "tool/Utils.h"
#include "tool/constants/Constants.h"
#include "tool/paths/Paths.h"
#include "tool/thread/Thread.h"

#include "sdk/Content.h"
#include "sdk/Core.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJSEngine>
#include <QMimeDatabase>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(ChatMessageContentList)

namespace {
// A negative n stands for a text without a count. Qt fills in %n in a translated text, so only the
// English fallback needs it done here: "%n file was ignored" with 1 becomes "1 file was ignored".
QString contentListText(const char *id, const char *english, int n = -1) {
    const QString translated = QCoreApplication::translate("ChatMessageContentList", id, nullptr, n);
    if (translated != QLatin1String(id))
        return translated;
    QString text = QString::fromUtf8(english);
    if (n >= 0)
        text.replace(u"%n"_s, QString::number(n));
    return text;
}

void showAttachError(const QString &text) {
    Utils::showInformationPopup(contentListText("popup_error_title", "Error adding file"), text, false);
}
} // namespace

QSharedPointer<ChatMessageContentList> ChatMessageContentList::create() {
    QSharedPointer<ChatMessageContentList> list(new ChatMessageContentList(), &QObject::deleteLater);
    // The link needs a shared pointer to the list, which does not exist yet inside the
    // constructor; hence this second step.
    list->setSelf(list);
    return list;
}

ChatMessageContentList::ChatMessageContentList(QObject *parent) : ListProxy(parent) {
    Thread::mustBeInMainThread(getClassName());
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
}

ChatMessageContentList::~ChatMessageContentList() {
    Thread::mustBeInMainThread(u"~ChatMessageContentList"_s);
}

void ChatMessageContentList::setSelf(const QSharedPointer<ChatMessageContentList> &self) {
    m_link = SafeConnection<ChatMessageContentList, CoreModel>::create(self, CoreModel::getInstance());
    // Direct connections run the slot inside the emit, so reload() has finished by the time "emit
    // lUpdate()" returns.
    connect(this, &ChatMessageContentList::lUpdate, this, &ChatMessageContentList::reload, Qt::DirectConnection);
    connect(this, &ChatMessageContentList::lAddFiles, this, &ChatMessageContentList::addFiles, Qt::DirectConnection);
    emit lUpdate();
}

QString ChatMessageContentList::downloadFolder() {
    IGuiApplicationPort *app = IGuiApplicationPort::instance();
    if (const auto settings = app ? app->getSettings() : nullptr)
        return settings->getDownloadFolder();
    // Used when there is no application or no settings object. addFiles() appends a file name
    // directly, so the folder has to end in a slash; cleanPath() removes one except for the root,
    // which is why it is tested before one is added.
    const QString folder = QDir::cleanPath(Paths::getDownloadDirPath());
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

void ChatMessageContentList::setChatMessageCore(const QSharedPointer<ChatMessageCore> &message) {
    if (m_message == message)
        return;
    m_message = message;
    // Goes out before the reload, so its receivers still find the rows of the former message.
    emit chatMessageChanged();
    emit lUpdate();
}

void ChatMessageContentList::setChatMessageGui(ChatMessageGui *message) {
    setChatMessageCore(message ? message->getSharedCore() : nullptr);
}

ChatMessageGui *ChatMessageContentList::getChatMessage() const {
    return m_message ? new ChatMessageGui(m_message) : nullptr;
}

void ChatMessageContentList::reload() {
    // A content can be in both the old and the new list, and connecting it again without this
    // would run its handlers twice. The null slot matches the lambda, which cannot be named. The
    // isFileChanged connection of attached files is left in place.
    for (const auto &content : getSharedList<ChatMessageContentCore>()) {
        if (!content)
            continue;
        disconnect(content.data(), &ChatMessageContentCore::wasDownloadedChanged, this, nullptr);
        disconnect(content.data(), &ChatMessageContentCore::thumbnailChanged, this, nullptr);
    }
    // Attached files are rows without a message to read them back from, so the rows are left as
    // they are.
    if (!m_message)
        return;
    const auto contents = m_message->getChatMessageContentList();
    for (const auto &content : contents) {
        ChatMessageContentCore *raw = content.data();
        // Captures the raw pointer because a shared one, held by the content's own connection,
        // would keep the content alive. The pointer is valid whenever the lambda runs, since the
        // content is the sender. The thumbnail then arrives through thumbnailChanged, which
        // reloads the list.
        connect(raw, &ChatMessageContentCore::wasDownloadedChanged, this, [raw](bool downloaded) {
            if (downloaded)
                emit raw->lCreateThumbnail(false);
        });
        connect(raw, &ChatMessageContentCore::thumbnailChanged, this, &ChatMessageContentList::lUpdate);
    }
    resetData(contents);
}

// Each path ends up as missing, over the limit, not copied or copied. Only the copies go on to the
// SDK thread, so the user's own files are neither sent nor changed.
void ChatMessageContentList::addFiles(const QStringList &paths) {
    Thread::mustBeInMainThread(log().arg(u"void ChatMessageContentList::addFiles(const QStringList&)"_s));
    const int present = rowCount();
    const QString folder = downloadFolder();
    int missing = 0, overLimit = 0, accepted = 0;
    QString lastMissing;
    QStringList notCopied;
    QStringList copies;
    for (const QString &path : paths) {
        if (!QFileInfo::exists(path)) {
            ++missing;
            lastMissing = path;
            continue;
        }
        // Missing files were skipped above and take no place, but an accepted file keeps its place
        // even if its copy fails. With a limit of 12, 10 rows present and 4 existing paths, two
        // are accepted and two are over the limit.
        if (present + accepted >= kMaxAttachments) {
            ++overLimit;
            continue;
        }
        ++accepted;
        bool free = false;
        const QString copy = Utils::getSafeFilePath(folder + QFileInfo(path).fileName(), &free);
        if (!free || copy.isEmpty()) {
            qWarning().noquote() << log().arg(u"Unable to create safe file path for: %1."_s.arg(QFileInfo(path).fileName()));
            notCopied << QFileInfo(path).fileName();
            continue;
        }
        // QFile::copy() does not overwrite: if a file has appeared under this name in the
        // meantime, the copy fails and is reported.
        if (!QFile::copy(path, copy)) {
            qWarning().noquote() << log().arg(u"Could not copy file into cache directory"_s);
            notCopied << QFileInfo(path).fileName();
            continue;
        }
        copies << copy;
    }
    // A single missing file is named, several are only counted.
    if (missing == 1)
        showAttachError(contentListText("popup_error_path_does_not_exist_message", "File was not found: %1").arg(lastMissing));
    else if (missing > 1)
        showAttachError(contentListText("popup_error_nb_files_not_found_message", "%1 files were not found").arg(missing));
    if (overLimit > 0)
        showAttachError(overLimit == 1 ? contentListText("popup_error_max_files_count_message", "You can send 12 files maximum at a time. %n file was ignored", 1)
                                 : contentListText("popup_error_max_files_count_message",
                                            "You can send 12 files maximum at a time. %n files were ignored", overLimit));
    // A file that cannot be put in the folder is not attached: nothing is ever sent without a file.
    for (const QString &name : std::as_const(notCopied))
        showAttachError(contentListText("popup_error_file_not_copied_message", "Could not put %1 in the download folder").arg(name));
    if (copies.isEmpty())
        return;

    // The work carries its own reference to the link, which it also needs for the way back to the
    // GUI thread.
    auto link = m_link;
    link->invokeToModel([this, link, copies]() {
        const auto coreModel = CoreModel::getInstance();
        const auto core = coreModel ? coreModel->getCore() : nullptr;
        QList<QSharedPointer<ChatMessageContentCore>> contents;
        QStringList errors;
        int tooLarge = 0, unsupported = 0;
        QString lastUnsupported;
        const QMimeDatabase mimes;
        if (core && !core->fileTransferAvailable()) {
            // Files travel through the account's file-sharing server: without one nothing can be
            // sent, so nothing is attached and the copies go again.
            qWarning().noquote() << log().arg(u"Unable to attach files: no file-sharing server is configured"_s);
            for (const QString &copy : copies)
                QFile::remove(copy);
            const QString error = contentListText("popup_error_no_file_server_message",
                                                  "Files cannot be sent: no file-sharing server is configured for this account");
            link->invokeToCore([error]() { showAttachError(error); });
            return;
        }
        for (const QString &copy : copies) {
            const QFileInfo info(copy);
            // A file of exactly the limit still passes.
            if (info.size() > Constants::FileSizeLimit) {
                qWarning().noquote() << log().arg(u"Unable to send file. (Size limit=%1)"_s.arg(Constants::FileSizeLimit));
                ++tooLarge;
                continue;
            }
            const QStringList mime = mimes.mimeTypeForFile(copy).name().split(u'/');
            // "image/png" splits into the type "image" and the subtype "png"; a name that does not
            // give two parts is refused. Without a core no content can be created, so each file is
            // then counted here as well.
            if (mime.size() != 2 || !core) {
                qWarning().noquote() << log().arg(u"Unable to get supported mime type for: `%1`."_s.arg(copy));
                ++unsupported;
                lastUnsupported = copy;
                continue;
            }
            auto content = core->createContent();
            content->setType(Utils::appStringToCoreString(mime.at(0)));
            content->setSubtype(Utils::appStringToCoreString(mime.at(1)));
            content->setSize(size_t(info.size()));
            content->setName(info.fileName().toStdString());
            content->setFilePath(Utils::appStringToCoreString(copy));
            // The constructor insists on the SDK thread, which is why the contents are made in
            // this step. It copies the name, path and size, so these have to be set before the
            // call.
            contents << ChatMessageContentCore::create(content, nullptr);
        }
        if (tooLarge > 0)
            errors << contentListText("popup_error_file_too_big_message",
                               "%n files were ignored cause they exceed the maximum size. (Size limit=%2)", tooLarge)
                          .arg(Constants::FileSizeLimit);
        if (unsupported == 1)
            errors << contentListText("popup_error_unsupported_file_message", "Unable to get supported mime type for: `%1`.").arg(lastUnsupported);
        else if (unsupported > 1)
            errors << contentListText("popup_error_unsupported_files_message", "Unable to get supported mime type for %1 files.").arg(unsupported);
        link->invokeToCore([this, contents, errors]() {
            for (const QString &error : errors)
                showAttachError(error);
            for (const auto &content : contents) {
                ChatMessageContentCore *raw = content.data();
                // reload() connects only the contents of a message, so an attached one gets its
                // refresh here. The row is looked up when the signal comes, because rows shift
                // when others are removed; a negative row means that the content has left the
                // list.
                connect(raw, &ChatMessageContentCore::isFileChanged, this, [this, raw]() {
                    int row = -1;
                    get(raw, &row);
                    if (row >= 0)
                        emit dataChanged(index(row, 0), index(row, 0));
                });
                add(QList<QSharedPointer<ChatMessageContentCore>>{content});
                emit raw->lCreateThumbnail(true);
            }
        });
    });
}

// Deletes only the file; the row and the content stay for the caller to handle. A null content or
// an empty path does nothing.
void ChatMessageContentList::deleteCopy(const QSharedPointer<ChatMessageContentCore> &content) {
    const QString path = content ? content->getFilePath() : QString();
    // Judged by the file's real place: a path that names the folder and climbs out, or a link
    // leading elsewhere, is left alone.
    if (path.isEmpty() || !ChatDownloadName::isInFolder(path, downloadFolder()))
        return;
    qInfo().noquote() << log().arg(u"Removing file from cache folder %1"_s.arg(path));
    QFile::remove(path);
}

bool ChatMessageContentList::remove(QSharedPointer<QObject> item) {
    if (!item)
        return false;
    // The path is needed, so the file goes before the row. An item of another type casts to null,
    // which deleteCopy() ignores.
    deleteCopy(item.objectCast<ChatMessageContentCore>());
    return ListProxy::remove(item);
}

void ChatMessageContentList::clearFilesFromCache() {
    // The files go first, while the rows still hold their paths.
    for (const auto &content : getSharedList<ChatMessageContentCore>())
        deleteCopy(content);
    resetData();
}

QVariant ChatMessageContentList::data(const QModelIndex &index, int role) const {
    // Only role 0, Qt::DisplayRole, is answered; other roles and rows outside the list give an
    // empty value.
    if (role != 0 || !index.isValid() || index.row() < 0 || index.column() < 0 || index.row() >= m_list.size())
        return {};
    const auto content = m_list.at(index.row()).objectCast<ChatMessageContentCore>();
    // The handle shares ownership of the content, so a handle still in use keeps its content alive
    // after the row is removed.
    return content ? QVariant::fromValue(m_handles.keep(new ChatMessageContentGui(content))) : QVariant();
}
