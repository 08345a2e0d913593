// The settings model's interface settings: features shown, tray, fonts, sign-in assistant, shortcuts; SDK thread.
#include "SettingsModel.h"

#include "SettingsModelPrivate.h"
#include "tool/constants/Constants.h"

#include <QGuiApplication>
#include <QSysInfo>
#include "tool/demo/DemoSimulator.h"

using namespace SettingsModelPrivate;

namespace {

// The SIP domain offered when the configuration names none: the provider's own service.
const QString kDefaultSipDomain = QString::fromLatin1(Constants::DefaultSipDomain);

// A section counts as a shortcut when its name, split at every "_" with empty parts kept,
// has at least two parts and the first is "shortcut" in any letter case.
bool isShortcutSection(const std::string &name, int *id = nullptr) {
    // "shortcut_3" splits into "shortcut" and "3" and counts. "Shortcut_" counts too, as its empty
    // second part is kept. "shortcut" alone has a single part and does not.
    const QStringList parts = fromStd(name).split(u'_', Qt::KeepEmptyParts);
    if (parts.size() < 2 || parts.first().compare(u"shortcut", Qt::CaseInsensitive) != 0)
        return false;
    // Only the second part gives the id, so "shortcut_2_old" has id 2. A part that is not a
    // decimal number, or does not fit an int, gives 0; the section still counts as a shortcut.
    if (id) {
        bool ok = false;
        const int value = parts.at(1).toInt(&ok, 10);
        *id = ok ? value : 0;
    }
    return true;
}

} // namespace

// --- Interface and features

BOOL_ON_CHANGE(DisableChatFeature, disableChatFeatureChanged, UiSection, "disable_chat_feature", true)

bool SettingsModel::getDisableMeetingsFeature() const {
    // Meetings are off until the configuration says otherwise, as the default for the disabling
    // key is true.
    return readBool(UiSection, "disable_meetings_feature", true);
}
void SettingsModel::setDisableMeetingsFeature(bool value) {
    if (m_config)
        m_config->setInt(UiSection, "disable_meetings_feature", value ? 1 : 0);
    // This signal carries no value, so listeners have to call the getter. It goes out on every
    // call, changed or not.
    emit disableMeetingsFeatureChanged();
}

bool SettingsModel::getShowPastMeetings() const {
    return readBool(UiSection, "show_past_meetings", false);
}
void SettingsModel::setShowPastMeetings(bool value) {
    if (m_config)
        m_config->setInt(UiSection, "show_past_meetings", value ? 1 : 0);
    // Sent on every call, also when the value was already stored.
    emit showPastMeetingsChanged(value);
}

// Each line below defines a getter and a setter, and its last argument is what an unset key reads
// as. Broadcasts, call forwarding and call recordings thus start out disabled, while the hiding
// keys start out false, except the one for the frame rate.
BOOL_ON_CHANGE(ForceLocalConference, forceLocalConferenceChanged, UiSection, "force_local_conference", false)
BOOL_ON_CHANGE(DisableBroadcastFeature, disableBroadcastFeatureChanged, UiSection, "disable_broadcast_feature", true)
BOOL_ON_CHANGE(DisableCallForward, disableCallForwardChanged, UiSection, "disable_call_forward", true)
BOOL_ON_CHANGE(DisableCallRecordings, disableCallRecordingsChanged, UiSection, "disable_call_recordings_feature", true)
BOOL_ON_CHANGE(HideSettings, hideSettingsChanged, UiSection, "hide_settings", false)
BOOL_ON_CHANGE(HideAccountSettings, hideAccountSettingsChanged, UiSection, "hide_account_settings", false)
BOOL_ON_CHANGE(HideFps, hideFpsChanged, UiSection, "hide_fps", true)
BOOL_ON_CHANGE(HideSipAddresses, hideSipAddressesChanged, UiSection, "hide_sip_addresses", false)
BOOL_ON_CHANGE(DarkModeAllowed, darkModeAllowedChanged, UiSection, "dark_mode_allowed", false)
BOOL_ON_CHANGE(HideNotificationCounter, hideNotificationCounterChanged, UiSection,
               "hide_systray_notification_counter", false)
// Lockable: a locked value reads from its lock entry and is never written.
bool SettingsModel::getAutoStart() const {
    checkThread(Q_FUNC_INFO);
    // Any number but 0 in the lock entry means on, whatever the ordinary key holds.
    if (const auto locked = lockedUiValue("auto_start"))
        return *locked != 0;
    return readBool(UiSection, "auto_start", false);
}
void SettingsModel::setAutoStart(bool value) {
    checkThread(Q_FUNC_INFO);
    if (isReadOnly(UiSection, "auto_start"))
        return;
    // The old value comes from the getter, where an unset key reads as false. Setting false on a
    // key that was never stored is therefore no change and sends no signal.
    writeBoolOnChange(UiSection, "auto_start", value, getAutoStart(), &SettingsModel::autoStartChanged);
}
// An empty locale or picture address is the value for a key that was never set, so readers must be
// ready for an empty text.
BOOL_ON_CHANGE(ExitOnClose, exitOnCloseChanged, UiSection, "exit_on_close", false)
STRING_ON_CHANGE(ConfigLocale, configLocaleChanged, UiSection, "locale", QString())
STRING_ON_CHANGE(ThemeMainColor, themeMainColorChanged, UiSection, "theme_main_color", QStringLiteral("orange"))
STRING_ON_CHANGE(ThemeAboutPictureUrl, themeAboutPictureUrlChanged, UiSection, "theme_about_picture_url", QString())

int SettingsModel::getMaxAccount() const {
    checkThread(Q_FUNC_INFO);
    return m_config ? m_config->getInt(UiSection, "max_account", 1) : 1;
}
void SettingsModel::setMaxAccount(int value) {
    checkThread(Q_FUNC_INFO);
    // An unset key reads as 1, so setting 1 on it writes nothing and sends nothing. No
    // configuration also ends here, without a signal.
    if (!m_config || getMaxAccount() == value)
        return;
    m_config->setInt(UiSection, "max_account", value);
    emit maxAccountChanged(value);
}

// These three have no thread check of their own. With nothing stored, blinking and the global
// notification are on and filtering is off.
bool SettingsModel::isSystrayNotificationBlinkEnabled() const {
    return readBool(UiSection, "systray_notification_blink", true);
}
bool SettingsModel::isSystrayNotificationGlobal() const {
    return readBool(UiSection, "systray_notification_global", true);
}
bool SettingsModel::isSystrayNotificationFiltered() const {
    return readBool(UiSection, "systray_notification_filtered", false);
}

bool SettingsModel::getDisplayNotificationContent() const {
    checkThread(Q_FUNC_INFO);
    return readBool(UiSection, "display_notification_content", true);
}
void SettingsModel::setDisplayNotificationContent(bool value) {
    checkThread(Q_FUNC_INFO);
    // Written and signalled without comparing with the old value, so repeated calls repeat the
    // signal.
    if (m_config)
        m_config->setInt(UiSection, "display_notification_content", value ? 1 : 0);
    emit displayNotificationContentChanged(value);
}

int SettingsModel::getEmojiFontSize() const {
    return m_config ? m_config->getInt(UiSection, "emoji_font_size", 10) : 10;
}
QFont SettingsModel::getEmojiFont() const {
    // QFont::family() returns the name that was asked for, installed or not. The default is
    // therefore always this name, and Qt looks for a substitute when the font is used.
    const QString family = readString(UiSection, "emoji_font", QFont(QStringLiteral("Noto Color Emoji")).family());
    return QFont(family, getEmojiFontSize());
}
int SettingsModel::getTextMessageFontSize() const {
    return m_config ? m_config->getInt(UiSection, "text_message_font_size", 10) : 10;
}
QFont SettingsModel::getTextMessageFont() const {
    // The default family is the application's font at the time of the call, so it follows a later
    // change of that font. The size does not: it comes from its own key, or 10.
    const QString family = readString(UiSection, "text_message_font", QGuiApplication::font().family());
    return QFont(family, getTextMessageFontSize());
}

// --- Sign-in assistant and accounts

BOOL_ON_CHANGE(AssistantHideCreateAccount, assistantHideCreateAccountChanged, UiSection,
               "assistant_hide_create_account", false)
BOOL_ON_CHANGE(AssistantDisableQrCode, assistantDisableQrCodeChanged, UiSection, "assistant_disable_qr_code", true)
BOOL_ON_CHANGE(AssistantHideThirdPartyAccount, assistantHideThirdPartyAccountChanged, UiSection,
               "assistant_hide_third_party_account", false)
BOOL_ON_CHANGE(AssistantGoDirectlyToThirdPartySipAccountLogin, assistantGoDirectlyToThirdPartySipAccountLoginChanged,
               UiSection, "assistant_go_directly_to_third_party_sip_account_login", false)
STRING_ON_CHANGE(AssistantThirdPartySipAccountDomain, assistantThirdPartySipAccountDomainChanged, UiSection,
                 "assistant_third_party_sip_account_domain", QString())
STRING_ON_CHANGE(AssistantThirdPartySipAccountTransport, assistantThirdPartySipAccountTransportChanged, UiSection,
                 "assistant_third_party_sip_account_transport", QStringLiteral("TLS"))

QString SettingsModel::getAccountCreatorUrl() const {
    return readString("account_creator", "url", QString());
}
QString SettingsModel::getDefaultDomain() const {
    // While the demo simulator provides servers, its domain replaces both the configured domain
    // and the built-in one.
    if (const auto &simulator = DemoSimulator::servers())
        return simulator->sipDomain;
    return readString(AppSection, "default_domain", kDefaultSipDomain);
}

// Needs a non-null configuration, as it is used without a test. The machine's host name serves as
// the device name until one is stored.
QString SettingsModel::getDeviceName(const std::shared_ptr<tavrel::Config> &config) {
    return fromStd(config->getString(UiSection, "device_name", toStd(QSysInfo::machineHostName())));
}

// --- Shortcuts

QVariantList SettingsModel::getShortcuts() const {
    // Rebuilds the list from the configuration on each call; nothing is cached. Without a
    // configuration the list is empty.
    checkThread(Q_FUNC_INFO);
    QVariantList shortcuts;
    if (!m_config)
        return shortcuts;
    // Shortcuts come in the order of the section list. They are not sorted by id, and two sections
    // with the same number both appear.
    for (const std::string &section : m_config->getSectionsNamesList()) {
        int id = 0;
        if (!isShortcutSection(section, &id))
            continue;
        QVariantMap shortcut;
        // The id is taken from the section's name, the other three from its keys. A missing key
        // gives an empty text, so each map has all four entries.
        shortcut[QStringLiteral("id")] = id;
        shortcut[QStringLiteral("name")] = fromStd(m_config->getString(section, "name", ""));
        shortcut[QStringLiteral("link")] = fromStd(m_config->getString(section, "link", ""));
        shortcut[QStringLiteral("icon")] = fromStd(m_config->getString(section, "icon", ""));
        shortcuts.append(shortcut);
    }
    return shortcuts;
}

void SettingsModel::setShortcuts(const QVariantList &shortcuts) {
    // Compares the whole lists, ids and order included, so the same shortcuts in another order are
    // written again.
    if (!m_config || getShortcuts() == shortcuts)
        return;
    // Old sections are emptied first because the new list may be shorter. Going from three
    // shortcuts to two rewrites shortcut_0 and shortcut_1, and the old shortcut_2 would otherwise
    // still hold its values.
    for (const std::string &section : m_config->getSectionsNamesList())
        if (isShortcutSection(section))
            m_config->cleanSection(section);
    for (int i = 0; i < shortcuts.size(); ++i) {
        const QVariantMap shortcut = shortcuts.at(i).toMap();
        // The position in the list becomes the id, and an id in the map is not used. A list with
        // ids 5 and 7 is stored as shortcut_0 and shortcut_1, and reads back with ids 0 and 1.
        const std::string section = "shortcut_" + std::to_string(i);
        // An entry missing from the map is written as an empty text, so all three keys are set for
        // each shortcut.
        for (const char *key : {"name", "link", "icon"})
            m_config->setString(section, key, toStd(shortcut.value(QLatin1String(key)).toString()));
    }
    emit shortcutsChanged(shortcuts);
}

// A separate stored number, not a count of the shortcut sections: setShortcuts() does not update
// it.
int SettingsModel::getShortcutCount() const {
    checkThread(Q_FUNC_INFO);
    return m_config ? m_config->getInt(UiSection, "shortcut_count", 0) : 0;
}
void SettingsModel::setShortcutCount(int count) {
    // An unset key reads as 0, so setting 0 on it is no change.
    if (!m_config || getShortcutCount() == count)
        return;
    m_config->setInt(UiSection, "shortcut_count", count);
    emit shortcutCountChanged(count);
}
