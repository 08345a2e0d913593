// One chat message as the UI sees it (texts, addresses, state, reply and forward facts,
// reactions, per-recipient delivery states, contents) and its requests to the SDK; GUI thread
// (made in the SDK thread).
#pragma once

#include "core/chat/message/ChatMessageContentGui.h"
#include "core/chat/message/ImdnStatus.h"
#include "core/chat/message/Reaction.h"
#include "tool/enum/TavrelEnums.h"
#include "tool/thread/AbstractObject.h"
#include "tool/thread/SafeConnection.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <memory>
#include <vector>

namespace tavrel {
class ChatMessage;
}
class ChatMessageContentCore;
class ChatMessageContentGui;
class ChatMessageModel;

// Every value QML reads is copied from the SDK message in the SDK thread (at construction, or
// in a model notice's handler) and carried over as a plain value: no getter touches the SDK.
// Requests (l… signals) reach the model through the connection and are dropped when either end
// is gone. Held through a QSharedPointer whose deleter calls deleteLater.
class ChatMessageCore : public QObject, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT
    // Its TavrelEnums properties must not bring that namespace's values into QML unscoped.
    Q_CLASSINFO("RegisterEnumClassesUnscoped", "false")
    Q_PROPERTY(QDateTime timestamp READ getTimestamp WRITE setTimestamp NOTIFY timestampChanged)
    Q_PROPERTY(QString text READ getText WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QString utf8Text MEMBER m_utf8Text CONSTANT)
    Q_PROPERTY(bool hasTextContent MEMBER m_hasTextContent CONSTANT)
    Q_PROPERTY(QString peerAddress READ getPeerAddress CONSTANT)
    Q_PROPERTY(QString fromAddress READ getFromAddress CONSTANT)
    Q_PROPERTY(QString toAddress READ getToAddress CONSTANT)
    Q_PROPERTY(QString peerName READ getPeerName CONSTANT)
    Q_PROPERTY(QString fromName READ getFromName CONSTANT)
    Q_PROPERTY(QString totalReactionsLabel READ getTotalReactionsLabel CONSTANT)
    Q_PROPERTY(TavrelEnums::ChatMessageState messageState READ getMessageState WRITE setMessageState NOTIFY messageStateChanged)
    Q_PROPERTY(bool isRemoteMessage READ isRemoteMessage CONSTANT)
    Q_PROPERTY(bool isFromChatGroup READ isFromChatGroup CONSTANT)
    Q_PROPERTY(bool isEphemeral READ isEphemeral CONSTANT)
    Q_PROPERTY(int ephemeralDuration READ getEphemeralDuration WRITE setEphemeralDuration NOTIFY ephemeralDurationChanged)
    Q_PROPERTY(bool isRead READ isRead WRITE setIsRead NOTIFY isReadChanged)
    Q_PROPERTY(QString ownReaction READ getOwnReaction WRITE setOwnReaction NOTIFY messageReactionChanged)
    Q_PROPERTY(QStringList imdnStatusListAsString READ getImdnStatusListLabels NOTIFY imdnStatusListChanged)
    Q_PROPERTY(QList<ImdnStatus> imdnStatusList READ getImdnStatusList NOTIFY imdnStatusListChanged)
    Q_PROPERTY(QVariantList imdnStatusAsSingletons READ getImdnStatusAsSingletons NOTIFY imdnStatusListChanged)
    Q_PROPERTY(QList<Reaction> reactions READ getReactions WRITE setReactions NOTIFY messageReactionChanged)
    Q_PROPERTY(QVariantList reactionsSingleton READ getReactionsSingleton NOTIFY singletonReactionMapChanged)
    Q_PROPERTY(QStringList reactionsSingletonAsStrings READ getReactionsSingletonAsStrings NOTIFY singletonReactionMapChanged)
    Q_PROPERTY(bool isForward MEMBER m_isForward CONSTANT)
    Q_PROPERTY(bool isReply MEMBER m_isReply CONSTANT)
    Q_PROPERTY(QString replyText MEMBER m_replyText CONSTANT)
    Q_PROPERTY(QString replyMessageId MEMBER m_replyMessageId CONSTANT)
    Q_PROPERTY(QString repliedToName MEMBER m_repliedToName CONSTANT)
    Q_PROPERTY(bool hasFileContent READ hasFileContent CONSTANT)
    // The handles of its text contents, in their order: the contents are fixed when the object
    // is made, so a bubble draws its texts from this without a content list and filter of its own.
    Q_PROPERTY(QVariantList textContents READ getTextContents CONSTANT)
    Q_PROPERTY(bool isVoiceRecording MEMBER m_isVoiceRecording CONSTANT)
    Q_PROPERTY(bool isCalendarInvite MEMBER m_isCalendarInvite CONSTANT)
    Q_PROPERTY(bool isOutgoing MEMBER m_isOutgoing CONSTANT)
    Q_PROPERTY(bool isRetractable MEMBER m_isRetractable CONSTANT)
    Q_PROPERTY(bool isRetracted READ isRetracted NOTIFY isRetractedChanged)
    Q_PROPERTY(bool isEditable MEMBER m_isEditable CONSTANT)
    Q_PROPERTY(bool isEdited READ isEdited NOTIFY edited)
    // The latest edit of this message sent from here, a message of its own whose state follows
    // its send; null before one. The message itself changes only once an edit is delivered.
    Q_PROPERTY(ChatMessageCore *lastEdit READ getLastEdit NOTIFY lastEditChanged)

public:
    // SDK thread; never null. Wired to its model and moved to the application's thread.
    static QSharedPointer<ChatMessageCore> create(const std::shared_ptr<tavrel::ChatMessage> &message);
    explicit ChatMessageCore(const std::shared_ptr<tavrel::ChatMessage> &message);
    ~ChatMessageCore() override;

    QDateTime getTimestamp() const { return m_timestamp; }
    QString getText() const { return m_text; }
    QString getPeerAddress() const { return m_peerAddress; }
    QString getPeerName() const { return m_peerName; }
    QString getFromAddress() const { return m_fromAddress; }
    QString getFromName() const { return m_fromName; }
    QString getToAddress() const { return m_toAddress; }
    QString getMessageId() const { return m_messageId; }
    QString getUtf8Text() const { return m_utf8Text; }
    bool isRemoteMessage() const { return m_isRemoteMessage; }
    bool isOutgoing() const { return m_isOutgoing; }
    bool isFromChatGroup() const { return m_isFromChatGroup; }
    bool isEphemeral() const { return m_isEphemeral; }
    int getEphemeralDuration() const { return m_ephemeralDuration; }
    bool hasFileContent() const { return m_hasFileContent; }
    bool isVoiceRecording() const { return m_isVoiceRecording; }
    bool isCalendarInvite() const { return m_isCalendarInvite; }
    bool isReply() const { return m_isReply; }
    bool isForward() const { return m_isForward; }
    QString getReplyText() const { return m_replyText; }
    QString getReplyMessageId() const { return m_replyMessageId; }
    QString getRepliedToName() const { return m_repliedToName; }
    bool isRetractable() const { return m_isRetractable; }
    bool isEditable() const { return m_isEditable; }
    bool isRead() const { return m_isRead; }
    bool isRetracted() const { return m_isRetracted; }
    bool isEdited() const { return m_isEdited; }
    QString getOwnReaction() const { return m_ownReaction; }
    QString getTotalReactionsLabel() const { return m_totalReactionsLabel; }
    QList<Reaction> getReactions() const { return m_reactions; }
    QVariantList getReactionsSingleton() const { return m_reactionsSingleton; }
    QList<QSharedPointer<ChatMessageContentCore>> getChatMessageContentList() const { return m_contents; }
    QVariantList getTextContents() const { return m_textContents; }
    TavrelEnums::ChatMessageState getMessageState() const { return m_messageState; }
    QList<ImdnStatus> getImdnStatusList() const { return m_imdnStatusList; }
    std::shared_ptr<ChatMessageModel> getModel() const { return m_model; }
    ChatMessageCore *getLastEdit() const { return m_lastEdit.data(); }

    // --- Reaction and delivery summaries (computed from the members, GUI thread).
    // "<body> <count>" per emoji, after the "<Reactions> <total>" head.
    QStringList getReactionsSingletonAsStrings() const;
    // Displayed, delivered to user, delivered, not delivered: always these four, in that order.
    QVariantList getImdnStatusAsSingletons() const;
    QStringList getImdnStatusListLabels() const;
    void resetReactionsSingleton();
    void removeOneReactionFromSingletonMap(const QString &body);
    void removeReaction(const QString &address);
    void removeReaction(const Reaction &reaction);
    // SDK thread: the recipients by delivery state, read from the message.
    static QList<ImdnStatus> computeDeliveryStatus(const std::shared_ptr<tavrel::ChatMessage> &message);

    // --- Setters (GUI thread): single values emit only on a change, lists always.
    void setText(const QString &text);
    void setTimestamp(const QDateTime &timestamp);
    void setMessageState(TavrelEnums::ChatMessageState state);
    void setIsRead(bool read);
    void setEphemeralDuration(int duration);
    void setOwnReaction(const QString &reaction);
    void setImdnStatusList(const QList<ImdnStatus> &list);
    void setReactions(const QList<Reaction> &reactions);
    void setRetracted();
    void setEdited();
    // Kept while this object lives or until the next edit.
    void setLastEdit(const QSharedPointer<ChatMessageCore> &edit);

    // A new handle over the last voice-recording content; its core is null when there is none.
    Q_INVOKABLE ChatMessageContentGui *getVoiceRecordingContent() const;

signals:
    void textChanged(QString text);
    void utf8TextChanged(QString text);
    void isReadChanged(bool read);
    void isRemoteMessageChanged(bool isRemote);
    void messageStateChanged();
    void imdnStatusListChanged();
    void timestampChanged();
    void messageReactionChanged();
    void singletonReactionMapChanged();
    void ephemeralDurationChanged(int duration);
    void isRetractedChanged();
    void edited();
    void lastEditChanged();
    void lDelete();
    void deleted();
    void lRetract();
    void lMarkAsRead();
    void readChanged();
    void lSendReaction(QString reaction);
    void lRemoveReaction();
    void lSend(bool firstTime = true);

private:
    void setSelf(const QSharedPointer<ChatMessageCore> &self);
    void wireRequests();
    void wireNotices();
    void postMarkAsRead();
    // SDK thread: the own reaction's emoji and the reactions, as the SDK reports them.
    static QString readOwnReaction(const std::shared_ptr<tavrel::ChatMessage> &message);
    static QList<Reaction> readReactions(const std::shared_ptr<tavrel::ChatMessage> &message);
    // One entry per emoji, counted, ordered by where its last reaction stands in the list.
    static QVariantList buildReactionSummary(const QList<Reaction> &reactions);

    QDateTime m_timestamp;
    QString m_text;
    QString m_utf8Text;
    bool m_hasTextContent = false;
    QString m_peerAddress;
    QString m_fromAddress;
    QString m_toAddress;
    QString m_peerName;
    QString m_fromName;
    QString m_totalReactionsLabel;
    QString m_messageId;
    TavrelEnums::ChatMessageState m_messageState = TavrelEnums::ChatMessageState::StateIdle;
    bool m_isRemoteMessage = false;
    bool m_isOutgoing = false;
    bool m_isFromChatGroup = false;
    bool m_isEphemeral = false;
    int m_ephemeralDuration = 0;
    bool m_isRead = false;
    QString m_ownReaction;
    QList<ImdnStatus> m_imdnStatusList;
    QList<Reaction> m_reactions;
    QVariantList m_reactionsSingleton;
    bool m_isForward = false;
    bool m_isReply = false;
    QString m_replyText;
    QString m_replyMessageId;
    QString m_repliedToName;
    bool m_hasFileContent = false;
    bool m_isVoiceRecording = false;
    bool m_isCalendarInvite = false;
    bool m_isRetractable = false;
    bool m_isRetracted = false;
    bool m_isEditable = false;
    bool m_isEdited = false;
    QList<QSharedPointer<ChatMessageContentCore>> m_contents;
    // One handle per text content, owned here (never by a QML engine) and made with the contents.
    std::vector<std::unique_ptr<ChatMessageContentGui>> m_textContentHandles;
    QVariantList m_textContents;
    QSharedPointer<ChatMessageContentCore> m_voiceRecordingContent;
    std::shared_ptr<ChatMessageModel> m_model;
    QSharedPointer<ChatMessageCore> m_lastEdit;
    QSharedPointer<SafeConnection<ChatMessageCore, ChatMessageModel>> m_connection;
};
