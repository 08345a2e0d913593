// One content of a chat message in the SDK thread: its thumbnail and path for the UI, the
// message's state, downloading a received file into the download folder under a safe free name,
// opening it, saving a copy elsewhere, cancelling, deleting the downloaded file; SDK thread.
#pragma once

#include "tool/thread/AbstractObject.h"

#include "sdk/ChatMessage.h"

#include <QObject>
#include <QString>
#include <memory>

namespace tavrel {
class Content;
}

class ChatMessageModel;

// Received file names are the peer's text (ChatDownloadName keeps them to a plain name in the
// download folder); deletion and opening act on files in that folder by canonical path only.
class ChatMessageContentModel : public QObject, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

public:
    // The id of the thumbnail image provider the QML engine has ("image://thumbnail/<path>").
    static constexpr const char *kThumbnailProviderId = "thumbnail";

    ChatMessageContentModel(std::shared_ptr<tavrel::Content> content, std::shared_ptr<ChatMessageModel> chatMessageModel);
    ~ChatMessageContentModel() override;

    const std::shared_ptr<tavrel::Content> &getContent() const { return m_content; }
    std::shared_ptr<ChatMessageModel> getChatMessageModel() const { return m_chatMessageModel; }

    void createThumbnail();
    // True when the download started or already runs; false with the reason in errorMessage.
    bool downloadFile(const QString &name, QString *errorMessage = nullptr);
    void openFile(const QString &name, bool wasDownloaded, bool showDirectory);
    // Writes a plain copy to path (a temporary file renamed over it); opens nothing.
    bool saveAs(const QString &path);
    void cancelDownloadFile();
    // Deletes the file when it lies in the download folder; any other path is left alone.
    void removeDownloadedFile(const QString &path);

signals:
    void thumbnailChanged(QString thumbnail);
    void wasDownloadedChanged(std::shared_ptr<tavrel::Content> content, bool downloaded);
    void fileSavedChanged(bool success);
    void filePathChanged(std::shared_ptr<tavrel::Content> content, QString filePath);
    void messageStateChanged(tavrel::ChatMessage::State state);

private:
    std::shared_ptr<tavrel::Content> m_content;
    std::shared_ptr<ChatMessageModel> m_chatMessageModel;
};
