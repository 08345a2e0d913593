// Owns the SDK core: creation, forced configuration, migration, start and stop; lives in the
// SDK thread (made in the GUI thread, then moved).
#pragma once

#include "model/auth/SecureStorage.h"
#include "tool/thread/AbstractObject.h"
#include "tool/thread/Listener.h"

#include "sdk/ChatMessage.h"
#include "sdk/ChatMessageReaction.h"
#include "sdk/ChatRoom.h"
#include "sdk/ConferenceInfo.h"
#include "sdk/Config.h"
#include "sdk/Core.h"
#include "sdk/CoreListener.h"
#include "sdk/EventLog.h"
#include "sdk/Friend.h"
#include "sdk/FriendList.h"
#include "sdk/PresenceModel.h"
#include "tool/enum/TavrelEnums.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <list>
#include <memory>

class AppIncomingCallNotifier;
class CoreIterationScheduler;
class HistoryRetention;
class LoggerModel;
class MagicSearchModel;
class NetworkReachabilityWatch;
class OIDCModel;
class QThread;
namespace CallHistory {
class SipStore;
}
namespace Dnd {
class DndCallRouter;
}
namespace Voicemail {
class Service;
}

// The listener base holds the monitored core and the self pointer that the core keeps as its
// listener; that pointer aliases this object, so it is detached when the SDK thread ends.
class CoreModel : public ::Listener<tavrel::Core, tavrel::CoreListener>,
                  public tavrel::CoreListener,
                  public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

    struct PrivateTag {};

public:
    // GUI thread. The first call makes the singleton and moves it to the SDK thread; later
    // calls return it and ignore their arguments.
    static std::shared_ptr<CoreModel> create(const QString &configPath, QThread *sdkThread);
    // Any thread; empty before create() and after the SDK thread has finished.
    static std::shared_ptr<CoreModel> getInstance();
    // The room this client last asked the SDK to create (the room-creation helpers set it; the
    // conversation list announces it once Created and clears it). SDK thread only.
    std::shared_ptr<tavrel::ChatRoom> lastCreatedChatRoom;

    CoreModel(PrivateTag, const QString &configPath, QThread *sdkThread);
    ~CoreModel() override;

    std::shared_ptr<tavrel::Core> getCore();
    // The SDK core of the running core owner, or null while there is none.
    static std::shared_ptr<tavrel::Core> instanceCore();
    std::shared_ptr<LoggerModel> getLogger();
    void setConfigPath(const QString &path);
    bool isInitialized() const;
    bool storageReady() const;
    // The data folder of the profile start() opened; empty until its storage is ready. Any
    // thread.
    QString profileDataDir() const;
    QString storageFailureMessage() const;
    // Why start() failed after the storage was ready (the configuration could not be read or
    // the SDK core did not start); empty otherwise. Shown in place of the storage text.
    QString startFailureMessage() const;

    // The start sequence; SDK thread. True when the core runs and the watch exists.
    bool start();
    void setPathBeforeCreation();
    void setPathsAfterCreation();
    void setPathAfterStart();
    // Writes the forced security keys into the configuration before the core exists.
    void lockConfigBeforeCoreCreation(const std::shared_ptr<tavrel::Config> &config);
    // Applies the security policy to the running core and rewrites every account breaking it.
    void enforceSecurityPolicy();
    // Chat on or off in the SDK core as [ui] disable_chat_feature says (off by default); with
    // chat off, meeting invitations still go out and come in while meetings are on.
    void applyChatFeature();
    // Brings configurations of older versions to the current layout ([ui] rc_version).
    void migrate();

    // The layout version of the configuration this program writes.
    static constexpr int RcVersionCurrent = 10;

    // Removes call logs older than the retention ([ui] call_history_retention_days) and the
    // outcome files of calls no longer in the history; emits callHistoryPruned when logs went.
    // SDK thread; does nothing unless the core is On.
    void sweepHistory();
    // Recomputes ConfiguredCountry from the default account. SDK thread.
    void refreshConfiguredCountry();
    // Whether the incoming call was answered here (auto-answer on, the only call, the called
    // account allowing notifications, new calls not blocked). SDK thread.
    bool autoAnswer(const std::shared_ptr<tavrel::Call> &call);
    // One oidcRemainingTimeBeforeTimeoutChanged per running OpenID connection, in key order.
    void refreshOidcRemainingTime();

    tavrel::ConfiguringState getConfiguringState() const { return m_configuringState; }
    QString getConfiguringMessage() const { return m_configuringMessage; }
    // The store of outgoing-call outcomes; null before start() has opened it.
    CallHistory::SipStore *getSipStore() const { return m_sipStore.get(); }
    // The voicemail-drop service; null before a successful start and after the SDK thread ended.
    std::shared_ptr<Voicemail::Service> getVoicemailService() const { return m_voicemailService; }
    // Starts a contact search; the results come back as magicSearchResultReceived. SDK thread;
    // does nothing before a successful start.
    void searchInMagicSearch(const QString &filter, int sourceFlags, TavrelEnums::MagicSearchAggregation aggregation,
                             int maxResults);

    // --- tavrel::CoreListener (SDK thread, from Core::iterate)
    void onGlobalStateChanged(const std::shared_ptr<tavrel::Core> &core, tavrel::GlobalState state,
                              const std::string &message) override;
    void onConfiguringStatus(const std::shared_ptr<tavrel::Core> &core, tavrel::ConfiguringState status,
                             const std::string &message) override;
    void onAccountAdded(const std::shared_ptr<tavrel::Core> &core, const std::shared_ptr<tavrel::Account> &account) override;
    void onAccountRemoved(const std::shared_ptr<tavrel::Core> &core,
                          const std::shared_ptr<tavrel::Account> &account) override;
    void onAccountRegistrationStateChanged(const std::shared_ptr<tavrel::Core> &core,
                                           const std::shared_ptr<tavrel::Account> &account,
                                           tavrel::RegistrationState state, const std::string &message) override;
    void onDefaultAccountChanged(const std::shared_ptr<tavrel::Core> &core,
                                 const std::shared_ptr<tavrel::Account> &account) override;
    void onAuthenticationRequested(const std::shared_ptr<tavrel::Core> &core,
                                   const std::shared_ptr<tavrel::AuthInfo> &authInfo, tavrel::AuthMethod method) override;
    void onCallCreated(const std::shared_ptr<tavrel::Core> &core, const std::shared_ptr<tavrel::Call> &call) override;
    void onCallStateChanged(const std::shared_ptr<tavrel::Core> &core, const std::shared_ptr<tavrel::Call> &call,
                            tavrel::Call::State state, const std::string &message) override;
    void onCallLogUpdated(const std::shared_ptr<tavrel::Core> &core, const std::shared_ptr<tavrel::CallLog> &log) override;
    void onCallEncryptionChanged(const std::shared_ptr<tavrel::Core> &core, const std::shared_ptr<tavrel::Call> &call,
                                 bool on, const std::string &authenticationToken) override;
    void onCallStatsUpdated(const std::shared_ptr<tavrel::Core> &core, const std::shared_ptr<tavrel::Call> &call,
                            const std::shared_ptr<const tavrel::CallStats> &stats) override;
    void onDtmfReceived(const std::shared_ptr<tavrel::Core> &core, const std::shared_ptr<tavrel::Call> &call,
                        int dtmf) override;
    void onTransferStateChanged(const std::shared_ptr<tavrel::Core> &core, const std::shared_ptr<tavrel::Call> &call,
                                tavrel::Call::State state) override;
    void onFirstCallStarted(const std::shared_ptr<tavrel::Core> &core) override;
    void onLastCallEnded(const std::shared_ptr<tavrel::Core> &core) override;
    void onConferenceStateChanged(const std::shared_ptr<tavrel::Core> &core,
                                  const std::shared_ptr<tavrel::Conference> &conference,
                                  tavrel::Conference::State state) override;
    void onAudioDevicesListUpdated(const std::shared_ptr<tavrel::Core> &core) override;
    void onAudioDeviceChanged(const std::shared_ptr<tavrel::Core> &core,
                              const std::shared_ptr<tavrel::AudioDevice> &device) override;
    void onEcCalibrationResult(const std::shared_ptr<tavrel::Core> &core, int status, int delayMs) override;
    void onLogCollectionUploadStateChanged(const std::shared_ptr<tavrel::Core> &core,
                                           tavrel::LogCollectionUploadState state, const std::string &info) override;
    void onLogCollectionUploadProgressIndication(const std::shared_ptr<tavrel::Core> &core, size_t offset,
                                                 size_t total) override;
    void onChatRoomRead(const std::shared_ptr<tavrel::Core> &core, const std::shared_ptr<tavrel::ChatRoom> &chatRoom) override;
    void onChatRoomStateChanged(const std::shared_ptr<tavrel::Core> &core, const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                                tavrel::ChatRoom::State state) override;
    void onConferenceInfoReceived(const std::shared_ptr<tavrel::Core> &core,
                                  const std::shared_ptr<const tavrel::ConferenceInfo> &conferenceInfo) override;
    void onIsComposingReceived(const std::shared_ptr<tavrel::Core> &core,
                               const std::shared_ptr<tavrel::ChatRoom> &chatRoom) override;
    // Chat off, a line that is not registered, or our own message: no signal and no notification.
    void onMessageReceived(const std::shared_ptr<tavrel::Core> &core, const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                           const std::shared_ptr<tavrel::ChatMessage> &message) override;
    // Our own messages are dropped; the notifier hears the rest even when none is left.
    void onMessagesReceived(const std::shared_ptr<tavrel::Core> &core, const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                            const std::list<std::shared_ptr<tavrel::ChatMessage>> &messages) override;
    // Reactions reach the application only while chat is on.
    void onNewMessageReaction(const std::shared_ptr<tavrel::Core> &core, const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                              const std::shared_ptr<tavrel::ChatMessage> &message,
                              const std::shared_ptr<const tavrel::ChatMessageReaction> &reaction) override;
    void onReactionRemoved(const std::shared_ptr<tavrel::Core> &core, const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                           const std::shared_ptr<tavrel::ChatMessage> &message,
                           const std::shared_ptr<const tavrel::Address> &address) override;
    void onNotifyPresenceReceivedForUriOrTel(const std::shared_ptr<tavrel::Core> &core,
                                             const std::shared_ptr<tavrel::Friend> &contact, const std::string &uriOrTel,
                                             const std::shared_ptr<const tavrel::PresenceModel> &presenceModel) override;
    void onNotifyPresenceReceived(const std::shared_ptr<tavrel::Core> &core,
                                  const std::shared_ptr<tavrel::Friend> &contact) override;
    void onQrcodeFound(const std::shared_ptr<tavrel::Core> &core, const std::string &result) override;
    void onHistoryMovedAside(const std::shared_ptr<tavrel::Core> &core, const std::string &label,
                             const std::string &aside) override;
    // Both are told FriendListDelayMs later (the list is filled meanwhile), then each friend.
    void onFriendListCreated(const std::shared_ptr<tavrel::Core> &core,
                             const std::shared_ptr<tavrel::FriendList> &friendList) override;
    void onFriendListRemoved(const std::shared_ptr<tavrel::Core> &core,
                             const std::shared_ptr<tavrel::FriendList> &friendList) override;

    // How long after the core's report a created or removed friend list is announced.
    static constexpr int FriendListDelayMs = 500;

signals:
    // After each turn of the core (SDK thread): state the turn may have changed, such as the
    // sound devices' reload request, is looked at then rather than on a timer.
    void coreTurned();
    // A damaged history file was moved aside to `aside` (SDK thread); `label` names it.
    void historyMovedAside(const QString &label, const QString &aside);
    void voicemailStateChanged(const std::shared_ptr<tavrel::Call> &call, bool busy, const QString &status);
    void loggerInitialized();
    void callHistoryPruned();
    void friendCreated(const std::shared_ptr<tavrel::Friend> &contact);
    void friendRemoved(const std::shared_ptr<tavrel::Friend> &contact);
    void friendUpdated(const std::shared_ptr<tavrel::Friend> &contact);
    void bearerAccountAdded();
    void unreadNotificationsChanged();
    void enabledLdapAddressBookSaved();
    void magicSearchResultReceived(const QString &filter);
    // Emitted by the chat message model when it marks a room as read.
    void messageReadInChatRoom(const std::shared_ptr<tavrel::ChatRoom> &chatRoom);
    // Milliseconds; a receiver that shows seconds converts on its side.
    void oidcRemainingTimeBeforeTimeoutChanged(int remainingMs);
    // Emitted by the application (in the SDK thread) to end every running OpenID connection.
    void forceOidcTimeout();
    void timeoutTimerStarted();
    void timeoutTimerStopped();
    void oidcRequestFailed(const QString &error);
    void accountAdded(const std::shared_ptr<tavrel::Core> &core, const std::shared_ptr<tavrel::Account> &account);
    void accountRemoved(const std::shared_ptr<tavrel::Core> &core, const std::shared_ptr<tavrel::Account> &account);
    void accountRegistrationStateChanged(const std::shared_ptr<tavrel::Core> &core,
                                         const std::shared_ptr<tavrel::Account> &account,
                                         tavrel::RegistrationState state, const std::string &message);
    void authenticationRequested(const std::shared_ptr<tavrel::Core> &core,
                                 const std::shared_ptr<tavrel::AuthInfo> &authInfo, tavrel::AuthMethod method);
    void callEncryptionChanged(const std::shared_ptr<tavrel::Core> &core, const std::shared_ptr<tavrel::Call> &call,
                               bool on, const std::string &authenticationToken);
    void callLogUpdated(const std::shared_ptr<tavrel::Core> &core, const std::shared_ptr<tavrel::CallLog> &log);
    void callStateChanged(const std::shared_ptr<tavrel::Core> &core, const std::shared_ptr<tavrel::Call> &call,
                          tavrel::Call::State state, const std::string &message);
    void callStatsUpdated(const std::shared_ptr<tavrel::Core> &core, const std::shared_ptr<tavrel::Call> &call,
                          const std::shared_ptr<const tavrel::CallStats> &stats);
    void callCreated(const std::shared_ptr<tavrel::Call> &call);
    void chatRoomRead(const std::shared_ptr<tavrel::Core> &core, const std::shared_ptr<tavrel::ChatRoom> &chatRoom);
    void chatRoomStateChanged(const std::shared_ptr<tavrel::Core> &core, const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                              tavrel::ChatRoom::State state);
    void conferenceInfoReceived(const std::shared_ptr<tavrel::Core> &core,
                                const std::shared_ptr<const tavrel::ConferenceInfo> &conferenceInfo);
    void conferenceStateChanged(const std::shared_ptr<tavrel::Core> &core,
                                const std::shared_ptr<tavrel::Conference> &conference, tavrel::Conference::State state);
    void configuringStatus(const std::shared_ptr<tavrel::Core> &core, tavrel::ConfiguringState status,
                           const std::string &message);
    void defaultAccountChanged(const std::shared_ptr<tavrel::Core> &core, const std::shared_ptr<tavrel::Account> &account);
    void dtmfReceived(const std::shared_ptr<tavrel::Core> &core, const std::shared_ptr<tavrel::Call> &call, int dtmf);
    void ecCalibrationResult(const std::shared_ptr<tavrel::Core> &core, int status, int delayMs);
    void firstCallStarted();
    void globalStateChanged(const std::shared_ptr<tavrel::Core> &core, tavrel::GlobalState state,
                            const std::string &message);
    void isComposingReceived(const std::shared_ptr<tavrel::Core> &core, const std::shared_ptr<tavrel::ChatRoom> &chatRoom);
    void lastCallEnded();
    void messageReceived(const std::shared_ptr<tavrel::Core> &core, const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                         const std::shared_ptr<tavrel::ChatMessage> &message);
    // Emitted by the chat core once a message went out; the SDK's own sent event is not used.
    void messageSent(const std::shared_ptr<tavrel::Core> &core, const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                     const std::shared_ptr<const tavrel::EventLog> &eventLog);
    void messagesReceived(const std::shared_ptr<tavrel::Core> &core, const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                          const std::list<std::shared_ptr<tavrel::ChatMessage>> &messages);
    void newMessageReaction(const std::shared_ptr<tavrel::Core> &core, const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                            const std::shared_ptr<tavrel::ChatMessage> &message,
                            const std::shared_ptr<const tavrel::ChatMessageReaction> &reaction);
    void notifyPresenceReceivedForUriOrTel(const std::shared_ptr<tavrel::Core> &core,
                                           const std::shared_ptr<tavrel::Friend> &contact, const std::string &uriOrTel,
                                           const std::shared_ptr<const tavrel::PresenceModel> &presenceModel);
    void notifyPresenceReceived(const std::shared_ptr<tavrel::Core> &core, const std::shared_ptr<tavrel::Friend> &contact);
    void qrcodeFound(const std::shared_ptr<tavrel::Core> &core, const std::string &result);
    void reactionRemoved(const std::shared_ptr<tavrel::Core> &core, const std::shared_ptr<tavrel::ChatRoom> &chatRoom,
                         const std::shared_ptr<tavrel::ChatMessage> &message,
                         const std::shared_ptr<const tavrel::Address> &address);
    void transferStateChanged(const std::shared_ptr<tavrel::Core> &core, const std::shared_ptr<tavrel::Call> &call,
                              tavrel::Call::State state);
    void friendListRemoved(const std::shared_ptr<tavrel::Core> &core, const std::shared_ptr<tavrel::FriendList> &friendList);
    void friendListCreated(const std::shared_ptr<tavrel::Core> &core, const std::shared_ptr<tavrel::FriendList> &friendList);
    void audioDevicesListUpdated(const std::shared_ptr<tavrel::Core> &core);
    void audioDeviceChanged(const std::shared_ptr<tavrel::Core> &core, const std::shared_ptr<tavrel::AudioDevice> &device);
    // Also emitted by the settings model's send-logs operation, with its own text.
    void logCollectionUploadStateChanged(const std::shared_ptr<tavrel::Core> &core,
                                         tavrel::LogCollectionUploadState state, const std::string &info);
    // At every call state change, after the core's own handling: the presence every account
    // of the application should show (Busy while the core has a call, else Online).
    void accountsPresenceRequested(TavrelEnums::Presence presence);
    void logCollectionUploadProgressIndication(const std::shared_ptr<tavrel::Core> &core, size_t offset, size_t total);

private:
    void storeOutgoingOutcome(const std::shared_ptr<tavrel::Call> &call, tavrel::Call::State state);
    void declineIfStillBlocked(const std::shared_ptr<tavrel::Call> &call);
    bool newCallsBlocked() const;
    bool chatFeatureDisabled(const std::shared_ptr<tavrel::Core> &core) const;
    bool meetingsFeatureDisabled(const std::shared_ptr<tavrel::Core> &core) const;
    // Whether a message to the address may be announced: its account exists and is registered.
    bool messageAccountRegistered(const std::shared_ptr<const tavrel::Address> &to) const;
    void onSdkThreadFinished();
    void enforceAccountPolicy(const std::shared_ptr<tavrel::Account> &account);
    // Start steps after the core runs: contact search, voicemail, do-not-disturb.
    void startContactSearch();
    std::function<QByteArray(const QString &)> encryptedRead() const;
    std::function<bool(const QString &, const QByteArray &)> encryptedWrite() const;
    void startVoicemail(const QString &appData);
    void startDndRouting();
    void shutdownVoicemail();

    std::shared_ptr<tavrel::Core> m_core;
    std::shared_ptr<LoggerModel> m_logger;
    QString m_configPath;
    CoreIterationScheduler *m_iterations = nullptr;
    SecureStorage m_secureStorage;
    NetworkReachabilityWatch *m_networkWatch = nullptr;
    bool m_initialized = false;
    QString m_startFailureMessage;
    tavrel::ConfiguringState m_configuringState = tavrel::ConfiguringState::Skipped;
    QString m_configuringMessage;
    std::unique_ptr<HistoryRetention> m_historyRetention;
    std::unique_ptr<CallHistory::SipStore> m_sipStore;
    std::shared_ptr<Voicemail::Service> m_voicemailService;
    // The router holds a reference to the notifier: declared after it, so destroyed first.
    std::unique_ptr<AppIncomingCallNotifier> m_incomingCallNotifier;
    std::unique_ptr<Dnd::DndCallRouter> m_dndRouter;
    bool m_friendWatchConnected = false;
    QTimer *m_historyTimer = nullptr;
    // By "user@realm server"; entries are never removed while this object lives.
    QMap<QString, QPointer<OIDCModel>> m_oidcModels; // a connection deletes itself when it ends
    // Released with deleteLater.
    std::shared_ptr<MagicSearchModel> m_magicSearch;

    static std::shared_ptr<CoreModel> gCoreModel;
};
