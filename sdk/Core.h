// The SDK core: configuration, accounts, credentials, policy and the event loop; SDK thread.
#pragma once

#include "sdk/Account.h"
#include "sdk/AccountParams.h"
#include "sdk/Address.h"
#include "sdk/AudioDevice.h"
#include "sdk/AuthInfo.h"
#include "sdk/Call.h"
#include "sdk/CallLog.h"
#include "sdk/CallParams.h"
#include "sdk/Conference.h"
#include "sdk/ConferenceInfo.h"
#include "sdk/ConferenceParams.h"
#include "sdk/Config.h"
#include "sdk/Content.h"
#include "sdk/CoreListener.h"
#include "sdk/FriendList.h"
#include "sdk/MagicSearch.h"
#include "sdk/Enums.h"
#include "sdk/NatPolicy.h"
#include "sdk/Object.h"
#include "sdk/Participant.h"
#include "sdk/PayloadType.h"
#include "sdk/Player.h"
#include "sdk/PlayerListener.h"
#include "sdk/PresenceModel.h"
#include "sdk/PresenceNote.h"
#include "sdk/Recorder.h"
#include "sdk/RecorderParams.h"
#include "sdk/RemoteContactDirectory.h"
#include "sdk/Transports.h"
#include "sdk/VideoActivationPolicy.h"
#include "sdk/engine/Clock.h"
#include "sdk/engine/Engine.h"

#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tavrel {

class ChatRooms;
class FileTransfers;

class AccountManagerServices;
class CallLogStore;
class MeetingStore;
class FriendStore;
class ConferenceParams;
class ConferenceScheduler;
class FocusDialog;
class MediaFactory;
class Player;
class Recorder;
class SoundCard;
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
    // The owner's way to hear that iterate() has something to hand over now: the network
    // brought an event (called from the engine's own thread, at most once between two
    // iterate() calls), or work was queued on the SDK thread outside iterate(). Never called
    // after this returns with another handler or null. It must only schedule iterate() on the
    // SDK thread (a queued call), never call the core. Without it the owner's periodic
    // iterate() picks the events up on its next round.
    void setWakeUpHandler(std::function<void()> handler);
    // How long the owner may wait before the next iterate(): 0 when something waits already,
    // the time to the earliest timer of the accounts, calls, dialogs and engine otherwise (the
    // steady pace of kBusyPaceMs while a call, a conference, a player or a tone runs), -1 when
    // nothing is due until an event wakes the owner. A timer the last iterate() saw due and
    // left waiting (for an answer still in flight) is looked at again at that pace.
    int64_t msUntilNextIteration() const;
    static constexpr int64_t kBusyPaceMs = 20;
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
    // As removeAccount, and the account's data go with it: the call logs whose local address
    // is the account's identity, and its chat rooms.
    void removeAccountWithData(const std::shared_ptr<Account> &account);
    std::list<std::shared_ptr<Account>> getAccountList() const { return m_accounts; }
    std::shared_ptr<Account> getDefaultAccount() const { return m_defaultAccount; }
    // Null clears the default. Reports onDefaultAccountChanged when it changes.
    void setDefaultAccount(const std::shared_ptr<Account> &account);
    // Every account with registration enabled registers again.
    void refreshRegisters();

    // The account manager's services ([account_creator] url) for this core; each call makes a
    // new object, which holds the core weakly.
    std::shared_ptr<AccountManagerServices> createAccountManagerServices();

    // --- Credentials
    // Adds a copy, replacing a credential of the same user, realm and domain. Given from
    // inside onAuthenticationRequested (or before the account's next REGISTER), it answers
    // the waiting challenge.
    void addAuthInfo(const std::shared_ptr<const AuthInfo> &info);
    void removeAuthInfo(const std::shared_ptr<const AuthInfo> &info);
    void clearAllAuthInfo();
    // Gives up the pending authentication that asked for this credential: the request that
    // waited for it is not retried with it.
    void abortAuthentication(const std::shared_ptr<const AuthInfo> &info);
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

    // --- Contacts ([storage] friends_db_uri names their file, read when the core is made and
    // written after every change of a list or of a contact in one; empty: memory only)
    // The local address book: one list for the core's life, empty at creation unless the
    // contacts file holds it.
    std::shared_ptr<FriendList> getDefaultFriendList() const { return m_friends; }
    // The default list first, then the added lists in the order added.
    std::list<std::shared_ptr<FriendList>> getFriendsLists() const;
    // The first list of getFriendsLists whose display name is the name; null when none.
    std::shared_ptr<FriendList> getFriendListByName(const std::string &name) const;
    // A new empty list, not yet added to the core.
    std::shared_ptr<FriendList> createFriendList() const { return FriendList::create(); }
    // Null, the default list and a list already added are ignored.
    void addFriendList(const std::shared_ptr<FriendList> &list);
    // The default list is never removed.
    void removeFriendList(const std::shared_ptr<FriendList> &list);
    // Brings the presence subscriptions in line with the contacts: while the core is on, its
    // default account, once registered, follows the primary address of every contact of a list
    // whose subscriptions are enabled (directory caches excepted); every other account follows
    // none. Run at each registration of an account, by FriendList::updateSubscriptions, when a
    // list's subscriptions are switched, a contact leaves a list or a list leaves the core.
    // A refused or lost subscription is made again only when retryEnded (a registration).
    void updatePresenceSubscriptions(bool retryEnded = false);
    // The first friend, list by list, with an address weakly equal to the address; null when none.
    std::shared_ptr<Friend> findFriend(const std::shared_ptr<const Address> &address) const;
    // A contact search over the core's friend lists.
    std::shared_ptr<MagicSearch> createMagicSearch();
    // A new contact, in no list.
    std::shared_ptr<Friend> createFriend() const { return Friend::create(); }
    // A card read from vCard text; null when the text holds none (Vcard::fromText).
    std::shared_ptr<Vcard> createVcardFromText(const std::string &text) const { return Vcard::fromText(text); }
    // A contact made from the card (Friend::createFromVcard), in no list; null for null.
    std::shared_ptr<Friend> createFriendFromVcard(const std::shared_ptr<Vcard> &vcard) const {
        return Friend::createFromVcard(vcard);
    }
    // Whether vCard support is built in: always here.
    bool vcardSupported() const { return true; }
    // Whether the last write of the contacts reached their file (true while nothing was written).
    // Changes are written on the next iterate(), at stop() or when the core goes.
    bool friendsSaveOk() const { return m_friendsSaveOk; }
    // The LDAP and CardDAV servers configured for contact searches; none by default.
    std::list<std::shared_ptr<RemoteContactDirectory>> getRemoteContactDirectories() const { return m_remoteDirectories; }
    void addRemoteContactDirectory(const std::shared_ptr<RemoteContactDirectory> &directory);
    void removeRemoteContactDirectory(const std::shared_ptr<RemoteContactDirectory> &directory);
    // Parameters of a new LDAP server, and an LDAP directory over them (not added to the core).
    std::shared_ptr<LdapParams> createLdapParams() const { return LdapParams::create(); }
    std::shared_ptr<RemoteContactDirectory> createLdapRemoteContactDirectory(const std::shared_ptr<LdapParams> &params) const {
        return RemoteContactDirectory::createLdap(params);
    }
    // The certificate authorities an LDAP server's certificate is verified against ([ldap]
    // root_ca, a PEM file); empty: the LDAP library's default trust.
    std::string getLdapRootCa() const;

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
    // This engine carries no video and no real-time text: both lists are empty.
    std::list<std::shared_ptr<PayloadType>> getVideoPayloadTypes() const { return {}; }
    std::list<std::shared_ptr<PayloadType>> getTextPayloadTypes() const { return {}; }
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
    // A copy of the policy kept in [video] automatically_accept, automatically_initiate and
    // automatically_accept_direction (unset: no automatic video, both directions).
    std::shared_ptr<VideoActivationPolicy> getVideoActivationPolicy() const;
    // Stores the policy's three values in the configuration; null changes nothing.
    void setVideoActivationPolicy(const std::shared_ptr<const VideoActivationPolicy> &policy);
    void usePreviewWindow(bool use) { m_usePreviewWindow = use; }
    void enableVideoPreview(bool enable) { m_videoPreview = enable; }
    // What the local preview shows: null without a camera (always, on the real engine); the
    // simulated engine's test pattern "Preview" otherwise.
    std::shared_ptr<VideoPattern> getVideoPreviewSource();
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
    // While chat is off, meeting invitations (text/calendar MESSAGEs) still go out and come in
    // when this is on; every other MESSAGE stays refused. Off by default.
    void enableMeetingInvitationsWithoutChat(bool enable);
    bool meetingInvitationsWithoutChatEnabled() const;
    // Meeting invitations may be sent and taken: chat is on, or they are let through without it.
    bool meetingInvitationsEnabled() const;
    // The folders that received chat files go to and are looked up in, in order; kept for the
    // chat layer as given (duplicates included).
    void setChatMessageFilesDirectories(const std::list<std::string> &directories) { m_chatFileDirectories = directories; }
    std::list<std::string> getChatMessageFilesDirectories() const { return m_chatFileDirectories; }
    // Whether deleting a chat message deletes its received file too.
    void enableChatMessageFilesDeletion(bool enable) { m_chatFileDeletion = enable; }
    bool chatMessageFilesDeletionEnabled() const { return m_chatFileDeletion; }
    void setLogCollectionUploadServerUrl(const std::string &url);
    // The account's file-sharing server ([misc] file_transfer_server_url): where files sent in
    // chat are uploaded and the only host they are downloaded from; https only.
    std::string getFileTransferServer() const;
    void setFileTransferServer(const std::string &url);
    // Whether that server is a usable https address: without one no file can be sent or fetched.
    bool fileTransferAvailable() const;
    std::string getLogCollectionUploadServerUrl() const;
    // Process-wide settings of the core's own log files; any thread, before or after a core
    // exists. This layer writes no log files itself: the settings are kept and read back only.
    static void setLogCollectionPath(const std::string &path);
    static std::string getLogCollectionPath();
    static void setLogCollectionPrefix(const std::string &prefix);
    static std::string getLogCollectionPrefix();
    static void setLogCollectionMaxFileSize(size_t size);
    static size_t getLogCollectionMaxFileSize();
    static void enableLogCollection(LogCollectionState state);
    static LogCollectionState logCollectionEnabled();
    // Headset buttons (HID) answer, end and hold calls ([sound] hid_enabled).
    void enableHid(bool enable) { m_config->setBool("sound", "hid_enabled", enable); }
    bool hidEnabled() const { return m_config->getBool("sound", "hid_enabled", true); }
    void enableIpv6(bool enable) { m_config->setBool("sip", "use_ipv6", enable); }
    bool ipv6Enabled() const { return m_config->getBool("sip", "use_ipv6", false); }
    // Bytes up to which received files download on their own; -1 never, 0 always.
    void setMaxSizeForAutoDownloadIncomingFiles(int size) { m_config->setInt("app", "auto_download_incoming_files_max_size", size); }
    int getMaxSizeForAutoDownloadIncomingFiles() const {
        return m_config->getInt("app", "auto_download_incoming_files_max_size", -1);
    }
    // Whether end-to-end chat keys (X3DH) can be exchanged; there is no key server client yet,
    // so only installed hooks (the test control face) turn it on.
    bool vantaX3DhAvailable() const;
    void setZrtpSecretsFile(const std::string &path);
    std::string getZrtpSecretsFile() const;
    void setUserCertificatesPath(const std::string &path);
    std::string getUserCertificatesPath() const;

    // --- Calls (an outgoing call needs a running core and a reachable network)
    // Parameters from the core's policy (media encryption, audio on, video off), or a copy of
    // the call's current parameters when a call is given.
    std::shared_ptr<CallParams> createCallParams(const std::shared_ptr<Call> &call);
    // Places a call: the new call, already in OutgoingInit, or null when the address is
    // missing, the core is not On or the network is unreachable. The call comes from the
    // account of the parameters, else the default account.
    std::shared_ptr<Call> inviteAddressWithParams(const std::shared_ptr<const Address> &address,
                                                  const std::shared_ptr<const CallParams> &params);
    std::shared_ptr<Call> inviteAddress(const std::shared_ptr<const Address> &address) {
        return inviteAddressWithParams(address, nullptr);
    }
    // The live calls (until Released), in creation order.
    std::list<std::shared_ptr<Call>> getCalls() const { return m_calls; }
    int getCallsNb() const { return int(m_calls.size()); }
    bool inCall() const { return !m_calls.empty(); }
    // The call the user talks in: the last one connected or placed that is not paused or
    // ended; null when none.
    std::shared_ptr<Call> getCurrentCall() const;
    std::shared_ptr<Call> getCallByCallid(const std::string &callId) const;
    // The first live call whose remote address weakly equals the address.
    std::shared_ptr<Call> getCallByRemoteAddress2(const std::shared_ptr<const Address> &address) const;
    // Ends every call. 0.
    int terminateAllCalls();
    // Seconds an incoming call rings before it is given up as missed ([sip] inc_timeout).
    int getIncTimeout() const;
    void setIncTimeout(int seconds);

    // --- Chat rooms ([storage] uri names the message history file; empty: memory). Rooms,
    // their events and messages come back after a restart (sdk/README.md, Chat).
    // A room as the parameters say: one-to-one (one participant) or a group on the account's
    // conference server; null when the parameters make none.
    std::shared_ptr<ChatRoom> createChatRoom(const std::shared_ptr<const ConferenceParams> &params,
                                             const std::list<std::shared_ptr<Address>> &participants);
    // The room of the local address (the params' account's identity when null): with group
    // params and a remote address, the group room at that address (a conference's own room);
    // otherwise the one-to-one room with the one participant. Never makes one.
    std::shared_ptr<ChatRoom> searchChatRoom(const std::shared_ptr<const ConferenceParams> &params,
                                             const std::shared_ptr<const Address> &local,
                                             const std::shared_ptr<const Address> &remote,
                                             const std::list<std::shared_ptr<Address>> &participants);
    // The room, its events and messages leave the history; the room becomes Deleted.
    void deleteChatRoom(const std::shared_ptr<ChatRoom> &room);
    std::list<std::shared_ptr<ChatRoom>> getChatRooms();
    // A new empty content for a message to be made (an attachment's file, type and size).
    std::shared_ptr<Content> createContent() const { return std::make_shared<Content>(); }

    // --- Call history ([storage] call_logs_db_uri names the database file; empty: memory)
    // Newest first, at most getMaxCallLogs() of them.
    std::list<std::shared_ptr<CallLog>> getCallLogs() const;
    void removeCallLog(const std::shared_ptr<CallLog> &log);
    void clearCallLogs();
    // How many logs getCallLogs lists; -1 (the default) lists all.
    int getMaxCallLogs() const;
    void setMaxCallLogs(int max);
    std::shared_ptr<CallLog> findCallLogFromCallId(const std::string &callId) const;
    std::shared_ptr<CallLog> getLastOutgoingCallLog() const;
    // The whole history between the two parties (addresses compared weakly), newest first,
    // whatever getMaxCallLogs() says; empty when either address is null.
    std::list<std::shared_ptr<CallLog>> getCallHistory(const std::shared_ptr<const Address> &remote,
                                                       const std::shared_ptr<const Address> &local) const;

    // --- DTMF. RFC 2833 (telephone events on the media, [sip] use_rfc2833, on by default)
    // and SIP INFO ([sip] use_info, off by default) may both be on: a digit then goes both
    // ways. RFC 2833 without telephone events negotiated falls back to in-band tones.
    void setUseRfc2833ForDtmf(bool use);
    bool getUseRfc2833ForDtmf() const;
    void setUseInfoForDtmf(bool use);
    bool getUseInfoForDtmf() const;
    // Plays the tone of the digit locally for the duration (ms; <= 0 until stopDtmf).
    void playDtmf(char dtmf, int durationMs);
    void stopDtmf();

    // --- Audio devices (over the media engine's sound cards)
    // Every device, in the engine's order; one object per card id for the core's life.
    std::list<std::shared_ptr<AudioDevice>> getExtendedAudioDevices() const;
    // One device per card (the same list here: a card is one device).
    std::list<std::shared_ptr<AudioDevice>> getAudioDevices() const { return getExtendedAudioDevices(); }
    // Reloads the cards the system has now; reports onAudioDevicesListUpdated. A default or
    // current device that went away falls back to the first device able to do its job.
    void reloadSoundDevices();
    // The defaults new calls start with ([sound] capture_dev_id, playback_dev_id); the first
    // capable device when none is set. Changes are reported by onAudioDeviceChanged.
    std::shared_ptr<AudioDevice> getDefaultInputAudioDevice() const;
    std::shared_ptr<AudioDevice> getDefaultOutputAudioDevice() const;
    void setDefaultInputAudioDevice(const std::shared_ptr<AudioDevice> &device);
    void setDefaultOutputAudioDevice(const std::shared_ptr<AudioDevice> &device);
    // The current call's devices, or the defaults without a call. Setting changes the
    // current call's device (and the one used outside calls).
    std::shared_ptr<AudioDevice> getInputAudioDevice() const;
    std::shared_ptr<AudioDevice> getOutputAudioDevice() const;
    void setInputAudioDevice(const std::shared_ptr<AudioDevice> &device);
    void setOutputAudioDevice(const std::shared_ptr<AudioDevice> &device);
    // Id of the capture card in use (the input device's), empty without one.
    std::string getCaptureDevice() const;
    std::string getPlaybackDevice() const;
    void setRing(const std::string &path) { m_config->setString("sound", "local_ring", path); }
    std::string getRing() const { return m_config->getString("sound", "local_ring", ""); }
    // A player to the card of the id (empty: default output); null when the id names no
    // playback device. The video arguments are ignored.
    std::shared_ptr<Player> createLocalPlayer(const std::string &soundCardId, const std::string &videoDisplayName,
                                              void *windowId);
    // Plays a short sound file once on the ringing device (the device marked for ringing, else
    // the output device), outside any call: 0, or -1 when the file cannot be played. A new
    // sound replaces one still playing; the player goes once the file has ended.
    int playLocal(const std::string &audiofile);
    // A recorder of the current input device; null without one.
    std::shared_ptr<Recorder> createRecorder();
    std::shared_ptr<RecorderParams> createRecorderParams() const { return RecorderParams::create(); }
    // The same with the parameters kept on the recorder; null without an input device.
    std::shared_ptr<Recorder> createRecorder(const std::shared_ptr<RecorderParams> &params);
    // 1: media resources of calls are kept even without local sound (used while a message
    // is dropped into a call); 0 the usual mode.
    int getMediaResourceMode() const { return m_mediaResourceMode; }
    void setMediaResourceMode(int mode) { m_mediaResourceMode = mode; }
    bool getDisableRecordOnMute() const { return m_config->getBool("sound", "disable_record_on_mute", false); }
    void setDisableRecordOnMute(bool disable) { m_config->setBool("sound", "disable_record_on_mute", disable); }
    bool callToneIndicationsEnabled() const { return m_config->getBool("sound", "tone_indications", true); }
    void enableCallToneIndications(bool enable) { m_config->setBool("sound", "tone_indications", enable); }
    bool echoCancellationEnabled() const { return m_config->getBool("sound", "echocancellation", true); }
    void enableEchoCancellation(bool enable) { m_config->setBool("sound", "echocancellation", enable); }
    bool noiseSuppressionEnabled() const { return m_config->getBool("sound", "noise_suppression", false); }
    void enableNoiseSuppression(bool enable) { m_config->setBool("sound", "noise_suppression", enable); }
    int getEchoCancellationCalibration() const { return m_config->getInt("sound", "ec_delay", 0); }
    // Measures nothing in the simulated engine: reports Done (0) with the stored delay.
    void startEchoCancellerCalibration();
    MediaFactory &mediaFactory() const { return *m_media; }
    // Camera names; the simulated engine has no camera. The chosen one is [video] device.
    std::list<std::string> getVideoDevicesList() const { return {}; }
    std::string getVideoDevice() const { return m_config->getString("video", "device", ""); }
    void setVideoDevice(const std::string &name) { m_config->setString("video", "device", name); }
    // Reloads the media engine's plug-ins from the folder (empty: the default folders). The
    // simulated engine has none to find; the test control face counts the requests.
    void reloadKvdPlugins(const std::string &path);

    // --- Local conferences
    std::shared_ptr<ConferenceParams> createConferenceParams(const std::shared_ptr<Conference> &conference);
    // Hosts a conference here; with a conference factory in the parameters, asks the factory's
    // focus for one (Conference::createAtFactory). Null when the core is not On or the call to
    // the factory cannot be placed.
    std::shared_ptr<Conference> createConferenceWithParams(const std::shared_ptr<const ConferenceParams> &params);
    // A scheduler of meetings for the default account (ConferenceScheduler).
    std::shared_ptr<ConferenceScheduler> createConferenceScheduler();
    // The local conference not yet terminated, or null.
    std::shared_ptr<Conference> getConference() const { return m_conference; }
    // The stored meeting whose address weakly equals the address; null when none. Meetings are
    // stored in the profile ([storage] conference_info_db_uri, encrypted with it) once the
    // scheduler has made or changed them, or when an invitation arrives.
    std::shared_ptr<ConferenceInfo> findConferenceInformationFromUri(const std::shared_ptr<const Address> &uri) const;
    // Every stored meeting, earliest first.
    std::list<std::shared_ptr<ConferenceInfo>> getConferenceInformationList() const;
    // Forgets the stored meeting of that address (the record's own, or one with the same
    // address); nothing when none is stored.
    void deleteConferenceInformation(const std::shared_ptr<const ConferenceInfo> &info);
    Conference::Layout getDefaultConferenceLayout() const {
        return Conference::Layout(m_config->getInt("misc", "conference_layout", 0));
    }
    void setDefaultConferenceLayout(Conference::Layout layout) { m_config->setInt("misc", "conference_layout", int(layout)); }

    // --- Internal, for the accounts and the test control face
    // Queues work for the next iterate(); it runs after everything queued before it.
    void post(std::function<void()> event);
    // Calls fn for every core listener still registered when its turn comes.
    void notify(const std::function<void(CoreListener &)> &fn);
    // Queues fn for every listener, as post and notify. The queued report holds the core only
    // weakly: a core whose owners let go with reports still queued is freed, reports and all,
    // instead of being kept alive by its own queue.
    void report(std::function<void(const std::shared_ptr<Core> &self, CoreListener &)> fn);
    Engine &engine() { return *m_engine; }
    // A dialog with a focus (conference subscription, REFER, allocating INVITE) is handed the
    // messages of its Call-ID and ticked until it removes itself.
    void addFocusDialog(FocusDialog *dialog);
    void removeFocusDialog(FocusDialog *dialog);
    // The rooms and their history store, loaded at first use.
    ChatRooms &chatRooms();
    // Uploads and downloads of chat files, made at first use.
    FileTransfers &fileTransfers();
    int64_t nowMs() const { return m_clock->nowMs(); }
    // Increases with every addAuthInfo: lets a challenged account tell new credentials from
    // the ones it already tried.
    int64_t credentialsGeneration() const { return m_credentialsGeneration; }
    std::shared_ptr<AuthInfo> findAuthInfoFor(const std::string &realm, const std::string &username,
                                              const std::string &domain) const;
    // The credential a directory server's challenge of that realm is answered with: the first of
    // the realm without a domain, else the first of the realm; null when none.
    std::shared_ptr<const AuthInfo> credentialForRealm(const std::string &realm) const;
    // Saves the accounts and credentials into the configuration (not synced).
    void saveAccounts();
    // For the contact search: a search starts (hooks may count it).
    void contactSearchStarted() const;
    // For the contact search: the directory contacts a test planted through the hooks, beside
    // what the LDAP and CardDAV directories answer; none without hooks.
    std::list<std::shared_ptr<Friend>> directoryContacts() const;
    // For the contact search: the bare addresses and numbers a test planted, as above.
    std::list<std::shared_ptr<const Address>> directoryAddresses() const;
    std::list<std::string> directoryPhoneNumbers() const;

private:
    friend class Account;
    friend class Call;
    friend class Conference;
    friend class ConferenceScheduler;
    friend class PagerMessages;
    friend class Player;
    friend class Factory;
    friend class TestControl;
    Core() = default;

    void setGlobalState(GlobalState state, const std::string &message);
    // Reads the stored accounts and credentials once, before the first change or start():
    // what the application added before start() stays, and so does everything across
    // stop()/start().
    void loadAccounts();
    // The codec order and enabled flags in [audio_codec_N] (mime, rate, channels, enabled):
    // written by setAudioPayloadTypes() and stop(), read back when the core is made.
    void saveAudioCodecs();
    void loadAudioCodecs();
    // A section named prefix and a number ("proxy_0", "audio_codec_12"): one of a numbered list.
    static bool isIndexedSection(const std::string &name, const std::string &prefix);
    bool m_accountsLoaded = false;
    void handleEngineEvent(EngineEvent &event);
    void handleReachability();
    // The account an incoming MESSAGE is addressed to, or null.
    std::shared_ptr<Account> accountForMessage(const SipMessage &request) const;
    void finishRemoval(const std::shared_ptr<Account> &account);
    // Call area: routes engine events of calls; true when consumed.
    bool handleCallEvent(EngineEvent &event);
    void tickCalls(int64_t nowMs);
    CallLogStore &callLogStore() const;
    // Meetings: opened on the first look at them.
    MeetingStore &meetingStore() const;
    // Stores (or replaces, by address) the meeting; false when it has no address or the store
    // refused it.
    bool storeConferenceInformation(const ConferenceInfo &info);
    bool keepsRemovedCallLog() const;
    // Contacts: read from their file when the core is made; a change asks for a write, done
    // once for every change of the same turn of the loop (a bulk import writes once), and at
    // stop() and destruction at the latest.
    void loadFriends();
    // The LDAP directories in the configuration's "ldap_<n>" sections, without bind password
    // (the application keeps that in the keychain); written at every add and remove.
    void loadRemoteDirectories();
    void saveRemoteDirectories();
    void watchFriendList(const std::shared_ptr<FriendList> &list);
    void saveFriends();
    void flushFriends();
    void callCreated(const std::shared_ptr<Call> &call);
    void callReleased(const std::shared_ptr<Call> &call);
    // Outgoing calls released after our CANCEL: a 2xx that crossed the CANCEL still reaches
    // them (to be acknowledged and hung up) for as long as the INVITE transaction may live.
    struct CancelledInvite {
        std::shared_ptr<Call> call;
        int64_t untilMs = 0;
    };
    std::list<CancelledInvite> m_cancelledInvites;
    void callLogged(const std::shared_ptr<CallLog> &log);
    // A going call's log changed (it connected): its unfinished row follows.
    void callLogChanged(const std::shared_ptr<CallLog> &log);
    // Writes again the finished calls' logs the history refused (see CallLogStore).
    void retryCallLogs(int64_t nowMs);
    void setCurrentCall(const std::shared_ptr<Call> &call);
    void registerPlayer(const std::shared_ptr<Player> &player);
    void conferenceTerminated(const std::shared_ptr<Conference> &conference);
    std::shared_ptr<AudioDevice> deviceFor(const std::shared_ptr<SoundCard> &card) const;
    std::shared_ptr<AudioDevice> findDevice(const std::string &id, AudioDevice::Capabilities capability) const;
    std::shared_ptr<AudioDevice> defaultDevice(const char *key, AudioDevice::Capabilities capability) const;
    void reportDeviceChanged(const std::shared_ptr<AudioDevice> &device);

    std::shared_ptr<Config> m_config;
    std::unique_ptr<Engine> m_engine;
    std::shared_ptr<Clock> m_clock = Clock::steady();
    std::list<std::shared_ptr<CoreListener>> m_listeners;
    std::deque<std::function<void()>> m_queue;
    bool m_iterating = false;
    std::function<void()> m_wakeUp;
    int64_t m_lastIterationMs = -1; // the time the timers were last run
    GlobalState m_globalState = GlobalState::Off;

    std::list<std::shared_ptr<Account>> m_accounts;
    // Removed accounts still withdrawing their registration.
    std::list<std::shared_ptr<Account>> m_leaving;
    std::shared_ptr<Account> m_defaultAccount;
    std::list<std::shared_ptr<AuthInfo>> m_authInfos;
    int64_t m_credentialsGeneration = 0;

    std::shared_ptr<PresenceModel> m_presence = PresenceModel::create();
    std::shared_ptr<FriendList> m_friends = FriendList::create();
    std::list<std::shared_ptr<FriendList>> m_friendLists; // added lists, default excluded
    std::unique_ptr<FriendStore> m_friendStore;
    bool m_friendsSaveOk = true;
    bool m_friendsWritePending = false;
    std::list<std::shared_ptr<RemoteContactDirectory>> m_remoteDirectories;
    std::list<std::shared_ptr<PayloadType>> m_audioPayloadTypes;
    bool m_appReachable = true;
    bool m_lastReachable = true;
    bool m_usePreviewWindow = false;
    bool m_videoPreview = false;
    std::list<std::string> m_chatFileDirectories;
    bool m_chatFileDeletion = false;
    std::string m_userAgentName = "tavrel-sdk";
    std::string m_userAgentVersion;
    bool m_chatEnabled = true;
    bool m_meetingInvitationsWithoutChat = false;

    // Calls.
    std::list<std::shared_ptr<Call>> m_calls;
    std::weak_ptr<Call> m_currentCall;
    mutable std::shared_ptr<CallLogStore> m_callLogStore;
    int64_t m_callLogRetryMs = 0; // when a refused call log is next written again
    mutable std::shared_ptr<MeetingStore> m_meetingStore;
    std::unique_ptr<ChatRooms> m_chatRooms;
    // After the rooms: its transfers end before the rooms and their messages go.
    std::unique_ptr<FileTransfers> m_fileTransfers;
    char m_playingDtmf = 0;        // the local tone playing, 0 none
    int64_t m_dtmfToneEndMs = -1;  // -1: plays until stopDtmf

    // Media.
    std::unique_ptr<MediaFactory> m_media;
    mutable std::map<std::string, std::shared_ptr<AudioDevice>> m_devices; // by card id
    std::shared_ptr<AudioDevice> m_input, m_output; // used outside calls; null: the defaults
    std::list<std::weak_ptr<Player>> m_players;
    // The sound of playLocal, kept until its end.
    std::shared_ptr<Player> m_localSound;
    int m_mediaResourceMode = 0;
    std::shared_ptr<Conference> m_conference;
    std::vector<FocusDialog *> m_focusDialogs;
    // The conferences of focuses we are in over the wire, held until they end.
    std::list<std::shared_ptr<Conference>> m_focusConferences;
};

} // namespace tavrel
