// The SDK core: configuration, accounts, credentials, policy and the event loop; SDK thread.
#pragma once

#include "sdk/Account.h"
#include "sdk/AccountParams.h"
#include "sdk/Address.h"
#include "sdk/AuthInfo.h"
#include "sdk/Config.h"
#include "sdk/CoreListener.h"
#include "sdk/Enums.h"
#include "sdk/NatPolicy.h"
#include "sdk/Object.h"
#include "sdk/PayloadType.h"
#include "sdk/PresenceModel.h"
#include "sdk/PresenceNote.h"
#include "sdk/Transports.h"
#include "sdk/engine/Clock.h"
#include "sdk/engine/Engine.h"

#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace tavrel {

class TestControl;

// Threading: a core is used only from the thread that created it (the SDK thread). Nothing
// calls back from another thread: every event is queued and delivered to the listeners by
// iterate(), synchronously and in order. Operations that change state (addAccount,
// setDefaultAccount, refreshRegisters ...) act at once but report only from iterate().
class Core : public Object {
public:
    // Made by Factory::createCoreWithConfig; the engine is the simulated one unless given.
    static std::shared_ptr<Core> create(const std::shared_ptr<Config> &config, std::unique_ptr<Engine> engine = nullptr);
    ~Core() override;

    std::shared_ptr<Config> getConfig() const { return m_config; }

    // Startup, Configuring (with the configuring status), On; loads the accounts and
    // credentials of the configuration and registers the accounts. 0 on success; -1 when the
    // core is already started or a failure is forced by the test control face.
    int start();
    // Withdraws the registrations, saves the configuration and goes Shutdown, Off.
    void stop();
    // Polls the engine, runs the timers and delivers every queued event, in order, in the
    // calling thread. A nested call (from a local event loop inside a callback) returns at once.
    void iterate();
    GlobalState getGlobalState() const { return m_globalState; }

    void addListener(const std::shared_ptr<CoreListener> &listener);
    void removeListener(const std::shared_ptr<CoreListener> &listener);

    // --- Accounts
    // Fresh parameters from the configuration's [proxy_default_values].
    std::shared_ptr<AccountParams> createAccountParams();
    // An account of this core that is not yet added; null without parameters.
    std::shared_ptr<Account> createAccount(const std::shared_ptr<AccountParams> &params);
    // 0 on success; -1 for a null account, one already added, one of another core, one
    // without identity, or a refusal forced by the test control face. The first account
    // added becomes the default.
    int addAccount(const std::shared_ptr<Account> &account);
    // Takes the account out of the core and withdraws its registration (state Cleared when
    // it had one). A removed default account leaves the core without default.
    void removeAccount(const std::shared_ptr<Account> &account);
    // As removeAccount; the account's data (call logs, chats) go with it once those areas exist.
    void removeAccountWithData(const std::shared_ptr<Account> &account);
    std::list<std::shared_ptr<Account>> getAccountList() const { return m_accounts; }
    std::shared_ptr<Account> getDefaultAccount() const { return m_defaultAccount; }
    // Null clears the default. Reports onDefaultAccountChanged when it changes.
    void setDefaultAccount(const std::shared_ptr<Account> &account);
    // Every account with registration enabled registers again.
    void refreshRegisters();

    // --- Credentials
    // Adds a copy, replacing a credential of the same user, realm and domain. Given from
    // inside onAuthenticationRequested (or before the account's next REGISTER), it answers
    // the waiting challenge.
    void addAuthInfo(const std::shared_ptr<const AuthInfo> &info);
    void removeAuthInfo(const std::shared_ptr<const AuthInfo> &info);
    void clearAllAuthInfo();
    std::list<std::shared_ptr<const AuthInfo>> getAuthInfoList() const;
    std::shared_ptr<const AuthInfo> findAuthInfo(const std::string &realm, const std::string &username,
                                                 const std::string &domain) const;

    // --- Addresses and presence
    std::shared_ptr<NatPolicy> createNatPolicy() const { return NatPolicy::create(); }
    std::shared_ptr<PresenceModel> createPresenceModel() const { return PresenceModel::create(); }
    std::shared_ptr<PresenceNote> createPresenceNote(const std::string &content, const std::string &lang) const {
        return PresenceNote::create(content, lang);
    }
    std::shared_ptr<const PresenceModel> getPresenceModel() const { return m_presence; }
    void setPresenceModel(const std::shared_ptr<PresenceModel> &model);
    // A SIP address from typed text: a SIP URI as it is; a user name or a phone number at the
    // default account's domain (a phone number cleaned of separators and, when asked and
    // the account has an international prefix, with a leading national 0 replaced by it).
    // Null when the text gives no address.
    std::shared_ptr<Address> interpretUrl(const std::string &url, bool applyInternationalPrefix) const;

    // --- Network
    // The application's view of the network; the engine's own reachability counts too.
    void setNetworkReachable(bool reachable);
    bool isNetworkReachable() const { return m_appReachable && m_engine->isReachable(); }

    // --- Policy (kept in the configuration, read back from it)
    void setMediaEncryption(MediaEncryption encryption);
    MediaEncryption getMediaEncryption() const;
    void setMediaEncryptionMandatory(bool mandatory);
    bool isMediaEncryptionMandatory() const;
    std::shared_ptr<Transports> getTransports() const;
    void setTransports(const std::shared_ptr<const Transports> &transports);
    std::list<std::shared_ptr<PayloadType>> getAudioPayloadTypes() const { return m_audioPayloadTypes; }
    // The order of the list becomes the core's order; types not of this core are ignored.
    void setAudioPayloadTypes(const std::list<std::shared_ptr<PayloadType>> &types);
    void setRootCa(const std::string &path);
    std::string getRootCa() const;
    void verifyServerCertificates(bool verify);
    bool isVerifyServerCertificates() const;
    void verifyServerCn(bool verify);
    bool isVerifyServerCn() const;
    void enableVideoCapture(bool enable);
    bool videoCaptureEnabled() const;
    void enableVideoDisplay(bool enable);
    bool videoDisplayEnabled() const;
    bool videoEnabled() const { return videoCaptureEnabled() || videoDisplayEnabled(); }
    void usePreviewWindow(bool use) { m_usePreviewWindow = use; }
    void enableVideoPreview(bool enable) { m_videoPreview = enable; }
    bool videoPreviewEnabled() const { return m_videoPreview; }
    void setUserAgent(const std::string &name, const std::string &version);
    // "name/version", or the name alone without version.
    std::string getUserAgent() const;
    void setNortpTimeout(int seconds);
    int getNortpTimeout() const;
    void enableFriendListSubscription(bool enable);
    bool isFriendListSubscriptionEnabled() const;
    void disableChat(Reason denyReason);
    void enableChat();
    bool chatEnabled() const;
    void setLogCollectionUploadServerUrl(const std::string &url);
    std::string getLogCollectionUploadServerUrl() const;
    void setZrtpSecretsFile(const std::string &path);
    std::string getZrtpSecretsFile() const;
    void setUserCertificatesPath(const std::string &path);
    std::string getUserCertificatesPath() const;

    // --- Internal, for the accounts and the test control face
    // Queues work for the next iterate(); it runs after everything queued before it.
    void post(std::function<void()> event);
    // Calls fn for every core listener still registered when its turn comes.
    void notify(const std::function<void(CoreListener &)> &fn);
    Engine &engine() { return *m_engine; }
    int64_t nowMs() const { return m_clock->nowMs(); }
    // Increases with every addAuthInfo: lets a challenged account tell new credentials from
    // the ones it already tried.
    int64_t credentialsGeneration() const { return m_credentialsGeneration; }
    std::shared_ptr<AuthInfo> findAuthInfoFor(const std::string &realm, const std::string &username,
                                              const std::string &domain) const;
    // Saves the accounts and credentials into the configuration (not synced).
    void saveAccounts();

private:
    friend class Account;
    friend class TestControl;
    Core() = default;

    void setGlobalState(GlobalState state, const std::string &message);
    void loadAccounts();
    void handleEngineEvent(EngineEvent &event);
    void handleReachability();
    void finishRemoval(const std::shared_ptr<Account> &account);

    std::shared_ptr<Config> m_config;
    std::unique_ptr<Engine> m_engine;
    std::shared_ptr<Clock> m_clock = Clock::steady();
    std::list<std::shared_ptr<CoreListener>> m_listeners;
    std::deque<std::function<void()>> m_queue;
    bool m_iterating = false;
    GlobalState m_globalState = GlobalState::Off;
    bool m_forceStartFailure = false;       // test control
    bool m_forceAddAccountFailure = false;  // test control

    std::list<std::shared_ptr<Account>> m_accounts;
    // Removed accounts still withdrawing their registration.
    std::list<std::shared_ptr<Account>> m_leaving;
    std::shared_ptr<Account> m_defaultAccount;
    std::list<std::shared_ptr<AuthInfo>> m_authInfos;
    int64_t m_credentialsGeneration = 0;

    std::shared_ptr<PresenceModel> m_presence = PresenceModel::create();
    std::list<std::shared_ptr<PayloadType>> m_audioPayloadTypes;
    bool m_appReachable = true;
    bool m_lastReachable = true;
    bool m_usePreviewWindow = false;
    bool m_videoPreview = false;
    std::string m_userAgentName = "tavrel-sdk";
    std::string m_userAgentVersion;
    bool m_chatEnabled = true;
};

} // namespace tavrel
