// Listener of the SDK core's events; called in the SDK thread from Core::iterate().
#pragma once

#include "sdk/Call.h"
#include "sdk/Conference.h"
#include "sdk/Enums.h"
#include "sdk/Listener.h"

#include <memory>
#include <string>

namespace tavrel {

class Account;
class AudioDevice;
class AuthInfo;
class CallLog;
class CallStats;
class Core;

// Every callback has an empty default. Later areas (calls, chat, conferences, contacts)
// add their callbacks here, each with an empty default, so existing listeners keep building.
class CoreListener : public Listener {
public:
    virtual void onGlobalStateChanged(const std::shared_ptr<Core> &core, GlobalState state, const std::string &message) {}
    virtual void onConfiguringStatus(const std::shared_ptr<Core> &core, ConfiguringState status,
                                     const std::string &message) {}
    virtual void onAccountAdded(const std::shared_ptr<Core> &core, const std::shared_ptr<Account> &account) {}
    virtual void onAccountRemoved(const std::shared_ptr<Core> &core, const std::shared_ptr<Account> &account) {}
    virtual void onAccountRegistrationStateChanged(const std::shared_ptr<Core> &core,
                                                   const std::shared_ptr<Account> &account, RegistrationState state,
                                                   const std::string &message) {}
    // The account may be null when the core has no default account any more.
    virtual void onDefaultAccountChanged(const std::shared_ptr<Core> &core, const std::shared_ptr<Account> &account) {}
    // The auth info names the user, realm, domain and algorithm of the challenge. Completing
    // it and handing it back with Core::addAuthInfo (in the callback or later) answers the
    // challenge; otherwise the request that was challenged fails with Unauthorized.
    virtual void onAuthenticationRequested(const std::shared_ptr<Core> &core, const std::shared_ptr<AuthInfo> &authInfo,
                                           AuthMethod method) {}
    virtual void onNetworkReachable(const std::shared_ptr<Core> &core, bool reachable) {}

    // --- Calls (the call's own listeners hear each call event first); see Call.h for the paths.
    virtual void onCallCreated(const std::shared_ptr<Core> &core, const std::shared_ptr<Call> &call) {}
    virtual void onCallStateChanged(const std::shared_ptr<Core> &core, const std::shared_ptr<Call> &call, Call::State state,
                                    const std::string &message) {}
    // A log was written to the history (the call ended).
    virtual void onCallLogUpdated(const std::shared_ptr<Core> &core, const std::shared_ptr<CallLog> &log) {}
    virtual void onCallEncryptionChanged(const std::shared_ptr<Core> &core, const std::shared_ptr<Call> &call, bool on,
                                         const std::string &authenticationToken) {}
    virtual void onCallStatsUpdated(const std::shared_ptr<Core> &core, const std::shared_ptr<Call> &call,
                                    const std::shared_ptr<const CallStats> &stats) {}
    virtual void onDtmfReceived(const std::shared_ptr<Core> &core, const std::shared_ptr<Call> &call, int dtmf) {}
    virtual void onTransferStateChanged(const std::shared_ptr<Core> &core, const std::shared_ptr<Call> &call, Call::State state) {}
    // The first call of an idle core was created; the last live call was released.
    virtual void onFirstCallStarted(const std::shared_ptr<Core> &core) {}
    virtual void onLastCallEnded(const std::shared_ptr<Core> &core) {}
    virtual void onConferenceStateChanged(const std::shared_ptr<Core> &core, const std::shared_ptr<Conference> &conference,
                                          Conference::State state) {}

    // --- Audio devices
    virtual void onAudioDevicesListUpdated(const std::shared_ptr<Core> &core) {}
    // A default or current device changed; the device may be null.
    virtual void onAudioDeviceChanged(const std::shared_ptr<Core> &core, const std::shared_ptr<AudioDevice> &device) {}
    virtual void onEcCalibrationResult(const std::shared_ptr<Core> &core, int status, int delayMs) {}

    // --- Log collection upload
    virtual void onLogCollectionUploadStateChanged(const std::shared_ptr<Core> &core, LogCollectionUploadState state,
                                                   const std::string &info) {}
    virtual void onLogCollectionUploadProgressIndication(const std::shared_ptr<Core> &core, size_t offset,
                                                         size_t total) {}
};

} // namespace tavrel
