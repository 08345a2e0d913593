// SDK helpers shared by every model: placing calls, look-ups, codecs, presence, user agent and audio devices; static, SDK thread.
#pragma once

#include "tool/enum/TavrelEnums.h"
#include "tool/text/MentionTarget.h"
#include "tool/thread/AbstractObject.h"

#include "sdk/Account.h"
#include "sdk/Address.h"
#include "sdk/AudioDevice.h"
#include "sdk/Call.h"
#include "sdk/Conference.h"
#include "sdk/Content.h"
#include "sdk/Config.h"
#include "sdk/Enums.h"
#include "sdk/Friend.h"
#include "sdk/FriendList.h"
#include "sdk/ParticipantDevice.h"
#include "sdk/PresenceModel.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>
#include <string>

class CodecDigestList;
class CallModel;
namespace tavrel {
class ChatMessage;
class ChatRoom;
class ConferenceParams;
} // namespace tavrel

// No state: every function is static and runs in the SDK thread, against the core that
// CoreModel owns. Functions that can fail return false or null; where the caller passes an
// error text (which may be null) it receives a user-facing text.
class ToolModel : public QObject, public AbstractObject {
    Q_OBJECT
    DECLARE_ABSTRACT_OBJECT

public:
    explicit ToolModel(QObject *parent = nullptr);

    // "[ToolModel]: %1", to be filled by the caller.
    static QString sLog();

    // --- Addresses typed by a person
    // The SDK address for text typed by a person (SIP address, user name or phone number);
    // null when nothing can be made of it. A text the SDK rejects that starts with the element
    // "sip" (lower case) is tried once more without it. Never applies the international prefix.
    static std::shared_ptr<tavrel::Address> interpretUrl(const QString &address);

    // --- Placing calls
    // One outgoing call from the default account. Options: "localVideoEnabled" (bool, false),
    // "microEnabled" (bool, true), "hideMyNumber" (bool only; else [ui] hide_my_number).
    // isSipAddress: the text is called as typed; otherwise it is a dialled number that the SDK
    // interprets. mediaEncryption None stands for the core's default. True when the SDK
    // accepted the invitation; the call itself arrives through the core's call-created event.
    static bool createCall(const QString &sipAddress, const QVariantMap &options = {},
                           const QString &prepareTransfertAddress = QString(),
                           const QHash<QString, QString> &headers = {},
                           tavrel::MediaEncryption mediaEncryption = tavrel::MediaEncryption::None,
                           QString *errorMessage = nullptr, bool isSipAddress = true);
    // What the user reads when the update policy blocks new calls.
    static QString callsBlockedText();
    // A conference with video that invites every participant text that parses as an address.
    // True once the conference exists, even when the invitations were refused (then with a
    // text).
    static bool createGroupCall(const QString &subject, const QStringList &participantAddresses,
                                QString *errorMessage = nullptr);
    // A party a group call invited did not answer: the user is told why, in the main window.
    static void tellInvitationFailed(const std::shared_ptr<const tavrel::Address> &remote, const QString &reason);
    // Null on failure. hostLocally: no conference server, the mix runs here.
    static std::shared_ptr<tavrel::Conference> createConference(const QString &subject, QString *errorMessage,
                                                                 bool hostLocally, bool videoEnabled);
    static std::shared_ptr<tavrel::Call> getCallByRemoteAddress(const QString &remoteAddress);

    // --- Accounts and the user's own addresses
    // The first account of the core's list whose identity weakly equals the address.
    static std::shared_ptr<tavrel::Account> findAccount(const std::shared_ptr<const tavrel::Address> &address);
    static std::shared_ptr<tavrel::Account> findAccount(const QString &address);
    // With a default account: its contact address weakly equals the address. Without one the
    // address form compares identity addresses, the text form contact addresses.
    static bool isMe(const std::shared_ptr<const tavrel::Address> &address);
    static bool isMe(const QString &address);
    // As isMe(text) with a default account; false without one.
    static bool isLocal(const QString &address);
    // Whether the device is this application's: its address equals (strictly) the contact
    // address of the account of the conference's own participant.
    static bool isLocal(const std::shared_ptr<tavrel::Conference> &conference,
                        const std::shared_ptr<const tavrel::ParticipantDevice> &device);

    // --- Contacts
    // The friend of the address: the friends manager's caches, then the core's lists. An
    // address found nowhere starts, once, a directory search when the core has a remote
    // directory, and gives null until that search has filed a friend for it.
    static std::shared_ptr<tavrel::Friend> findFriendByAddress(const std::shared_ptr<const tavrel::Address> &address);
    static std::shared_ptr<tavrel::Friend> findFriendByAddress(const QString &address);
    // Whether the very friend object is in the list.
    static bool friendIsInFriendList(const std::shared_ptr<tavrel::FriendList> &list,
                                     const std::shared_ptr<tavrel::Friend> &contact);
    // The core's list of that display name, made and added when missing ("ldap_friends" as a
    // directory cache).
    static std::shared_ptr<tavrel::FriendList> getFriendList(const std::string &listName);
    static std::shared_ptr<tavrel::FriendList> getAppFriendList();
    static std::shared_ptr<tavrel::FriendList> getLdapFriendList();

    // The text that names the party: the primary text of the remote-party presentation, with
    // the contact-book name and the configured country.
    static QString getDisplayName(const std::shared_ptr<const tavrel::Address> &address);
    static QString getDisplayName(const QString &address);
    // The one-line preview of chat contents: the first non-empty text, else the first voice
    // recording's length, else a meeting invitation's label, else the names of the files.
    static QString getMessageFromContent(const std::list<std::shared_ptr<tavrel::Content>> &contents);
    // The same tests over one content; empty for a content of no known kind.
    static QString getMessageFromContent(const std::shared_ptr<tavrel::Content> &content);
    // A message's one-line summary: the deleted-message label for a withdrawn one (ours or the
    // peer's), else the summary of its contents.
    static QString getMessageFromMessage(const std::shared_ptr<tavrel::ChatMessage> &message);

    // --- Chat rooms (SDK thread). Each room made here is recorded as
    // CoreModel::lastCreatedChatRoom.
    // Who an "@name" in the room's text may mention: each participant with an address, in the
    // room's order, with its user name, its bare URI and its contact's display name (empty
    // without a contact). Empty for a null room.
    static MentionTargets getMentionTargets(const std::shared_ptr<tavrel::ChatRoom> &room);
    // An end-to-end capable setup: the core exchanges keys, the default account names a key
    // server and a conference factory.
    static bool isEndToEndEncryptedChatAvailable();
    // The parameters of a one-to-one room for the call (may be null) or the remote address;
    // null when no room may be made (no account, or an encryption-bound account and another domain).
    static std::shared_ptr<tavrel::ConferenceParams> getChatRoomParams(const std::shared_ptr<tavrel::Call> &call,
                                                                       const std::shared_ptr<tavrel::Address> &remoteAddress);
    // The call's room: the conference's for a conference call (none here: conferences carry
    // no chat), else the one-to-one room with the remote party. Null when none; a room left
    // CreationFailed is deleted and counts as none.
    static std::shared_ptr<tavrel::ChatRoom> lookupCurrentCallChat(const std::shared_ptr<CallModel> &callModel);
    static std::shared_ptr<tavrel::ChatRoom> createCurrentCallChat(const std::shared_ptr<CallModel> &callModel);
    static std::shared_ptr<tavrel::ChatRoom> lookupChatForAddress(const std::shared_ptr<tavrel::Address> &address);
    static std::shared_ptr<tavrel::ChatRoom> createChatForAddress(const std::shared_ptr<tavrel::Address> &address);
    static std::shared_ptr<tavrel::ChatRoom> createGroupChatRoom(const QString &subject,
                                                                 const std::list<std::shared_ptr<tavrel::Address>> &participants);
    // "proxy_" and the account's 0-based position in the core's list; "account" when it is
    // not in the list.
    static std::string configAccountSection(const std::shared_ptr<tavrel::Account> &account);

    // --- Codecs downloaded by the codec installer
    // Before the core starts: each staged "<library>.in" whose digest the shipped list holds
    // for the library's name replaces its library; any other staged file is removed and the
    // installed library kept.
    static void updateCodecs();
    // As above against the given list (the shipped one in the program).
    static void updateCodecs(const CodecDigestList &trusted);
    // Loads every library of the codecs folder whose SHA-256 digest is in the list shipped
    // with the program (CodecDigestList), then asks the core to reload its media plug-ins.
    // The file is read once: the loader maps a sealed in-memory copy of the bytes checked.
    static void loadDownloadedCodecs();
    // As above against the given list (the shipped one in the program).
    static void loadDownloadedCodecs(const CodecDigestList &trusted);
    // Loads one library of the codecs folder when the list holds its digest for its name, from
    // the bytes checked; false when refused or when it does not load. No plug-in reload.
    static bool loadDownloadedCodec(const QString &filePath, const CodecDigestList &trusted);

    // --- User agent, presence and audio devices
    // "%1 (%2) %3 Qt/%4 SipSDK": product, device name, operating system, Qt run-time version.
    static QString computeUserAgent(const std::shared_ptr<tavrel::Config> &config);
    static TavrelEnums::Presence corePresenceModelToAppPresence(const std::shared_ptr<const tavrel::PresenceModel> &model);
    // Null for Undefined. A non-empty note goes to the first service, in the default locale's
    // language.
    static std::shared_ptr<tavrel::PresenceModel> appPresenceToCorePresenceModel(TavrelEnums::Presence presence,
                                                                               const QString &note);
    static std::shared_ptr<tavrel::AudioDevice> findAudioDevice(const QString &id,
                                                                tavrel::AudioDevice::Capabilities capability);
    // "id" and "display_name" ("driver: name") of the device, as the UI and the settings see it.
    static QVariantMap createVariant(const std::shared_ptr<const tavrel::AudioDevice> &device);
};
