// The application's side of the UI facade's port: windows and settings from the application
// object, the SDK's answers from the models, handles from the cores. Thread per member, as
// the port says.
#pragma once

#include "tool/IFacadePort.h"

class App;

// Every port member is declared as an override, so a signature changed in the interface stops the
// build here instead of leaving a stale method behind.
class AppFacadePort : public IFacadePort {
public:
    // The application outlives this adapter (it owns it and unregisters it first).
    explicit AppFacadePort(App &app);

    bool coreStarted() const override;
    QQmlEngine *engine() const override;
    QLocale locale() const override;
    QObject *getMainWindow() const override;
    QObject *getLastActiveWindow() const override;
    void setLastActiveWindow(QObject *window) override;
    QObject *getOrCreateCallsWindow(QObject *call) override;
    // Const counterpart of getOrCreateCallsWindow, for a caller that must not bring up a window;
    // null has to be handled.
    QObject *existingCallsWindow() const override;
    void closeCallsWindow() override;
    bool keepCallsWindowInBackground() const override;
    // An empty optional is a different answer from every enum value, so test it before reading.
    std::optional<TavrelEnums::MediaEncryption> defaultMediaEncryption() const override;
    void callFailed(const QString &address) override;
    void playDtmf(char key, int durationMs) override;
    void followAccounts(VariantObject *lookUp) override;
    void followContacts(VariantObject *lookUp, const QString &address) override;

    bool filesEncrypted() const override;
    // The step is held by value and can outlive the caller's frame: capture owned copies or
    // guarded pointers, not references to locals.
    bool postToSdk(std::function<void()> step) override;

    // No default arguments are declared here, so a call through this type must pass all seven,
    // even if the interface offers defaults.
    bool createCall(const QString &target, const QVariantMap &options, const QString &prepareTransfertAddress,
                    const QHash<QString, QString> &headers, TavrelEnums::MediaEncryption mediaEncryption,
                    QString *error, bool targetIsAddress) override;
    bool createGroupCall(const QString &subject, const QStringList &participantAddresses, QString *error) override;
    QVariant displayName(const QString &address) override;
    bool isMe(const QString &address) override;
    bool isLocal(const QString &address) override;
    bool haveAccount() override;
    QString interpretUrl(const QString &uri) override;
    QVariant localAccount(const QString &address) override;
    bool hasContact(const QString &address) override;
    QVariant contact(const QString &address) override;
    QVariant contactAvatar(const QString &address) override;
    QVariant contactSecurityLevel(const QString &address, bool forAddress) override;
    QVariant chatForAddress(const QString &address) override;
    QVariant chatForCallLog(QObject *callLog) override;
    QVariant currentCallChat(QObject *call) override;
    QVariant createGroupChat(const QString &subject, const QStringList &participantAddresses) override;
    // The callback receives the chat to open as its own argument; use that one, not the pointer
    // passed in.
    void openChatOnItsAccount(QObject *chat, std::function<void(QObject *chat)> open) override;
    // Works in two steps: this call returns a function, and the targets exist only once that
    // function is run. Calling an empty std::function throws.
    std::function<MentionTargets()> mentionTargets(QObject *chat) override;
    void sendReplyMessage(QObject *message, QObject *chat, const QString &text, const QVariantList &files) override;
    // Same parameter list as sendReplyMessage, so the compiler won't catch a mix-up of the two.
    void sendReplaceMessage(QObject *message, QObject *chat, const QString &text, const QVariantList &files) override;
    void forwardMessageTo(QObject *message, QObject *chat) override;
    void sendVoiceRecordingMessage(QObject *recorder, QObject *chat) override;
    std::function<QVariant()> voiceRecordingMessageStep(QObject *recorder, QObject *chat) override;
    void discardVoiceRecording(const QString &path) override;

private:
    // Being a reference, it is never reseated and rules out assignment; const members can still
    // call non-const App methods through it.
    App &m_app;
};
