/*
 * Copies what the UI shows of one SDK content into plain members while still in the SDK thread,
 * then carries requests and notices between the two threads. create() builds the object, wires it
 * through setSelf() and only then moves it to the GUI thread. After that a request signal leads to
 * work on the ChatMessageContentModel, and the model's notices come back as setter calls or, for
 * the message state, as a signal. A text is judged plain or marked up once, at construction, while
 * its rich form is built when it is first read.
 */
#include "ChatMessageContentCore.h"

#include "core/conference/ConferenceInfoCore.h"
#include "core/conference/ConferenceInfoGui.h"
#include "model/chat/ChatMessageContentModel.h"
#include "model/chat/ChatMessageModel.h"
#include "model/tool/ToolModel.h"
#include "tool/Utils.h"
#include "tool/thread/Thread.h"

#include "sdk/ChatMessage.h"
#include "sdk/Content.h"
#include "sdk/Factory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJSEngine>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(ChatMessageContentCore)

namespace {
// The lookup returns the id itself when no translation is found, so an unchanged id means that the
// English text has to be used.
QString contentText(const char *id, const char *english) {
    const QString translated = QCoreApplication::translate("ChatMessageContentCore", id);
    return translated == QLatin1String(id) ? QString::fromUtf8(english) : translated;
}

bool isRegularFile(const QString &path) {
    return !path.isEmpty() && QFileInfo(path).isFile();
}
} // namespace

QSharedPointer<ChatMessageContentCore> ChatMessageContentCore::create(const std::shared_ptr<tavrel::Content> &content,
                                                                      std::shared_ptr<ChatMessageModel> message) {
    // deleteLater leaves the deletion to the event loop of the thread the object lives in, so the
    // last reference may be dropped in another thread.
    QSharedPointer<ChatMessageContentCore> core(new ChatMessageContentCore(content, std::move(message)), &QObject::deleteLater);
    core->setSelf(core);
    // The move comes last because a QObject can only be pushed away by the thread it lives in.
    if (QThread *gui = Thread::getApplicationThread())
        core->moveToThread(gui);
    return core;
}

ChatMessageContentCore::ChatMessageContentCore(const std::shared_ptr<tavrel::Content> &content, std::shared_ptr<ChatMessageModel> message) {
    Thread::mustBeInTavrelThread(getClassName());
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
    // Without a content the members keep their defaults and no model is made, which in turn makes
    // setSelf() return before it connects anything.
    if (!content)
        return;
    const QString path = Utils::coreStringToAppString(content->getFilePath());
    m_name = Utils::coreStringToAppString(content->getName());
    // baseName() stops at the first dot: a nameless content stored as /tmp/photo.tar.gz gets the
    // name "photo".
    if (m_name.isEmpty() && !path.isEmpty())
        m_name = QFileInfo(path).baseName();
    m_filePath = QDir::fromNativeSeparators(path);
    m_isFile = content->isFile();
    m_isFileEncrypted = content->isFileEncrypted();
    m_isFileTransfer = content->isFileTransfer();
    m_isCalendar = content->isIcalendar();
    if (m_isCalendar)
        // An invitation that does not read gives no meeting (create would make a new one).
        if (const auto info = tavrel::Factory::get()->createConferenceInfoFromIcalendarContent(content))
            m_conferenceInfo = ConferenceInfoCore::create(info);
    m_isMultipart = content->isMultipart();
    m_isText = content->isText();
    m_isVoiceRecording = content->isVoiceRecording();
    m_isVideo = Utils::isVideo(m_filePath);
    m_fileSize = qulonglong(content->getFileSize());
    m_fileDuration = content->getFileDuration();
    m_utf8Text = Utils::coreStringToAppString(content->getUtf8Text());
    // The room's participants are read here, in the SDK thread, for the mentions of the text;
    // only a text with an "@" can hold one.
    if (m_isText && m_utf8Text.contains(u'@') && message && message->getMonitor())
        m_mentions = ToolModel::getMentionTargets(message->getMonitor()->getChatRoom());
    // Needs m_utf8Text and m_mentions, so both are filled in before this call.
    if (m_isText)
        readPlainForm();
    // Asked of the disk, not of the SDK: a path whose file is gone counts as not downloaded.
    // setSelf() relies on this value to decide on the first thumbnail request.
    m_wasDownloaded = isRegularFile(m_filePath);
    m_thumbnail = thumbnailOf(m_filePath);
    // Comes last because the message is moved away here, after the mentions were read through it.
    m_contentModel = Utils::makeQObject_ptr<ChatMessageContentModel>(content, std::move(message));
}

ChatMessageContentCore::~ChatMessageContentCore() = default;

// An empty path gives an empty URL. Both values go in with a single arg() call, so a "%1" inside
// the path is kept as it is and not replaced in turn.
QUrl ChatMessageContentCore::thumbnailOf(const QString &path) {
    if (path.isEmpty())
        return {};
    return QUrl(u"image://%1/%2"_s.arg(QLatin1String(ChatMessageContentModel::kThumbnailProviderId), path));
}

// The encoder runs without a searched part, since that part can change later; isPlainText() tests
// it against m_plainText at each read.
void ChatMessageContentCore::readPlainForm() {
    // The colour only goes into a link's style: any colour tells whether there is markup.
    const QString rich = Utils::encodeTextToRichFormat(m_utf8Text, QColor(Qt::black), QString(), false, m_mentions);
    // These two strings have to match the paragraph that the encoder writes, character for
    // character. With any difference every text counts as marked up: isPlainText() is then false
    // and m_plainText stays empty.
    const QString open = u"<p style='white-space: pre-wrap;'>"_s;
    const QString close = u"</p>"_s;
    // For "hello" only the word itself is left between the two strings, so there is no markup. A
    // link or a line break leaves an opening angle bracket there, and the text then needs its rich
    // form.
    m_textNeedsMarkup = !rich.startsWith(open) || !rich.endsWith(close)
                        || rich.mid(open.size(), rich.size() - open.size() - close.size()).contains(u'<');
    if (!m_textNeedsMarkup) {
        // Without a line break, only the blanks that end the text are left out of its rich form.
        QString plain = m_utf8Text;
        // "ok" followed by two blanks becomes "ok", and a text of blanks alone becomes empty.
        while (!plain.isEmpty() && plain.back().isSpace())
            plain.chop(1);
        m_plainText = plain;
    }
    m_isOnlyEmojis = Utils::isOnlyEmojis(m_utf8Text);
}

// A match has to be highlighted, which plain text cannot do: with "LO" searched, "Hello" stops
// being plain, while with "xyz" it stays so.
bool ChatMessageContentCore::isPlainText() const {
    return m_isText && !m_textNeedsMarkup
           && (m_searchedTextPart.isEmpty() || !m_plainText.contains(m_searchedTextPart, Qt::CaseInsensitive));
}

QString ChatMessageContentCore::getRichFormatText() const {
    // A form given to setRichFormatText() clears the flag as well, so it is returned untouched
    // until the searched part changes.
    if (m_richFormatDirty) {
        // Escaped before any markup goes in: peer text never becomes markup of its own.
        m_richFormatText =
            Utils::encodeTextToRichFormat(m_utf8Text, Utils::getDefaultStyleColor(u"info_500_main"_s), m_searchedTextPart, false,
                                          m_mentions);
        m_richFormatDirty = false;
    }
    return m_richFormatText;
}

ConferenceInfoGui *ChatMessageContentCore::getConferenceInfoGui() const {
    return m_conferenceInfo ? new ConferenceInfoGui(m_conferenceInfo) : nullptr;
}

// Needs the shared pointer, so it runs after the constructor. The lambdas take copies of names,
// paths and flags before they cross over, so that neither thread reads what the other may be
// changing.
void ChatMessageContentCore::setSelf(const QSharedPointer<ChatMessageContentCore> &self) {
    if (!m_contentModel)
        return;
    m_connection = SafeConnection<ChatMessageContentCore, ChatMessageContentModel>::create(self, m_contentModel);
    // The lambdas capture this copy and not the member, so the connection object lives as long as
    // any of them.
    auto connection = m_connection;
    ChatMessageContentModel *model = m_contentModel.get();
    auto toModel = [connection, model](std::function<void(ChatMessageContentModel *)> work) {
        connection->invokeToModel([model, work]() { work(model); });
    };
    auto toCore = [connection](std::function<void()> work) { connection->invokeToCore(std::move(work)); };

    connection->connectFromCore(&ChatMessageContentCore::lCreateThumbnail,
                                [toModel](bool) { toModel([](ChatMessageContentModel *m) { m->createThumbnail(); }); });
    connection->connectFromModel(&ChatMessageContentModel::thumbnailChanged,
                                 [this, toCore](QString url) { toCore([this, url]() { setThumbnail(QUrl(url)); }); });
    // downloadFile() reports a failure by returning false. Its own error text is shown if it gives
    // one, otherwise the default message with the file name. The popup is raised through toCore,
    // back on the GUI side.
    connection->connectFromCore(&ChatMessageContentCore::lDownloadFile, [this, toModel, toCore]() {
        const QString name = m_name;
        toModel([name, toCore](ChatMessageContentModel *m) {
            QString error;
            if (m->downloadFile(name, &error))
                return;
            toCore([error, name]() {
                const QString text =
                    error.isEmpty() ? contentText("download_file_default_error", "Error downloading file %1").arg(name) : error;
                Utils::showInformationPopup(contentText("info_popup_error_title", "Error"), text, false);
            });
        });
    });
    connection->connectFromModel(&ChatMessageContentModel::wasDownloadedChanged,
                                 [this, toCore](std::shared_ptr<tavrel::Content>, bool downloaded) {
                                     toCore([this, downloaded]() { setWasDownloaded(downloaded); });
                                 });
    connection->connectFromModel(&ChatMessageContentModel::filePathChanged,
                                 [this, toCore](std::shared_ptr<tavrel::Content> content, QString path) {
                                     // The flags are read before crossing over, so the content
                                     // itself is not used in the GUI thread; a null content makes
                                     // all three false.
                                     const bool file = content && content->isFile();
                                     const bool transfer = content && content->isFileTransfer();
                                     const bool encrypted = content && content->isFileEncrypted();
                                     toCore([this, file, transfer, encrypted, path]() {
                                         // A regular file on disk is enough, even if the SDK
                                         // content does not call itself a file. The path is set
                                         // last, so whoever reacts to filePathChanged finds the
                                         // flags up to date.
                                         setIsFile(file || isRegularFile(path));
                                         setIsFileTransfer(transfer);
                                         setIsFileEncrypted(encrypted);
                                         setFilePath(path);
                                     });
                                 });
    connection->connectFromCore(&ChatMessageContentCore::lCancelDownloadFile,
                                [toModel]() { toModel([](ChatMessageContentModel *m) { m->cancelDownloadFile(); }); });
    connection->connectFromCore(&ChatMessageContentCore::lOpenFile, [this, toModel](bool showDirectory) {
        // An empty path does not exist either, so a content that was never saved ends here with
        // the popup and the model is not asked.
        if (!QFileInfo::exists(m_filePath)) {
            Utils::showInformationPopup(
                contentText("popup_error_title", "Error"),
                contentText("popup_open_file_error_does_not_exist_message", "Could not open file : unknown path %1").arg(m_filePath), false);
            return;
        }
        const QString name = m_name;
        const bool downloaded = m_wasDownloaded;
        toModel([name, downloaded, showDirectory](ChatMessageContentModel *m) { m->openFile(name, downloaded, showDirectory); });
    });
    connection->connectFromModel(&ChatMessageContentModel::messageStateChanged, [this, toCore](tavrel::ChatMessage::State state) {
        // Converted to the UI's enum before crossing over. The state is not stored here, only
        // passed on.
        const auto mirrored = TavrelEnums::fromTavrel(state);
        toCore([this, mirrored]() { emit msgStateChanged(mirrored); });
    });
    // Asked for only after the connections above are made, so that a thumbnailChanged caused by it
    // finds its receiver.
    if (m_isFileTransfer && !m_wasDownloaded)
        toModel([](ChatMessageContentModel *m) { m->createThumbnail(); });
}

void ChatMessageContentCore::setFilePath(const QString &path) {
    if (m_filePath == path)
        return;
    m_filePath = path;
    emit filePathChanged();
}

void ChatMessageContentCore::setRichFormatText(const QString &text) {
    // While the flag is dirty the stored form is out of date, so an equal text is no reason to
    // return: it still has to be made the valid one.
    if (!m_richFormatDirty && m_richFormatText == text)
        return;
    m_richFormatText = text;
    m_richFormatDirty = false;
    // A rich form given from outside is what the text shows from now on.
    m_textNeedsMarkup = true;
    emit richFormatTextChanged();
}

void ChatMessageContentCore::setSearchedTextPart(const QString &part) {
    if (m_searchedTextPart == part)
        return;
    m_searchedTextPart = part;
    emit searchedTextPartChanged();
    // Marked stale before the signal, because a binding may call the getter during the emit and
    // would get the old form. The same signal makes QML read isPlainText again.
    m_richFormatDirty = true;
    emit richFormatTextChanged();
}

void ChatMessageContentCore::setIsFile(bool isFile) {
    if (m_isFile == isFile)
        return;
    m_isFile = isFile;
    emit isFileChanged();
}

void ChatMessageContentCore::setIsFileEncrypted(bool encrypted) {
    if (m_isFileEncrypted == encrypted)
        return;
    m_isFileEncrypted = encrypted;
    emit isFileEncryptedChanged();
}

void ChatMessageContentCore::setIsFileTransfer(bool transfer) {
    if (m_isFileTransfer == transfer)
        return;
    m_isFileTransfer = transfer;
    emit isFileTransferChanged();
}

void ChatMessageContentCore::setFileOffset(qulonglong offset) {
    if (m_fileOffset == offset)
        return;
    m_fileOffset = offset;
    emit fileOffsetChanged();
}

void ChatMessageContentCore::setThumbnail(const QUrl &thumbnail) {
    // Each thumbnailChanged of a message's content makes ChatMessageContentList reload its rows,
    // so an unchanged URL must not emit.
    if (m_thumbnail == thumbnail)
        return;
    m_thumbnail = thumbnail;
    emit thumbnailChanged();
}

void ChatMessageContentCore::setWasDownloaded(bool downloaded) {
    if (m_wasDownloaded == downloaded)
        return;
    m_wasDownloaded = downloaded;
    // The value travels with the signal: ChatMessageContentList asks for a new thumbnail when it
    // is true.
    emit wasDownloadedChanged(downloaded);
}
