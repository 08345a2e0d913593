// The settings model's chat, meetings and contact directory settings; SDK thread.
#include "SettingsModel.h"

#include "SettingsModelPrivate.h"
#include "model/core/CoreModel.h"
#include "sdk/Factory.h"
#include "tool/thread/Thread.h"

#include <QDir>

using namespace SettingsModelPrivate;

// --- Chat and meetings

bool SettingsModel::getStandardChatEnabled() const {
    // Like the other chat getters that call checkThread, this one is for the SDK thread.
    checkThread(Q_FUNC_INFO);
    // The feature switch wins over the chat's own key. Its default is true, so with neither key
    // stored the answer is false although standard_chat_enabled itself defaults to true.
    if (getDisableChatFeature())
        return false;
    return readBool(UiSection, getEntryFullName(UiSection, "standard_chat_enabled"), true);
}

// True only when all conditions hold: the chat feature is on, the key is on, a live core offers
// X3DH, the default account names a Vanta server, and group chat is available. A false answer
// therefore does not tell that the stored key is off.
bool SettingsModel::getSecureChatEnabled() const {
    checkThread(Q_FUNC_INFO);
    if (getDisableChatFeature())
        return false;
    if (!readBool(UiSection, getEntryFullName(UiSection, "secure_chat_enabled"), true))
        return false;
    // m_core is a weak reference. The locked pointer keeps the core alive until the method
    // returns, and is null once the core is gone.
    const auto core = m_core.lock();
    if (!core || !core->vantaX3DhAvailable())
        return false;
    const auto account = core->getDefaultAccount();
    if (!account || !account->getParams() || account->getParams()->getVantaServerUrl().empty())
        return false;
    return getGroupChatEnabled();
}

// Depends on the default account alone, not on a stored switch: the account must name a conference
// factory. No core, no account or no parameters all give false.
bool SettingsModel::getGroupChatEnabled() const {
    const auto core = m_core.lock();
    const auto account = core ? core->getDefaultAccount() : nullptr;
    return account && account->getParams() && !account->getParams()->getConferenceFactoryUri().empty();
}

bool SettingsModel::getVantaIsSupported() const {
    const auto core = m_core.lock();
    return core && core->vantaX3DhAvailable();
}

// The -1 comes back both for an unset key and for no configuration at all, so a caller cannot tell
// the two apart.
int SettingsModel::getEphemeralNotReadLifetime() const {
    return m_config ? m_config->getInt(kMiscSection, "ephemeral_not_read_lifetime", -1) : -1;
}

QString SettingsModel::getChatNotificationSoundPath() const {
    // Built once, on the first call. The factory's sound folder must be set by then, as a later
    // change does not reach this default.
    static const QString defaultPath =
        fromStd(tavrel::Factory::get()->getSoundResourcesDir()) + QStringLiteral("/incoming_chat.wav");
    return readString(UiSection, "chat_sound_notification_file", defaultPath);
}
// What is stored and signalled is the cleaned path, not the argument: "/a/b/../c.wav" becomes
// "/a/c.wav".
void SettingsModel::setChatNotificationSoundPath(const QString &path) {
    const QString cleaned = QDir::cleanPath(path);
    if (m_config)
        m_config->setString(UiSection, "chat_sound_notification_file", toStd(cleaned));
    emit chatNotificationSoundPathChanged(cleaned);
}

bool SettingsModel::getCreateEndToEndEncryptedMeetingsAndGroupCalls() const {
    checkThread(Q_FUNC_INFO);
    return readBool(AppSection, "create_e2e_encrypted_conferences", false);
}
void SettingsModel::setCreateEndToEndEncryptedMeetingsAndGroupCalls(bool value) {
    checkThread(Q_FUNC_INFO);
    // Stored as 1 or 0. Unlike the BOOL_ON_CHANGE setters this one compares nothing, so the signal
    // goes out even when the value stays the same.
    if (m_config)
        m_config->setInt(AppSection, "create_e2e_encrypted_conferences", value ? 1 : 0);
    emit createEndToEndEncryptedMeetingsAndGroupCallsChanged(value);
}

// --- Contact directories

BOOL_ON_CHANGE(SyncLdapContacts, syncLdapContactsChanged, UiSection, "sync_ldap_contacts", false)
BOOL_ON_CHANGE(UsernameOnlyForLdapLookupsInCalls, usernameOnlyForLdapLookupsInCallsChanged, UiSection,
               "username_only_for_ldap_lookups_in_calls", false)
BOOL_ON_CHANGE(UsernameOnlyForCardDAVLookupsInCalls, usernameOnlyForCardDAVLookupsInCallsChanged, UiSection,
               "username_only_for_carddav_lookups_in_calls", false)

void SettingsModel::setCardDAVListForNewFriends(const std::string &listName) {
    Thread::mustBeInTavrelThread(sLog().arg(QLatin1String(Q_FUNC_INFO)));
    // Goes through the core owner to the configuration of its core instead of m_config. When a
    // link in that chain is missing, nothing is stored.
    const auto coreModel = CoreModel::getInstance();
    const auto core = coreModel ? coreModel->getCore() : nullptr;
    const auto config = core ? core->getConfig() : nullptr;
    if (config)
        config->setString(UiSection, "friend_list_to_store_newly_created_contacts", listName);
}

std::shared_ptr<tavrel::FriendList> SettingsModel::getCardDAVListForNewFriends() {
    Thread::mustBeInTavrelThread(sLog().arg(QLatin1String(Q_FUNC_INFO)));
    const auto coreModel = CoreModel::getInstance();
    const auto core = coreModel ? coreModel->getCore() : nullptr;
    if (!core)
        return nullptr;
    const std::string name =
        core->getConfig()->getString(UiSection, "friend_list_to_store_newly_created_contacts", "");
    // Only the list's name is stored, so the list is looked up again on every call. An empty name
    // means no list was chosen.
    return name.empty() ? nullptr : core->getFriendListByName(name);
}

int SettingsModel::getCardDAVMinCharResearch() const {
    checkThread(Q_FUNC_INFO);
    return m_config ? m_config->getInt(CardDAVSection, "min_characters", 0) : 0;
}
void SettingsModel::setCardDAVMinCharResearch(int value) {
    checkThread(Q_FUNC_INFO);
    if (m_config)
        m_config->setInt(CardDAVSection, "min_characters", value);
    emit cardDAVMinCharResearchChanged(value);
}
