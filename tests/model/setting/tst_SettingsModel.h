// The settings model's test class, its members in one file a concern: each test gets a fresh tavrelrc
// in a temporary folder, a core over it and a model; test thread.
#pragma once

#include "model/setting/SettingsModel.h"
#include "tool/paths/Paths.h"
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
using tavrel::SoundCard;
using tavrel::TestControl;

// The "Sim: " prefix belongs to the id: a card plugged as "USB Mic" is found as "Sim: USB Mic".
// The refusal tests lean on what these three can do: the microphone only records, the speakers
// only play, and the headset does both.
inline const QString kMic = u"Sim: Built-in Microphone"_qs;
inline const QString kSpeakers = u"Sim: Built-in Speakers"_qs;
inline const QString kHeadset = u"Sim: Headset"_qs;

// Stands in for the core owner: relays the core's events to the model's reactions.
class ModelRelay : public tavrel::CoreListener {
public:
    // The pointer is not owned, so the model has to stay alive for as long as the core can deliver
    // events to this relay.
    explicit ModelRelay(SettingsModel *model) : m_model(model) {}
    void onAudioDevicesListUpdated(const std::shared_ptr<tavrel::Core> &) override {
        m_model->handleAudioDevicesListUpdated();
    }
    void onAudioDeviceChanged(const std::shared_ptr<tavrel::Core> &,
                              const std::shared_ptr<tavrel::AudioDevice> &device) override {
        m_model->handleAudioDeviceChanged(device);
    }
    // These two events mark the edges between no call and some call. captureGraphGivesWayToCalls
    // checks the capture graph on both sides of them.
    void onFirstCallStarted(const std::shared_ptr<tavrel::Core> &) override { m_model->handleFirstCallStarted(); }
    void onLastCallEnded(const std::shared_ptr<tavrel::Core> &) override { m_model->handleLastCallEnded(); }

private:
    SettingsModel *m_model;
};

// Keeps the order of the list, so a comparison with a QStringList checks order as well as content.
// An entry without an id gives an empty string instead of being dropped, which keeps the sizes
// equal.
inline QStringList ids(const QVariantList &devices) {
    QStringList out;
    for (const QVariant &device : devices)
        out << device.toMap().value(u"id"_qs).toString();
    return out;
}

// Builds the map the device setters take, with the id doubling as display name. No card needs to
// exist under the id, which lets tests ask for "Sim: Nowhere".
inline QVariantMap device(const QString &id) {
    return {{u"id"_qs, id}, {u"display_name"_qs, id}};
}

// QVERIFY returns from this helper only: if the file cannot be opened the test is marked failed,
// but the calling test runs on. An existing file is truncated, and the content is flushed when the
// QFile goes out of scope, before the caller continues.
inline void writeFile(const QString &path, const QByteArray &content) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Qt Test runs the private slots as tests, so a new test has to be declared among them. A slot
// ending in _data supplies the rows for the slot of the same name.
class TestSettingsModel : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init before and cleanup after each test function, and for a data-driven test
    // around each row, so rows share no state through the fixture.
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

    void deviceLists();
    void micLevelMapping_data();
    void micLevelMapping();
    void micLevelWithoutGraphOrCall();
    void micLevelFromCall();
    void gainChangeSignal_data();
    void gainChangeSignal();
    void gainsFollowTheCallWithoutGraph();
    void captureGraphReferences();
    void tooManyCloses();
    void captureGraphGivesWayToCalls();
    void captureDeviceRefusals();
    void captureDeviceChangeRestartsTest();
    void unknownRingerDeviceClearsMark();
    void ringtoneNeedsExistingFile();
    void followPortWithoutCore();
    void followPortFindsCallsAndChecksCapabilities();
    void hotPlugFollowing();
    void dndSideEffects();
    void toneIndicationsCompareWithCore();
    void autoDownload_data();
    void autoDownload();
    void ipv6ComparesWithCore();
    void coreSwitchesEmitAlways();
    void secureChatConditions();
    void logSwitchesWriteAndEmitAlways();
    void logsFolderIgnoresConfiguration();
    void exportWithoutLoggerCreatesNothing();
    void savedCallsFolder_data();
    void savedCallsFolder();
    void vfsWithoutCoreOwner();

    void wholeSaveWritesEveryKeyOnceThenRunsEffects();
    void wholeSaveFailureLeavesConfigurationAsItWas_data();
    void wholeSaveFailureLeavesConfigurationAsItWas();
    void wholeSaveLeavesLockedKeysAlone();

private:
    // Builds a Config from the path instead of handing out m_config, so that a test can compare
    // what reached the file with what is held in memory.
    std::shared_ptr<Config> reopen() const { return Factory::get()->createConfig(m_path.toStdString()); }
    void makeModel(const QByteArray &rc = QByteArray());
    // A started core with an account, a called party that answers, and the model as the
    // singleton with the core's events relayed to it.
    void makeStartedModel();
    // Needs makeStartedModel first, since that sets up the account and the party that answers.
    std::shared_ptr<tavrel::Call> placeCall();
    void endCall(const std::shared_ptr<tavrel::Call> &call);
    std::shared_ptr<ModelRelay> m_relay;
    std::shared_ptr<SettingsModel> m_singleton;

    // Members are destroyed in reverse order of declaration, so the folder is still there when
    // m_model and this object's references to m_core and m_config go.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
    std::shared_ptr<Config> m_config;
    std::shared_ptr<tavrel::Core> m_core;
    std::unique_ptr<SettingsModel> m_model;
};
