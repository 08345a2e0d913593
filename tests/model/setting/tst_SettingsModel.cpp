/*
 * Tests SettingsModel on a core and a Config built from a few lines of configuration text.
 * makeModel() writes the text, opens the Config, creates a core on it and the model on that core;
 * makeStartedModel() goes further, with a running core, an account, a peer that answers and the
 * singleton model. Tests mostly call a setter and then compare the getter, the stored entry and
 * the number of signals. Some setters compare first and stay silent on an equal value, others
 * signal on each call, and the saving ones also report success or failure. cleanup() takes
 * everything down from the listener to the Config and releases the singleton.
 */
#include "tst_SettingsModel.h"

// Prepares only the folder and the path. The Config is opened later, because its text differs from
// test to test and has to be on disk first.
void TestSettingsModel::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    m_path = m_dir->filePath(u"tavrelrc"_qs);
}

void TestSettingsModel::makeModel(const QByteArray &rc) {
    // Without text no file is created at all. The tests of the defaults and those that check that
    // nothing was written depend on that.
    if (!rc.isEmpty())
        writeFile(m_path, rc);
    m_config = Factory::get()->createConfig(m_path.toStdString());
    QVERIFY(m_config);
    // The core is created but not started, which is enough for settings. Tests that need calls use
    // makeStartedModel().
    m_core = Factory::get()->createCoreWithConfig(m_config, nullptr);
    QVERIFY(m_core);
    // Building the model already has effects: a max_account of 0 is corrected in the Config, and a
    // stored do-not-disturb is applied to the core.
    m_model = std::make_unique<SettingsModel>(m_core);
}

// Set-up for tests with calls. The model is the shared instance in m_singleton, and m_model stays
// null.
void TestSettingsModel::makeStartedModel() {
    m_config = Factory::get()->createConfig(m_path.toStdString());
    m_core = Factory::get()->createCoreWithConfig(m_config, nullptr);
    QVERIFY(m_core);
    // Chosen before start(), so the core runs on the manual clock from its first moment.
    TestControl::useManualClock(m_core);
    QCOMPARE(m_core->start(), 0);
    auto params = m_core->createAccountParams();
    params->setIdentityAddress(tavrel::Address::parse("sip:alice@sip.example.org"));
    QCOMPARE(m_core->addAccount(m_core->createAccount(params)), 0);
    tavrel::SimulatedCallParty::Script answer;
    answer.onInvite = tavrel::SimulatedCallParty::OnInvite::Answer;
    // The party bob now answers each invitation by itself, which placeCall() relies on.
    TestControl::party(m_core, "bob")->setScript(answer);
    m_core->iterate();
    m_singleton = SettingsModel::create(m_core);
    // The relay is given a raw pointer and does not keep the model alive, so cleanup() removes it
    // from the core before the model goes.
    m_relay = std::make_shared<ModelRelay>(m_singleton.get());
    m_core->addListener(m_relay);
}

// Needs makeStartedModel() first, for the account and for bob's script. The core moves on only
// when iterate() is called, and the two rounds let the invitation and the answer be handled.
std::shared_ptr<tavrel::Call> TestSettingsModel::placeCall() {
    auto call = m_core->inviteAddress(tavrel::Address::parse("sip:bob@sip.example.org"));
    m_core->iterate();
    m_core->iterate();
    return call;
}

void TestSettingsModel::endCall(const std::shared_ptr<tavrel::Call> &call) {
    call->terminate();
    // The end of a call also needs rounds of the core. The limit of five keeps a call that never
    // ends from hanging the test; the loop then simply stops, so a caller that depends on the end
    // has to check it.
    for (int i = 0; i < 5 && m_core->getCallsNb() != 0; ++i)
        m_core->iterate();
}

void TestSettingsModel::cleanup() {
    // Tests build different parts, and a helper that failed may have stopped halfway, so both
    // pointers are checked.
    if (m_core && m_relay)
        m_core->removeListener(m_relay);
    // Released from user to used: the relay points to the model, the model was built on the core,
    // and the core on the Config.
    m_relay.reset();
    m_singleton.reset();
    m_model.reset();
    m_core.reset();
    m_config.reset();
    // create() hands back an existing instance, so without this call a later test could get a
    // model that belongs to an earlier core.
    SettingsModel::releaseInstance();
}

// With no file at all, these are the values a fresh profile starts with. Mind the negative names:
// true for getDisableChatFeature() means that chat is off.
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
    // This is not just a fallback of the getter: the model stored the 1 when it was built, as
    // maxAccountFix() shows.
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
    // Only the form is checked from here on: a domain exists, and the sound path ends in the
    // expected file name, whatever folder the installation uses.
    QVERIFY(!m_model->getDefaultDomain().isEmpty());
    QVERIFY(m_model->getChatNotificationSoundPath().endsWith(u"/incoming_chat.wav"_qs));
}

void TestSettingsModel::deviceNameFallsBackToHostName() {
    makeModel();
    // With nothing stored the host name stands in. The static form takes the Config itself and
    // needs no model.
    QCOMPARE(SettingsModel::getDeviceName(m_config), QSysInfo::machineHostName());
    m_config->setString("ui", "device_name", "desk 12");
    QCOMPARE(SettingsModel::getDeviceName(m_config), u"desk 12"_qs);
}

void TestSettingsModel::staticFormsWithoutConfiguration() {
    // Called before makeModel(), when there is no Config yet. Each of the four must answer false
    // for null.
    QCOMPARE(SettingsModel::dndEnabled(nullptr), false);
    QCOMPARE(SettingsModel::hideMyNumberDefault(nullptr), false);
    QCOMPARE(SettingsModel::clearLocalLdapFriendsUponStartup(nullptr), false);
    QCOMPARE(SettingsModel::getCrashReporterEnabled(nullptr), false);
    // Counter-check for three of them: with the entries set to 1 they answer true, so the false
    // above is not a constant.
    makeModel("[ui]\ndo_not_disturb=1\nhide_my_number=1\nclear_local_ldap_friends_upon_startup=1\n");
    QCOMPARE(SettingsModel::dndEnabled(m_config), true);
    QCOMPARE(SettingsModel::hideMyNumberDefault(m_config), true);
    QCOMPARE(SettingsModel::clearLocalLdapFriendsUponStartup(m_config), true);
}

// A missing entry and 0 both become 1, while 3 and -1 are kept. The correction is aimed at zero
// and not at everything below one.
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
    // Asks the Config and not the getter, because the correction has to be stored. If the entry
    // were still missing, the fallback 99 would come back.
    QCOMPARE(m_config->getInt("ui", "max_account", 99), expected);
}

void TestSettingsModel::maxAccountFixedAgainAfterRemoteConfiguration() {
    makeModel();
    // Writes the 0 past the model, as a fetched configuration could. The correction made when the
    // model was built does not cover this one, so the Successful state has to trigger it again.
    m_config->setInt("ui", "max_account", 0);
    m_model->handleConfiguringStatus(tavrel::ConfiguringState::Successful);
    QCOMPARE(m_model->getMaxAccount(), 1);
}

void TestSettingsModel::locksOnlyWhereHonoured() {
    // Chat has to be on here, since getStandardChatEnabled() gives false whenever the chat feature
    // is disabled, whatever the entry or its lock says.
    makeModel("[ui]\ndisable_chat_feature=0\nstandard_chat_enabled=1\nstandard_chat_enabled/readonly=0\n"
              "hide_settings=0\nhide_settings/readonly=1\n");
    QVERIFY(m_model->isReadOnly("ui", "standard_chat_enabled"));
    // Gives the name under which the value is to be read. While the lock entry exists that is the
    // /readonly name, so its 0 hides the plain 1.
    QCOMPARE(m_model->getEntryFullName("ui", "standard_chat_enabled"), std::string("standard_chat_enabled/readonly"));
    // The lock entry both locks and gives the value.
    QCOMPARE(m_model->getStandardChatEnabled(), false);
    // The plain entry was never changed, so its 1 counts again as soon as the lock entry is gone.
    m_config->cleanEntry("ui", "standard_chat_enabled/readonly");
    QCOMPARE(m_model->getStandardChatEnabled(), true);

    // hide_settings has a lock entry, yet it is not one of the lockable settings.
    QVERIFY(m_model->isReadOnly("ui", "hide_settings"));
    // The plain 0 is read and not the 1 of the lock entry, and the setter below works as well.
    // isReadOnly() therefore says only that a lock entry exists, not that getter and setter obey
    // it.
    QCOMPARE(m_model->getHideSettings(), false);
    QSignalSpy spy(m_model.get(), &SettingsModel::hideSettingsChanged);
    m_model->setHideSettings(true);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(m_model->getHideSettings(), true);
    // Only the presence of the lock entry counts, whatever its value.
    m_config->setString("ui", "x/readonly", "");
    QVERIFY(m_model->isReadOnly("ui", "x"));
    // The lock is looked up in the section asked for: x/readonly in [ui] says nothing about x in
    // [app].
    QVERIFY(!m_model->isReadOnly("app", "x"));
}

// The failover entry lives in [edges], so a lock entry in [ui] neither changes the value read nor
// stops the setter.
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
    // This time the lock stands in the right section. Its 0 differs from the plain 1, which shows
    // which of the two is read.
    makeModel("[edges]\nauto_failover=1\nauto_failover/readonly=0\n");
    QCOMPARE(m_model->getAutoFailover(), false); // read from the lock entry
    QSignalSpy spy(m_model.get(), &SettingsModel::autoFailoverChanged);
    LogCapture logs;
    // One call asks for another value and one for the value in force. Neither may signal, write or
    // log.
    m_model->setAutoFailover(true);
    m_model->setAutoFailover(false);
    QCOMPARE(spy.count(), 0);
    // The plain entry keeps its 1 under the lock and would count again if the lock were removed.
    QCOMPARE(m_config->getInt("edges", "auto_failover", -1), 1);
    QCOMPARE(m_config->getInt("edges", "auto_failover/readonly", -1), 0);
    QVERIFY(logs.lines().isEmpty());
}

// Two rules meet here: the lock says 1, but with the chat feature disabled the getter gives false.
// The chat switch is the stronger one.
void TestSettingsModel::standardChatOffWhenChatDisabledDespiteLock() {
    makeModel("[ui]\ndisable_chat_feature=1\nstandard_chat_enabled/readonly=1\n");
    QCOMPARE(m_model->getStandardChatEnabled(), false);
}

// The rows carry only names; the test function turns each name into a signal and a setter. A new
// row needs its own branch there, because an unknown name ends in the last one, for maxAccount.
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

// Runs the same steps for nine setters: the current value changes nothing, another value writes
// and signals once, and repeating that value is silent again.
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
        // Negated because this setting starts as true: the flag false has to pass the current
        // value in. The same goes for the other setters called with !other.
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
        // Orange is the value an empty configuration gives, so it stands for no change.
        set = [m](bool other) { m->setThemeMainColor(other ? u"blue"_qs : u"orange"_qs); };
    } else if (name == u"configLocale") {
        spy = std::make_unique<QSignalSpy>(m, &SettingsModel::configLocaleChanged);
        set = [m](bool other) { m->setConfigLocale(other ? u"fr"_qs : QString()); };
    } else {
        // The last branch serves maxAccount. 1 is the value the model stored when it was built,
        // and 4 is another one.
        spy = std::make_unique<QSignalSpy>(m, &SettingsModel::maxAccountChanged);
        set = [m](bool other) { m->setMaxAccount(other ? 4 : 1); };
    }
    // A spy that could not connect would count 0 for ever and let the first check below pass for
    // the wrong reason.
    QVERIFY(spy->isValid());
    // Taken after the model was built, since building it may itself write to the Config.
    const std::string before = m_config->dump();
    set(false);
    QCOMPARE(spy->count(), 0);
    QCOMPARE(m_config->dump(), before); // nothing written
    set(true);
    QCOMPARE(spy->count(), 1);
    // The signal alone is not enough: the new value must have reached the Config too.
    QVERIFY(m_config->dump() != before);
    set(true);
    // The comparison is with the value just stored and not with the one from the start, so the
    // repeated call adds no signal.
    QCOMPARE(spy->count(), 1);
}

// Counterpart to the setters that compare first: these signal on each call, even when the value
// stays the same.
void TestSettingsModel::alwaysSettersEmitEveryTime() {
    makeModel();
    QSignalSpy meetings(m_model.get(), &SettingsModel::disableMeetingsFeatureChanged);
    QSignalSpy content(m_model.get(), &SettingsModel::displayNotificationContentChanged);
    QSignalSpy record(m_model.get(), &SettingsModel::automaticallyRecordCallsEnabledChanged);
    QSignalSpy forward(m_model.get(), &SettingsModel::callForwardToAddressChanged);
    QSignalSpy carddav(m_model.get(), &SettingsModel::cardDAVMinCharResearchChanged);
    // Both rounds pass the same values, so a setter that compared first would signal once at most
    // and miss the expected 2.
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
    // The configuration was empty before, so the entry proves that the value false was written and
    // not only announced.
    QVERIFY(m_config->hasEntry("ui", "automatically_record_calls"));
}

void TestSettingsModel::configReadyReannouncesInOrder() {
    makeModel("[ui]\nprivacy_mode=1\ntheme_main_color=green\n");
    QStringList seen;
    // Connects a signal to a function that appends its name to the list. The list keeps the order
    // across different signals, which separate spies could not show.
    auto record = [this, &seen](auto signal, const char *name) {
        connect(m_model.get(), signal, this, [&seen, name] { seen.append(QLatin1String(name)); });
    };
// Takes the signal and its text from one word, so the two cannot differ.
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

    // Startup comes before the core is ready and must announce nothing. Only then does the list
    // hold nothing but the signals of the two On states.
    m_model->handleGlobalStateChanged(tavrel::GlobalState::Startup);
    QVERIFY(seen.isEmpty());
    // Sent twice on purpose: the model does not remember that it has announced the settings, and
    // each On gives the full series again.
    m_model->handleGlobalStateChanged(tavrel::GlobalState::On);
    m_model->handleGlobalStateChanged(tavrel::GlobalState::On);
    // This list fixes the order in which the model emits. The order of the RECORD lines above has
    // no influence, because each of them connects a different signal.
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
    // An exact comparison also catches a signal that is missing, doubled or not meant to be there,
    // such as the watched autoAnswerEnabledChanged.
    QCOMPARE(seen, once + once);
    // The signals carry the values of the configuration and not the defaults, which would be false
    // and orange. Index 1 is the emission of the second round.
    QCOMPARE(privacy.at(0).at(0).toBool(), true);
    QCOMPARE(theme.at(1).at(0).toString(), u"green"_qs);
}

void TestSettingsModel::otherConfiguringStatesDoNothing() {
    makeModel();
    // The 0 serves as a probe: it stays 0 as long as the model does not run its correction.
    m_config->setInt("ui", "max_account", 0);
    QSignalSpy privacy(m_model.get(), &SettingsModel::privacyModeChanged);
    m_model->handleConfiguringStatus(tavrel::ConfiguringState::Failed);
    m_model->handleConfiguringStatus(tavrel::ConfiguringState::Skipped);
    QCOMPARE(privacy.count(), 0);
    QCOMPARE(m_config->getInt("ui", "max_account", -1), 0);
    // Counter-check on the same objects: Successful does announce, so the zero above was not due
    // to a deaf spy.
    m_model->handleConfiguringStatus(tavrel::ConfiguringState::Successful);
    QCOMPARE(privacy.count(), 1);
}

// SRTP is the one value accepted without a warning; the others are replaced by it. The enum
// travels as int, so the column needs no type of its own registered with Qt.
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
    // The core and the getter must both show SRTP, whatever was asked for.
    QCOMPARE(m_core->getMediaEncryption(), tavrel::MediaEncryption::SRTP);
    QCOMPARE(m_model->getDefaultMediaEncryption(), tavrel::MediaEncryption::SRTP);
    QCOMPARE(logs.count(QtWarningMsg, u"[SettingsModel]: Refusing unsupported media encryption: using SRTP."_qs),
             warnings);
    // The signal comes in each row, also when the request was refused or changed nothing.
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
    // Still one warning in total, so asking for mandatory encryption is accepted without
    // complaint. The shorter search text would match a refusal worded differently too.
    QCOMPARE(logs.count(QtWarningMsg, u"Refusing"_qs), 1);
    // One signal for the refused call and one for the accepted call.
    QCOMPARE(spy.count(), 2);
}

void TestSettingsModel::videoStaysOffUnderPolicy() {
    makeModel();
    // Both directions are switched off by hand, so the test does not depend on how the core
    // starts.
    m_core->enableVideoCapture(false);
    m_core->enableVideoDisplay(false);
    QSignalSpy spy(m_model.get(), &SettingsModel::videoEnabledChanged);
    LogCapture logs;
    m_model->setVideoEnabled(true);
    QCOMPARE(m_core->videoCaptureEnabled(), false);
    QCOMPARE(m_core->videoDisplayEnabled(), false);
    QCOMPARE(logs.count(QtWarningMsg, u"Refusing to turn video on"_qs), 1);
    QCOMPARE(spy.count(), 1);
    // The signal carries the state that resulted, false, and not the true that was asked for. A
    // switch in the interface that follows the signal goes back to off.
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
    // The slash is added before the value is stored, so code that reads the folder can append a
    // file name directly.
    QCOMPARE(m_model->getDownloadFolder(), folder + u'/');
    // The folder is handed on to the Factory as well, in the same form with the slash.
    QCOMPARE(QString::fromStdString(Factory::get()->getDownloadDir()), folder + u'/');
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), folder + u'/');
    // This is exactly the stored form, so it counts as no change and gives no second signal.
    m_model->setDownloadFolder(folder + u'/');
    QCOMPARE(spy.count(), 1);
}

void TestSettingsModel::chatSoundPathIsCleaned() {
    makeModel();
    QSignalSpy spy(m_model.get(), &SettingsModel::chatNotificationSoundPathChanged);
    // The doubled slash and the /./ are removed from the text of the path, and getter and signal
    // both give the short form.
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
    // A sync would fail now, so true can only mean that no save was tried for the equal value.
    QVERIFY(m_model->setPrivacyMode(true));
    QCOMPARE(spy.count(), 1);
    // Looks at the file through a second Config, since m_config would show the value even if it
    // had stayed in memory.
    QCOMPARE(reopen()->getBool("ui", "privacy_mode", false), true);
}

void TestSettingsModel::privacyModeFailedSaveEmitsNothing() {
    makeModel();
    tavrel::TestControl::forceSyncFailure(m_config, true);
    QSignalSpy spy(m_model.get(), &SettingsModel::privacyModeChanged);
    QVERIFY(!m_model->setPrivacyMode(true));
    QCOMPARE(spy.count(), 0);
    QCOMPARE(m_model->getPrivacyMode(), false);
    // No file existed before the failed save, and none may be left behind by it.
    QVERIFY(!QFile::exists(m_path));
}

void TestSettingsModel::retentionSetter() {
    makeModel("[ui]\ncall_history_retention_days=5\n");
    // The stored 5 is not a choice and reads as 0, so the getter shows 0 before anything was set.
    QCOMPARE(m_model->getCallHistoryRetentionDays(), 0);
    QSignalSpy spy(m_model.get(), &SettingsModel::callHistoryRetentionDaysChanged);
    // 0 differs from the raw 5: saved and signalled.
    QVERIFY(m_model->setCallHistoryRetentionDays(0));
    QCOMPARE(spy.count(), 1);
    // The file now holds a real 0 in place of the 5, although the getter gives the same value
    // before and after.
    QCOMPARE(reopen()->getInt("ui", "call_history_retention_days", -1), 0);
    // 14 is refused with false and without a signal, and the 0 saved before stays.
    QVERIFY(!m_model->setCallHistoryRetentionDays(14));
    QCOMPARE(spy.count(), 1);
    QVERIFY(m_model->setCallHistoryRetentionDays(7));
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(0).toInt(), 7);
    // 7 equals the stored number, so the answer is true, but the signal count stays at 2.
    QVERIFY(m_model->setCallHistoryRetentionDays(7));
    QCOMPARE(spy.count(), 2);
    tavrel::TestControl::forceSyncFailure(m_config, true);
    // 30 is a valid choice, yet the save fails: the answer is false, no signal is sent, and the
    // getter is back at the earlier 7.
    QVERIFY(!m_model->setCallHistoryRetentionDays(30));
    QCOMPARE(spy.count(), 2);
    QCOMPARE(m_model->getCallHistoryRetentionDays(), 7);
}

// Two saves in a row go into one file, and the second must keep the entry written by the first.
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
    // From here on no save can succeed. Unlike the setters for privacy mode and retention, this
    // one signals after a failed save too, with the value that is in force.
    tavrel::TestControl::forceSyncFailure(m_config, true);
    QVERIFY(!m_model->setCrashReporterEnabled(false));
    // The failed save is rolled back and the signal says so.
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.last().at(0).toBool(), true);
    // The file must agree with the last signal: the consent given first is still stored.
    QCOMPARE(SettingsModel::getCrashReporterEnabled(reopen()), true);
}

void TestSettingsModel::shortcutsRead() {
    // The name has to begin with shortcut_, in upper or lower case. The sections [shortcut] and
    // [shortcuts_1] do not fit and are left out, which makes five of the seven.
    makeModel("[shortcut_5]\nname=Five\nlink=https://five\nicon=5.svg\n"
              "[Shortcut_2]\nname=Two\n"
              "[shortcut_x]\nname=X\n"
              "[shortcut_3_extra]\nname=Three\n"
              "[shortcut_]\nname=Empty\n"
              "[shortcut]\nname=no\n[shortcuts_1]\nname=no\n");
    const QVariantList list = m_model->getShortcuts();
    QCOMPARE(list.size(), 5);
    // The id is the number right after the underscore: shortcut_3_extra gives 3, while x and an
    // empty rest give 0. Ids can therefore repeat. The list follows the order in the file and is
    // not sorted, so 5 comes before 2.
    const QList<int> ids{5, 2, 0, 3, 0};
    const QStringList names{u"Five"_qs, u"Two"_qs, u"X"_qs, u"Three"_qs, u"Empty"_qs};
    for (int i = 0; i < list.size(); ++i) {
        QCOMPARE(list[i].toMap().value(u"id"_qs).toInt(), ids[i]);
        QCOMPARE(list[i].toMap().value(u"name"_qs).toString(), names[i]);
    }
    QCOMPARE(list[0].toMap().value(u"link"_qs).toString(), u"https://five"_qs);
    // A key missing from a section gives an empty text, and the shortcut is still listed.
    QCOMPARE(list[1].toMap().value(u"icon"_qs).toString(), QString());
}

void TestSettingsModel::shortcutsWrite() {
    makeModel("[shortcut_5]\nname=Five\nlink=a\n[shortcut_2]\nname=Two\nlink=b\n[other]\nk=v\n");
    QSignalSpy spy(m_model.get(), &SettingsModel::shortcutsChanged);
    QVariantList list = m_model->getShortcuts();
    const std::string before = m_config->dump();
    // Passing back the list just read is no change. The sections are not even renumbered, so
    // shortcut_5 and shortcut_2 keep their names.
    m_model->setShortcuts(list);
    QCOMPARE(spy.count(), 0);
    QCOMPARE(m_config->dump(), before);

    // toMap() returns a copy, so the changed map has to be put back into the list.
    QVariantMap second = list[1].toMap();
    second[u"link"_qs] = u"c"_qs;
    list[1] = second;
    // One changed link rewrites all shortcuts: the old sections go, and the new ones are numbered
    // from 0 by their place in the list. So shortcut_5 becomes shortcut_0, and shortcut_2 becomes
    // shortcut_1.
    m_model->setShortcuts(list);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toList(), list); // as passed in, old ids included
    QVERIFY(!m_config->hasSection("shortcut_5"));
    QVERIFY(!m_config->hasSection("shortcut_2"));
    QCOMPARE(m_config->getString("shortcut_0", "name", ""), std::string("Five"));
    QCOMPARE(m_config->getString("shortcut_1", "link", ""), std::string("c"));
    // The rewriting removes shortcut sections and must leave a foreign section alone.
    QVERIFY(m_config->hasSection("other"));

    // An empty list removes the sections that were there and is signalled like another change.
    m_model->setShortcuts({});
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(0).toList(), QVariantList());
    QCOMPARE(m_model->getShortcuts(), QVariantList());
}

void TestSettingsModel::shortcutCountIsIndependent() {
    // One shortcut section beside a stored count of 4: the numbers disagree on purpose, to show
    // that neither is derived from the other.
    makeModel("[shortcut_0]\nname=A\n[ui]\nshortcut_count=4\n");
    QSignalSpy spy(m_model.get(), &SettingsModel::shortcutCountChanged);
    // Compared with the stored 4 and not with the one shortcut present, so there is no signal.
    m_model->setShortcutCount(4);
    QCOMPARE(spy.count(), 0);
    m_model->setShortcutCount(2);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), 2);
    QCOMPARE(m_model->getShortcutCount(), 2);
    QCOMPARE(m_model->getShortcuts().size(), 1);
    // Removing the shortcuts leaves the stored count at 2.
    m_model->setShortcuts({});
    QCOMPARE(m_model->getShortcutCount(), 2);
}

void TestSettingsModel::logsEmailAndBZipPath() {
    makeModel();
    // Nothing is stored yet, so this is the built-in address. Only its form is checked.
    QVERIFY(m_model->getLogsEmail().contains(u'@'));
    m_config->setString("ui", "logs_email", "help@example.org");
    QCOMPARE(m_model->getLogsEmail(), u"help@example.org"_qs);
    QCOMPARE(m_model->getOverriddenBZipPath(), QString());
    m_model->setOverriddenBZipPath(u"/opt/bz"_qs);
    QCOMPARE(m_model->getOverriddenBZipPath(), u"/opt/bz"_qs);
}

// One log file that cannot be read must not spoil the whole export; the files around it still have
// to arrive.
void TestSettingsModel::exportSkipsUnreadableGeneration() {
    const QString logs = m_dir->filePath(u"logs"_qs);
    QVERIFY(QDir().mkpath(logs));
    writeFile(logs + u"/app.log"_qs, "current\n");
    writeFile(logs + u"/app.2.log"_qs, "older\n");
    // As root every file is readable: a folder in place of a generation cannot be read as a
    // file, like a generation rotated away between listing and reading.
    QVERIFY(QDir().mkpath(logs + u"/app.1.log"_qs));
    const QString target = m_dir->filePath(u"out.zip"_qs);
    // The list mixes two readable files with a folder and a path that does not exist. The result
    // is true because something could be exported.
    QVERIFY(SettingsModel::exportLogFiles(
        {logs + u"/app.log"_qs, logs + u"/app.1.log"_qs, logs + u"/gone.log"_qs, logs + u"/app.2.log"_qs}, target));
    QFile zip(target);
    QVERIFY(zip.open(QIODevice::ReadOnly));
    // In a ZIP file the name in an entry's header is followed directly by the data, provided there
    // is no extra field and the data is not compressed. Searching for name and content as one run
    // of bytes, such as app.log followed by current, checks both at once.
    const QByteArray bytes = zip.readAll();
    // Entries carry the bare file names, in list order, with their content.
    const qsizetype a = bytes.indexOf("app.logcurrent\n");
    const qsizetype b = bytes.indexOf("app.2.logolder\n");
    QVERIFY(a >= 0);
    // The position of the second entry must be larger, which also fails if it was not found, since
    // indexOf() then gives -1.
    QVERIFY(b > a);
    // A skipped file leaves no trace, not even an empty entry under its name.
    QVERIFY(!bytes.contains("app.1.log"));
    QVERIFY(!bytes.contains("gone.log"));
    // The folder path must not appear in the archive, as it would tell the receiver about the
    // sender's machine.
    QVERIFY(!bytes.contains(logs.toUtf8()));
}

void TestSettingsModel::exportRefusals() {
    const QString target = m_dir->filePath(u"out.zip"_qs);
    // An empty list and a list without a readable file both count as failure, and neither may
    // leave an empty archive behind.
    QVERIFY(!SettingsModel::exportLogFiles({}, target));
    QVERIFY(!SettingsModel::exportLogFiles({m_dir->filePath(u"missing.log"_qs)}, target));
    QVERIFY(!QFile::exists(target));
    const QString log = m_dir->filePath(u"app.log"_qs);
    writeFile(log, "x");
    // The log is readable this time, so the refusal can only come from the target that already
    // exists. Its content must stay as it was.
    writeFile(target, "existing");
    QVERIFY(!SettingsModel::exportLogFiles({log}, target));
    QFile existing(target);
    QVERIFY(existing.open(QIODevice::ReadOnly));
    QCOMPARE(existing.readAll(), QByteArray("existing"));
}

void TestSettingsModel::singletonLifeCycle() {
    makeModel();
    // makeModel() builds its model directly, and that does not register it as the shared instance.
    QVERIFY(!SettingsModel::getInstance());
    const auto first = SettingsModel::create(m_core);
    QVERIFY(first);
    QCOMPARE(SettingsModel::getInstance(), first);
    // A second create() returns the first object and builds no new one.
    QCOMPARE(SettingsModel::create(m_core), first);
    SettingsModel::releaseInstance();
    // The registration is gone although the local variable still holds the model. Code that
    // fetches the instance must therefore be ready for null.
    QVERIFY(!SettingsModel::getInstance());
}

// --- Settings applied to the core

void TestSettingsModel::dndSideEffects() {
    makeModel();
    QSignalSpy tones(m_model.get(), &SettingsModel::callToneIndicationsEnabledChanged);
    QSignalSpy dnd(m_model.get(), &SettingsModel::dndChanged);
    QVERIFY(m_model->getCallToneIndicationsEnabled());
    // One call reaches three places: the tones in the core, disable_ringing in [sound] and
    // do_not_disturb in [ui].
    m_model->enableDnd(true);
    QCOMPARE(tones.count(), 1);
    QCOMPARE(tones.at(0).at(0).toBool(), false);
    QVERIFY(!m_core->callToneIndicationsEnabled());
    QCOMPARE(m_config->getInt("sound", "disable_ringing", -1), 1);
    QCOMPARE(m_config->getInt("ui", "do_not_disturb", -1), 1);
    QCOMPARE(dnd.count(), 1);
    // The repeated call signals do-not-disturb again, but the tones were already off and stay
    // silent, because their setter compares first.
    m_model->enableDnd(true);
    QCOMPARE(dnd.count(), 2);
    QCOMPARE(tones.count(), 1);
    // Switching off brings the tones back and sets disable_ringing to 0, so the ringing entry
    // follows the switch both ways.
    m_model->enableDnd(false);
    QVERIFY(m_core->callToneIndicationsEnabled());
    QCOMPARE(m_config->getInt("sound", "disable_ringing", -1), 0);
    QCOMPARE(dnd.last().at(0).toBool(), false);
}

void TestSettingsModel::toneIndicationsCompareWithCore() {
    // The two entries contradict each other: the tones are stored as on, while do-not-disturb
    // wants them off. Do-not-disturb wins when the model is built.
    makeModel("[ui]\ndo_not_disturb=1\n[sound]\ntone_indications=1\n");
    // A stored do-not-disturb is applied again when the model is built.
    QVERIFY(!m_core->callToneIndicationsEnabled());
    QCOMPARE(m_config->getInt("sound", "disable_ringing", -1), 1);
    QSignalSpy tones(m_model.get(), &SettingsModel::callToneIndicationsEnabledChanged);
    // The comparison is with the core, where the tones are already off, and not with the stored 1.
    // So false is no change, while true below is one.
    m_model->setCallToneIndicationsEnabled(false);
    QCOMPARE(tones.count(), 0);
    m_model->setCallToneIndicationsEnabled(true);
    QCOMPARE(tones.count(), 1);
}

// The setting is stored as a size limit. -1 and a missing entry read as off, and a preset limit of
// 10000000 reads as on.
void TestSettingsModel::autoDownload_data() {
    QTest::addColumn<QByteArray>("rc");
    QTest::addColumn<bool>("expected");
    QTest::newRow("absent") << QByteArray() << false;
    QTest::newRow("preset limit") << QByteArray("[app]\nauto_download_incoming_files_max_size=10000000\n") << true;
    QTest::newRow("never") << QByteArray("[app]\nauto_download_incoming_files_max_size=-1\n") << false;
}

void TestSettingsModel::autoDownload() {
    QFETCH(QByteArray, rc);
    QFETCH(bool, expected);
    makeModel(rc);
    QCOMPARE(m_model->getAutoDownloadReceivedFiles(), expected);
    QSignalSpy spy(m_model.get(), &SettingsModel::autoDownloadReceivedFilesChanged);
    m_model->setAutoDownloadReceivedFiles(true);
    // Switching on sets the limit to 0 and switching off sets it to -1, so a preset limit such as
    // 10000000 is not kept.
    QCOMPARE(m_core->getMaxSizeForAutoDownloadIncomingFiles(), 0);
    QVERIFY(m_model->getAutoDownloadReceivedFiles());
    m_model->setAutoDownloadReceivedFiles(false);
    QCOMPARE(m_core->getMaxSizeForAutoDownloadIncomingFiles(), -1);
    QVERIFY(!m_model->getAutoDownloadReceivedFiles());
    // Two signals in each row, also where the setting was already on before the first call. The
    // setter does not compare.
    QCOMPARE(spy.count(), 2);
}

void TestSettingsModel::ipv6ComparesWithCore() {
    makeModel();
    QSignalSpy spy(m_model.get(), &SettingsModel::ipv6EnabledChanged);
    // IPv6 is off in the core at the start, so this call changes nothing and stays silent.
    m_model->setIpv6Enabled(false);
    QCOMPARE(spy.count(), 0);
    m_model->setIpv6Enabled(true);
    QCOMPARE(spy.count(), 1);
    QVERIFY(m_core->ipv6Enabled());
    QVERIFY(m_model->getIpv6Enabled());
}

void TestSettingsModel::coreSwitchesEmitAlways() {
    makeModel();
    QSignalSpy echo(m_model.get(), &SettingsModel::echoCancellationEnabledChanged);
    QSignalSpy noise(m_model.get(), &SettingsModel::noiseSuppressionEnabledChanged);
    QSignalSpy hid(m_model.get(), &SettingsModel::hidEnabledChanged);
    QSignalSpy layout(m_model.get(), &SettingsModel::conferenceLayoutChanged);
    // Hands the setter its own current value. The signal must come all the same.
    m_model->setEchoCancellationEnabled(m_model->getEchoCancellationEnabled());
    m_model->setNoiseSuppressionEnabled(true);
    m_model->setNoiseSuppressionEnabled(true);
    m_model->setHidEnabled(false);
    m_model->setDefaultConferenceLayout(tavrel::Conference::Layout::ActiveSpeaker);
    QCOMPARE(echo.count(), 1);
    QCOMPARE(noise.count(), 2);
    QCOMPARE(hid.count(), 1);
    QCOMPARE(layout.count(), 1);
    QVERIFY(m_core->noiseSuppressionEnabled());
    QVERIFY(!m_model->getHidEnabled());
    QCOMPARE(m_model->getDefaultConferenceLayout(), tavrel::Conference::Layout::ActiveSpeaker);
    // The delay is read from the Config on demand, so a value written past the model shows at
    // once.
    m_config->setInt("sound", "ec_delay", 120);
    QCOMPARE(m_model->getEchoCancellationCalibration(), 120);
}

void TestSettingsModel::secureChatConditions() {
    // Secure chat depends on several conditions together. The test first meets all but one, then
    // adds the last, and afterwards takes single ones away again.
    makeModel("[ui]\ndisable_chat_feature=0\n");
    auto params = m_core->createAccountParams();
    params->setIdentityAddress(tavrel::Address::parse("sip:alice@sip.example.org"));
    params->setConferenceFactoryUri("sip:conference@sip.example.org");
    QCOMPARE(m_core->addAccount(m_core->createAccount(params)), 0);
    TestControl::setVantaX3DhAvailable(m_core, true);
    QVERIFY(m_model->getGroupChatEnabled());
    QVERIFY(m_model->getVantaIsSupported());
    // Everything but the key server URL of the default account.
    QVERIFY(!m_model->getSecureChatEnabled());
    // The parameters of an account are changed on a clone that is then set on the account.
    auto withUrl = m_core->getDefaultAccount()->getParams()->clone();
    withUrl->setVantaServerUrl("https://keys.example.org");
    m_core->getDefaultAccount()->setParams(withUrl);
    QVERIFY(m_model->getSecureChatEnabled());
    // The lock entry gives the value.
    m_config->setInt("ui", "secure_chat_enabled/readonly", 0);
    QVERIFY(!m_model->getSecureChatEnabled());
    m_config->cleanEntry("ui", "secure_chat_enabled/readonly");
    // The lock is gone and the server URL is still there, so the availability set in the core is
    // what decides here.
    TestControl::setVantaX3DhAvailable(m_core, false);
    QVERIFY(!m_model->getSecureChatEnabled());
}

// --- Logs and folders (no core owner here: the switches reach no logger)

void TestSettingsModel::logSwitchesWriteAndEmitAlways() {
    makeModel();
    QVERIFY(m_model->getLogsEnabled());
    QVERIFY(!m_model->getFullLogsEnabled());
    QSignalSpy logs(m_model.get(), &SettingsModel::logsEnabledChanged);
    QSignalSpy full(m_model.get(), &SettingsModel::fullLogsEnabledChanged);
    m_model->setLogsEnabled(true); // the current value: written and announced all the same
    QCOMPARE(logs.count(), 1);
    // The fallback -1 shows that the entry really was written, although true was already the value
    // in force.
    QCOMPARE(m_config->getInt("ui", "logs_enabled", -1), 1);
    m_model->setLogsEnabled(false);
    m_model->setFullLogsEnabled(true);
    QCOMPARE(logs.count(), 2);
    QCOMPARE(full.count(), 1);
    QVERIFY(!m_model->getLogsEnabled());
    QVERIFY(m_model->getFullLogsEnabled());
    QCOMPARE(m_config->getInt("ui", "full_logs_enabled", -1), 1);
    m_model->cleanLogs(); // no logger: nothing to clear, no crash
}

void TestSettingsModel::logsFolderIgnoresConfiguration() {
    // A folder in the configuration is deliberately present, and it must have no effect on the
    // static form or on the model's own.
    makeModel("[ui]\nlogs_folder=/elsewhere\n");
    const QString folder = SettingsModel::getLogsFolder(nullptr);
    QVERIFY(folder.endsWith(u"/logs/"_qs));
    QCOMPARE(SettingsModel::getLogsFolder(m_config), folder);
    QCOMPARE(m_model->getLogsFolder(), folder);
}

void TestSettingsModel::exportWithoutLoggerCreatesNothing() {
    makeModel();
    const QString target = m_dir->filePath(u"logs.zip"_qs);
    // Without a logger there are no log files to pack. The export fails and leaves no empty
    // archive at the target.
    QVERIFY(!m_model->exportLogsToDesktop(target));
    QVERIFY(!QFile::exists(target));
}

// The folder for calls comes first, then the one for videos if the first is empty, then the
// default captures folder. The result is cleaned and ends in one slash: /data//videos/ becomes
// /data/videos/.
void TestSettingsModel::savedCallsFolder_data() {
    QTest::addColumn<QByteArray>("rc");
    QTest::addColumn<QString>("expected");
    QTest::newRow("calls folder") << QByteArray("[ui]\nsaved_calls_folder=/data/calls\nsaved_videos_folder=/v\n")
                                  << u"/data/calls/"_qs;
    QTest::newRow("videos folder, doubled slash")
        << QByteArray("[ui]\nsaved_calls_folder=\nsaved_videos_folder=/data//videos/\n") << u"/data/videos/"_qs;
    QTest::newRow("neither") << QByteArray() << QString();
}

void TestSettingsModel::savedCallsFolder() {
    QFETCH(QByteArray, rc);
    QFETCH(QString, expected);
    makeModel(rc);
    const QString folder = m_model->getSavedCallsFolder();
    // The default folder is known only at run time, so its row carries no path, and the expected
    // value is worked out here.
    if (expected.isEmpty()) {
        QCOMPARE(folder, QDir::cleanPath(Paths::getCapturesDirPath()) + u'/');
        QVERIFY(!folder.contains(u"//"_qs));
    } else {
        QCOMPARE(folder, expected);
    }
}

// Without an owner of the core the request to switch on has no effect: the getter still says off,
// and no signal claims otherwise.
void TestSettingsModel::vfsWithoutCoreOwner() {
    makeModel();
    QSignalSpy spy(m_model.get(), &SettingsModel::vfsEnabledChanged);
    QVERIFY(!m_model->getVfsEnabled());
    QVERIFY(!m_model->getVfsEncrypted());
    m_model->setVfsEnabled(true);
    QVERIFY(!m_model->getVfsEnabled());
    QCOMPARE(spy.count(), 0);
}

// Creates an application with GUI support, which the QFont returned by getEmojiFont() needs. The
// test class is declared in its header, so no .moc include follows.
QTEST_MAIN(TestSettingsModel)
