/*
 * Tests the functions that read and save three entries of the [ui] section: privacy mode,
 * call-history retention and crash-report consent. A test saves through m_config and then opens a
 * second Config on the same path, which shows what reached the file and not just what is in
 * memory. Failures are staged at two points: a forced sync failure stops a save before the file
 * changes, and UnreadableFileLayer breaks the read-back after the file was written. The layer is
 * installed through a static setter and outlives the test that set it, so cleanup() has to take it
 * out again.
 */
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

// Opens a separate Config on the path, whose values come from the file. Asking m_config alone
// could not tell a saved value from one that was merely set in memory.
std::shared_ptr<Config> independent(const QString &path) {
    return Factory::get()->createConfig(path.toStdString());
}

// The plain file layer, except that reads fail while `failReads` is set: the sync of a
// save succeeds but its read-back cannot confirm it.
class UnreadableFileLayer : public tavrel::FileLayer {
public:
    // Starts true, so reads fail from the moment the layer is installed. A test clears it before
    // it opens a second Config to look at the file.
    bool failReads = true;
    // Writes are not overridden and go on to the base class, which is what lets a save get as far
    // as its read-back.
    std::optional<std::string> read(const std::string &path) override {
        if (failReads)
            return std::nullopt;
        return FileLayer::read(path);
    }
};

} // namespace

// QtTest runs the private slots in the order of declaration, with init() before and cleanup()
// after each test function and each data row. A slot with the suffix _data fills the table for the
// slot of the same name.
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
    void lockedValueIsInForce_data();
    void lockedValueIsInForce();
    void fileAgreesComparesTheFile();

private:
    QString m_path;
    // Owns the folder. When init() replaces it, the previous folder is deleted together with the
    // file at m_path.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::shared_ptr<Config> m_config;
};

// The starting state is an empty folder, a path with no file behind it and a Config without
// entries. Data rows get a new folder too, so no row sees a file left by the one before.
void TestPrivacyConfig::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    m_path = m_dir->filePath(u"tavrelrc"_qs);
    m_config = independent(m_path);
    // A failure in init() makes QtTest skip the test function, so the tests can use m_config
    // without checking it.
    QVERIFY(m_config);
}

void TestPrivacyConfig::cleanup() {
    // This belongs here and not at the end of a test: a failing QVERIFY returns from the test
    // function at once, and a reset further down would be skipped, leaving the failing reads in
    // place for later tests.
    tavrel::FileLayer::setInstance(nullptr);
    m_config.reset();
}

void TestPrivacyConfig::emptyConfigDefaults() {
    QCOMPARE(PrivacyConfig::privacyMode(m_config), false);
    QCOMPARE(PrivacyConfig::retentionDays(m_config), 0);
    QCOMPARE(PrivacyConfig::crashReporterEnabled(m_config), false);
}

// A null Config reads like an empty one, and the two savers called here answer false, the same
// result as for a failed save.
void TestPrivacyConfig::nullConfig() {
    QCOMPARE(PrivacyConfig::crashReporterEnabled(nullptr), false);
    QCOMPARE(PrivacyConfig::privacyMode(nullptr), false);
    QCOMPARE(PrivacyConfig::retentionDays(nullptr), 0);
    QVERIFY(!PrivacyConfig::savePrivacyMode(nullptr, true));
    QVERIFY(!PrivacyConfig::setCrashReporterEnabled(nullptr, true));
}

// The numbers 0, 1, 7 and 30 pass through. The other rows, 5 and -7, read as 0.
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
    // Set directly, because saveRetentionDays() turns down numbers that are not a choice and could
    // not put such a value in place.
    m_config->setInt("ui", "call_history_retention_days", stored);
    QCOMPARE(PrivacyConfig::retentionDays(m_config), read);
    // The raw reader returns the entry as stored: for the row 5 the two readers give 0 and 5. That
    // difference lets the settings model notice that choosing 0 over a stored 5 is a change.
    QCOMPARE(PrivacyConfig::rawRetentionDays(m_config), stored);
}

void TestPrivacyConfig::consentAbsentIsOff() {
    // Reports are sent only after the user said yes: no entry means no consent.
    QVERIFY(!m_config->hasEntry("ui", "send_crash_reports"));
    QCOMPARE(PrivacyConfig::crashReporterEnabled(m_config), false);
    QVERIFY(PrivacyConfig::setCrashReporterEnabled(m_config, true));
    QCOMPARE(PrivacyConfig::crashReporterEnabled(m_config), true);
    QVERIFY(PrivacyConfig::setCrashReporterEnabled(m_config, false));
    // Saying no stores an explicit 0 and does not remove the entry. The fallback -1 tells the two
    // apart, since a missing entry would give -1 here.
    QCOMPARE(m_config->getInt("ui", "send_crash_reports", -1), 0);
    QCOMPARE(PrivacyConfig::crashReporterEnabled(independent(m_path)), false);
}

// Three saves go through one Config and one file, so a later save must not lose what an earlier
// one wrote.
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
    // Nothing was saved on this path before, so a file here could only come from the refused save.
    QVERIFY(!QFile::exists(m_path));
}

void TestPrivacyConfig::readOnlyConfigRefusesWithoutWriting() {
    // Saved while writing is still allowed. The 1 must survive the refused 30 in memory and in the
    // file, which tells a refusal that leaves things alone from one that clears them.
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
    // Opening for writing creates an empty file named profile. The path built below,
    // profile/tavrelrc, then runs through a file, and the system can neither create nor open it.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const auto config = independent(blocker.fileName() + u"/tavrelrc"_qs);
    // Creating the Config works even though its file can never exist; the failure shows only when
    // a value is saved.
    QVERIFY(config);
    QVERIFY(!PrivacyConfig::savePrivacyMode(config, true));
    QCOMPARE(PrivacyConfig::privacyMode(config), false);
    QVERIFY(!PrivacyConfig::saveRetentionDays(config, 7));
    QCOMPARE(PrivacyConfig::retentionDays(config), 0);
}

void TestPrivacyConfig::failedSyncKeepsMemoryAndFileOld() {
    // Has to come before the forced failure, so that memory and file both hold 30 when the next
    // saves go wrong.
    QVERIFY(PrivacyConfig::saveRetentionDays(m_config, 30));
    // The forced failure stands for a full disk: sync() fails, the file is not touched.
    TestControl::forceSyncFailure(m_config, true);
    LogCapture logs;
    QVERIFY(!PrivacyConfig::savePrivacyMode(m_config, true));
    QVERIFY(!PrivacyConfig::saveRetentionDays(m_config, 1));
    // The refused values, on and 1, must be gone from memory again. Otherwise the program would
    // act on settings that are lost at the next start.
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
    // Installed only after the save of 7, which needs a working read-back to return true.
    tavrel::FileLayer::setInstance(layer);
    LogCapture logs;
    // The sync writes 30, the read-back cannot confirm it: the old value goes back into
    // memory and, through a second sync, into the file.
    QVERIFY(!PrivacyConfig::saveRetentionDays(m_config, 30));
    QCOMPARE(PrivacyConfig::retentionDays(m_config), 7);
    // The restore could not be confirmed either (reads still fail): that is logged.
    QCOMPARE(logs.count(QtWarningMsg, u"call-history retention could not be saved nor restored"_qs), 1);
    // The second Config reads through the same layer, so reads must work again before the file can
    // be checked.
    layer->failReads = false;
    QCOMPARE(PrivacyConfig::retentionDays(independent(m_path)), 7);

    // Second round, with an entry that was never stored: the rollback has to bring back off in
    // memory and in the file, although there is no old value to write.
    layer->failReads = true;
    QVERIFY(!PrivacyConfig::savePrivacyMode(m_config, true));
    layer->failReads = false;
    QCOMPARE(PrivacyConfig::privacyMode(m_config), false);
    QCOMPARE(PrivacyConfig::privacyMode(independent(m_path)), false);
}

void TestPrivacyConfig::failedConsentSaveRestoresAbsence() {
    // First half, with no entry and a failing sync. The reader gives off for a missing entry and
    // for a stored 0 alike, so only hasEntry() can show that the rollback removed the entry.
    TestControl::forceSyncFailure(m_config, true);
    QVERIFY(!PrivacyConfig::setCrashReporterEnabled(m_config, true));
    // Absent before, absent after: still no consent.
    QVERIFY(!m_config->hasEntry("ui", "send_crash_reports"));
    QCOMPARE(PrivacyConfig::crashReporterEnabled(m_config), false);

    TestControl::forceSyncFailure(m_config, false);
    QVERIFY(PrivacyConfig::setCrashReporterEnabled(m_config, true));
    auto layer = std::make_shared<UnreadableFileLayer>();
    tavrel::FileLayer::setInstance(layer);
    // Second half, the other way round: a stored yes is withdrawn, but the save cannot be
    // confirmed. The yes stays in force in memory and file, and the caller learns only from the
    // return value that the withdrawal did not take.
    QVERIFY(!PrivacyConfig::setCrashReporterEnabled(m_config, false));
    layer->failReads = false;
    QCOMPARE(PrivacyConfig::crashReporterEnabled(m_config), true);
    QCOMPARE(PrivacyConfig::crashReporterEnabled(independent(m_path)), true);
}

// Each row gives the text of a file and the three values the readers must return. A key with
// /readonly appended carries the locked value, which wins over the plain key: privacy_mode=0
// beside privacy_mode/readonly=1 reads as on.
void TestPrivacyConfig::lockedValueIsInForce_data() {
    QTest::addColumn<QByteArray>("rc");
    QTest::addColumn<bool>("privacy");
    QTest::addColumn<int>("days");
    QTest::addColumn<bool>("consent");
    QTest::newRow("no lock") << QByteArray("[ui]\nprivacy_mode=1\ncall_history_retention_days=7\n") << true << 7 << false;
    QTest::newRow("locks over the user's entries")
        << QByteArray("[ui]\nprivacy_mode=0\nprivacy_mode/readonly=1\ncall_history_retention_days=7\n"
                      "call_history_retention_days/readonly=30\nsend_crash_reports=1\nsend_crash_reports/readonly=0\n")
        << true << 30 << false;
    QTest::newRow("locks without entries")
        << QByteArray("[ui]\nprivacy_mode/readonly=0\ncall_history_retention_days/readonly=1\nsend_crash_reports/readonly=1\n")
        << false << 1 << true;
    // The locked 3 is not a choice and reads as 0. The reader does not fall back to the user's own
    // 7.
    QTest::newRow("invalid locked retention keeps everything")
        << QByteArray("[ui]\ncall_history_retention_days=7\ncall_history_retention_days/readonly=3\n") << false << 0 << false;
    // The lock has to stand in the same section as its entry, so the 0 in [ui] counts.
    QTest::newRow("lock in another section is no lock")
        << QByteArray("[ui]\nprivacy_mode=0\n[app]\nprivacy_mode/readonly=1\n") << false << 0 << false;
}

// Every reader outside the settings model (the history sweep, start-up's crash reporter) sees
// the value the administrator locked, as the settings pages show it.
void TestPrivacyConfig::lockedValueIsInForce() {
    QFETCH(QByteArray, rc);
    QFile file(m_path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(rc);
    file.close();
    QFETCH(bool, privacy);
    QFETCH(int, days);
    QFETCH(bool, consent);
    // m_config was created in init(), before this text was written, so a new Config is needed to
    // load it.
    const auto config = independent(m_path);
    QCOMPARE(PrivacyConfig::privacyMode(config), privacy);
    QCOMPARE(PrivacyConfig::retentionDays(config), days);
    QCOMPARE(PrivacyConfig::crashReporterEnabled(config), consent);
    // A save's plain writes never change what a lock decides.
    const std::string before = config->dump();
    // Each write asks for a value other than the one in force, so an unlocked entry must change
    // and a locked one must not.
    PrivacyConfig::writePrivacyMode(config, !privacy);
    PrivacyConfig::writeCrashReporterEnabled(config, !consent);
    // The expression yields a valid choice that differs from the current one: 0, 7 and 30 become
    // 1, and 1 becomes 7. The write returns true for a locked entry as well.
    QVERIFY(PrivacyConfig::writeRetentionDays(config, days == 1 ? 7 : 1));
    const bool privacyLocked = PrivacyConfig::isLocked(config, "privacy_mode");
    const bool retentionLocked = PrivacyConfig::isLocked(config, "call_history_retention_days");
    const bool consentLocked = PrivacyConfig::isLocked(config, "send_crash_reports");
    // In the row without locks, privacy goes from on to off and retention from 7 to 1. In the two
    // rows with three locks everything stays.
    QCOMPARE(PrivacyConfig::privacyMode(config), privacyLocked ? privacy : !privacy);
    QCOMPARE(PrivacyConfig::crashReporterEnabled(config), consentLocked ? consent : !consent);
    QCOMPARE(PrivacyConfig::retentionDays(config), retentionLocked ? days : (days == 1 ? 7 : 1));
    // With three locks even the plain entries beneath them must be untouched, so the whole text is
    // compared. In the other rows at least one entry was written and the text differs.
    if (privacyLocked && retentionLocked && consentLocked)
        QCOMPARE(config->dump(), before);
}

// The check after a whole save: memory and file agree on the three entries, absence included.
void TestPrivacyConfig::fileAgreesComparesTheFile() {
    // Creates the file first. Three entries missing on both sides count as agreement.
    QVERIFY(m_config->sync() == 0);
    QVERIFY(PrivacyConfig::fileAgrees(m_config));
    // The write functions change memory without a sync, so the file lags behind until sync() is
    // called.
    PrivacyConfig::writePrivacyMode(m_config, true);
    QVERIFY(!PrivacyConfig::fileAgrees(m_config));
    QVERIFY(m_config->sync() == 0);
    QVERIFY(PrivacyConfig::fileAgrees(m_config));
    PrivacyConfig::writeCrashReporterEnabled(m_config, false); // absent before: now an entry
    QVERIFY(!PrivacyConfig::fileAgrees(m_config));
    // Memory and file agree again before the layer goes in, so the false below can come only from
    // the failing read.
    QVERIFY(m_config->sync() == 0);
    auto layer = std::make_shared<UnreadableFileLayer>();
    tavrel::FileLayer::setInstance(layer);
    QVERIFY(!PrivacyConfig::fileAgrees(m_config)); // an unreadable file confirms nothing
    QVERIFY(!PrivacyConfig::fileAgrees(nullptr));
}

// Creates a core application without a GUI. The .moc include has to follow because the Q_OBJECT
// class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestPrivacyConfig)
#include "tst_PrivacyConfig.moc"
