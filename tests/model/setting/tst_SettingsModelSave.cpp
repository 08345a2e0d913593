// The settings model's whole saves: one write for every key, effects only after it, nothing half-saved.
#include "tst_SettingsModel.h"

#include "sdk/FileLayer.h"

namespace {

// The plain file layer whose reads fail while `failReads` is set: a sync succeeds but the
// file cannot be read back to confirm it.
class ReadFailingFileLayer : public tavrel::FileLayer {
public:
    bool failReads = false;
    std::optional<std::string> read(const std::string &path) override {
        if (failReads)
            return std::nullopt;
        return FileLayer::read(path);
    }
};

const QByteArray kStoredRc = "[ui]\nprivacy_mode=0\ncall_history_retention_days=30\nlogs_enabled=0\nhide_fps=1\n"
                             "[sound]\nlocal_ring=/old/ring.wav\n";

// The effects a save holds back, by what they announce.
struct EffectSpies {
    explicit EffectSpies(SettingsModel *model)
        : privacy(model, &SettingsModel::privacyModeChanged), retention(model, &SettingsModel::callHistoryRetentionDaysChanged),
          logs(model, &SettingsModel::logsEnabledChanged), ringtone(model, &SettingsModel::ringtoneChanged),
          consent(model, &SettingsModel::crashReporterEnabledChanged) {}
    QSignalSpy privacy, retention, logs, ringtone, consent;
};

} // namespace

// Every edited key reaches the file in the one write, and each effect runs only once the file
// holds the new values: a privacy listener reading the file sees the stored value.
void TestSettingsModel::wholeSaveWritesEveryKeyOnceThenRunsEffects() {
    writeFile(m_dir->filePath(u"new.wav"_qs), "RIFF....WAVE");
    makeModel(kStoredRc);
    EffectSpies spies(m_model.get());
    std::optional<bool> fileAtSignal;
    connect(m_model.get(), &SettingsModel::privacyModeChanged, this,
            [&] { fileAtSignal = reopen()->getBool("ui", "privacy_mode", false); });
    const QString ring = m_dir->filePath(u"new.wav"_qs);
    const bool saved = m_model->saveWhole([&] {
        m_model->setPrivacyMode(true);
        m_model->setCallHistoryRetentionDays(7);
        m_model->setLogsEnabled(true);
        m_model->setRingtone(ring);
        m_model->setHideFps(false);
        m_model->setCrashReporterEnabled(true);
        // Held back while the save runs.
        return spies.privacy.isEmpty() && spies.retention.isEmpty() && spies.logs.isEmpty() && spies.ringtone.isEmpty() &&
               spies.consent.isEmpty();
    });
    QVERIFY(saved);
    const auto file = reopen();
    QCOMPARE(file->getBool("ui", "privacy_mode", false), true);
    QCOMPARE(file->getInt("ui", "call_history_retention_days", -1), 7);
    QCOMPARE(file->getInt("ui", "logs_enabled", -1), 1);
    QCOMPARE(file->getInt("ui", "hide_fps", -1), 0);
    QCOMPARE(file->getInt("ui", "send_crash_reports", -1), 1);
    QCOMPARE(QString::fromStdString(file->getString("sound", "local_ring", "")), ring);
    QCOMPARE(spies.privacy.count(), 1);
    QCOMPARE(spies.retention.count(), 1);
    QCOMPARE(spies.retention.at(0).at(0).toInt(), 7);
    QCOMPARE(spies.logs.count(), 1);
    QCOMPARE(spies.ringtone.count(), 1);
    QCOMPARE(spies.consent.count(), 1);
    QCOMPARE(fileAtSignal, std::optional<bool>(true));
    // Outside a whole save the setters act at once, as before.
    QVERIFY(m_model->setPrivacyMode(false));
    QCOMPARE(spies.privacy.count(), 2);
}

void TestSettingsModel::wholeSaveFailureLeavesConfigurationAsItWas_data() {
    QTest::addColumn<QString>("failure");
    QTest::newRow("read-only configuration") << u"readonly"_qs;
    QTest::newRow("write fails") << u"sync"_qs;
    QTest::newRow("file does not read back") << u"readback"_qs;
    QTest::newRow("value refused") << u"refused"_qs;
}

// A failed save changes nothing, in memory or on disk (byte for byte), and runs no effect:
// no sweep, no log level, no ring file, no privacy signal. Only the consent in force is
// announced again, for the mirror to show.
void TestSettingsModel::wholeSaveFailureLeavesConfigurationAsItWas() {
    QFETCH(QString, failure);
    writeFile(m_dir->filePath(u"new.wav"_qs), "RIFF....WAVE");
    makeModel(kStoredRc);
    QVERIFY(m_config->sync() == 0); // the file as the configuration writes it
    const QByteArray onDisk = readFileBytes(m_path);
    const std::string inMemory = m_config->dump();
    auto layer = std::make_shared<ReadFailingFileLayer>();
    tavrel::FileLayer::setInstance(layer);
    if (failure == u"readonly"_qs)
        TestControl::forceReadonly(m_config, true);
    if (failure == u"sync"_qs)
        TestControl::forceSyncFailure(m_config, true);
    EffectSpies spies(m_model.get());
    LogCapture logs;

    const bool saved = m_model->saveWhole([&] {
        m_model->setPrivacyMode(true);
        m_model->setCallHistoryRetentionDays(7);
        m_model->setLogsEnabled(true);
        m_model->setRingtone(m_dir->filePath(u"new.wav"_qs));
        m_model->setHideFps(false);
        m_model->setCallForwardToAddress(u"sip:forward@example.org"_qs);
        m_model->setCrashReporterEnabled(true);
        layer->failReads = failure == u"readback"_qs;
        return failure != u"refused"_qs;
    });
    layer->failReads = false;
    QVERIFY(!saved);
    QCOMPARE(m_config->dump(), inMemory);
    if (failure == u"readback"_qs) {
        // The file had been written: it holds the old values again.
        const auto file = reopen();
        QCOMPARE(file->getBool("ui", "privacy_mode", true), false);
        QCOMPARE(file->getInt("ui", "call_history_retention_days", -1), 30);
        QCOMPARE(file->getInt("ui", "hide_fps", -1), 1);
        QVERIFY(!file->hasEntry("ui", "call_forward_to_address"));
    } else {
        QCOMPARE(readFileBytes(m_path), onDisk);
    }
    QCOMPARE(m_model->getPrivacyMode(), false);
    QCOMPARE(m_model->getCallHistoryRetentionDays(), 30);
    QCOMPARE(spies.privacy.count(), 0);
    QCOMPARE(spies.retention.count(), 0);
    QCOMPARE(spies.logs.count(), 0);
    QCOMPARE(spies.ringtone.count(), 0);
    QCOMPARE(spies.consent.count(), 1);
    QCOMPARE(spies.consent.at(0).at(0).toBool(), false);
    QCOMPARE(logs.count(QtWarningMsg, u"settings not saved"_qs), 1);
    tavrel::FileLayer::setInstance(nullptr);
}

// A locked key is neither written nor announced by a whole save, and the lock's value stays the
// one in force.
void TestSettingsModel::wholeSaveLeavesLockedKeysAlone() {
    makeModel("[ui]\nprivacy_mode/readonly=1\ncall_history_retention_days/readonly=7\n");
    EffectSpies spies(m_model.get());
    QVERIFY(m_model->saveWhole([&] {
        return m_model->setPrivacyMode(false) && m_model->setCallHistoryRetentionDays(30);
    }));
    const auto file = reopen();
    QVERIFY(!file->hasEntry("ui", "privacy_mode"));
    QVERIFY(!file->hasEntry("ui", "call_history_retention_days"));
    QCOMPARE(m_model->getPrivacyMode(), true);
    QCOMPARE(m_model->getCallHistoryRetentionDays(), 7);
    QCOMPARE(spies.privacy.count(), 0);
    QCOMPARE(spies.retention.count(), 0);
}
