// The settings model's folders, privacy, crash report and log settings; SDK thread.
#include "SettingsModel.h"

#include "PrivacyConfig.h"
#include "SettingsModelPrivate.h"
#include "model/core/CoreModel.h"
#include "model/logger/LoggerModel.h"
#include "sdk/Factory.h"
#include "tool/paths/Paths.h"
#include "tool/privacy/PrivacyPolicy.h"
#include "tool/thread/Thread.h"
#include "tool/zip/ZipFileWriter.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace SettingsModelPrivate;

namespace {

// Where users are told to send their exported logs when the configuration names no address.
const QString kDefaultLogsEmail = QStringLiteral("support@rururarezov.net");

} // namespace

// --- Files

QString SettingsModel::getDownloadFolder() const {
    return readString(UiSection, "download_folder", QString());
}
// The comparison is with the stored form, which ends with a slash, so passing back what the getter
// returned writes nothing.
void SettingsModel::setDownloadFolder(const QString &path) {
    if (!m_config || path == getDownloadFolder())
        return;
    // The stored folder ends with exactly the slash given or the one added here: "/home/a" is
    // stored as "/home/a/", and "/home/a/" stays as it is.
    const QString folder = path.endsWith(u'/') ? path : path + u'/';
    m_config->setString(UiSection, "download_folder", toStd(folder));
    // The factory is told before the signal goes out, so a listener that reacts by downloading
    // already gets the new folder. The folder is captured by value because the path argument is
    // only a reference.
    afterWrite([this, folder] {
        qInfo().noquote() << log().arg(QStringLiteral("Set download folder %1").arg(folder));
        tavrel::Factory::get()->setDownloadDir(toStd(folder));
        emit downloadFolderChanged(folder);
    });
}

// Tries three sources in order: the calls folder key, the videos folder key, then the captures
// folder of the application. The fallback found is returned but not written back to the
// configuration.
QString SettingsModel::getSavedCallsFolder() const {
    QString folder = readString(UiSection, "saved_calls_folder", QString());
    if (folder.isEmpty())
        folder = readString(UiSection, "saved_videos_folder", QString());
    if (folder.isEmpty())
        folder = Paths::getCapturesDirPath();
    // Cleaning drops trailing and doubled slashes before one is added, so "/v//calls/" and
    // "/v/calls" both give "/v/calls/". Callers can append a file name directly.
    return QDir::cleanPath(folder) + u'/';
}

// --- Privacy

// The readers are PrivacyConfig's, which honour the locks for every caller.
bool SettingsModel::getPrivacyMode() const {
    return PrivacyConfig::privacyMode(m_config);
}
// False means one thing only: the save failed. A locked key and an unchanged value both count as
// success, and neither sends the signal.
bool SettingsModel::setPrivacyMode(bool enabled) {
    if (isReadOnly(UiSection, "privacy_mode"))
        return true; // locked: nothing to write, nothing failed
    if (getPrivacyMode() == enabled)
        return true;
    // While writes are held back the value goes through writePrivacyMode, which gives no result to
    // check here, and the signal is left to afterWrite. True then means accepted, not saved.
    if (m_heldBack) {
        PrivacyConfig::writePrivacyMode(m_config, enabled);
        afterWrite([this, enabled] { emit privacyModeChanged(enabled); });
        return true;
    }
    // The signal must stay behind this check, or listeners would show a mode that was not saved.
    if (!PrivacyConfig::savePrivacyMode(m_config, enabled))
        return false;
    emit privacyModeChanged(enabled);
    return true;
}

int SettingsModel::getCallHistoryRetentionDays() const {
    return PrivacyConfig::retentionDays(m_config);
}
// The lock is tested before the range, so on a locked key even an invalid number of days gives
// true. On an unlocked key an invalid number gives false and changes nothing.
bool SettingsModel::setCallHistoryRetentionDays(int days) {
    if (isReadOnly(UiSection, "call_history_retention_days"))
        return true; // locked: nothing to write, nothing failed
    if (!PrivacyPolicy::validRetentionDays(days))
        return false;
    // Compares with the raw number, not with what getCallHistoryRetentionDays() answers: the
    // question here is whether that number is already in the configuration.
    if (PrivacyConfig::rawRetentionDays(m_config) == days)
        return true;
    // Held back, the number is only written; otherwise it is saved, and a failed save leaves
    // before the signal and the sweep below. Both successful paths go on to the same afterWrite.
    if (m_heldBack) {
        PrivacyConfig::writeRetentionDays(m_config, days);
    } else if (!PrivacyConfig::saveRetentionDays(m_config, days)) {
        return false;
    }
    afterWrite([this, days] {
        emit callHistoryRetentionDaysChanged(days);
        // History older than the new limit goes at once, not at the next periodic sweep; only
        // once the limit is stored, so that a failed save deletes nothing.
        if (const auto coreModel = CoreModel::getInstance())
            coreModel->sweepHistory();
    });
    return true;
}

// This overload works from the configuration it is given and uses no state of a model, so it can
// answer for a configuration other than m_config.
bool SettingsModel::getCrashReporterEnabled(const std::shared_ptr<tavrel::Config> &config) {
    Thread::mustBeInTavrelThread(sLog().arg(QLatin1String(Q_FUNC_INFO)));
    return PrivacyConfig::crashReporterEnabled(config);
}
bool SettingsModel::getCrashReporterEnabled() const {
    checkThread(Q_FUNC_INFO);
    return PrivacyConfig::crashReporterEnabled(m_config);
}
bool SettingsModel::setCrashReporterEnabled(bool enabled) {
    checkThread(Q_FUNC_INFO);
    // The locked request still sends a signal, with the value in force. An interface that already
    // shows the user's choice can thus go back to the real one.
    if (isReadOnly(UiSection, "send_crash_reports")) {
        afterWrite([this] { emit crashReporterEnabledChanged(getCrashReporterEnabled()); });
        return true;
    }
    if (m_heldBack) {
        PrivacyConfig::writeCrashReporterEnabled(m_config, enabled);
        // The value is read when the signal is sent, not captured now, so listeners get what the
        // configuration holds at that moment.
        afterWrite([this] { emit crashReporterEnabledChanged(getCrashReporterEnabled()); });
        return true;
    }
    const bool saved = PrivacyConfig::setCrashReporterEnabled(m_config, enabled);
    // Sent whether or not the save worked, with the value read back instead of the one asked for.
    // The caller learns of a failure from the return value.
    emit crashReporterEnabledChanged(getCrashReporterEnabled());
    return saved;
}

// --- Logs

namespace {
// Null when there is no core owner or it has no logger, so each user of this helper tests the
// result first.
std::shared_ptr<LoggerModel> coreLogger() {
    const auto coreModel = CoreModel::getInstance();
    return coreModel ? coreModel->getLogger() : nullptr;
}
} // namespace

// The configuration is left unnamed because the folder does not depend on it: the application's
// log path is the answer for any argument, a null one included.
QString SettingsModel::getLogsFolder(const std::shared_ptr<tavrel::Config> &) {
    Thread::mustBeInTavrelThread(sLog().arg(QLatin1String(Q_FUNC_INFO)));
    return Paths::getLogsDirPath();
}
QString SettingsModel::getLogsFolder() const {
    checkThread(Q_FUNC_INFO);
    return getLogsFolder(m_config);
}

bool SettingsModel::getLogsEnabled() const {
    checkThread(Q_FUNC_INFO);
    // A lock entry comes before the stored key, and any number but 0 in it means on. Only without
    // a lock does LoggerModel read the configuration.
    if (const auto locked = lockedUiValue("logs_enabled"))
        return *locked != 0;
    return LoggerModel::logsEnabledFromConfig(m_config);
}
void SettingsModel::setLogsEnabled(bool enabled) {
    checkThread(Q_FUNC_INFO);
    // A locked key ends here without a signal, unlike in setCrashReporterEnabled().
    if (isReadOnly(UiSection, "logs_enabled"))
        return;
    if (m_config)
        m_config->setInt(UiSection, "logs_enabled", enabled ? 1 : 0);
    // The running logger is switched before the signal, so listeners find it already in the new
    // state. Without a logger the setting is still stored and signalled.
    afterWrite([this, enabled] {
        if (const auto logger = coreLogger())
            logger->enable(enabled);
        emit logsEnabledChanged(enabled);
    });
}

bool SettingsModel::getFullLogsEnabled() const {
    checkThread(Q_FUNC_INFO);
    if (const auto locked = lockedUiValue("full_logs_enabled"))
        return *locked != 0;
    return LoggerModel::fullLogsEnabledFromConfig(m_config);
}
void SettingsModel::setFullLogsEnabled(bool enabled) {
    checkThread(Q_FUNC_INFO);
    // Same order as in setLogsEnabled(): lock, stored key, running logger, signal. This key is
    // separate, and changing it leaves logs_enabled alone.
    if (isReadOnly(UiSection, "full_logs_enabled"))
        return;
    if (m_config)
        m_config->setInt(UiSection, "full_logs_enabled", enabled ? 1 : 0);
    afterWrite([this, enabled] {
        if (const auto logger = coreLogger())
            logger->enableFullLogs(enabled);
        emit fullLogsEnabledChanged(enabled);
    });
}

void SettingsModel::cleanLogs() {
    checkThread(Q_FUNC_INFO);
    if (const auto logger = coreLogger())
        logger->clearLogs();
}

// Nothing leaves the machine: the request is answered at once as not delivered, through the
// core owner's upload report, which the GUI mirror turns into its result signal.
void SettingsModel::sendLogs() {
    checkThread(Q_FUNC_INFO);
    // The refusal is reported by a signal of the core owner, so without an owner it can only go to
    // the log.
    const auto coreModel = CoreModel::getInstance();
    if (!coreModel) {
        qWarning().noquote() << log().arg(QStringLiteral("no core owner to report the log upload refusal"));
        return;
    }
    // The first argument is a null pointer when the model's core is already gone.
    emit coreModel->logCollectionUploadStateChanged(m_core.lock(), tavrel::LogCollectionUploadState::NotDelivered,
                                                    "Encrypted log export is unavailable. View the redacted logs locally.");
}

// False stands for no logger, no log files, none of them readable, or an archive that could not be
// written. In the first two cases exportLogFiles() is not called.
bool SettingsModel::exportLogsToDesktop(const QString &targetPath) {
    checkThread(Q_FUNC_INFO);
    const auto logger = coreLogger();
    const QStringList files = logger ? logger->logFiles() : QStringList();
    return !files.isEmpty() && exportLogFiles(files, targetPath);
}

QString SettingsModel::getLogsEmail() const {
    checkThread(Q_FUNC_INFO);
    return readString(UiSection, "logs_email", kDefaultLogsEmail);
}

QString SettingsModel::getOverriddenBZipPath() const {
    checkThread(Q_FUNC_INFO);
    return readString(kMiscSection, "bzip_download_path", QString());
}
// Stores the path as given and sends no signal, so a reader has to ask the getter again.
void SettingsModel::setOverriddenBZipPath(const QString &path) {
    if (m_config)
        m_config->setString(kMiscSection, "bzip_download_path", toStd(path));
}

// Reads every file fully into memory before the archive is written, so the memory needed grows
// with the total size of the logs.
bool SettingsModel::exportLogFiles(const QStringList &files, const QString &targetPath) {
    Thread::mustBeInTavrelThread(sLog().arg(QLatin1String(Q_FUNC_INFO)));
    QList<ZipFileWriter::Entry> entries;
    for (const QString &path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue; // a generation rotated away or unreadable: the others still go out
        // The entry carries the file name without its folder: "/var/app/main.log" goes in as
        // "main.log".
        entries.append({QFileInfo(path).fileName(), file.readAll()});
    }
    // Stops before the target is touched when no file could be read, so no empty archive is left
    // behind.
    if (entries.isEmpty())
        return false;
    return ZipFileWriter::writeArchive(targetPath, entries);
}
