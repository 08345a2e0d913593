// One conversation for the UI, mirrored from its SDK room: title, addresses, flags, last
// message, unread count, composing, mute, ephemeral settings, participants; GUI thread (made in
// the SDK thread, where its handlers of the room's events run).
#pragma once

#include "core/chat/message/ChatMessageCore.h"
#include "core/chat/message/ChatMessageGui.h"
#include "core/chat/message/EventLogCore.h"
#include "core/conference/ParticipantCore.h"
#include "tool/enum/TavrelEnums.h"
#include "tool/thread/AbstractObject.h"
#include "tool/thread/SafeConnection.h"

#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <memory>

namespace tavrel {
class ChatRoom;
class Friend;
} // namespace tavrel
class ChatMessageContentCore;
class ChatMessageContentGui;
class ChatModel;
class ParticipantGui;
class CoreModel;

// Built by create() in the SDK thread, wired to its ChatModel and to CoreModel by setSelf(),
// then moved to the GUI thread. Requests of the UI are the l… signals (posted to the model);
// the model's answers and the room's events come back through the chat-model link. Every
// property but peerAddress is written in the GUI thread only; peerAddress, which the SDK
// thread may set when the room joins its conference, is read and written under its lock.
class ChatCore : public QObject, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT
    Q_PROPERTY(QString title READ getTitle WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(QString identifier READ getIdentifier CONSTANT)
    Q_PROPERTY(QString peerAddress READ getParticipantAddress CONSTANT)
    Q_PROPERTY(QString chatRoomAddress READ getChatRoomAddress CONSTANT)
    Q_PROPERTY(QString avatarUri READ getAvatarUri WRITE setAvatarUri NOTIFY avatarUriChanged)
    Q_PROPERTY(QDateTime lastUpdatedTime READ getLastUpdatedTime WRITE setLastUpdatedTime NOTIFY lastUpdatedTimeChanged)
    Q_PROPERTY(QString lastMessageText READ getLastMessageText NOTIFY lastMessageChanged)
    Q_PROPERTY(ChatMessageGui *lastMessage READ getLastMessage NOTIFY lastMessageChanged)
    Q_PROPERTY(TavrelEnums::ChatMessageState lastMessageState READ getLastMessageState NOTIFY lastMessageChanged)
    Q_PROPERTY(TavrelEnums::ChatRoomState state READ getChatRoomState NOTIFY chatRoomStateChanged)
    Q_PROPERTY(int unreadMessagesCount READ getUnreadMessagesCount WRITE setUnreadMessagesCount NOTIFY unreadMessagesCountChanged)
    Q_PROPERTY(QString composingName READ getComposingName WRITE setComposingName NOTIFY composingUserChanged)
    Q_PROPERTY(QString composingAddress READ getComposingAddress WRITE setComposingAddress NOTIFY composingUserChanged)
    Q_PROPERTY(bool isGroupChat READ isGroupChat CONSTANT)
    Q_PROPERTY(bool isEncrypted READ isEncrypted CONSTANT)
    Q_PROPERTY(bool isReadOnly READ getIsReadOnly WRITE setIsReadOnly NOTIFY readOnlyChanged)
    Q_PROPERTY(bool isSecured READ isSecured WRITE setIsSecured NOTIFY isSecuredChanged)
    Q_PROPERTY(bool isBasic READ isBasic CONSTANT)
    Q_PROPERTY(QString sendingText READ getSendingText WRITE setSendingText NOTIFY sendingTextChanged)
    Q_PROPERTY(bool ephemeralEnabled READ isEphemeralEnabled NOTIFY ephemeralEnabledChanged)
    Q_PROPERTY(int ephemeralLifetime READ getEphemeralLifetime WRITE lSetEphemeralLifetime NOTIFY ephemeralLifetimeChanged)
    Q_PROPERTY(bool muted READ isMuted WRITE lSetMuted NOTIFY mutedChanged)
    Q_PROPERTY(bool meAdmin READ getMeAdmin WRITE setMeAdmin NOTIFY meAdminChanged)
    Q_PROPERTY(QVariantList participants READ getParticipantsGui NOTIFY participantsChanged)
    // Handles of fileList's contents, owned by the conversation and replaced with the list.
    Q_PROPERTY(QVariantList fileList READ getFileListGui NOTIFY fileListChanged)
    Q_PROPERTY(QStringList participantsAddresses READ getParticipantsAddresses WRITE lSetParticipantsAddresses NOTIFY participantsChanged)

public:
    // SDK thread. Null without a room.
    static QSharedPointer<ChatCore> create(const std::shared_ptr<tavrel::ChatRoom> &chatRoom);
    explicit ChatCore(const std::shared_ptr<tavrel::ChatRoom> &chatRoom);
    ~ChatCore() override;
    void setSelf(const QSharedPointer<ChatCore> &self);

    QString getTitle() const { return m_title; }
    QString getIdentifier() const { return m_identifier; }
    QString identifier() const { return m_identifier; }
    QString getParticipantAddress() const;
    QString getChatRoomAddress() const { return m_chatRoomAddress; }
    QString getAvatarUri() const { return m_avatarUri; }
    QDateTime getLastUpdatedTime() const { return m_lastUpdatedTime; }
    QString getLastMessageText() const;
    ChatMessageGui *getLastMessage() const;
    TavrelEnums::ChatMessageState getLastMessageState() const;
    QSharedPointer<ChatMessageCore> getLastMessageCore() const { return m_lastMessage; }
    TavrelEnums::ChatRoomState getChatRoomState() const { return m_state; }
    int getUnreadMessagesCount() const { return m_unreadMessagesCount; }
    QString getComposingName() const { return m_composingName; }
    QString getComposingAddress() const { return m_composingAddress; }
    bool isGroupChat() const { return m_isGroupChat; }
    bool isEncrypted() const { return m_isEncrypted; }
    bool getIsReadOnly() const { return m_isReadOnly; }
    bool isSecured() const { return m_isSecured; }
    bool isBasic() const { return m_isBasic; }
    QString getSendingText() const { return m_sendingText; }
    bool isEphemeralEnabled() const { return m_ephemeralEnabled; }
    int getEphemeralLifetime() const { return m_ephemeralLifetime; }
    bool isMuted() const { return m_muted; }
    bool getMeAdmin() const { return m_meAdmin; }
    QVariantList getParticipantsGui() const;
    QStringList getParticipantsAddresses() const;
    QList<QSharedPointer<ChatMessageContentCore>> getFileList() const { return m_fileList; }
    QVariantList getFileListGui() const;
    std::shared_ptr<ChatModel> getModel() const { return m_chatModel; }
    QString getLocalAddress() const { return m_localAddress; }
    // The conversation's participants, the local participant last.
    QList<QSharedPointer<ParticipantCore>> getParticipants() const { return m_participants; }

    void setTitle(const QString &title);
    void setAvatarUri(const QString &uri);
    void setLastUpdatedTime(const QDateTime &time);
    void setChatRoomState(TavrelEnums::ChatRoomState state);
    void setIsReadOnly(bool readOnly);
    void setUnreadMessagesCount(int count);
    void setComposingName(const QString &name);
    void setComposingAddress(const QString &address);
    void setMeAdmin(bool admin);
    void setIsSecured(bool secured);
    void setSendingText(const QString &text);
    void setLastMessage(const QSharedPointer<ChatMessageCore> &message);
    void setParticipants(const QList<QSharedPointer<ParticipantCore>> &participants);
    void resetFileList(const QList<QSharedPointer<ChatMessageContentCore>> &files);

    // SDK thread: the room's participants, then ourselves.
    QList<QSharedPointer<ParticipantCore>> buildParticipants(const std::shared_ptr<tavrel::ChatRoom> &chatRoom) const;
    bool computeSecuredStatus() const;
    // SDK thread: a contact was made, changed or removed; refreshes title and avatar when it is
    // the room's peer.
    void updateInfo(const std::shared_ptr<tavrel::Friend> &contact, bool removed);

signals:
    void titleChanged(QString title);
    void avatarUriChanged();
    void lastUpdatedTimeChanged(QDateTime time);
    void lastMessageChanged();
    void chatRoomStateChanged();
    void unreadMessagesCountChanged(int count);
    void composingUserChanged();
    void readOnlyChanged();
    void isSecuredChanged();
    void sendingTextChanged(QString text);
    void ephemeralEnabledChanged();
    void ephemeralLifetimeChanged();
    void mutedChanged();
    void meAdminChanged();
    void participantsChanged();
    void fileListChanged();

    void messageOpen();
    void eventListCleared();
    void eventsInserted(QList<QSharedPointer<EventLogCore>> list);
    void deleted();
    void conferenceJoined();
    void participantAddressesChanged(bool success);

    // Requests of the UI.
    void lSendTextMessage(QString message);
    void lSendMessage(QString message, QVariantList files);
    void lDeleteMessage(ChatMessageGui *message);
    void lDeleteHistory();
    void lMarkAsRead();
    void lUpdateLastMessage();
    void lUpdateUnreadCount();
    void lUpdateLastUpdatedTime();
    void lCompose();
    void lLeave();
    void lDelete();
    void lSetMuted(bool muted);
    void lSetEphemeralLifetime(int time);
    void lSetSubject(QString subject);
    void lRemoveParticipant(QString sipAddress);
    void lSetParticipantsAddresses(QStringList addresses);
    void lToggleParticipantAdminStatus(QString sipAddress);
    void lSendVoiceMessage();

private:
    using ModelLink = SafeConnection<ChatCore, ChatModel>;
    using CoreModelLink = SafeConnection<ChatCore, CoreModel>;
    void markAsReadWhenActive();
    // Title and avatar text by the room's kind (SDK thread); false for a room of no known kind.
    static bool titleOf(const std::shared_ptr<tavrel::ChatRoom> &chatRoom, QString &title);

    QString m_title;
    QString m_identifier;
    QString m_peerAddress;
    mutable QMutex m_peerAddressLock;
    QString m_chatRoomAddress;
    QString m_avatarUri;
    QDateTime m_lastUpdatedTime;
    TavrelEnums::ChatRoomState m_state = TavrelEnums::ChatRoomState::None;
    int m_unreadMessagesCount = 0;
    QString m_composingName;
    QString m_composingAddress;
    bool m_isGroupChat = false;
    bool m_isEncrypted = false;
    bool m_isReadOnly = false;
    bool m_isSecured = false;
    bool m_isBasic = false;
    QString m_sendingText;
    bool m_ephemeralEnabled = false;
    int m_ephemeralLifetime = 0;
    bool m_muted = false;
    bool m_meAdmin = false;
    QString m_localAddress;
    QSharedPointer<ChatMessageCore> m_lastMessage;
    QList<QSharedPointer<ParticipantCore>> m_participants;
    // The handles QML reads of the participants, made once per list: the engine re-reads a list
    // property at each access to it and takes only the element it then touches, so handles made
    // at every read were never freed. Owned here, replaced with the list.
    mutable QList<QPointer<ParticipantGui>> m_participantsGui;
    QList<QPointer<ChatMessageContentGui>> m_fileListGui;
    QList<QSharedPointer<ChatMessageContentCore>> m_fileList;
    std::shared_ptr<ChatModel> m_chatModel;
    QSharedPointer<ModelLink> m_chatModelConnection;
    QSharedPointer<CoreModelLink> m_coreModelConnection;
};
