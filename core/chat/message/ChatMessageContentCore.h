// One content of a chat message as the UI sees it (a file, a voice recording, a meeting
// invitation or text) and its requests to the SDK; GUI thread (made in the SDK thread).
#pragma once

#include "core/conference/ConferenceInfoGui.h"
#include "tool/enum/TavrelEnums.h"
#include "tool/text/MentionTarget.h"
#include "tool/thread/AbstractObject.h"
#include "tool/thread/SafeConnection.h"

#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QUrl>
#include <memory>

namespace tavrel {
class Content;
}
class ChatMessageContentModel;
class ChatMessageModel;
class ConferenceInfoCore;
class ConferenceInfoGui;

// Everything QML reads is copied from the SDK content at construction or carried back by the
// model's notices; the model does the SDK work (thumbnail, download, open, cancel). Held through
// a QSharedPointer whose deleter calls deleteLater.
class ChatMessageContentCore : public QObject, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT
    // Its TavrelEnums properties must not bring that namespace's values into QML unscoped.
    Q_CLASSINFO("RegisterEnumClassesUnscoped", "false")
    Q_PROPERTY(QString name READ getName CONSTANT)
    Q_PROPERTY(QString filePath READ getFilePath WRITE setFilePath NOTIFY filePathChanged)
    Q_PROPERTY(QString utf8Text READ getUtf8Text CONSTANT)
    Q_PROPERTY(QString richFormatText READ getRichFormatText WRITE setRichFormatText NOTIFY richFormatTextChanged)
    // Whether the text shows the same as plain text (plainText) as it would in rich text: no
    // link, mention, line break or searched part to mark. A list shows such a text without
    // its rich form ever being made or parsed.
    Q_PROPERTY(bool isPlainText READ isPlainText NOTIFY richFormatTextChanged)
    Q_PROPERTY(QString plainText READ getPlainText CONSTANT)
    Q_PROPERTY(bool isOnlyEmojis READ isOnlyEmojis CONSTANT)
    Q_PROPERTY(QString searchTextPart READ getSearchedTextPart WRITE setSearchedTextPart NOTIFY searchedTextPartChanged)
    Q_PROPERTY(bool isFile READ isFile WRITE setIsFile NOTIFY isFileChanged)
    Q_PROPERTY(bool isFileEncrypted READ isFileEncrypted WRITE setIsFileEncrypted NOTIFY isFileEncryptedChanged)
    Q_PROPERTY(bool isFileTransfer READ isFileTransfer WRITE setIsFileTransfer NOTIFY isFileTransferChanged)
    Q_PROPERTY(bool isCalendar READ isCalendar CONSTANT)
    Q_PROPERTY(bool isMultipart READ isMultipart CONSTANT)
    Q_PROPERTY(bool isText READ isText CONSTANT)
    Q_PROPERTY(bool isVoiceRecording READ isVoiceRecording CONSTANT)
    Q_PROPERTY(bool isVideo READ isVideo NOTIFY isVideoChanged)
    Q_PROPERTY(qulonglong fileSize READ getFileSize CONSTANT)
    Q_PROPERTY(qulonglong fileOffset READ getFileOffset WRITE setFileOffset NOTIFY fileOffsetChanged)
    Q_PROPERTY(int fileDuration READ getFileDuration CONSTANT)
    Q_PROPERTY(QUrl thumbnail READ getThumbnail WRITE setThumbnail NOTIFY thumbnailChanged)
    Q_PROPERTY(bool wasDownloaded READ wasDownloaded WRITE setWasDownloaded NOTIFY wasDownloadedChanged)
    Q_PROPERTY(ConferenceInfoGui *conferenceInfo READ getConferenceInfoGui CONSTANT)

public:
    // SDK thread; message is null for an attachment being composed.
    static QSharedPointer<ChatMessageContentCore> create(const std::shared_ptr<tavrel::Content> &content,
                                                         std::shared_ptr<ChatMessageModel> message);
    ChatMessageContentCore(const std::shared_ptr<tavrel::Content> &content, std::shared_ptr<ChatMessageModel> message);
    ~ChatMessageContentCore() override;

    QString getName() const { return m_name; }
    QString getFilePath() const { return m_filePath; }
    QString getUtf8Text() const { return m_utf8Text; }
    QString getRichFormatText() const;
    bool isPlainText() const;
    QString getPlainText() const { return m_plainText; }
    bool isOnlyEmojis() const { return m_isOnlyEmojis; }
    QString getSearchedTextPart() const { return m_searchedTextPart; }
    bool isFile() const { return m_isFile; }
    bool isFileEncrypted() const { return m_isFileEncrypted; }
    bool isFileTransfer() const { return m_isFileTransfer; }
    bool isCalendar() const { return m_isCalendar; }
    bool isMultipart() const { return m_isMultipart; }
    bool isText() const { return m_isText; }
    bool isVoiceRecording() const { return m_isVoiceRecording; }
    bool isVideo() const { return m_isVideo; }
    qulonglong getFileSize() const { return m_fileSize; }
    qulonglong getFileOffset() const { return m_fileOffset; }
    int getFileDuration() const { return m_fileDuration; }
    QUrl getThumbnail() const { return m_thumbnail; }
    bool wasDownloaded() const { return m_wasDownloaded; }
    // A new handle over the meeting at every read; null without one.
    ConferenceInfoGui *getConferenceInfoGui() const;
    std::shared_ptr<ChatMessageContentModel> getContentModel() const { return m_contentModel; }

    void setFilePath(const QString &path);
    void setRichFormatText(const QString &text);
    Q_INVOKABLE void setSearchedTextPart(const QString &part);
    void setIsFile(bool isFile);
    void setIsFileEncrypted(bool encrypted);
    void setIsFileTransfer(bool transfer);
    void setFileOffset(qulonglong offset);
    void setThumbnail(const QUrl &thumbnail);
    void setWasDownloaded(bool downloaded);

signals:
    void filePathChanged();
    void richFormatTextChanged();
    void searchedTextPartChanged();
    void isFileChanged();
    void isFileEncryptedChanged();
    void isFileTransferChanged();
    void isVideoChanged();
    void fileOffsetChanged();
    void thumbnailChanged();
    void wasDownloadedChanged(bool downloaded);
    void msgStateChanged(TavrelEnums::ChatMessageState state);
    void lCreateThumbnail(bool force = false);
    void lDownloadFile();
    void lCancelDownloadFile();
    void lOpenFile(bool showDirectory = false);

private:
    void setSelf(const QSharedPointer<ChatMessageContentCore> &self);
    static QUrl thumbnailOf(const QString &path);
    void readPlainForm();

    QString m_name;
    QString m_filePath;
    QString m_utf8Text;
    // Made on first read in the GUI thread (the link colour is the style's), and again after a
    // search change.
    mutable QString m_richFormatText;
    mutable bool m_richFormatDirty = true;
    // Read in the SDK thread with the text: the text as the rich form shows it (line ends and
    // trailing blanks as the encoder leaves them), whether its rich form holds any markup, and
    // whether it is emoji alone.
    QString m_plainText;
    bool m_textNeedsMarkup = true;
    bool m_isOnlyEmojis = false;
    QString m_searchedTextPart;
    MentionTargets m_mentions;
    bool m_isFile = false;
    bool m_isFileEncrypted = false;
    bool m_isFileTransfer = false;
    bool m_isCalendar = false;
    bool m_isMultipart = false;
    bool m_isText = false;
    bool m_isVoiceRecording = false;
    bool m_isVideo = false;
    qulonglong m_fileSize = 0;
    qulonglong m_fileOffset = 0;
    int m_fileDuration = 0;
    QUrl m_thumbnail;
    bool m_wasDownloaded = false;
    QSharedPointer<ConferenceInfoCore> m_conferenceInfo;
    std::shared_ptr<ChatMessageContentModel> m_contentModel;
    QSharedPointer<SafeConnection<ChatMessageContentCore, ChatMessageContentModel>> m_connection;
};
