// What the UI facade (Utils) needs of the layers above it: the application's windows and
// settings, and the SDK's answers; the application registers its adapter at start. The thread
// of each operation is named with it.
#pragma once

#include "tool/enum/TavrelEnums.h"
#include "tool/text/MentionTarget.h"

#include <QHash>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <atomic>
#include <functional>
#include <optional>

class QObject;
class QQmlEngine;
class VariantObject;

// The tool layer depends on nothing above it: the facade reaches the application, the cores and
// the models through this port. Without a registered application (tests of the facade alone)
// every member that needs one does nothing: no window, no popup, no call, no look-up.
class IFacadePort {
public:
    virtual ~IFacadePort() = default;

    // The registered application, or null. Any thread.
    static IFacadePort *instance();
    // Registered by the application object when it is built, cleared when it goes.
    static void setInstance(IFacadePort *port);

    // --- Application state and windows (GUI thread)
    virtual bool coreStarted() const = 0;
    // The engine of the application's windows; null before they are loaded.
    virtual QQmlEngine *engine() const = 0;
    // The language the user chose for dates and names.
    virtual QLocale locale() const = 0;
    virtual QObject *getMainWindow() const = 0;
    virtual QObject *getLastActiveWindow() const = 0;
    virtual void setLastActiveWindow(QObject *window) = 0;
    // The calls window, loaded when missing, with the call handle handed to it; null when it
    // cannot be loaded.
    virtual QObject *getOrCreateCallsWindow(QObject *call) = 0;
    // The call window when one is open; null otherwise (none is made).
    virtual QObject *existingCallsWindow() const { return nullptr; }
    virtual void closeCallsWindow() = 0;
    // The user's setting that keeps the calls window behind others; false before settings.
    virtual bool keepCallsWindowInBackground() const = 0;
    // The user's media encryption for new calls; none before settings.
    virtual std::optional<TavrelEnums::MediaEncryption> defaultMediaEncryption() const = 0;
    // Tells the call list that a call to the address could not be placed.
    virtual void callFailed(const QString &address) = 0;
    // Plays the key locally for the duration; returns once the SDK thread started it.
    virtual void playDtmf(char key, int durationMs) = 0;
    // Recomputes the look-up when an account is added or removed.
    virtual void followAccounts(VariantObject *lookUp) = 0;
    // Recomputes the look-up when a contact with the address is created, changed or removed.
    virtual void followContacts(VariantObject *lookUp, const QString &address) = 0;

    // --- Any thread
    // Whether the user's files are stored encrypted (their contents cannot be sniffed).
    virtual bool filesEncrypted() const = 0;
    // Queues the step to the SDK thread; false (the step dropped) when there is none.
    virtual bool postToSdk(std::function<void()> step) = 0;

    // --- SDK thread
    // Places the call; false with the SDK's reason (maybe empty) in error.
    virtual bool createCall(const QString &target, const QVariantMap &options, const QString &prepareTransfertAddress,
                            const QHash<QString, QString> &headers, TavrelEnums::MediaEncryption mediaEncryption,
                            QString *error, bool targetIsAddress) = 0;
    virtual bool createGroupCall(const QString &subject, const QStringList &participantAddresses, QString *error) = 0;
    // The answers of the facade's look-ups, each as the look-up's value; see Utils.
    virtual QVariant displayName(const QString &address) = 0;
    virtual bool isMe(const QString &address) = 0;
    virtual bool isLocal(const QString &address) = 0;
    virtual bool haveAccount() = 0;
    // The address as the SDK reads it (URI only), or the text itself when it does not read.
    virtual QString interpretUrl(const QString &uri) = 0;
    // A new account handle owned by the look-up, or no value.
    virtual QVariant localAccount(const QString &address) = 0;
    // Whether a contact with the address is stored (any core state).
    virtual bool hasContact(const QString &address) = 0;
    // A new contact handle owned by the look-up; no value without a contact or a running core.
    virtual QVariant contact(const QString &address) = 0;
    // The contact's picture URI, empty text without a contact; no value without a running core.
    virtual QVariant contactAvatar(const QString &address) = 0;
    // The contact's overall security level, or its level for that address; no value without one.
    virtual QVariant contactSecurityLevel(const QString &address, bool forAddress) = 0;
    // Conversations, each a new conversation handle (a ChatGui) as the look-up's value, or no
    // value: the one-to-one room with the address (made when there is none); the room of a call
    // history entry or of a call (handles of the application's own types, as QObjects); a new
    // group. The default answers none (no chat area behind the port).
    virtual QVariant chatForAddress(const QString &address) { return {}; }
    virtual QVariant chatForCallLog(QObject *callLog) { return {}; }
    virtual QVariant currentCallChat(QObject *call) { return {}; }
    virtual QVariant createGroupChat(const QString &subject, const QStringList &participantAddresses) { return {}; }
    // GUI thread: makes the conversation's account (of a ChatGui) the default one first; open
    // then runs on the GUI thread, at once when it already is (or there is no default account),
    // else once the SDK reports the change, and never when no account has the conversation's
    // local address. open gets a handle of its own to the conversation, made when it runs and
    // owned by the QML engine (the handle given here may be gone by then: a notification's is
    // deleted with it). The default opens nothing (no chat area behind the port).
    virtual void openChatOnItsAccount(QObject *chat, std::function<void(QObject *chat)> open) {}
    // GUI thread: given a conversation handle (a ChatGui) whose room still exists, the step that
    // reads, in the SDK thread, the participants an "@name" may mention; null otherwise (also
    // the default: no chat area behind the port).
    virtual std::function<MentionTargets()> mentionTargets(QObject *chat) { return nullptr; }
    // GUI thread: the messages the conversation does not send itself, from QML handles (a
    // ChatMessageGui, a ChatGui, a RecorderGui, ChatMessageContentGui files); see Utils. The
    // defaults send nothing.
    virtual void sendReplyMessage(QObject *message, QObject *chat, const QString &text, const QVariantList &files) {}
    virtual void sendReplaceMessage(QObject *message, QObject *chat, const QString &text, const QVariantList &files) {}
    virtual void forwardMessageTo(QObject *message, QObject *chat) {}
    virtual void sendVoiceRecordingMessage(QObject *recorder, QObject *chat) {}
    // GUI thread: the SDK-thread step that makes the unsent voice message; null by default.
    virtual std::function<QVariant()> voiceRecordingMessageStep(QObject *recorder, QObject *chat) { return nullptr; }
    // GUI thread: removes, in the SDK thread, a voice message's recording that the user threw
    // away, when the path names one of the program's own recordings; the default removes nothing.
    virtual void discardVoiceRecording(const QString &path) {}

private:
    static std::atomic<IFacadePort *> s_instance;
};
