/*
 * Wraps one SDK account for the application: getters read the account's current parameters, and
 * setters change a clone that is handed back with setParams(). Callbacks of the account and
 * signals of the core owner are turned into Qt signals that carry the new values. Message-waiting
 * state is kept outside the object, in a map keyed by account. Removal is first requested and then
 * completed when the registration state reports Cleared or None, or when the core owner announces
 * the removal of an account in state None. Addresses set here as registrar or outbound proxy get
 * TLS, and STUN or ICE requests end in applyNoNat().
 */
#include "AccountModel.h"

#include "model/auth/LineSecrets.h"
#include "model/auth/NativeSecureKeyStore.h"
#include "model/core/CoreModel.h"
#include "model/core/SecurityPolicy.h"
#include "model/setting/SettingsModel.h"
#include "model/tool/ToolModel.h"
#include "tool/Utils.h"
#include "tool/paths/Paths.h"
#include "tool/thread/Thread.h"

#include "sdk/Core.h"
#include "sdk/DialPlan.h"
#include "sdk/Factory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QUrl>

using namespace Qt::StringLiterals;

DEFINE_ABSTRACT_OBJECT(AccountModel)

const std::string AccountModel::CallForwardingSettingsUrlKey = "durvani_call_forwarding_settings_url";
// Like the key above, this names both a custom parameter of the account and an entry of its
// "proxy_N" config section; importDurvaniSettingsUrls() copies from one to the other under the
// same name.
const std::string AccountModel::VoicemailSettingsUrlKey = "durvani_voicemail_settings_url";

namespace {

// One entry per account that has had a message-waiting indication; SDK thread only.
QMap<std::shared_ptr<tavrel::Account>, std::shared_ptr<AccountUserData>> userDataMap;

// The prefix of the pictures the avatar import makes: the rest is a file of the avatars folder.
const QString AvatarUriPrefix = u"image://avatar/"_s;

QString sdkText(const std::string &text) {
    return Utils::coreStringToAppString(text);
}

std::string coreText(const QString &text) {
    return Utils::appStringToCoreString(text);
}

// A null address becomes empty text, so the getters can pass on a parameter that is not set
// without a check of their own.
QString uriText(const std::shared_ptr<const tavrel::Address> &address) {
    return address ? sdkText(address->asStringUriOnly()) : QString();
}

QString presenceName(TavrelEnums::Presence presence) {
    return TavrelEnums::toString(presence);
}

// The catalogue's text of a key in this class's context, or the English text.
QString accountText(const char *key, const char *english) {
    // translate() returns the key itself when the catalogue has no entry for it, and that equality
    // is what selects the English text.
    const QString text = QCoreApplication::translate("AccountModel", key);
    return text == QLatin1String(key) ? QString::fromUtf8(english) : text;
}

// The address with TLS as its transport (a copy when it had another).
std::shared_ptr<tavrel::Address> withTls(const std::shared_ptr<const tavrel::Address> &address) {
    // The source is const and may be shared, so the transport is changed on a clone. The caller
    // gets a new object even when the transport was TLS already. The address must not be null; the
    // callers check this first.
    auto copy = address->clone();
    if (copy->getTransport() != tavrel::TransportType::Tls)
        copy->setTransport(tavrel::TransportType::Tls);
    return copy;
}

// The line an account signs in as: user name and domain of its identity.
LineIdentity lineOf(const std::shared_ptr<tavrel::Account> &account) {
    const auto params = account ? account->getParams() : nullptr;
    const auto identity = params ? params->getIdentityAddress() : nullptr;
    // A null account, or one without parameters or identity, gives an empty LineIdentity and not
    // an error.
    if (!identity)
        return {};
    return {sdkText(identity->getUsername()), sdkText(identity->getDomain())};
}

} // namespace

AccountModel::AccountModel(const std::shared_ptr<tavrel::Account> &account, QObject *parent)
    : ::Listener<tavrel::Account, tavrel::AccountListener>(account) {
    // The parent is not handed on to the base, so it does not own the model; whoever creates the
    // model decides how long it lives.
    Q_UNUSED(parent)
    Thread::mustBeInTavrelThread(getClassName());
    const auto coreModel = CoreModel::getInstance();
    if (!coreModel)
        return;
    // The connections below use this model as their context object, so Qt drops them when the
    // model is destroyed. The lambdas do not capture the owner and so do not prolong its life.
    CoreModel *owner = coreModel.get();
    connect(owner, &CoreModel::defaultAccountChanged, this,
            [this](const std::shared_ptr<tavrel::Core> &, const std::shared_ptr<tavrel::Account> &) {
                onDefaultAccountChanged();
            });
    // Picture and name are announced again with each defaultAccountChanged. setDisplayName() and
    // setPictureUri() depend on this: they raise the core owner's signal, which runs through
    // onDefaultAccountChanged() to this lambda, and emit no signal of their own.
    connect(this, &AccountModel::defaultAccountChanged, this, [this](bool) {
        emit pictureUriChanged(getPictureUri());
        emit displayNameChanged(getDisplayName());
    });
    connect(owner, &CoreModel::globalStateChanged, this,
            [this](const std::shared_ptr<tavrel::Core> &, tavrel::GlobalState state, const std::string &) {
                // Only the change to On counts. Either text can be empty here, when the parameter
                // is not set or getDurvaniSettingsUrl() rejects it.
                if (state != tavrel::GlobalState::On)
                    return;
                emit callForwardingSettingsUrlChanged(getCallForwardingSettingsUrl());
                emit voicemailSettingsUrlChanged(getVoicemailSettingsUrl());
            });
    connect(owner, &CoreModel::unreadNotificationsChanged, this, [this]() { refreshUnreadNotifications(); });
    connect(owner, &CoreModel::accountRemoved, this,
            [this](const std::shared_ptr<tavrel::Core> &, const std::shared_ptr<tavrel::Account> &removedAccount) {
                // Every model hears of every removed account, so this acts only for its own, only
                // after removeAccount() asked for it, and only in state None. An account with
                // another state is finished by onRegistrationStateChanged() instead.
                if (!m_monitor || removedAccount != m_monitor || !m_removalRequested ||
                    m_monitor->getState() != tavrel::RegistrationState::None)
                    return;
                qInfo().noquote() << log().arg(u"Disabled account removed"_s);
                if (const auto info = m_monitor->findAuthInfo()) {
                    qInfo().noquote() << log().arg(u"Removing authinfo for disabled account"_s);
                    if (const auto core = sdkCore())
                        core->removeAuthInfo(info);
                }
                // Done before removed() goes out, so that a listener no longer finds
                // message-waiting data for the account.
                removeUserData(m_monitor);
                emit removed();
            });
}

AccountModel::~AccountModel() {
    Thread::mustBeInTavrelThread(u"~"_s + getClassName());
}

std::shared_ptr<tavrel::Core> AccountModel::sdkCore() const {
    // The account's own core; it is the core owner's for every account of the application.
    if (const auto core = m_monitor ? m_monitor->getCore() : nullptr)
        return core;
    // Reached when there is no account or it has no core. The result can still be null, so callers
    // test it before use.
    const auto coreModel = CoreModel::getInstance();
    return coreModel ? coreModel->getCore() : nullptr;
}

// The start of nearly every setter: a change to the clone has no effect until it is given to
// m_monitor->setParams(). A non-null result also proves that m_monitor is set, which is why the
// setters then use it without another check.
std::shared_ptr<tavrel::AccountParams> AccountModel::cloneParams() const {
    const auto params = m_monitor ? m_monitor->getParams() : nullptr;
    return params ? params->clone() : nullptr;
}

// --- Life cycle

void AccountModel::removeAccount() {
    const auto core = sdkCore();
    const auto params = m_monitor ? m_monitor->getParams() : nullptr;
    const auto identity = params ? params->getIdentityAddress() : nullptr;
    qInfo().noquote() << log().arg(u"Removing account [%1]"_s.arg(identity ? sdkText(identity->asString()) : u"Null"_s));
    // Set before the call into the core, because a state change or removal notice that arrives
    // during that call is only acted on when the flag is already there.
    m_removalRequested = true;
    if (core && m_monitor)
        core->removeAccountWithData(m_monitor);
}

// Second half of a removal, run from onRegistrationStateChanged(). The authentication info is an
// object of its own in the core and is looked up through the account, so m_monitor must still be
// held at this point.
void AccountModel::finishRemoval() {
    if (const auto info = m_monitor ? m_monitor->findAuthInfo() : nullptr) {
        qInfo().noquote() << log().arg(u"Removing authinfo"_s);
        if (const auto core = sdkCore())
            core->removeAuthInfo(info);
    }
    removeUserData(m_monitor);
    emit removed();
}

bool AccountModel::forgetLineSecrets(const std::list<std::shared_ptr<tavrel::Account>> &removed) {
    // The store lives for this call only; the overload below does the work and accepts any other
    // SecureKeyStore in its place.
    NativeSecureKeyStore store;
    return forgetLineSecrets(removed, store);
}

// Works out which lines went and which stay, has the orphaned secrets deleted, and then reads each
// returned key again. True means that each of these reads answered NotFound, which is also the
// result when there was no key to delete.
bool AccountModel::forgetLineSecrets(const std::list<std::shared_ptr<tavrel::Account>> &removed,
                                     SecureKeyStore &store) {
    QList<LineIdentity> removedLines;
    for (const auto &account : removed)
        removedLines << lineOf(account);
    QList<LineIdentity> remaining;
    const auto coreModel = CoreModel::getInstance();
    // An account in the removed list may still be in the core's list, so it is left out here;
    // otherwise its own line would be passed on as one that stays. When two accounts share user
    // name and domain and one of them goes, that line stands in both lists.
    if (const auto core = coreModel ? coreModel->getCore() : nullptr)
        for (const auto &account : core->getAccountList())
            if (std::find(removed.begin(), removed.end(), account) == removed.end())
                remaining << lineOf(account);
    // The store's answer to a removal may be wrong; what it still finds afterwards decides.
    bool allGone = true;
    for (const QString &key : forgetOrphanedLineSecrets(removedLines, remaining, store)) {
        // Only NotFound counts as gone: a read that ends with any other status, a failed one
        // included, is treated as a secret still present. The loop goes on after such a key, so
        // that the others are checked as well.
        if (store.read(key).status != SecureKeyStore::NotFound) {
            qWarning().noquote() << u"[AccountModel]: the keychain did not delete a line secret"_s;
            allGone = false;
        }
    }
    return allGone;
}

void AccountModel::setDefault() {
    Thread::mustBeInTavrelThread(log().arg(u"void AccountModel::setDefault()"_s));
    if (const auto core = sdkCore())
        core->setDefaultAccount(m_monitor);
}

void AccountModel::onDefaultAccountChanged() {
    Thread::mustBeInTavrelThread(log().arg(u"void AccountModel::onDefaultAccountChanged()"_s));
    const auto core = sdkCore();
    // The comparison is by pointer. A model whose account is not the default sends false, so the
    // one that has just lost the role learns of it in the same way as the one that gained it.
    emit defaultAccountChanged(core && m_monitor && core->getDefaultAccount() == m_monitor);
}

// --- Unread counts and message waiting

void AccountModel::resetMissedCallsCount() {
    if (!m_monitor)
        return;
    m_monitor->resetMissedCallsCount();
    // Both counts are read after the reset, so the signal carries what the account now reports.
    // Unlike refreshUnreadNotifications(), this does not depend on the registration state.
    emit unreadNotificationsChanged(m_monitor->getUnreadChatMessageCount(), m_monitor->getMissedCallsCount());
}

void AccountModel::refreshUnreadNotifications() {
    // Stays silent unless the account is registered. onRegistrationStateChanged() calls this again
    // on Ok, so counts that changed in the meantime are announced then.
    if (!m_monitor || m_monitor->getState() != tavrel::RegistrationState::Ok)
        return;
    emit unreadNotificationsChanged(m_monitor->getUnreadChatMessageCount(), m_monitor->getMissedCallsCount());
}

int AccountModel::getMissedCallsCount() const {
    return m_monitor ? m_monitor->getMissedCallsCount() : 0;
}

int AccountModel::getUnreadMessagesCount() const {
    return m_monitor ? m_monitor->getUnreadChatMessageCount() : 0;
}

std::list<std::shared_ptr<tavrel::ChatRoom>> AccountModel::getChatRooms() const {
    return m_monitor ? m_monitor->getChatRooms() : std::list<std::shared_ptr<tavrel::ChatRoom>>{};
}

int AccountModel::getVoicemailCount() const {
    // There is no entry before the first message-waiting indication, which reads as 0 messages
    // here and as no indicator in getShowMwi().
    const auto data = getUserData(m_monitor);
    return data ? data->voicemailCount : 0;
}

bool AccountModel::getShowMwi() const {
    const auto data = getUserData(m_monitor);
    return data && data->showMwi;
}

std::shared_ptr<AccountUserData> AccountModel::getUserData(const std::shared_ptr<tavrel::Account> &account) {
    Thread::mustBeInTavrelThread(u"[AccountModel]: getUserData"_s);
    // value() returns a null pointer for an unknown account and adds no entry to the map. The data
    // is shared and not copied, so a change made through the returned pointer is seen by everyone
    // who holds it.
    return userDataMap.value(account);
}

void AccountModel::setUserData(const std::shared_ptr<tavrel::Account> &account,
                               const std::shared_ptr<AccountUserData> &data) {
    Thread::mustBeInTavrelThread(u"[AccountModel]: setUserData"_s);
    userDataMap.insert(account, data);
}

void AccountModel::removeUserData(const std::shared_ptr<tavrel::Account> &account) {
    Thread::mustBeInTavrelThread(u"[AccountModel]: removeUserData"_s);
    // The key is a shared pointer, so an entry left behind would keep the SDK account alive after
    // its removal.
    userDataMap.remove(account);
}

// --- SDK callbacks

void AccountModel::onRegistrationStateChanged(const std::shared_ptr<tavrel::Account> &account,
                                              tavrel::RegistrationState state, const std::string &message) {
    // Cleared and None also occur on an account that stays, for example after its registration was
    // turned off. Without the flag, such a change would delete its authentication info.
    if (m_removalRequested &&
        (state == tavrel::RegistrationState::Cleared || state == tavrel::RegistrationState::None)) {
        qInfo().noquote() << log().arg(u"Account removed on state [%1]"_s.arg(int(state)));
        finishRemoval();
    } else if (state == tavrel::RegistrationState::Ok) {
        refreshUnreadNotifications();
    }
    // Sent for every state, and after the work above: when a removal has just ended, listeners of
    // this signal find the cleanup done and removed() already emitted.
    emit registrationStateChanged(account, state, message);
}

void AccountModel::onMessageWaitingIndicationChanged(
    const std::shared_ptr<tavrel::Account> &account, const std::shared_ptr<const tavrel::MessageWaitingIndication> &mwi) {
    // Without an indication the stored values stay as they are and no signal goes out.
    if (!mwi)
        return;
    auto data = getUserData(account);
    // An object made here is known only to this function until setUserData() below puts it into
    // the map; for a known account the stored object is changed in place.
    if (!data)
        data = std::make_shared<AccountUserData>();
    data->showMwi = mwi->hasMessageWaiting();
    for (const auto &summary : mwi->getSummaries()) {
        if (!summary)
            continue;
        qInfo().noquote() << log().arg(u"[MWI] new %1 new+urgent %2 old %3 old+urgent %4"_s.arg(summary->getNbNew())
                                           .arg(summary->getNbNewUrgent())
                                           .arg(summary->getNbOld())
                                           .arg(summary->getNbOldUrgent()));
        // Each summary replaces the count of the one before. With summaries of 2 and then 5 new
        // messages, two signals go out and 5 stays stored; with no summary at all the earlier
        // count is kept. Urgent messages are logged but not added.
        data->voicemailCount = summary->getNbNew();
        emit voicemailCountChanged(summary->getNbNew());
    }
    setUserData(account, data);
    emit showMwiChanged(mwi->hasMessageWaiting());
}

void AccountModel::onConferenceInformationUpdated(const std::shared_ptr<tavrel::Account> &account,
                                                  const std::list<std::shared_ptr<tavrel::ConferenceInfo>> &infos) {
    emit conferenceInformationUpdated(account, infos);
}

// --- Parameter getters

QString AccountModel::getRegistrarUri() const {
    // The pattern of the getters below: a missing account or missing parameters give a neutral
    // value, such as empty text, false or 0, and not an error.
    const auto params = m_monitor ? m_monitor->getParams() : nullptr;
    return params ? uriText(params->getServerAddress()) : QString();
}

QString AccountModel::getOutboundProxyUri() const {
    const auto params = m_monitor ? m_monitor->getParams() : nullptr;
    if (!params)
        return {};
    const auto routes = params->getRoutesAddresses();
    // Only the first route is reported, which matches setOutboundProxyUri(): it stores a list with
    // one route or an empty one.
    return routes.empty() ? QString() : uriText(routes.front());
}

bool AccountModel::getOutboundProxyEnabled() const {
    const auto params = m_monitor ? m_monitor->getParams() : nullptr;
    return params && params->outboundProxyEnabled();
}

tavrel::TransportType AccountModel::getTransport() const {
    const auto params = m_monitor ? m_monitor->getParams() : nullptr;
    // Udp is only the answer for an account without parameters and does not show that UDP is in
    // use.
    return params ? params->getTransport() : tavrel::TransportType::Udp;
}

int AccountModel::getExpire() const {
    const auto params = m_monitor ? m_monitor->getParams() : nullptr;
    return params ? params->getExpires() : 0;
}

bool AccountModel::getAvpfEnabled() const {
    const auto params = m_monitor ? m_monitor->getParams() : nullptr;
    // Any mode other than Enabled reads as false.
    return params && params->getAvpfMode() == tavrel::AVPFMode::Enabled;
}

bool AccountModel::getBundleModeEnabled() const {
    const auto params = m_monitor ? m_monitor->getParams() : nullptr;
    return params && params->rtpBundleEnabled();
}

QString AccountModel::getStunServer() const {
    const auto params = m_monitor ? m_monitor->getParams() : nullptr;
    const auto nat = params ? params->getNatPolicy() : nullptr;
    // The NAT policy is an object of its own that the account may lack; this then gives empty
    // text, and getIceEnabled() gives false.
    return nat ? sdkText(nat->getStunServer()) : QString();
}

bool AccountModel::getIceEnabled() const {
    Thread::mustBeInTavrelThread(log().arg(u"bool AccountModel::getIceEnabled() const"_s));
    const auto params = m_monitor ? m_monitor->getParams() : nullptr;
    const auto nat = params ? params->getNatPolicy() : nullptr;
    return nat && nat->iceEnabled();
}

QString AccountModel::getConferenceFactoryAddress() const {
    const auto params = m_monitor ? m_monitor->getParams() : nullptr;
    return params ? uriText(params->getConferenceFactoryAddress()) : QString();
}

QString AccountModel::getAudioVideoConferenceFactoryAddress() const {
    const auto params = m_monitor ? m_monitor->getParams() : nullptr;
    return params ? uriText(params->getAudioVideoConferenceFactoryAddress()) : QString();
}

QString AccountModel::getVantaServerUrl() const {
    const auto params = m_monitor ? m_monitor->getParams() : nullptr;
    return params ? sdkText(params->getVantaServerUrl()) : QString();
}

QString AccountModel::getCcmpServerUrl() const {
    const auto params = m_monitor ? m_monitor->getParams() : nullptr;
    return params ? sdkText(params->getCcmpServerUrl()) : QString();
}

QString AccountModel::getVoicemailAddress() const {
    const auto params = m_monitor ? m_monitor->getParams() : nullptr;
    return params ? uriText(params->getVoicemailAddress()) : QString();
}

QString AccountModel::getMwiServerAddress() const {
    const auto params = m_monitor ? m_monitor->getParams() : nullptr;
    return params ? uriText(params->getMwiServerAddress()) : QString();
}

bool AccountModel::getRegisterEnabled() const {
    const auto params = m_monitor ? m_monitor->getParams() : nullptr;
    return params && params->registerEnabled();
}

bool AccountModel::getPublishEnabled() const {
    const auto params = m_monitor ? m_monitor->getParams() : nullptr;
    return params && params->publishEnabled();
}

QString AccountModel::getPictureUri() const {
    const auto params = m_monitor ? m_monitor->getParams() : nullptr;
    return params ? sdkText(params->getPictureUri()) : QString();
}

QString AccountModel::getDisplayName() const {
    const auto params = m_monitor ? m_monitor->getParams() : nullptr;
    const auto identity = params ? params->getIdentityAddress() : nullptr;
    // The name is part of the identity address and not a parameter of its own, so setDisplayName()
    // has to replace the whole identity.
    return identity ? sdkText(identity->getDisplayName()) : QString();
}

bool AccountModel::getNotificationsAllowed() const {
    const auto core = sdkCore();
    const auto params = m_monitor ? m_monitor->getParams() : nullptr;
    const auto identity = params ? params->getIdentityAddress() : nullptr;
    // Without an identity there is no section to look in, so the answer is the same as for an
    // account that never stored a choice: allowed.
    if (!core || !identity)
        return true;
    // This setting lives in the config file and not in the account parameters. The section name is
    // built from the URI without the display name, so setDisplayName() does not detach an account
    // from its stored value, while another identity URI would lead to another section.
    return core->getConfig()->getBool("ui_" + identity->asStringUriOnly(), "notifications_allowed", true);
}

bool AccountModel::forwardToVoiceMailInDndPresence() const {
    const auto core = sdkCore();
    if (!core)
        return false;
    // Read from the same account section in which setPresence() keeps its entries; off unless the
    // entry says otherwise.
    return core->getConfig()->getBool(ToolModel::configAccountSection(m_monitor),
                                      "forward_to_voicemail_in_dnd_presence", false);
}

QString AccountModel::getCallForwardingSettingsUrl() const {
    return getDurvaniSettingsUrl(CallForwardingSettingsUrlKey);
}

QString AccountModel::getVoicemailSettingsUrl() const {
    return getDurvaniSettingsUrl(VoicemailSettingsUrlKey);
}

// Returns the stored text only when it is a complete web address. An unset or blank parameter
// gives empty text silently; a text that fails the checks gives empty text and a warning.
QString AccountModel::getDurvaniSettingsUrl(const std::string &key) const {
    const auto params = m_monitor ? m_monitor->getParams() : nullptr;
    if (!params)
        return {};
    const QString text = sdkText(params->getCustomParam(key)).trimmed();
    if (text.isEmpty())
        return {};
    // StrictMode makes QUrl report malformed text as invalid, where its default mode would try to
    // repair it.
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme();
    // A text such as "/settings" fails because it is relative, and "file:/tmp/a" because it has no
    // host and a different scheme. QUrl stores the scheme in lower case, so "HTTPS" passes the
    // comparison too.
    if (url.isValid() && !url.isRelative() && !url.host(QUrl::FullyDecoded).isEmpty() &&
        (scheme == u"https"_s || scheme == u"http"_s))
        return text;
    qWarning().noquote() << log().arg(u"Ignoring invalid %1: %2"_s.arg(QString::fromStdString(key), text));
    return {};
}

TavrelEnums::Presence AccountModel::getPresence() const {
    const auto core = sdkCore();
    return ToolModel::corePresenceModelToAppPresence(core ? core->getPresenceModel() : nullptr);
}

// --- Parameter setters

void AccountModel::reportFailure(const char *key, const char *english, const QString &argument) {
    // The text must contain %1, which is replaced by the rejected input. Both the catalogue's text
    // and the English one have to keep that placeholder.
    emit setValueFailed(accountText(key, english).arg(argument));
}

void AccountModel::setTransport(tavrel::TransportType transport, bool apply) {
    Thread::mustBeInTavrelThread(log().arg(u"void AccountModel::setTransport(TransportType, bool)"_s));
    // The requested transport has no influence: the registrar address gets TLS whatever the caller
    // passes, and transportChanged reports Tls, so that a listener showing another choice is
    // corrected.
    Q_UNUSED(transport)
    auto copy = cloneParams();
    // The transport is kept in the registrar address, so without one there is nothing to change
    // and no signal goes out.
    if (!copy || !copy->getServerAddress())
        return;
    copy->setServerAddress(withTls(copy->getServerAddress()));
    // With apply false the account keeps its parameters, and the signals below only describe the
    // changed clone.
    if (apply)
        m_monitor->setParams(copy);
    emit transportChanged(tavrel::TransportType::Tls);
    emit registrarUriChanged(sdkText(copy->getServerAddress()->asString()));
}

void AccountModel::setRegistrarUri(const QString &uri) {
    Thread::mustBeInTavrelThread(log().arg(u"void AccountModel::setRegistrarUri(const QString&)"_s));
    const auto core = sdkCore();
    auto copy = cloneParams();
    const auto address = core ? core->interpretUrl(coreText(uri), false) : nullptr;
    // An account without parameters and a text that gives no address end in the same message; in
    // both cases the account is left as it was.
    if (!copy || !address) {
        qWarning().noquote() << log().arg(u"Unable to set ServerAddress, failed creating address from"_s) << uri;
        reportFailure("set_server_address_failed_error_message",
                      "Unable to set server address, failed creating address from %1", uri);
        return;
    }
    copy->setServerAddress(withTls(address));
    m_monitor->setParams(copy);
    // The signal carries the text as it was passed in, while the stored address has TLS as its
    // transport; getRegistrarUri() reads the stored one.
    emit registrarUriChanged(uri);
    emit transportChanged(copy->getServerAddress()->getTransport());
}

void AccountModel::setOutboundProxyUri(const QString &uri) {
    Thread::mustBeInTavrelThread(log().arg(u"void AccountModel::setOutboundProxyUri(const QString&)"_s));
    auto copy = cloneParams();
    // No text: no outbound proxy, so that saving an account without one is no failure.
    if (copy && uri.trimmed().isEmpty()) {
        copy->setRoutesAddresses({});
        // setParams() returns 0 on success. Any other result falls through to the report at the
        // end of the function.
        if (m_monitor->setParams(copy) == 0) {
            emit outboundProxyUriChanged(getOutboundProxyUri());
            return;
        }
    }
    // Blank text that gets this far means that the routes could not be cleared or that there are
    // no parameters. The address then stays null, which leads to the failure report.
    const auto address = uri.trimmed().isEmpty() ? nullptr : tavrel::Factory::get()->createAddress(coreText(uri));
    if (copy && address) {
        copy->setRoutesAddresses({withTls(address)});
        if (m_monitor->setParams(copy) == 0) {
            // The value is read back from the account, so listeners get the address as stored,
            // with its TLS transport, and not the text that was passed in.
            emit outboundProxyUriChanged(getOutboundProxyUri());
            return;
        }
    }
    reportFailure("set_outbound_proxy_uri_failed_error_message",
                  "Unable to set the routing address from %1. Contact your administrator.", uri);
}

void AccountModel::setOutboundProxyEnabled(bool enabled) {
    Thread::mustBeInTavrelThread(log().arg(u"void AccountModel::setOutboundProxyEnabled(bool)"_s));
    if (auto copy = cloneParams()) {
        copy->enableOutboundProxy(enabled);
        m_monitor->setParams(copy);
    }
    emit outboundProxyEnabledChanged(enabled);
}

// Shared body of the four address setters. True tells the caller to emit its changed signal. Empty
// text is valid and clears the field, while text that gives no address is reported through
// setValueFailed and changes nothing.
bool AccountModel::applyAddress(AddressField field, const QString &text, const char *failureKey,
                                const char *failureEnglish, const char *warning) {
    const auto core = sdkCore();
    auto copy = cloneParams();
    std::shared_ptr<tavrel::Address> address;
    if (!text.isEmpty()) {
        address = core ? core->interpretUrl(coreText(text), false) : nullptr;
        // Tested inside this block because a null address has two meanings: here the text could
        // not be interpreted, while after the block it means that the field is to be cleared.
        if (!address) {
            qWarning().noquote() << log().arg(QString::fromUtf8(warning)) << text;
            reportFailure(failureKey, failureEnglish, text);
            return false;
        }
    }
    if (!copy)
        return false;
    switch (field) {
    case AddressField::Mwi: {
        const auto current = copy->getMwiServerAddress();
        // The value counts as unchanged when both addresses are the same object or both unset, or
        // when weakEqual() finds two objects alike. Returning false then skips setParams() as well
        // as the signal. Only this field is compared first; the other three are set again even
        // with an equal address.
        if (current == address || (current && address && current->weakEqual(address)) || (!current && !address))
            return false;
        copy->setMwiServerAddress(address);
        // For this field, true also requires that the account accepted the parameters.
        return m_monitor->setParams(copy) == 0;
    }
    case AddressField::ConferenceFactory:
        copy->setConferenceFactoryAddress(address);
        break;
    case AddressField::AudioVideoConferenceFactory:
        copy->setAudioVideoConferenceFactoryAddress(address);
        break;
    case AddressField::Voicemail:
        copy->setVoicemailAddress(address);
        break;
    }
    m_monitor->setParams(copy);
    return true;
}

void AccountModel::setMwiServerAddress(const QString &address) {
    Thread::mustBeInTavrelThread(log().arg(u"void AccountModel::setMwiServerAddress(const QString&)"_s));
    if (applyAddress(AddressField::Mwi, address, "set_mwi_server_address_failed_error_message",
                     "Unable to set voicemail server address, failed creating address from %1",
                     "Unable to set MWI address, failed creating address from"))
        emit mwiServerAddressChanged(address);
}

void AccountModel::setConferenceFactoryAddress(const QString &address) {
    Thread::mustBeInTavrelThread(log().arg(u"void AccountModel::setConferenceFactoryAddress(const QString&)"_s));
    if (applyAddress(AddressField::ConferenceFactory, address, "set_conference_factory_address_failed_error_message",
                     "Unable to set the conversation server address, failed creating address from %1",
                     "Unable to set ConferenceFactoryAddress address, failed creating address from"))
        emit conferenceFactoryAddressChanged(address);
}

void AccountModel::setAudioVideoConferenceFactoryAddress(const QString &address) {
    Thread::mustBeInTavrelThread(
        log().arg(u"void AccountModel::setAudioVideoConferenceFactoryAddress(const QString&)"_s));
    if (applyAddress(AddressField::AudioVideoConferenceFactory, address,
                     "set_audio_conference_factory_address_failed_error_message",
                     "Unable to set the meeting server address, failed creating address from %1",
                     "Unable to set AudioVideoConferenceFactoryAddress address, failed creating address from"))
        emit audioVideoConferenceFactoryAddressChanged(address);
}

void AccountModel::setVoicemailAddress(const QString &address) {
    Thread::mustBeInTavrelThread(log().arg(u"void AccountModel::setVoicemailAddress(const QString&)"_s));
    if (applyAddress(AddressField::Voicemail, address, "set_voicemail_address_failed_error_message",
                     "Unable to set voicemail address, failed creating address from %1",
                     "Unable to set VoicemailAddress, failed creating address from"))
        emit voicemailAddressChanged(address);
}

void AccountModel::setRegisterEnabled(bool enabled) {
    Thread::mustBeInTavrelThread(log().arg(u"void AccountModel::setRegisterEnabled(bool)"_s));
    if (auto copy = cloneParams()) {
        copy->enableRegister(enabled);
        m_monitor->setParams(copy);
        // The refresh comes after setParams(), so that it runs with registration already enabled.
        // Turning registration off needs no such call here.
        if (enabled)
            m_monitor->refreshRegister();
    }
    emit registerEnabledChanged(enabled);
}

void AccountModel::setAvpfEnabled(bool enabled) {
    Thread::mustBeInTavrelThread(log().arg(u"void AccountModel::setAvpfEnabled(bool)"_s));
    if (auto copy = cloneParams()) {
        // Writes one of two explicit modes, so a mode other than these two is replaced at the
        // first call.
        copy->setAvpfMode(enabled ? tavrel::AVPFMode::Enabled : tavrel::AVPFMode::Disabled);
        m_monitor->setParams(copy);
    }
    emit avpfEnabledChanged(enabled);
}

void AccountModel::setBundleModeEnabled(bool enabled) {
    Thread::mustBeInTavrelThread(log().arg(u"void AccountModel::setBundleModeEnabled(bool)"_s));
    if (auto copy = cloneParams()) {
        copy->enableRtpBundle(enabled);
        m_monitor->setParams(copy);
    }
    emit bundleModeEnabledChanged(enabled);
}

void AccountModel::setExpire(int expire) {
    Thread::mustBeInTavrelThread(log().arg(u"void AccountModel::setExpire(int)"_s));
    if (auto copy = cloneParams()) {
        copy->setExpires(expire);
        m_monitor->setParams(copy);
    }
    emit expireChanged(expire);
}

void AccountModel::setVantaServerUrl(const QString &url) {
    Thread::mustBeInTavrelThread(log().arg(u"void AccountModel::setVantaServerUrl(const QString&)"_s));
    if (auto copy = cloneParams()) {
        copy->setVantaServerUrl(coreText(url));
        m_monitor->setParams(copy);
    }
    emit vantaServerUrlChanged(url);
}

void AccountModel::setCcmpServerUrl(const QString &url) {
    Thread::mustBeInTavrelThread(log().arg(u"void AccountModel::setCcmpServerUrl(const QString&)"_s));
    if (auto copy = cloneParams()) {
        copy->setCcmpServerUrl(coreText(url));
        m_monitor->setParams(copy);
    }
    emit ccmpServerUrlChanged(url);
}

void AccountModel::setNotificationsAllowed(bool allowed) {
    Thread::mustBeInTavrelThread(log().arg(u"void AccountModel::setNotificationsAllowed(bool)"_s));
    const auto core = sdkCore();
    const auto params = m_monitor ? m_monitor->getParams() : nullptr;
    const auto identity = params ? params->getIdentityAddress() : nullptr;
    // Uses the same section, key and identity URI as getNotificationsAllowed(); the three must
    // stay alike. setPresence() calls this method too, so each presence it applies overwrites the
    // value stored before.
    if (core && identity)
        core->getConfig()->setBool("ui_" + identity->asStringUriOnly(), "notifications_allowed", allowed);
    emit notificationsAllowedChanged(allowed);
}

void AccountModel::setDisplayName(const QString &displayName) {
    Thread::mustBeInTavrelThread(log().arg(u"void AccountModel::setDisplayName(const QString&)"_s));
    auto copy = cloneParams();
    if (copy && copy->getIdentityAddress()) {
        // The identity is cloned as well as the parameters, so that the new name does not touch
        // the address object the account is using before setParams().
        auto identity = copy->getIdentityAddress()->clone();
        identity->setDisplayName(coreText(displayName));
        copy->setIdentityAddress(identity);
        m_monitor->setParams(copy);
    }
    const auto coreModel = CoreModel::getInstance();
    // The default account has not changed. The signal makes the models publish their name and
    // picture again through the connections set up in the constructor, whichever account was
    // edited.
    if (const auto core = coreModel ? coreModel->getCore() : nullptr)
        emit coreModel->defaultAccountChanged(core, core->getDefaultAccount());
}

void AccountModel::setPictureUri(const QString &uri) {
    Thread::mustBeInTavrelThread(log().arg(u"void AccountModel::setPictureUri(const QString&)"_s));
    auto copy = cloneParams();
    if (copy) {
        const QString current = sdkText(copy->getPictureUri());
        // An earlier picture file is deleted before the new value is stored; without an earlier
        // picture there is nothing to clean up.
        if (!current.isEmpty()) {
            QString folder = Paths::getAvatarsDirPath();
            if (!folder.endsWith(u'/'))
                folder += u'/';
            const QString path =
                current.startsWith(AvatarUriPrefix) ? folder + current.mid(AvatarUriPrefix.size()) : current;
            // Only a file of the avatars folder is ours to delete; a name that climbs out of it
            // ("..") or any other path is left alone.
            const QString cleaned = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
            // cleanPath() drops a trailing slash, so one is added again. It keeps out neighbours
            // whose names begin alike: "/x/avatars-old/a.png" does not start with "/x/avatars/". A
            // stored "../b.png" has become "/x/b.png" by now and fails the same test.
            const QString root = QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) + u'/';
            // The file is looked for first, so one that is already gone causes no warning. A
            // failed deletion is only logged, and the new picture is still set.
            if (cleaned.startsWith(root) && QFileInfo::exists(cleaned) && !QFile::remove(cleaned))
                qWarning().noquote() << log().arg(u"Cannot delete old avatar file at "_s + cleaned);
        }
        copy->setPictureUri(coreText(uri));
        m_monitor->setParams(copy);
    }
    const auto coreModel = CoreModel::getInstance();
    // As in setDisplayName(), this makes the models announce their picture again; there is no
    // direct pictureUriChanged here.
    if (const auto core = coreModel ? coreModel->getCore() : nullptr)
        emit coreModel->defaultAccountChanged(core, core->getDefaultAccount());
}

void AccountModel::setStunServer(const QString &server) {
    Thread::mustBeInTavrelThread(log().arg(u"void AccountModel::setStunServer(const QString&)"_s));
    if (!server.isEmpty())
        qWarning().noquote() << log().arg(u"Ignoring STUN server: NAT traversal is disabled by policy."_s);
    // Runs for empty text too, so every call ends with the NAT policy applied. The signal then
    // carries empty text in place of the requested server, so that listeners drop what was
    // entered.
    applyNoNat();
    emit stunServerChanged(QString());
}

void AccountModel::setIceEnabled(bool enabled) {
    Thread::mustBeInTavrelThread(log().arg(u"void AccountModel::setIceEnabled(bool)"_s));
    if (enabled)
        qWarning().noquote() << log().arg(u"Ignoring ICE request: NAT traversal is disabled by policy."_s);
    // A request to switch ICE off takes the same path as one to switch it on, and both are
    // answered with false.
    applyNoNat();
    emit iceEnabledChanged(false);
}

void AccountModel::applyNoNat() {
    auto copy = cloneParams();
    if (!copy)
        return;
    auto nat = copy->getNatPolicy();
    // An account may have no policy yet. A new one is made by the account's own core when there is
    // one, and by NatPolicy::create() otherwise. It becomes part of the account only through
    // setNatPolicy() and setParams() below.
    if (!nat) {
        const auto core = m_monitor->getCore();
        nat = core ? core->createNatPolicy() : tavrel::NatPolicy::create();
    }
    securitypolicy::disableNatTraversal(nat);
    copy->setNatPolicy(nat);
    m_monitor->setParams(copy);
}

void AccountModel::setDialPlan(int index) {
    Thread::mustBeInTavrelThread(log().arg(u"void AccountModel::setDialPlan(int)"_s));
    std::string prefix;
    std::string iso;
    // Index -1 means no dial plan: both texts stay empty and clear the prefix and the country of
    // the account.
    if (index != -1) {
        const auto plans = tavrel::Factory::get()->getDialPlans();
        // Only -1 and positions of the SDK's plans are meaningful; anything else changes nothing.
        if (index < 0 || index >= int(plans.size())) {
            qWarning().noquote() << log().arg(u"No dial plan at %1"_s.arg(index));
            return;
        }
        // The range check above is what makes this step valid; std::next() does no check of its
        // own. The index is a position in the order in which the SDK returns its plans.
        const auto plan = *std::next(plans.begin(), index);
        prefix = plan->getCountryCallingCode();
        iso = plan->getIsoCountryCode();
    }
    if (auto copy = cloneParams()) {
        copy->setInternationalPrefix(prefix);
        copy->setInternationalPrefixIsoCountryCode(iso);
        m_monitor->setParams(copy);
    }
    // Called after setParams(), so that it runs when the account already has its new prefix.
    if (const auto coreModel = CoreModel::getInstance())
        coreModel->refreshConfiguredCountry();
    emit dialPlanChanged(index);
}

QString AccountModel::dialPlanAsString(const std::shared_ptr<tavrel::DialPlan> &dialPlan) {
    if (!dialPlan)
        return {};
    // For France this gives the flag, a space and then "France | +33". The plus sign is added
    // here, as the calling code comes without it.
    return sdkText(dialPlan->getFlag()) + u' ' + sdkText(dialPlan->getCountry()) + u" | +"_s +
           sdkText(dialPlan->getCountryCallingCode());
}

// Copies the two settings URLs from the config sections "proxy_0", "proxy_1" and so on into the
// custom parameters of the accounts. It relies on the core listing its accounts in the order of
// these sections.
void AccountModel::importDurvaniSettingsUrls(const std::shared_ptr<tavrel::Core> &core) {
    if (!core)
        return;
    const auto config = core->getConfig();
    int position = 0;
    for (const auto &account : core->getAccountList()) {
        // The position is advanced before an account can be skipped. If the second of three
        // accounts has no parameters, the third still reads "proxy_2" and not the section of its
        // neighbour.
        const std::string section = "proxy_" + std::to_string(position++);
        const auto params = account ? account->getParams() : nullptr;
        if (!params)
            continue;
        std::shared_ptr<tavrel::AccountParams> copy;
        for (const std::string &key : {CallForwardingSettingsUrlKey, VoicemailSettingsUrlKey}) {
            // A missing entry leaves the parameter alone, whereas an entry that is present but
            // empty replaces it with empty text.
            if (!config->hasEntry(section, key))
                continue;
            const std::string value = config->getString(section, key, "");
            if (value == params->getCustomParam(key))
                continue;
            // The clone is made at the first difference and shared by both keys, so an account
            // gets at most one setParams() call, and none when its values already match.
            if (!copy)
                copy = params->clone();
            copy->addCustomParam(key, value);
        }
        if (copy)
            account->setParams(copy);
    }
}

// A call passes three stages: the checks that can refuse it, the user's stored choice, and the
// change itself with its effects on friend lists, notifications and ringing. With both flags false
// it is an automatic update, which a stored choice overrules. A refused or ignored call emits no
// signal.
void AccountModel::setPresence(TavrelEnums::Presence presence, bool userInitiated, bool resetToAuto,
                               const QString &note) {
    Thread::mustBeInTavrelThread(log().arg(u"void AccountModel::setPresence(Presence, bool, bool, const QString&)"_s));
    const auto params = m_monitor ? m_monitor->getParams() : nullptr;
    if (!params || !params->publishEnabled()) {
        qDebug().noquote() << log().arg(u"cannot set presence as publish is disabled in account params, return"_s);
        return;
    }
    qDebug().noquote() << log().arg(u"presence set request to: %1 | user initiated? %2 | reset to auto? %3"_s.arg(
        presenceName(presence), userInitiated ? u"true"_s : u"false"_s, resetToAuto ? u"true"_s : u"false"_s));
    const auto core = sdkCore();
    if (!core || core->getGlobalState() != tavrel::GlobalState::On) {
        qWarning().noquote() << log().arg(u"Unable to set presence this time as core state is not ON"_s);
        return;
    }
    // Tested before anything is written, so that Undefined cannot be stored as the user's explicit
    // choice.
    if (presence == TavrelEnums::Presence::Undefined) {
        qWarning().noquote() << log().arg(u"Unable to set Undefined presence"_s);
        return;
    }
    const auto config = core->getConfig();
    const std::string section = ToolModel::configAccountSection(m_monitor);
    if (userInitiated) {
        config->setString(section, "explicit_presence", coreText(presenceName(presence)));
        config->sync();
    }
    // Comes after the write above: when both flags are set, the entry is stored and then removed
    // again, so the reset wins.
    if (resetToAuto) {
        config->cleanEntry(section, "explicit_presence");
        config->sync();
    }
    if (!userInitiated && !resetToAuto) {
        // If the user chose Busy, a later automatic Away ends here and Busy stays. Automatic
        // updates work again once a call with resetToAuto has removed the entry.
        const std::string stored = config->getString(section, "explicit_presence", "");
        if (!stored.empty()) {
            qDebug().noquote() << log().arg(
                u"Ignoring automatic presence update, as user already set a presence explicitely : %1"_s.arg(
                    sdkText(stored)));
            return;
        }
    }
    // The note is stored only for a change that goes through; an ignored automatic update leaves
    // the earlier note in place.
    config->setString(section, "presence_note", coreText(note));
    config->sync();
    // The window's activity and every call ask for a presence again and again: a change is
    // worth a line, a repeat is not.
    if (presence != m_appliedPresence)
        qInfo().noquote() << log().arg(u"presence set to %1"_s.arg(TavrelEnums::toString(presence)));
    // The comparison above only spares the log line. Everything from here on also runs when the
    // same presence is set again.
    m_appliedPresence = presence;
    m_monitor->setPresenceModel(ToolModel::appPresenceToCorePresenceModel(presence, note));

    // Offline also turns off the subscriptions of the friend lists; any other presence turns them
    // on again.
    const bool offline = presence == TavrelEnums::Presence::Offline;
    for (const auto &list : core->getFriendsLists())
        if (list)
            list->enableSubscriptions(!offline);
    bool allowed = true;
    // Offline and DoNotDisturb rule out notifications. Away and Busy follow an entry of the
    // account's section that counts as true when absent, and every other presence allows them.
    switch (presence) {
    case TavrelEnums::Presence::Offline:
    case TavrelEnums::Presence::DoNotDisturb:
        allowed = false;
        break;
    case TavrelEnums::Presence::Away:
        allowed = config->getBool(section, "allow_notifications_in_presence_away", true);
        break;
    case TavrelEnums::Presence::Busy:
        allowed = config->getBool(section, "allow_notifications_in_presence_busy", true);
        break;
    default:
        break;
    }
    setNotificationsAllowed(allowed);
    // While the do-not-disturb setting is on, ringing is left as it is. Otherwise the presence
    // decides: DoNotDisturb disables it, and any other value enables it again.
    if (!SettingsModel::dndEnabled(config))
        if (const auto settings = SettingsModel::getInstance())
            settings->enableRinging(presence != TavrelEnums::Presence::DoNotDisturb);
    // Sent last, so that a listener finds the config, notifications and ringing already in line
    // with the new presence.
    emit presenceChanged(presence, userInitiated);
}
