#include "model/setting/SettingsModel.h"
#include "sdk/Config.h"
#include "sdk/Core.h"
#include "sdk/Factory.h"
#include "sdk/TestControl.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

using tavrel::Config;
using tavrel::Factory;

namespace {

void writeFile(const QString &path, const QByteArray &content) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

} // namespace

// Each test gets a fresh tavrelrc in a temporary folder, a core over it and a model.
class TestSettingsModel : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void emptyConfigurationDefaults();
    void deviceNameFallsBackToHostName();
    void staticFormsWithoutConfiguration();
    void maxAccountFix_data();
    void maxAccountFix();
    void maxAccountFixedAgainAfterRemoteConfiguration();
    void locksOnlyWhereHonoured();
    void failoverLockInWrongSectionDoesNotLock();
    void failoverLockRefusesSilently();
    void standardChatOffWhenChatDisabledDespiteLock();
    void onChangeSettersCompareFirst_data();
    void onChangeSettersCompareFirst();
    void alwaysSettersEmitEveryTime();
    void configReadyReannouncesInOrder();
    void otherConfiguringStatesDoNothing();
    void mediaEncryptionRefusals_data();
    void mediaEncryptionRefusals();
    void mandatoryEncryptionRefusal();
    void videoStaysOffUnderPolicy();
    void downloadFolderGainsSlash();
    void chatSoundPathIsCleaned();
    void privacyModeSetter();
    void privacyModeFailedSaveEmitsNothing();
    void retentionSetter();
    void retentionReadThroughSecondConfig();
    void crashConsentEmitsStoredValue();
    void shortcutsRead();
    void shortcutsWrite();
    void shortcutCountIsIndependent();
    void logsEmailAndBZipPath();
    void exportSkipsUnreadableGeneration();
    void exportRefusals();
    void singletonLifeCycle();

private:
    std::shared_ptr<Config> reopen() const { return Factory::get()->createConfig(m_path.toStdString()); }
    void makeModel(const QByteArray &rc = QByteArray());

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
    std::shared_ptr<Config> m_config;
    std::shared_ptr<tavrel::Core> m_core;
    std::unique_ptr<SettingsModel> m_model;
};

void TestSettingsModel::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    m_path = m_dir->filePath(u"tavrelrc"_qs);
}

void TestSettingsModel::makeModel(const QByteArray &rc) {
    if (!rc.isEmpty())
        writeFile(m_path, rc);
    m_config = Factory::get()->createConfig(m_path.toStdString());
    QVERIFY(m_config);
    m_core = Factory::get()->createCoreWithConfig(m_config, nullptr);
    QVERIFY(m_core);
    m_model = std::make_unique<SettingsModel>(m_core);
}

void TestSettingsModel::cleanup() {
    m_model.reset();
    m_core.reset();
    m_config.reset();
    SettingsModel::releaseInstance();
}

void TestSettingsModel::emptyConfigurationDefaults() {
    makeModel();
    QCOMPARE(m_model->getDisableChatFeature(), true);
    QCOMPARE(m_model->getStandardChatEnabled(), false);
    QCOMPARE(m_model->getDisableMeetingsFeature(), true);
    QCOMPARE(m_model->getDisableCallRecordings(), true);
    QCOMPARE(m_model->getDisableBroadcastFeature(), true);
    QCOMPARE(m_model->getDisableCallForward(), true);
    QCOMPARE(m_model->getHideFps(), true);
    QCOMPARE(m_model->getAssistantDisableQrCode(), true);
    QCOMPARE(m_model->getMaxAccount(), 1);
    QCOMPARE(m_model->getAutoFailover(), true);
    QCOMPARE(m_model->getThemeMainColor(), u"orange"_qs);
    QCOMPARE(m_model->getAssistantThirdPartySipAccountTransport(), u"TLS"_qs);
    QCOMPARE(m_model->getEphemeralNotReadLifetime(), -1);
    QCOMPARE(m_model->getEmojiFontSize(), 10);
    QCOMPARE(m_model->getTextMessageFontSize(), 10);
    QCOMPARE(m_model->getEmojiFont().pointSize(), 10);
    QCOMPARE(m_model->getConfirmClickToCall(), true);
    QCOMPARE(m_model->getDisplayNotificationContent(), true);
    QCOMPARE(m_model->isSystrayNotificationBlinkEnabled(), true);
    QCOMPARE(m_model->isSystrayNotificationGlobal(), true);
    QCOMPARE(m_model->isSystrayNotificationFiltered(), false);
    QCOMPARE(m_model->getHideSettings(), false);
    QCOMPARE(m_model->getAutoStart(), false);
    QCOMPARE(m_model->getConfigLocale(), QString());
    QCOMPARE(m_model->getDownloadFolder(), QString());
    QCOMPARE(m_model->getCardDAVMinCharResearch(), 0);
    QCOMPARE(m_model->dndEnabled(), false);
    QCOMPARE(m_model->getPrivacyMode(), false);
    QCOMPARE(m_model->getCallHistoryRetentionDays(), 0);
    QCOMPARE(m_model->getCrashReporterEnabled(), false);
    QCOMPARE(m_model->getShortcuts(), QVariantList());
    QCOMPARE(m_model->getShortcutCount(), 0);
    QVERIFY(!m_model->getDefaultDomain().isEmpty());
    QVERIFY(m_model->getChatNotificationSoundPath().endsWith(u"/incoming_chat.wav"_qs));
}

void TestSettingsModel::deviceNameFallsBackToHostName() {
    makeModel();
    QCOMPARE(SettingsModel::getDeviceName(m_config), QSysInfo::machineHostName());
    m_config->setString("ui", "device_name", "desk 12");
    QCOMPARE(SettingsModel::getDeviceName(m_config), u"desk 12"_qs);
}

void TestSettingsModel::staticFormsWithoutConfiguration() {
    QCOMPARE(SettingsModel::dndEnabled(nullptr), false);
    QCOMPARE(SettingsModel::hideMyNumberDefault(nullptr), false);
    QCOMPARE(SettingsModel::clearLocalLdapFriendsUponStartup(nullptr), false);
    QCOMPARE(SettingsModel::getCrashReporterEnabled(nullptr), false);
    makeModel("[ui]\ndo_not_disturb=1\nhide_my_number=1\nclear_local_ldap_friends_upon_startup=1\n");
    QCOMPARE(SettingsModel::dndEnabled(m_config), true);
    QCOMPARE(SettingsModel::hideMyNumberDefault(m_config), true);
    QCOMPARE(SettingsModel::clearLocalLdapFriendsUponStartup(m_config), true);
}

void TestSettingsModel::maxAccountFix_data() {
    QTest::addColumn<QByteArray>("rc");
    QTest::addColumn<int>("expected");
    QTest::newRow("absent") << QByteArray() << 1;
    QTest::newRow("zero") << QByteArray("[ui]\nmax_account=0\n") << 1;
    QTest::newRow("three") << QByteArray("[ui]\nmax_account=3\n") << 3;
    QTest::newRow("minus one") << QByteArray("[ui]\nmax_account=-1\n") << -1;
}

void TestSettingsModel::maxAccountFix() {
    QFETCH(QByteArray, rc);
    QFETCH(int, expected);
    makeModel(rc);
    QCOMPARE(m_config->getInt("ui", "max_account", 99), expected);
}

void TestSettingsModel::maxAccountFixedAgainAfterRemoteConfiguration() {
    makeModel();
    m_config->setInt("ui", "max_account", 0);
    m_model->handleConfiguringStatus(tavrel::ConfiguringState::Successful);
    QCOMPARE(m_model->getMaxAccount(), 1);
}

void TestSettingsModel::locksOnlyWhereHonoured() {
    makeModel("[ui]\ndisable_chat_feature=0\nstandard_chat_enabled=1\nstandard_chat_enabled/readonly=0\n"
              "hide_settings=0\nhide_settings/readonly=1\n");
    QVERIFY(m_model->isReadOnly("ui", "standard_chat_enabled"));
    QCOMPARE(m_model->getEntryFullName("ui", "standard_chat_enabled"), std::string("standard_chat_enabled/readonly"));
    // The lock entry both locks and gives the value.
    QCOMPARE(m_model->getStandardChatEnabled(), false);
    m_config->cleanEntry("ui", "standard_chat_enabled/readonly");
    QCOMPARE(m_model->getStandardChatEnabled(), true);

    // hide_settings has a lock entry, yet it is not one of the lockable settings.
    QVERIFY(m_model->isReadOnly("ui", "hide_settings"));
    QCOMPARE(m_model->getHideSettings(), false);
    QSignalSpy spy(m_model.get(), &SettingsModel::hideSettingsChanged);
    m_model->setHideSettings(true);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(m_model->getHideSettings(), true);
    // Only the presence of the lock entry counts, whatever its value.
    m_config->setString("ui", "x/readonly", "");
    QVERIFY(m_model->isReadOnly("ui", "x"));
    QVERIFY(!m_model->isReadOnly("app", "x"));
}

void TestSettingsModel::failoverLockInWrongSectionDoesNotLock() {
    makeModel("[ui]\nauto_failover/readonly=0\n[edges]\nauto_failover=1\n");
    QCOMPARE(m_model->getAutoFailover(), true);
    QSignalSpy spy(m_model.get(), &SettingsModel::autoFailoverChanged);
    m_model->setAutoFailover(false);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toBool(), false);
    QCOMPARE(m_config->getInt("edges", "auto_failover", -1), 0);
}

void TestSettingsModel::failoverLockRefusesSilently() {
    makeModel("[edges]\nauto_failover=1\nauto_failover/readonly=0\n");
    QCOMPARE(m_model->getAutoFailover(), false); // read from the lock entry
    QSignalSpy spy(m_model.get(), &SettingsModel::autoFailoverChanged);
    LogCapture logs;
    m_model->setAutoFailover(true);
    m_model->setAutoFailover(false);
    QCOMPARE(spy.count(), 0);
    QCOMPARE(m_config->getInt("edges", "auto_failover", -1), 1);
    QCOMPARE(m_config->getInt("edges", "auto_failover/readonly", -1), 0);
    QVERIFY(logs.lines().isEmpty());
}

void TestSettingsModel::standardChatOffWhenChatDisabledDespiteLock() {
    makeModel("[ui]\ndisable_chat_feature=1\nstandard_chat_enabled/readonly=1\n");
    QCOMPARE(m_model->getStandardChatEnabled(), false);
}

void TestSettingsModel::onChangeSettersCompareFirst_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("hideSettings") << u"hideSettings"_qs;
    QTest::newRow("hideFps") << u"hideFps"_qs;
    QTest::newRow("disableChatFeature") << u"disableChatFeature"_qs;
    QTest::newRow("confirmClickToCall") << u"confirmClickToCall"_qs;
    QTest::newRow("syncLdapContacts") << u"syncLdapContacts"_qs;
    QTest::newRow("hideMyNumberDefault") << u"hideMyNumberDefault"_qs;
    QTest::newRow("themeMainColor") << u"themeMainColor"_qs;
    QTest::newRow("configLocale") << u"configLocale"_qs;
    QTest::newRow("maxAccount") << u"maxAccount"_qs;
}

void TestSettingsModel::onChangeSettersCompareFirst() {
    QFETCH(QString, name);
    makeModel();
    SettingsModel *m = m_model.get();
    // Each row: the signal, a setter taking a flag (false = the current value, true = another).
    struct Row {
        QSignalSpy *spy;
        std::function<void(bool)> set;
    };
    std::unique_ptr<QSignalSpy> spy;
    std::function<void(bool)> set;
    if (name == u"hideSettings") {
        spy = std::make_unique<QSignalSpy>(m, &SettingsModel::hideSettingsChanged);
        set = [m](bool other) { m->setHideSettings(other); };
    } else if (name == u"hideFps") {
        spy = std::make_unique<QSignalSpy>(m, &SettingsModel::hideFpsChanged);
        set = [m](bool other) { m->setHideFps(!other); };
    } else if (name == u"disableChatFeature") {
        spy = std::make_unique<QSignalSpy>(m, &SettingsModel::disableChatFeatureChanged);
        set = [m](bool other) { m->setDisableChatFeature(!other); };
    } else if (name == u"confirmClickToCall") {
        spy = std::make_unique<QSignalSpy>(m, &SettingsModel::confirmClickToCallChanged);
        set = [m](bool other) { m->setConfirmClickToCall(!other); };
    } else if (name == u"syncLdapContacts") {
        spy = std::make_unique<QSignalSpy>(m, &SettingsModel::syncLdapContactsChanged);
        set = [m](bool other) { m->setSyncLdapContacts(other); };
    } else if (name == u"hideMyNumberDefault") {
        spy = std::make_unique<QSignalSpy>(m, &SettingsModel::hideMyNumberDefaultChanged);
        set = [m](bool other) { m->setHideMyNumberDefault(other); };
    } else if (name == u"themeMainColor") {
        spy = std::make_unique<QSignalSpy>(m, &SettingsModel::themeMainColorChanged);
        set = [m](bool other) { m->setThemeMainColor(other ? u"blue"_qs : u"orange"_qs); };
    } else if (name == u"configLocale") {
        spy = std::make_unique<QSignalSpy>(m, &SettingsModel::configLocaleChanged);
        set = [m](bool other) { m->setConfigLocale(other ? u"fr"_qs : QString()); };
    } else {
        spy = std::make_unique<QSignalSpy>(m, &SettingsModel::maxAccountChanged);
        set = [m](bool other) { m->setMaxAccount(other ? 4 : 1); };
    }
    QVERIFY(spy->isValid());
    const std::string before = m_config->dump();
    set(false);
    QCOMPARE(spy->count(), 0);
    QCOMPARE(m_config->dump(), before); // nothing written
    set(true);
    QCOMPARE(spy->count(), 1);
    QVERIFY(m_config->dump() != before);
    set(true);
    QCOMPARE(spy->count(), 1);
}

void TestSettingsModel::alwaysSettersEmitEveryTime() {
    makeModel();
    QSignalSpy meetings(m_model.get(), &SettingsModel::disableMeetingsFeatureChanged);
    QSignalSpy content(m_model.get(), &SettingsModel::displayNotificationContentChanged);
    QSignalSpy record(m_model.get(), &SettingsModel::automaticallyRecordCallsEnabledChanged);
    QSignalSpy forward(m_model.get(), &SettingsModel::callForwardToAddressChanged);
    QSignalSpy carddav(m_model.get(), &SettingsModel::cardDAVMinCharResearchChanged);
    for (int i = 0; i < 2; ++i) {
        m_model->setDisableMeetingsFeature(true);
        m_model->setDisplayNotificationContent(true);
        m_model->setAutomaticallyRecordCallsEnabled(false);
        m_model->setCallForwardToAddress(QString());
        m_model->setCardDAVMinCharResearch(0);
    }
    QCOMPARE(meetings.count(), 2);
    QCOMPARE(content.count(), 2);
    QCOMPARE(record.count(), 2);
    QCOMPARE(forward.count(), 2);
    QCOMPARE(carddav.count(), 2);
    QVERIFY(m_config->hasEntry("ui", "automatically_record_calls"));
}

void TestSettingsModel::configReadyReannouncesInOrder() {
    makeModel("[ui]\nprivacy_mode=1\ntheme_main_color=green\n");
    QStringList seen;
    auto record = [this, &seen](auto signal, const char *name) {
        connect(m_model.get(), signal, this, [&seen, name] { seen.append(QLatin1String(name)); });
    };
#define RECORD(name) record(&SettingsModel::name, #name)
    RECORD(privacyModeChanged);
    RECORD(callHistoryRetentionDaysChanged);
    RECORD(autoFailoverChanged);
    RECORD(disableChatFeatureChanged);
    RECORD(hideNotificationCounterChanged);
    RECORD(disableMeetingsFeatureChanged);
    RECORD(hideSettingsChanged);
    RECORD(hideAccountSettingsChanged);
    RECORD(hideFpsChanged);
    RECORD(disableCallRecordingsChanged);
    RECORD(assistantHideCreateAccountChanged);
    RECORD(assistantDisableQrCodeChanged);
    RECORD(assistantHideThirdPartyAccountChanged);
    RECORD(hideSipAddressesChanged);
    RECORD(darkModeAllowedChanged);
    RECORD(assistantGoDirectlyToThirdPartySipAccountLoginChanged);
    RECORD(assistantThirdPartySipAccountDomainChanged);
    RECORD(assistantThirdPartySipAccountTransportChanged);
    RECORD(autoStartChanged);
    RECORD(exitOnCloseChanged);
    RECORD(syncLdapContactsChanged);
    RECORD(configLocaleChanged);
    RECORD(downloadFolderChanged);
    RECORD(shortcutCountChanged);
    RECORD(shortcutsChanged);
    RECORD(usernameOnlyForLdapLookupsInCallsChanged);
    RECORD(usernameOnlyForCardDAVLookupsInCallsChanged);
    RECORD(themeMainColorChanged);
    RECORD(themeAboutPictureUrlChanged);
#undef RECORD
    // Other signals are not re-announced: watch one of them.
    record(&SettingsModel::autoAnswerEnabledChanged, "autoAnswerEnabledChanged");
    QSignalSpy privacy(m_model.get(), &SettingsModel::privacyModeChanged);
    QSignalSpy theme(m_model.get(), &SettingsModel::themeMainColorChanged);

    m_model->handleGlobalStateChanged(tavrel::GlobalState::Startup);
    QVERIFY(seen.isEmpty());
    m_model->handleGlobalStateChanged(tavrel::GlobalState::On);
    m_model->handleGlobalStateChanged(tavrel::GlobalState::On);
    const QStringList once{
        u"privacyModeChanged"_qs,
        u"callHistoryRetentionDaysChanged"_qs,
        u"autoFailoverChanged"_qs,
        u"disableChatFeatureChanged"_qs,
        u"hideNotificationCounterChanged"_qs,
        u"disableMeetingsFeatureChanged"_qs,
        u"hideSettingsChanged"_qs,
        u"hideAccountSettingsChanged"_qs,
        u"hideFpsChanged"_qs,
        u"disableCallRecordingsChanged"_qs,
        u"assistantHideCreateAccountChanged"_qs,
        u"assistantDisableQrCodeChanged"_qs,
        u"assistantHideThirdPartyAccountChanged"_qs,
        u"hideSipAddressesChanged"_qs,
        u"darkModeAllowedChanged"_qs,
        u"assistantGoDirectlyToThirdPartySipAccountLoginChanged"_qs,
        u"assistantThirdPartySipAccountDomainChanged"_qs,
        u"assistantThirdPartySipAccountTransportChanged"_qs,
        u"autoStartChanged"_qs,
        u"exitOnCloseChanged"_qs,
        u"syncLdapContactsChanged"_qs,
        u"configLocaleChanged"_qs,
        u"downloadFolderChanged"_qs,
        u"shortcutCountChanged"_qs,
        u"shortcutsChanged"_qs,
        u"usernameOnlyForLdapLookupsInCallsChanged"_qs,
        u"usernameOnlyForCardDAVLookupsInCallsChanged"_qs,
        u"themeMainColorChanged"_qs,
        u"themeAboutPictureUrlChanged"_qs};
    QCOMPARE(seen, once + once);
    QCOMPARE(privacy.at(0).at(0).toBool(), true);
    QCOMPARE(theme.at(1).at(0).toString(), u"green"_qs);
}

void TestSettingsModel::otherConfiguringStatesDoNothing() {
    makeModel();
    m_config->setInt("ui", "max_account", 0);
    QSignalSpy privacy(m_model.get(), &SettingsModel::privacyModeChanged);
    m_model->handleConfiguringStatus(tavrel::ConfiguringState::Failed);
    m_model->handleConfiguringStatus(tavrel::ConfiguringState::Skipped);
    QCOMPARE(privacy.count(), 0);
    QCOMPARE(m_config->getInt("ui", "max_account", -1), 0);
    m_model->handleConfiguringStatus(tavrel::ConfiguringState::Successful);
    QCOMPARE(privacy.count(), 1);
}

void TestSettingsModel::mediaEncryptionRefusals_data() {
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("warnings");
    QTest::newRow("none") << int(tavrel::MediaEncryption::None) << 1;
    QTest::newRow("zrtp") << int(tavrel::MediaEncryption::ZRTP) << 1;
    QTest::newRow("dtls") << int(tavrel::MediaEncryption::DTLS) << 1;
    QTest::newRow("srtp") << int(tavrel::MediaEncryption::SRTP) << 0;
}

void TestSettingsModel::mediaEncryptionRefusals() {
    QFETCH(int, asked);
    QFETCH(int, warnings);
    makeModel();
    QSignalSpy spy(m_model.get(), &SettingsModel::mediaEncryptionChanged);
    LogCapture logs;
    m_model->setDefaultMediaEncryption(tavrel::MediaEncryption(asked));
    QCOMPARE(m_core->getMediaEncryption(), tavrel::MediaEncryption::SRTP);
    QCOMPARE(m_model->getDefaultMediaEncryption(), tavrel::MediaEncryption::SRTP);
    QCOMPARE(logs.count(QtWarningMsg, u"[SettingsModel]: Refusing unsupported media encryption: using SRTP."_qs),
             warnings);
    QCOMPARE(spy.count(), 1);
}

void TestSettingsModel::mandatoryEncryptionRefusal() {
    makeModel();
    QSignalSpy spy(m_model.get(), &SettingsModel::mediaEncryptionMandatoryChanged);
    LogCapture logs;
    m_model->setMediaEncryptionMandatory(false);
    QCOMPARE(m_core->isMediaEncryptionMandatory(), true);
    QCOMPARE(logs.count(QtWarningMsg, u"Refusing to make media encryption optional."_qs), 1);
    m_model->setMediaEncryptionMandatory(true);
    QCOMPARE(logs.count(QtWarningMsg, u"Refusing"_qs), 1);
    QCOMPARE(spy.count(), 2);
}

void TestSettingsModel::videoStaysOffUnderPolicy() {
    makeModel();
    m_core->enableVideoCapture(false);
    m_core->enableVideoDisplay(false);
    QSignalSpy spy(m_model.get(), &SettingsModel::videoEnabledChanged);
    LogCapture logs;
    m_model->setVideoEnabled(true);
    QCOMPARE(m_core->videoCaptureEnabled(), false);
    QCOMPARE(m_core->videoDisplayEnabled(), false);
    QCOMPARE(logs.count(QtWarningMsg, u"Refusing to turn video on"_qs), 1);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toBool(), false);
    // Turning it off is what the policy wants: applied again, signalled, no warning.
    m_model->setVideoEnabled(false);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(logs.count(QtWarningMsg, u"Refusing"_qs), 1);
}

void TestSettingsModel::downloadFolderGainsSlash() {
    makeModel();
    QSignalSpy spy(m_model.get(), &SettingsModel::downloadFolderChanged);
    const QString folder = m_dir->filePath(u"downloads"_qs);
    m_model->setDownloadFolder(folder);
    QCOMPARE(m_model->getDownloadFolder(), folder + u'/');
    QCOMPARE(QString::fromStdString(Factory::get()->getDownloadDir()), folder + u'/');
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), folder + u'/');
    m_model->setDownloadFolder(folder + u'/');
    QCOMPARE(spy.count(), 1);
}

void TestSettingsModel::chatSoundPathIsCleaned() {
    makeModel();
    QSignalSpy spy(m_model.get(), &SettingsModel::chatNotificationSoundPathChanged);
    m_model->setChatNotificationSoundPath(u"/tmp//sounds/./a.wav"_qs);
    QCOMPARE(m_model->getChatNotificationSoundPath(), u"/tmp/sounds/a.wav"_qs);
    QCOMPARE(spy.at(0).at(0).toString(), u"/tmp/sounds/a.wav"_qs);
}

void TestSettingsModel::privacyModeSetter() {
    makeModel();
    QSignalSpy spy(m_model.get(), &SettingsModel::privacyModeChanged);
    QVERIFY(m_model->setPrivacyMode(true));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toBool(), true);
    // Same value: true, nothing written, no signal.
    tavrel::TestControl::forceSyncFailure(m_config, true);
    QVERIFY(m_model->setPrivacyMode(true));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(reopen()->getBool("ui", "privacy_mode", false), true);
}

void TestSettingsModel::privacyModeFailedSaveEmitsNothing() {
    makeModel();
    tavrel::TestControl::forceSyncFailure(m_config, true);
    QSignalSpy spy(m_model.get(), &SettingsModel::privacyModeChanged);
    QVERIFY(!m_model->setPrivacyMode(true));
    QCOMPARE(spy.count(), 0);
    QCOMPARE(m_model->getPrivacyMode(), false);
    QVERIFY(!QFile::exists(m_path));
}

void TestSettingsModel::retentionSetter() {
    makeModel("[ui]\ncall_history_retention_days=5\n");
    QCOMPARE(m_model->getCallHistoryRetentionDays(), 0);
    QSignalSpy spy(m_model.get(), &SettingsModel::callHistoryRetentionDaysChanged);
    // 0 differs from the raw 5: saved and signalled.
    QVERIFY(m_model->setCallHistoryRetentionDays(0));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(reopen()->getInt("ui", "call_history_retention_days", -1), 0);
    QVERIFY(!m_model->setCallHistoryRetentionDays(14));
    QCOMPARE(spy.count(), 1);
    QVERIFY(m_model->setCallHistoryRetentionDays(7));
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(0).toInt(), 7);
    QVERIFY(m_model->setCallHistoryRetentionDays(7));
    QCOMPARE(spy.count(), 2);
    tavrel::TestControl::forceSyncFailure(m_config, true);
    QVERIFY(!m_model->setCallHistoryRetentionDays(30));
    QCOMPARE(spy.count(), 2);
    QCOMPARE(m_model->getCallHistoryRetentionDays(), 7);
}

void TestSettingsModel::retentionReadThroughSecondConfig() {
    makeModel();
    QVERIFY(m_model->setCallHistoryRetentionDays(30));
    QVERIFY(m_model->setPrivacyMode(true));
    const auto second = reopen();
    QCOMPARE(second->getInt("ui", "call_history_retention_days", -1), 30);
    QCOMPARE(second->getBool("ui", "privacy_mode", false), true);
}

void TestSettingsModel::crashConsentEmitsStoredValue() {
    makeModel();
    QSignalSpy spy(m_model.get(), &SettingsModel::crashReporterEnabledChanged);
    QVERIFY(m_model->setCrashReporterEnabled(true));
    QCOMPARE(spy.last().at(0).toBool(), true);
    tavrel::TestControl::forceSyncFailure(m_config, true);
    QVERIFY(!m_model->setCrashReporterEnabled(false));
    // The failed save is rolled back and the signal says so.
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.last().at(0).toBool(), true);
    QCOMPARE(SettingsModel::getCrashReporterEnabled(reopen()), true);
}

void TestSettingsModel::shortcutsRead() {
    makeModel("[shortcut_5]\nname=Five\nlink=https://five\nicon=5.svg\n"
              "[Shortcut_2]\nname=Two\n"
              "[shortcut_x]\nname=X\n"
              "[shortcut_3_extra]\nname=Three\n"
              "[shortcut_]\nname=Empty\n"
              "[shortcut]\nname=no\n[shortcuts_1]\nname=no\n");
    const QVariantList list = m_model->getShortcuts();
    QCOMPARE(list.size(), 5);
    const QList<int> ids{5, 2, 0, 3, 0};
    const QStringList names{u"Five"_qs, u"Two"_qs, u"X"_qs, u"Three"_qs, u"Empty"_qs};
    for (int i = 0; i < list.size(); ++i) {
        QCOMPARE(list[i].toMap().value(u"id"_qs).toInt(), ids[i]);
        QCOMPARE(list[i].toMap().value(u"name"_qs).toString(), names[i]);
    }
    QCOMPARE(list[0].toMap().value(u"link"_qs).toString(), u"https://five"_qs);
    QCOMPARE(list[1].toMap().value(u"icon"_qs).toString(), QString());
}

void TestSettingsModel::shortcutsWrite() {
    makeModel("[shortcut_5]\nname=Five\nlink=a\n[shortcut_2]\nname=Two\nlink=b\n[other]\nk=v\n");
    QSignalSpy spy(m_model.get(), &SettingsModel::shortcutsChanged);
    QVariantList list = m_model->getShortcuts();
    const std::string before = m_config->dump();
    m_model->setShortcuts(list);
    QCOMPARE(spy.count(), 0);
    QCOMPARE(m_config->dump(), before);

    QVariantMap second = list[1].toMap();
    second[u"link"_qs] = u"c"_qs;
    list[1] = second;
    m_model->setShortcuts(list);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toList(), list); // as passed in, old ids included
    QVERIFY(!m_config->hasSection("shortcut_5"));
    QVERIFY(!m_config->hasSection("shortcut_2"));
    QCOMPARE(m_config->getString("shortcut_0", "name", ""), std::string("Five"));
    QCOMPARE(m_config->getString("shortcut_1", "link", ""), std::string("c"));
    QVERIFY(m_config->hasSection("other"));

    m_model->setShortcuts({});
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(0).toList(), QVariantList());
    QCOMPARE(m_model->getShortcuts(), QVariantList());
}

void TestSettingsModel::shortcutCountIsIndependent() {
    makeModel("[shortcut_0]\nname=A\n[ui]\nshortcut_count=4\n");
    QSignalSpy spy(m_model.get(), &SettingsModel::shortcutCountChanged);
    m_model->setShortcutCount(4);
    QCOMPARE(spy.count(), 0);
    m_model->setShortcutCount(2);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), 2);
    QCOMPARE(m_model->getShortcutCount(), 2);
    QCOMPARE(m_model->getShortcuts().size(), 1);
    m_model->setShortcuts({});
    QCOMPARE(m_model->getShortcutCount(), 2);
}

void TestSettingsModel::logsEmailAndBZipPath() {
    makeModel();
    QVERIFY(m_model->getLogsEmail().contains(u'@'));
    m_config->setString("ui", "logs_email", "help@example.org");
    QCOMPARE(m_model->getLogsEmail(), u"help@example.org"_qs);
    QCOMPARE(m_model->getOverriddenBZipPath(), QString());
    m_model->setOverriddenBZipPath(u"/opt/bz"_qs);
    QCOMPARE(m_model->getOverriddenBZipPath(), u"/opt/bz"_qs);
}

void TestSettingsModel::exportSkipsUnreadableGeneration() {
    const QString logs = m_dir->filePath(u"logs"_qs);
    QVERIFY(QDir().mkpath(logs));
    writeFile(logs + u"/app.log"_qs, "current\n");
    writeFile(logs + u"/app.2.log"_qs, "older\n");
    // As root every file is readable: a folder in place of a generation cannot be read as a
    // file, like a generation rotated away between listing and reading.
    QVERIFY(QDir().mkpath(logs + u"/app.1.log"_qs));
    const QString target = m_dir->filePath(u"out.zip"_qs);
    QVERIFY(SettingsModel::exportLogFiles(
        {logs + u"/app.log"_qs, logs + u"/app.1.log"_qs, logs + u"/gone.log"_qs, logs + u"/app.2.log"_qs}, target));
    QFile zip(target);
    QVERIFY(zip.open(QIODevice::ReadOnly));
    const QByteArray bytes = zip.readAll();
    // Entries carry the bare file names, in list order, with their content.
    const qsizetype a = bytes.indexOf("app.logcurrent\n");
    const qsizetype b = bytes.indexOf("app.2.logolder\n");
    QVERIFY(a >= 0);
    QVERIFY(b > a);
    QVERIFY(!bytes.contains("app.1.log"));
    QVERIFY(!bytes.contains("gone.log"));
    QVERIFY(!bytes.contains(logs.toUtf8()));
}

void TestSettingsModel::exportRefusals() {
    const QString target = m_dir->filePath(u"out.zip"_qs);
    QVERIFY(!SettingsModel::exportLogFiles({}, target));
    QVERIFY(!SettingsModel::exportLogFiles({m_dir->filePath(u"missing.log"_qs)}, target));
    QVERIFY(!QFile::exists(target));
    const QString log = m_dir->filePath(u"app.log"_qs);
    writeFile(log, "x");
    writeFile(target, "existing");
    QVERIFY(!SettingsModel::exportLogFiles({log}, target));
    QFile existing(target);
    QVERIFY(existing.open(QIODevice::ReadOnly));
    QCOMPARE(existing.readAll(), QByteArray("existing"));
}

void TestSettingsModel::singletonLifeCycle() {
    makeModel();
    QVERIFY(!SettingsModel::getInstance());
    const auto first = SettingsModel::create(m_core);
    QVERIFY(first);
    QCOMPARE(SettingsModel::getInstance(), first);
    QCOMPARE(SettingsModel::create(m_core), first);
    SettingsModel::releaseInstance();
    QVERIFY(!SettingsModel::getInstance());
}

QTEST_MAIN(TestSettingsModel)
#include "tst_SettingsModel.moc"
