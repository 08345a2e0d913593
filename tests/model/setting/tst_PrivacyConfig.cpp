#include "model/setting/PrivacyConfig.h"
#include "sdk/Config.h"
#include "sdk/Factory.h"
#include "sdk/FileLayer.h"
#include "sdk/TestControl.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using tavrel::Config;
using tavrel::Factory;
using tavrel::TestControl;

namespace {

std::shared_ptr<Config> independent(const QString &path) {
    return Factory::get()->createConfig(path.toStdString());
}

// The plain file layer, except that reads fail while `failReads` is set: the sync of a
// save succeeds but its read-back cannot confirm it.
class UnreadableFileLayer : public tavrel::FileLayer {
public:
    bool failReads = true;
    std::optional<std::string> read(const std::string &path) override {
        if (failReads)
            return std::nullopt;
        return FileLayer::read(path);
    }
};

} // namespace

class TestPrivacyConfig : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void emptyConfigDefaults();
    void nullConfig();
    void retentionReading_data();
    void retentionReading();
    void consentAbsentIsOff();
    void savedValuesReadBackFromFile();
    void invalidRetentionWritesNothing_data();
    void invalidRetentionWritesNothing();
    void readOnlyConfigRefusesWithoutWriting();
    void readOnlyFolderRefuses();
    void failedSyncKeepsMemoryAndFileOld();
    void failedReadBackRestoresMemoryAndFile();
    void failedConsentSaveRestoresAbsence();

private:
    QString m_path;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::shared_ptr<Config> m_config;
};

void TestPrivacyConfig::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    m_path = m_dir->filePath(u"tavrelrc"_qs);
    m_config = independent(m_path);
    QVERIFY(m_config);
}

void TestPrivacyConfig::cleanup() {
    tavrel::FileLayer::setInstance(nullptr);
    m_config.reset();
}

void TestPrivacyConfig::emptyConfigDefaults() {
    QCOMPARE(PrivacyConfig::privacyMode(m_config), false);
    QCOMPARE(PrivacyConfig::retentionDays(m_config), 0);
    QCOMPARE(PrivacyConfig::crashReporterEnabled(m_config), false);
}

void TestPrivacyConfig::nullConfig() {
    QCOMPARE(PrivacyConfig::crashReporterEnabled(nullptr), false);
    QCOMPARE(PrivacyConfig::privacyMode(nullptr), false);
    QCOMPARE(PrivacyConfig::retentionDays(nullptr), 0);
    QVERIFY(!PrivacyConfig::savePrivacyMode(nullptr, true));
    QVERIFY(!PrivacyConfig::setCrashReporterEnabled(nullptr, true));
}

void TestPrivacyConfig::retentionReading_data() {
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("read");
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("1") << 1 << 1;
    QTest::newRow("7") << 7 << 7;
    QTest::newRow("30") << 30 << 30;
    QTest::newRow("5 is not a choice") << 5 << 0;
    QTest::newRow("negative") << -7 << 0;
}

void TestPrivacyConfig::retentionReading() {
    QFETCH(int, stored);
    QFETCH(int, read);
    m_config->setInt("ui", "call_history_retention_days", stored);
    QCOMPARE(PrivacyConfig::retentionDays(m_config), read);
    QCOMPARE(PrivacyConfig::rawRetentionDays(m_config), stored);
}

void TestPrivacyConfig::consentAbsentIsOff() {
    // Reports are sent only after the user said yes: no entry means no consent.
    QVERIFY(!m_config->hasEntry("ui", "send_crash_reports"));
    QCOMPARE(PrivacyConfig::crashReporterEnabled(m_config), false);
    QVERIFY(PrivacyConfig::setCrashReporterEnabled(m_config, true));
    QCOMPARE(PrivacyConfig::crashReporterEnabled(m_config), true);
    QVERIFY(PrivacyConfig::setCrashReporterEnabled(m_config, false));
    QCOMPARE(m_config->getInt("ui", "send_crash_reports", -1), 0);
    QCOMPARE(PrivacyConfig::crashReporterEnabled(independent(m_path)), false);
}

void TestPrivacyConfig::savedValuesReadBackFromFile() {
    QVERIFY(PrivacyConfig::savePrivacyMode(m_config, true));
    QVERIFY(PrivacyConfig::saveRetentionDays(m_config, 7));
    QVERIFY(PrivacyConfig::setCrashReporterEnabled(m_config, true));
    const auto second = independent(m_path);
    QCOMPARE(PrivacyConfig::privacyMode(second), true);
    QCOMPARE(PrivacyConfig::retentionDays(second), 7);
    QCOMPARE(PrivacyConfig::crashReporterEnabled(second), true);
}

void TestPrivacyConfig::invalidRetentionWritesNothing_data() {
    QTest::addColumn<int>("days");
    QTest::newRow("14") << 14;
    QTest::newRow("-1") << -1;
    QTest::newRow("2") << 2;
}

void TestPrivacyConfig::invalidRetentionWritesNothing() {
    QFETCH(int, days);
    QVERIFY(!PrivacyConfig::saveRetentionDays(m_config, days));
    QVERIFY(!m_config->hasEntry("ui", "call_history_retention_days"));
    QVERIFY(!QFile::exists(m_path));
}

void TestPrivacyConfig::readOnlyConfigRefusesWithoutWriting() {
    QVERIFY(PrivacyConfig::saveRetentionDays(m_config, 1));
    TestControl::forceReadonly(m_config, true);
    QVERIFY(!PrivacyConfig::savePrivacyMode(m_config, true));
    QVERIFY(!PrivacyConfig::saveRetentionDays(m_config, 30));
    QVERIFY(!PrivacyConfig::setCrashReporterEnabled(m_config, true));
    QVERIFY(!m_config->hasEntry("ui", "privacy_mode"));
    QCOMPARE(PrivacyConfig::retentionDays(m_config), 1);
    QVERIFY(!m_config->hasEntry("ui", "send_crash_reports"));
    QCOMPARE(PrivacyConfig::retentionDays(independent(m_path)), 1);
}

void TestPrivacyConfig::readOnlyFolderRefuses() {
    // Tests run as root, whom folder modes do not stop: the profile's folder is a regular
    // file instead, so the profile can never be written.
    QFile blocker(m_dir->filePath(u"profile"_qs));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const auto config = independent(blocker.fileName() + u"/tavrelrc"_qs);
    QVERIFY(config);
    QVERIFY(!PrivacyConfig::savePrivacyMode(config, true));
    QCOMPARE(PrivacyConfig::privacyMode(config), false);
    QVERIFY(!PrivacyConfig::saveRetentionDays(config, 7));
    QCOMPARE(PrivacyConfig::retentionDays(config), 0);
}

void TestPrivacyConfig::failedSyncKeepsMemoryAndFileOld() {
    QVERIFY(PrivacyConfig::saveRetentionDays(m_config, 30));
    // The forced failure stands for a full disk: sync() fails, the file is not touched.
    TestControl::forceSyncFailure(m_config, true);
    LogCapture logs;
    QVERIFY(!PrivacyConfig::savePrivacyMode(m_config, true));
    QVERIFY(!PrivacyConfig::saveRetentionDays(m_config, 1));
    QCOMPARE(PrivacyConfig::privacyMode(m_config), false);
    QCOMPARE(PrivacyConfig::retentionDays(m_config), 30);
    const auto second = independent(m_path);
    QCOMPARE(PrivacyConfig::privacyMode(second), false);
    QCOMPARE(PrivacyConfig::retentionDays(second), 30);
    // The file kept its old values all along: no disagreement to report.
    QCOMPARE(logs.count(QtWarningMsg, u"could not be saved"_qs), 0);
}

void TestPrivacyConfig::failedReadBackRestoresMemoryAndFile() {
    QVERIFY(PrivacyConfig::saveRetentionDays(m_config, 7));
    auto layer = std::make_shared<UnreadableFileLayer>();
    tavrel::FileLayer::setInstance(layer);
    LogCapture logs;
    // The sync writes 30, the read-back cannot confirm it: the old value goes back into
    // memory and, through a second sync, into the file.
    QVERIFY(!PrivacyConfig::saveRetentionDays(m_config, 30));
    QCOMPARE(PrivacyConfig::retentionDays(m_config), 7);
    // The restore could not be confirmed either (reads still fail): that is logged.
    QCOMPARE(logs.count(QtWarningMsg, u"call-history retention could not be saved nor restored"_qs), 1);
    layer->failReads = false;
    QCOMPARE(PrivacyConfig::retentionDays(independent(m_path)), 7);

    layer->failReads = true;
    QVERIFY(!PrivacyConfig::savePrivacyMode(m_config, true));
    layer->failReads = false;
    QCOMPARE(PrivacyConfig::privacyMode(m_config), false);
    QCOMPARE(PrivacyConfig::privacyMode(independent(m_path)), false);
}

void TestPrivacyConfig::failedConsentSaveRestoresAbsence() {
    TestControl::forceSyncFailure(m_config, true);
    QVERIFY(!PrivacyConfig::setCrashReporterEnabled(m_config, true));
    // Absent before, absent after: still no consent.
    QVERIFY(!m_config->hasEntry("ui", "send_crash_reports"));
    QCOMPARE(PrivacyConfig::crashReporterEnabled(m_config), false);

    TestControl::forceSyncFailure(m_config, false);
    QVERIFY(PrivacyConfig::setCrashReporterEnabled(m_config, true));
    auto layer = std::make_shared<UnreadableFileLayer>();
    tavrel::FileLayer::setInstance(layer);
    QVERIFY(!PrivacyConfig::setCrashReporterEnabled(m_config, false));
    layer->failReads = false;
    QCOMPARE(PrivacyConfig::crashReporterEnabled(m_config), true);
    QCOMPARE(PrivacyConfig::crashReporterEnabled(independent(m_path)), true);
}

QTEST_GUILESS_MAIN(TestPrivacyConfig)
#include "tst_PrivacyConfig.moc"
