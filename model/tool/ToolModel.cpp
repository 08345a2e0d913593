/*
 * Stands between the user interface and the SDK: it turns typed text into addresses, places calls
 * and group calls, finds accounts and contacts, installs and loads codecs, and converts presence
 * and audio devices. The core is fetched anew through currentCore(), and its absence gives a null,
 * false or default result. Both ways of placing calls check for blocked calls at the start and
 * again just before inviting, and ask DialCompliance about each address in between. Codecs are
 * checked against the digest list when a staged file is promoted and once more when a library is
 * loaded, so loading does not depend on the earlier check.
 */
#include "ToolModel.h"

#include "CodecDigestList.h"
#include "DialCompliance.h"
#include "GroupCallInvitationWatch.h"

#include "model/core/IApplicationPort.h"
#include "tool/number/ConfiguredCountry.h"
#include "model/core/CoreModel.h"
#include "model/friend/FriendsManager.h"
#include "model/setting/SettingsModel.h"
#include "tool/Utils.h"
#include "sdk/c/tavrel_call_c.h"
#include "tool/number/OutgoingPrivacy.h"
#include "tool/number/OutgoingPrivacySdk.h"
#include "tool/number/RemotePartyFormatter.h"
#include "tool/number/RemotePartySdkAdapter.h"
#include "tool/paths/Paths.h"
#include "tool/privacy/PrivacyPolicy.h"
#include "tool/thread/Thread.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QLocale>
#include <QSysInfo>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(ToolModel)

namespace {

// The switch has no default label, so that a compiler can warn when a new verdict is not handled.
// Unreadable leaves the switch and shares the final return, which the function needs in any case.
QString verdictText(CodecDigestList::Verdict verdict) {
    switch (verdict) {
    case CodecDigestList::Verdict::Trusted:
        return u"trusted"_s;
    case CodecDigestList::Verdict::Unlisted:
        return u"no known digest"_s;
    case CodecDigestList::Verdict::Mismatch:
        return u"digest does not match"_s;
    case CodecDigestList::Verdict::Unreadable:
        break;
    }
    return u"file cannot be read"_s;
}

// The checked bytes in a sealed in-memory file, named after the library: what the loader maps
// is exactly what was hashed, whatever happens to the file on disk meanwhile. -1 on failure.
int sealedCopy(const QString &name, const QByteArray &bytes) {
    // Without MFD_ALLOW_SEALING the later F_ADD_SEALS would be refused. MFD_CLOEXEC keeps the
    // descriptor out of programs this process starts.
    const int fd = ::memfd_create(QFile::encodeName(name).constData(), MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        return -1;
    qsizetype done = 0;
    while (done < bytes.size()) {
        // One write may take fewer bytes than offered. For 5000 bytes with 4096 taken, the next
        // round writes the remaining 904 from offset 4096.
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        // An interrupted write has stored nothing, so the same range is tried again. A result of
        // zero counts as a failure below, or the loop could run forever.
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            ::close(fd);
            return -1;
        }
        done += written;
    }
    // Sealed only after the last write, because F_SEAL_WRITE refuses any later one. F_SEAL_SEAL
    // then fixes the set of seals.
    if (::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
        ::close(fd);
        return -1;
    }
    // The caller owns the descriptor and must close it; the failure paths above have closed it
    // already.
    return fd;
}

const QString kNotSupported = u"This version is no longer supported, update to continue"_s;
const QString kNotConnected = u"Not connected"_s;

std::string sdk(const QString &text) {
    return Utils::appStringToCoreString(text);
}

QString app(const std::string &text) {
    return Utils::coreStringToAppString(text);
}

// Null when the model or its core is missing, so callers test one pointer for both cases.
std::shared_ptr<tavrel::Core> currentCore() {
    auto coreModel = CoreModel::getInstance();
    return coreModel ? coreModel->getCore() : nullptr;
}

std::shared_ptr<tavrel::Address> askCore(const QString &text) {
    auto core = currentCore();
    if (!core)
        return nullptr;
    return core->interpretUrl(sdk(text), false);
}

// The flag is written by the GUI thread; a single atomic read, no lock.
bool newCallsBlocked() {
    IApplicationPort *application = IApplicationPort::instance();
    return application && application->newCallsBlocked();
}

void setError(QString *errorMessage, const QString &text) {
    // Callers that do not need the text may pass a null pointer.
    if (errorMessage)
        *errorMessage = text;
}

// The address text to call: a SIP address as typed; a dialled number as the SDK reads its
// dial number (URI only), empty when the text holds none.
QString callAddressText(const std::shared_ptr<tavrel::Core> &core, const QString &input, bool isSipAddress) {
    if (isSipAddress)
        return input;
    const QString dial = RemotePartyFormatter::dialNumber(input);
    // The empty text makes interpretUrl() return null, which createCall() reports as a failed call
    // instead of dialling the raw input.
    if (dial.isEmpty() || !core)
        return QString();
    const auto address = core->interpretUrl(sdk(dial), false);
    return address ? app(address->asStringUriOnly()) : QString();
}

// The user part as it may appear inside a file name of the captures folder. The saved-file
// name drops separators; control characters go here, so that no dialled text can name a
// path outside the folder or a file name the system refuses.
QString recordNamePart(const QString &user) {
    QString clean;
    clean.reserve(user.size());
    for (const QChar c : user) {
        // Drops line breaks, tabs and invisible format characters, so a user part of "12", a line
        // break and "34" becomes "1234". A character outside the basic plane arrives as two
        // surrogates, which belong to none of these categories, so both halves are kept.
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ||
            c.category() == QChar::Separator_Line || c.category() == QChar::Separator_Paragraph)
            continue;
        clean += c;
    }
    return clean;
}

} // namespace

ToolModel::ToolModel(QObject *parent) : QObject(parent) {}

// Both markers are filled in one call, so the inserted "%1" survives. The result reads "[class
// name]: %1" and takes the message through one more arg().
QString ToolModel::sLog() {
    return u"[%1]: %2"_s.arg(QString::fromUtf8(gClassName), u"%1"_s);
}

// --- Addresses typed by a person

std::shared_ptr<tavrel::Address> ToolModel::interpretUrl(const QString &address) {
    if (address.isEmpty())
        return nullptr;
    // The text is tried as it stands first; the prefix is removed only when the core rejects it.
    if (auto interpreted = askCore(address))
        return interpreted;
    // Only a leading lower-case "sip" part is taken off. "sip:1001" is asked again as "1001",
    // while "1001" alone gives null here. Joining with colons restores a port: "sip:desk@pbx:5060"
    // becomes "desk@pbx:5060".
    QStringList parts = address.split(u':');
    if (parts.first() != u"sip"_s)
        return nullptr;
    parts.removeFirst();
    return askCore(parts.join(u':'));
}

// --- Placing calls

QString ToolModel::callsBlockedText() {
    // The same text that createCall() and createGroupCall() give when new calls are blocked.
    return kNotSupported;
}

// Refusals that need no address come first, then the address and its compliance check, then the
// parameters, and the invitation last. True means that the SDK accepted the invitation, not that
// anyone answered. Every false return leaves a reason in errorMessage, which is cleared at the
// start and so stays empty on success.
bool ToolModel::createCall(const QString &sipAddress, const QVariantMap &options,
                           const QString &prepareTransfertAddress, const QHash<QString, QString> &headers,
                           tavrel::MediaEncryption mediaEncryption, QString *errorMessage, bool isSipAddress) {
    Q_UNUSED(prepareTransfertAddress)
    qInfo().noquote() << u"ToolModel: create call"_s;
    setError(errorMessage, QString());

    if (newCallsBlocked()) {
        setError(errorMessage, kNotSupported);
        return false;
    }
    const auto core = currentCore();
    const auto account = core ? core->getDefaultAccount() : nullptr;
    // The default account must be registered; one still registering counts as not connected. The
    // core is tested first because the following tests use it.
    if (!core || !core->isNetworkReachable() || !account || account->getState() != tavrel::RegistrationState::Ok) {
        setError(errorMessage, kNotConnected);
        return false;
    }

    // A missing option means no local video here, and the microphone on further down, so an empty
    // map gives a plain audio call.
    const bool localVideo = options.value(u"localVideoEnabled"_s, false).toBool();
    // A dialled number is read twice: callAddressText() turns it into URI text, and interpretUrl()
    // makes the address object from that. A SIP address goes straight to the second step.
    const auto address = interpretUrl(callAddressText(core, sipAddress, isSipAddress));
    if (!address) {
        qInfo().noquote() << u"[ToolModel] The calling address is not interpretable"_s;
        setError(errorMessage, u"Call failed"_s);
        return false;
    }
    // Judged on the address that would go out, whatever form the number was given in.
    if (const QString refusal = DialCompliance::refusal(address, core); !refusal.isEmpty()) {
        setError(errorMessage, refusal);
        return false;
    }

    // A call to a stored meeting always uses ZRTP; otherwise the asked encryption, or the core's own.
    const tavrel::MediaEncryption encryption =
        core->findConferenceInformationFromUri(address) ? tavrel::MediaEncryption::ZRTP
        : mediaEncryption == tavrel::MediaEncryption::None ? core->getMediaEncryption()
                                                           : mediaEncryption;

    const auto config = core->getConfig();
    // Through the settings model, so that its mirror on the GUI thread hears of the change.
    if (SettingsModel::dndEnabled(config)) {
        // Without the model there is no mirror to keep in step, so the core is set directly.
        if (const auto settings = SettingsModel::getInstance())
            settings->setCallToneIndicationsEnabled(true);
        else
            core->enableCallToneIndications(true);
    }

    auto params = core->createCallParams(nullptr);
    if (!params) {
        setError(errorMessage, QObject::tr("Call failed"));
        return false;
    }
    params->enableVideo(localVideo);
    params->enableCamera(localVideo);
    params->setVideoDirection(localVideo ? tavrel::MediaDirection::SendRecv : tavrel::MediaDirection::RecvOnly);
    params->enableMic(options.value(u"microEnabled"_s, true).toBool());
    params->setMediaEncryption(encryption);

    // A path already present in the parameters is kept. Otherwise the name is built from the
    // called user part, and the folder path and name are joined as they are, with no separator
    // added here.
    if (params->getRecordFile().empty()) {
        const QString name =
            Utils::generateSavedFilename(recordNamePart(app(address->getUsername())), QString()) + u".mkv"_s;
        params->setRecordFile(sdk(Paths::getCapturesDirPath() + name));
    }

    for (auto it = headers.cbegin(); it != headers.cend(); ++it) {
        // Identity headers given by the caller are dropped, so that what the call tells about its
        // own number is left to the hide step below.
        if (!OutgoingPrivacy::isIdentityHeader(it.key()))
            params->addCustomHeader(sdk(it.key()), sdk(it.value()));
    }

    const bool hide = OutgoingPrivacy::hideRequested(options, SettingsModel::hideMyNumberDefault(config));
    qInfo().noquote() << u"[ToolModel] Hide my number: "_s + (hide ? u"on"_s : u"off"_s);
    // Must come before the invitation, which is sent with these same parameters. The choice
    // combines the options of this call with the stored default.
    OutgoingPrivacySdk::applyHideMyNumber(tavrel::toC(params.get()), hide);

    if (const auto defaultAccount = core->getDefaultAccount())
        params->setAccount(defaultAccount);

    // The updater may have blocked new calls while the parameters were built.
    if (newCallsBlocked()) {
        setError(errorMessage, kNotSupported);
        return false;
    }
    const auto placed = core->inviteAddressWithParams(address, params);
    // Other calls are held only after this test, so a dial the SDK turns down leaves the current
    // conversation running.
    if (!placed) {
        setError(errorMessage, QObject::tr("Call failed"));
        return false;
    }
    // A conversation going on is put on hold by the new call (a consult call, a second call of
    // the window), so that its party does not hear it; the call list brings it back when the
    // new call ends after a talk, and leaves it held when the new call never connected.
    for (const auto &other : core->getCalls()) {
        // Only calls with running media are held; one that is ringing or already paused keeps its
        // state. The new call itself and calls that belong to a conference are left alone.
        if (other && other != placed && other->getState() == tavrel::Call::State::StreamsRunning && !other->getConference()) {
            qInfo().noquote() << u"[ToolModel] the call going on is held for the new call"_s;
            other->pause();
        }
    }
    return true;
}

// Returns null on failure, but sets errorMessage only when there is no default account. For the
// other failures the caller has to supply a text, as createGroupCall() does.
std::shared_ptr<tavrel::Conference> ToolModel::createConference(const QString &subject, QString *errorMessage,
                                                                bool hostLocally, bool videoEnabled) {
    const auto core = currentCore();
    const auto account = core ? core->getDefaultAccount() : nullptr;
    const auto accountParams = account ? account->getParams() : nullptr;
    // Account parameters exist only when both the core and the account do, so this one test covers
    // the later use of all three.
    if (!accountParams) {
        qWarning().noquote() << u"No default account found, can't create group call"_s;
        setError(errorMessage, tr("group_call_error_no_account"));
        return nullptr;
    }
    auto params = core->createConferenceParams(nullptr);
    if (!params)
        return nullptr;
    params->enableVideo(videoEnabled);
    params->setAccount(account);
    params->setSubject(sdk(subject));
    const auto settings = SettingsModel::getInstance();
    // Without a settings model the conference gets point-to-point security.
    const bool endToEnd = settings && settings->getCreateEndToEndEncryptedMeetingsAndGroupCalls();
    params->setSecurityLevel(endToEnd ? tavrel::Conference::SecurityLevel::EndToEnd
                                      : tavrel::Conference::SecurityLevel::PointToPoint);
    params->enableChat(true);
    if (hostLocally) {
        params->setConferenceFactoryAddress(nullptr);
        qInfo().noquote() << u"[ToolModel] hosting the conference locally, conference factory bypassed"_s;
    }
    return core->createConferenceWithParams(params);
}

// Creates the conference first, then invites the accepted parties in one request and watches the
// calls this makes. Once the conference exists, a refused party or a failed invitation still
// returns true with the reason in errorMessage, so a caller must read that text after success as
// well.
bool ToolModel::createGroupCall(const QString &subject, const QStringList &participantAddresses,
                                QString *errorMessage) {
    if (newCallsBlocked()) {
        setError(errorMessage, kNotSupported);
        return false;
    }
    const auto conference = createConference(subject, errorMessage, false, true);
    if (!conference) {
        qWarning().noquote() << u"Could not create group call"_s;
        // createConference() may already have given a more exact reason, which is kept; the
        // general text only fills an empty one.
        if (errorMessage && errorMessage->isEmpty())
            *errorMessage = tr("group_call_error_creation");
        return false;
    }
    const auto core = conference->getCore();
    // May be null, in which case the invitation goes out with null call parameters.
    auto params = core ? core->createCallParams(nullptr) : nullptr;
    if (params) {
        params->enableVideo(true);
        // Video is on but only received, so the group call does not start by sending the user's
        // own picture.
        params->setVideoDirection(tavrel::MediaDirection::RecvOnly);
    }
    std::list<std::shared_ptr<tavrel::Address>> invitations;
    bool refusedAny = false;
    for (const QString &participant : participantAddresses) {
        if (auto address = interpretUrl(participant)) {
            // Done before the check, so that the address judged is the very one invited.
            address->clean();
            // A refused number is not invited; the others are.
            if (const QString refusal = DialCompliance::refusal(address, core); !refusal.isEmpty()) {
                // A later refusal replaces an earlier one. With three parties of which two are
                // refused, one is invited and the text names the reason for the second refusal.
                setError(errorMessage, refusal);
                refusedAny = true;
                continue;
            }
            invitations.push_back(address);
        } else {
            qWarning().noquote() << u"[ToolModel] Unable to interpret participant address "_s + participant;
        }
    }
    // Tested again because the block can be set while the addresses are being worked through.
    if (newCallsBlocked()) {
        setError(errorMessage, kNotSupported);
        return false;
    }
    // Taken just before the invitation, so that the loop below can tell the calls it creates from
    // those that already existed.
    const std::list<std::shared_ptr<tavrel::Call>> before = core ? core->getCalls() : std::list<std::shared_ptr<tavrel::Call>>();
    // When every usable party was refused, the invitation is skipped, so its general error cannot
    // replace the refusal reason. An empty list without any refusal is still passed on.
    if (!(refusedAny && invitations.empty()) && conference->inviteParticipants(invitations, params) != 0) {
        qWarning().noquote() << u"Failed to invite participants into group call"_s;
        setError(errorMessage, tr("group_call_error_participants_invite"));
    }
    // Each party is called on our behalf, and the call window leaves with the group's last call:
    // a party that does not answer is told where the user is, with the reason, as the call
    // window tells a call that did not connect.
    if (core)
        for (const auto &call : core->getCalls())
            if (std::find(before.begin(), before.end(), call) == before.end())
                GroupCallInvitationWatch::watch(call, [remote = call->getRemoteAddress()](const QString &reason) {
                    // The callback keeps the remote address and not the call: the call owns its
                    // listener, so a callback that owned the call would keep both alive.
                    tellInvitationFailed(remote, reason);
                });
    return true;
}

void ToolModel::tellInvitationFailed(const std::shared_ptr<const tavrel::Address> &remote, const QString &reason) {
    // Without a reason or an address there is nothing useful to show, so no popup appears.
    if (reason.isEmpty() || !remote)
        return;
    // The user part of the address stands in when the address carries no display name.
    const QString name = Utils::coreStringToAppString(remote->getDisplayName().empty() ? remote->getUsername() : remote->getDisplayName());
    const auto settings = SettingsModel::getInstance();
    const QString party = PrivacyPolicy::maskDisplay(name, settings && settings->getPrivacyMode());
    qInfo().noquote() << u"[ToolModel] a party of the group call did not answer"_s;
    // Both values go into one arg() call, so a "%2" inside the reason would not be taken for the
    // place of the party.
    Utils::showInformationPopup(QObject::tr("Call failed"), QObject::tr("%1: the call to %2 did not connect.").arg(reason, party), false);
}

std::shared_ptr<tavrel::Call> ToolModel::getCallByRemoteAddress(const QString &remoteAddress) {
    const auto address = interpretUrl(remoteAddress);
    const auto core = currentCore();
    // Text that cannot be read as an address gives null, the same as an address without a call.
    return address && core ? core->getCallByRemoteAddress2(address) : nullptr;
}

// --- Accounts and the user's own addresses

std::shared_ptr<tavrel::Account> ToolModel::findAccount(const std::shared_ptr<const tavrel::Address> &address) {
    const auto core = currentCore();
    if (!core || !address)
        return nullptr;
    // Compares identity addresses and returns the first match in the order of the account list.
    // isMe() looks at contact addresses instead when there is a default account.
    for (const auto &account : core->getAccountList()) {
        const auto params = account->getParams();
        const auto identity = params ? params->getIdentityAddress() : nullptr;
        if (identity && identity->weakEqual(address))
            return account;
    }
    return nullptr;
}

std::shared_ptr<tavrel::Account> ToolModel::findAccount(const QString &address) {
    // Unreadable text becomes a null address, for which the other overload returns null.
    return findAccount(interpretUrl(address));
}

bool ToolModel::isMe(const std::shared_ptr<const tavrel::Address> &address) {
    const auto core = currentCore();
    const auto defaultAccount = core ? core->getDefaultAccount() : nullptr;
    // With a default account only its contact address counts as the user, so the address of
    // another account is not "me". Without one, the identity of any account is enough.
    if (!defaultAccount)
        return findAccount(address) != nullptr;
    const auto contact = defaultAccount->getContactAddress();
    return address && contact && contact->weakEqual(address);
}

bool ToolModel::isMe(const QString &address) {
    const auto core = currentCore();
    const auto parsed = interpretUrl(address);
    if (!core || !parsed)
        return false;
    if (const auto defaultAccount = core->getDefaultAccount()) {
        const auto contact = defaultAccount->getContactAddress();
        return contact && contact->weakEqual(parsed);
    }
    // Reached only without a default account. Here the contact address of each account is
    // compared, whereas the address overload compares identities in that case.
    for (const auto &account : core->getAccountList()) {
        const auto contact = account->getContactAddress();
        if (contact && contact->weakEqual(parsed))
            return true;
    }
    return false;
}

bool ToolModel::isLocal(const QString &address) {
    const auto core = currentCore();
    // Requiring a default account means that isMe() compares with that account alone and never
    // reaches its search through all accounts.
    if (!core || !core->getDefaultAccount())
        return false;
    return isMe(address);
}

bool ToolModel::isLocal(const std::shared_ptr<tavrel::Conference> &conference,
                        const std::shared_ptr<const tavrel::ParticipantDevice> &device) {
    const auto deviceAddress = device ? device->getAddress() : nullptr;
    const auto me = conference ? conference->getMe() : nullptr;
    const auto myAddress = me ? me->getAddress() : nullptr;
    // Goes from the user's address in the conference to the account with that identity, and from
    // there to the contact address of this device. A missing link on the way gives false.
    const auto account = findAccount(myAddress);
    const auto contact = account ? account->getContactAddress() : nullptr;
    // Uses equal() where the account lookups use weakEqual(), because a looser match could take
    // another device of the same user for this one.
    return deviceAddress && contact && deviceAddress->equal(contact);
}

// --- Contacts

std::shared_ptr<tavrel::Friend> ToolModel::findFriendByAddress(const std::shared_ptr<const tavrel::Address> &address) {
    const auto core = currentCore();
    if (!core || !address)
        return nullptr;
    const auto manager = FriendsManager::getInstance();
    // The key is the URI without the display name, so one party called under different names
    // shares one cache entry.
    const QString key = app(address->asStringUriOnly());
    // The two caches are asked before the core. A contact found by the core is added to the known
    // friends below, so the next lookup of the same key ends here.
    if (manager->isInKnownFriends(key))
        return manager->getKnownFriendAtKey(key);
    if (manager->isInUnknownFriends(key))
        return manager->getUnknownFriendAtKey(key);
    if (auto contact = core->findFriend(address)) {
        if (manager->isInUnknownFriends(key))
            manager->removeUnknownFriend(key);
        manager->appendKnownFriend(address, contact);
        return contact;
    }
    // A key listed here has been looked for before. The core was still asked again above, so a
    // contact added since then is found, but no second directory search is started.
    if (manager->isInOtherAddresses(key))
        return nullptr;
    // Recorded before the search starts, so that lookups arriving while it runs do not start
    // another. The first lookup of a stranger may search and return null; the second returns null
    // at the test above.
    manager->appendOtherAddress(key);
    if (core->getRemoteContactDirectories().empty())
        return nullptr;
    qDebug().noquote() << sLog().arg(u"Couldn't find friend"_s) << key << "in core or in maps, use magic search";
    // The search result is not waited for: this lookup returns null even when a directory holds
    // the contact.
    if (const auto coreModel = CoreModel::getInstance())
        coreModel->searchInMagicSearch(key,
                                       int(TavrelEnums::MagicSearchSource::LdapServers) |
                                           int(TavrelEnums::MagicSearchSource::RemoteCardDAV),
                                       TavrelEnums::MagicSearchAggregation::Friend, 50);
    return nullptr;
}

std::shared_ptr<tavrel::Friend> ToolModel::findFriendByAddress(const QString &address) {
    const auto parsed = interpretUrl(address);
    return parsed ? findFriendByAddress(std::shared_ptr<const tavrel::Address>(parsed)) : nullptr;
}

bool ToolModel::friendIsInFriendList(const std::shared_ptr<tavrel::FriendList> &list,
                                     const std::shared_ptr<tavrel::Friend> &contact) {
    // Asked of the contact, not by walking the list: the search builds one contact object per
    // result and asks this for each.
    return list && contact && contact->isInFriendList(list);
}

std::shared_ptr<tavrel::FriendList> ToolModel::getFriendList(const std::string &listName) {
    const auto core = currentCore();
    if (!core)
        return nullptr;
    // An existing list is reused, so repeated calls with one name do not create a second list.
    if (auto list = core->getFriendListByName(listName))
        return list;
    auto list = core->createFriendList();
    list->setDisplayName(listName);
    // Name and type are set before the list is added, so the core receives it complete.
    if (listName == "ldap_friends")
        list->setType(tavrel::FriendList::Type::DirectoryCache);
    core->addFriendList(list);
    return list;
}

std::shared_ptr<tavrel::FriendList> ToolModel::getAppFriendList() {
    return getFriendList("app_friends");
}

std::shared_ptr<tavrel::FriendList> ToolModel::getLdapFriendList() {
    return getFriendList("ldap_friends");
}

QString ToolModel::getDisplayName(const std::shared_ptr<const tavrel::Address> &address) {
    // This lookup can fill the friend caches and start a directory search. The name returned now
    // uses only what is already known.
    const auto contact = address ? findFriendByAddress(address) : nullptr;
    const QString contactBookName =
        contact ? RemotePartySdkAdapter::contactBookName(tavrel::toC(static_cast<const tavrel::Friend *>(contact.get())))
                : QString();
    const QString displayName = address ? app(address->getDisplayName()) : QString();
    const QString uri = address ? app(address->asStringUriOnly()) : QString();
    // All names found are handed over together and the formatter picks the text. With a null
    // address every one of them is empty.
    return RemotePartyFormatter::presentParty(uri, contactBookName, displayName, QString(),
                                              ConfiguredCountry::get())
        .primaryText;
}

QString ToolModel::getDisplayName(const QString &address) {
    Thread::mustBeInTavrelThread(sLog().arg(u"QString ToolModel::getDisplayName(const QString &)"_s));
    if (const auto parsed = interpretUrl(address))
        return getDisplayName(std::shared_ptr<const tavrel::Address>(parsed));
    // Text that is no address is presented as it was given, without any name beside it.
    return RemotePartyFormatter::presentParty(address, QString(), QString(), QString(),
                                              ConfiguredCountry::get())
        .primaryText;
}

std::string ToolModel::configAccountSection(const std::shared_ptr<tavrel::Account> &account) {
    const auto core = currentCore();
    if (core && account) {
        int position = 0;
        for (const auto &candidate : core->getAccountList()) {
            // The section follows the position in the account list, counted from zero: the third
            // account gives "proxy_2". Removing an earlier account shifts the later ones, so the
            // result should not be kept. A null or unlisted account gives "account".
            if (candidate == account)
                return "proxy_" + std::to_string(position);
            ++position;
        }
    }
    return "account";
}

// --- Codecs downloaded by the codec installer

void ToolModel::updateCodecs() {
    updateCodecs(CodecDigestList::shipped());
}

void ToolModel::updateCodecs(const CodecDigestList &trusted) {
    Thread::mustBeInTavrelThread(sLog().arg(u"static void ToolModel::updateCodecs()"_s));
    static const QString librarySuffix = u".%1"_s.arg(u"so"_s);
    const QDir folder(Paths::getCodecsDirPath());
    for (const QFileInfo &entry : folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        // Staged files carry ".in" after the library name: "libx.so.in" has the suffix "in" and
        // the target "libx.so". A file such as "notes.in" fails the next test and is left alone.
        if (entry.suffix() != u"in"_s)
            continue;
        const QString target = entry.completeBaseName();
        if (!target.endsWith(librarySuffix))
            continue;
        // The target lies in the same folder, which lets the rename below replace the old file in
        // one step.
        const QString targetPath = entry.dir().path() + u'/' + target;
        // Checked before the installed library is touched: a staged file that is not the
        // published one goes, and the library in place stays.
        QFile staged(entry.filePath());
        // Checked under the target name, because the digests are listed for the installed library
        // and not for the name with ".in".
        const auto verdict = staged.open(QIODevice::ReadOnly) ? trusted.verify(target, staged.readAll())
                                                              : CodecDigestList::Verdict::Unreadable;
        staged.close();
        if (verdict != CodecDigestList::Verdict::Trusted) {
            qWarning().noquote() << u"[ToolModel] Refused staged codec `%1`: %2"_s.arg(target, verdictText(verdict));
            QFile::remove(entry.filePath());
            continue;
        }
        // One step that replaces the old library; a failure leaves it in place and the update
        // is tried again at the next start.
        if (::rename(QFile::encodeName(entry.filePath()).constData(), QFile::encodeName(targetPath).constData()) != 0)
            qWarning().noquote() << u"[ToolModel] Could not promote codec `%1`"_s.arg(target);
    }
}

void ToolModel::loadDownloadedCodecs() {
    loadDownloadedCodecs(CodecDigestList::shipped());
}

bool ToolModel::loadDownloadedCodec(const QString &filePath, const CodecDigestList &trusted) {
    Thread::mustBeInTavrelThread(sLog().arg(u"static bool ToolModel::loadDownloadedCodec()"_s));
    const QString fileName = QFileInfo(filePath).fileName();
    // Read once; the check and the load both use these bytes.
    QByteArray bytes;
    QFile file(filePath);
    const bool readable = file.open(QIODevice::ReadOnly);
    if (readable)
        bytes = file.readAll();
    file.close();
    auto verdict = trusted.verify(fileName, bytes);
    // Bytes that could not be read are empty here, so any verdict about their digest says nothing
    // and is replaced. Unlisted is kept because it depends on the name alone.
    if (!readable && verdict != CodecDigestList::Verdict::Unlisted)
        verdict = CodecDigestList::Verdict::Unreadable;
    if (verdict != CodecDigestList::Verdict::Trusted) {
        qWarning().noquote() << u"[ToolModel] Refused codec `%1`: %2"_s.arg(fileName, verdictText(verdict));
        return false;
    }
    qInfo().noquote() << u"Loading `%1` symbols…"_s.arg(fileName);
    const int fd = sealedCopy(fileName, bytes);
    if (fd < 0) {
        qWarning().noquote() << u"[ToolModel] Failed to load `%1` symbols: no in-memory copy"_s.arg(fileName);
        return false;
    }
    // The loader object may go; the library stays loaded for the life of the process, and
    // its mapping outlives the descriptor.
    QLibrary library(u"/proc/self/fd/%1"_s.arg(fd));
    // The descriptor must stay open until load() returns, since the path leads through it:
    // descriptor 42 is opened as /proc/self/fd/42. It is closed afterwards whether loading worked
    // or not.
    const bool loaded = library.load();
    if (loaded)
        qInfo().noquote() << u"[ToolModel] Loaded `%1` symbols…"_s.arg(fileName);
    else
        qWarning().noquote() << u"[ToolModel] Failed to load `%1` symbols. "_s.arg(fileName) + library.errorString();
    ::close(fd);
    return loaded;
}

void ToolModel::loadDownloadedCodecs(const CodecDigestList &trusted) {
    Thread::mustBeInTavrelThread(sLog().arg(u"static void ToolModel::loadDownloadedCodecs()"_s));
    const QString folderPath = Paths::getCodecsDirPath();
    qInfo().noquote() << u"[ToolModel] Loading downloaded codecs in folder %1…"_s.arg(folderPath);
    const QDir folder(folderPath);
    // Sorted by name, so that the same set of files is loaded in the same order each time.
    for (const QFileInfo &entry : folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        const QString fileName = entry.fileName();
        // Judged by the file name only; the content is checked in loadDownloadedCodec().
        if (!QLibrary::isLibrary(fileName)) {
            qInfo().noquote() << u"[ToolModel] Found codec file `%1` that is not a library"_s.arg(fileName);
            continue;
        }
        // The result is not used, so one refused or broken codec does not keep the others from
        // loading.
        loadDownloadedCodec(entry.filePath(), trusted);
    }
    // Reloaded once after the loop, when every accepted library is in the process.
    if (const auto core = currentCore())
        core->reloadKvdPlugins(std::string());
    qInfo().noquote() << u"Finished loading downloaded codecs."_s;
}

// --- User agent, presence and audio devices

QString ToolModel::computeUserAgent(const std::shared_ptr<tavrel::Config> &config) {
    QString device = config ? SettingsModel::getDeviceName(config) : QSysInfo::machineHostName();
    // The backslash is escaped first, or those added for the parentheses would be doubled. "PC
    // (2)" becomes "PC \(2\)", which keeps the surrounding comment of the user agent balanced.
    device.replace(u'\\', u"\\\\"_s).replace(u'(', u"\\("_s).replace(u')', u"\\)"_s);
    // All four values are inserted in one arg() call, so a "%3" in a device name stays plain text.
    // Apostrophes are removed from the finished text, whichever part they came from.
    return u"%1 (%2) %3 Qt/%4 SipSDK"_s
        .arg(Utils::getApplicationProduct(), device, Utils::getOsProduct(), QString::fromLatin1(qVersion()))
        .remove(u'\'');
}

TavrelEnums::Presence ToolModel::corePresenceModelToAppPresence(
    const std::shared_ptr<const tavrel::PresenceModel> &model) {
    using P = TavrelEnums::Presence;
    // Any status but Open reads as Undefined, not as Offline. Offline arrives as an open status
    // with a permanent absence.
    if (!model || model->getBasicStatus() != tavrel::PresenceBasicStatus::Open)
        return P::Undefined;
    const auto activity = model->getActivity();
    // An open status without an activity is how Online is published below, so it is read back the
    // same way.
    if (!activity)
        return P::Online;
    switch (activity->getType()) {
    case tavrel::PresenceActivity::Type::Busy: return P::Busy;
    case tavrel::PresenceActivity::Type::Away: return P::Away;
    case tavrel::PresenceActivity::Type::PermanentAbsence: return P::Offline;
    case tavrel::PresenceActivity::Type::Other: return P::DoNotDisturb;
    default:
        qWarning().noquote() << sLog().arg(u"unhandled core activity type : "_s) + QString::number(int(activity->getType()));
        return P::Undefined;
    }
}

std::shared_ptr<tavrel::PresenceModel> ToolModel::appPresenceToCorePresenceModel(TavrelEnums::Presence presence,
                                                                               const QString &note) {
    using P = TavrelEnums::Presence;
    using T = tavrel::PresenceActivity::Type;
    const auto core = currentCore();
    // The SDK's static factory is used when there is no core, so a presence can be built before
    // the core exists.
    auto model = core ? core->createPresenceModel() : tavrel::PresenceModel::create();
    switch (presence) {
    case P::Undefined:
        qWarning().noquote() << sLog().arg(u"Trying to build PresenceModel from Undefined presence "_s);
        // Undefined has no counterpart to publish, so the caller must be ready for null.
        return nullptr;
    case P::Online: model->setBasicStatus(tavrel::PresenceBasicStatus::Open); break;
    case P::Busy:
        model->setBasicStatus(tavrel::PresenceBasicStatus::Open);
        model->setActivity(T::Busy, "busy");
        break;
    case P::DoNotDisturb:
        model->setBasicStatus(tavrel::PresenceBasicStatus::Open);
        model->setActivity(T::Other, "dnd");
        break;
    case P::Offline:
        // Open on purpose: corePresenceModelToAppPresence() reads any other status as Undefined,
        // so Offline is carried by the activity alone. Each pair of status and activity in this
        // switch must match the one read there.
        model->setBasicStatus(tavrel::PresenceBasicStatus::Open);
        model->setActivity(T::PermanentAbsence, "offline");
        break;
    case P::Away:
        model->setBasicStatus(tavrel::PresenceBasicStatus::Open);
        model->setActivity(T::Away, "away");
        break;
    }
    if (!note.isEmpty()) {
        QString language = QLocale().name();
        // Keeps the language part of the locale name, so "en_GB" gives "en".
        if (language.size() > 2)
            language.truncate(2);
        const auto presenceNote = core ? core->createPresenceNote(sdk(note), sdk(language))
                                       : tavrel::PresenceNote::create(sdk(note), sdk(language));
        // The note hangs on the first service of the model; without a service the presence is
        // returned without its note.
        if (const auto service = model->getNthService(0))
            service->addNote(presenceNote);
    }
    return model;
}

std::shared_ptr<tavrel::AudioDevice> ToolModel::findAudioDevice(const QString &id,
                                                                tavrel::AudioDevice::Capabilities capability) {
    const auto core = currentCore();
    if (!core)
        return nullptr;
    const std::string wanted = id.toStdString();
    for (const auto &device : core->getExtendedAudioDevices()) {
        // Both conditions must hold, so a device with the wanted id but without the asked
        // capability is passed over.
        if (device->hasCapability(capability) && device->getId() == wanted)
            return device;
    }
    return nullptr;
}

QVariantMap ToolModel::createVariant(const std::shared_ptr<const tavrel::AudioDevice> &device) {
    QVariantMap map;
    // Both keys are present even for a null device, which gives an empty id and the translated
    // text for an unknown device. Otherwise the name shown is the driver, a colon and the device
    // name.
    map.insert(u"id"_s, device ? app(device->getId()) : QString());
    map.insert(u"display_name"_s, device ? app(device->getDriverName()) + u": "_s + app(device->getDeviceName())
                                         : tr("unknown_audio_device_name"));
    return map;
}
