// The settings mirror's actions: requests passed to the model, the logs' export, the diagnostics upload.
#include "SettingsCore.h"
#include "DiagnosticsUploadText.h"

#include "model/core/CoreModel.h"
#include "model/logger/LoggerModel.h"
#include "model/setting/SettingsModel.h"
#include "tool/crash/SentryGate.h"
#include "tool/crash/SentryReporter.h"
#include "tool/thread/Thread.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QStandardPaths>
#include <QThreadPool>
#include <QUrl>

using namespace Qt::StringLiterals;

// --- Actions

#define FORWARD_ACTION(Action)                                                                                     \
    void SettingsCore::Action() {                                                                                  \
        Thread::mustBeInMainThread(log().arg(QLatin1String(Q_FUNC_INFO)));                                         \
        if (m_bridge)                                                                                              \
            m_bridge->invokeToModel([]() { SettingsModel::getInstance()->Action(); });                             \
    }

// The macro uses one name twice, for the mirror's method and for the model's, so an action can be
// listed here only when both classes have it under the same spelling. Without a bridge the call
// does nothing.
FORWARD_ACTION(startEchoCancellerCalibration)
FORWARD_ACTION(accessCallSettings)
FORWARD_ACTION(closeCallSettings)
FORWARD_ACTION(sendLogs)
FORWARD_ACTION(cleanLogs)

#undef FORWARD_ACTION

// The level comes back through the model's micVolumeChanged.
void SettingsCore::updateMicVolume() {
    Thread::mustBeInMainThread(log().arg(QLatin1String(Q_FUNC_INFO)));
    if (m_bridge)
        m_bridge->invokeToModel([]() { SettingsModel::getInstance()->getMicVolume(); });
}

void SettingsCore::openLogsFolder() {
    QDesktopServices::openUrl(QUrl::fromLocalFile(m_logsFolder));
}

void SettingsCore::exportLogsToDesktop() {
    Thread::mustBeInMainThread(log().arg(QLatin1String(Q_FUNC_INFO)));
    if (!m_bridge)
        return;
    // The stamp goes down to the second, so exports a second apart get different names: one made
    // at 14:07:09 ends in -140709.zip. It is taken when the request is made, not when the model
    // gets to it.
    const QString path = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation) + u'/' +
                         u"RururarEzov-logs-%1.zip"_s.arg(QDateTime::currentDateTime().toString(u"yyyyMMdd-HHmmss"_s));
    // The copy gives both lambdas their own handle on the bridge, so the way back does not read
    // m_bridge through this from the model's side.
    auto bridge = m_bridge;
    m_bridge->invokeToModel([this, bridge, path]() {
        const auto model = SettingsModel::getInstance();
        // A missing model counts as a failed export: the signal is still queued, with false, so
        // that a listener hears of the failure.
        const bool ok = model && model->exportLogsToDesktop(path);
        bridge->invokeToCore([this, ok, path]() { emit logsExportFinished(ok, path); });
    });
}

void SettingsCore::sendDiagnostics() {
    Thread::mustBeInMainThread(log().arg(QLatin1String(Q_FUNC_INFO)));
    if (!m_bridge)
        return;
    auto bridge = m_bridge;
    m_bridge->invokeToModel([this, bridge]() {
        const auto coreModel = CoreModel::getInstance();
        const auto logger = coreModel ? coreModel->getLogger() : nullptr;
        // Log text and consent are read inside the model's job, and the pool task gets them as
        // plain values, so it never touches the model. Without a logger the text is empty and the
        // upload is still called with it.
        const QString text = logger ? logger->getLogText() : QString();
        const auto model = SettingsModel::getInstance();
        const bool consent = model && model->getCrashReporterEnabled();
        // The upload waits for the service's flush: it runs on the pool, holding only the
        // bridge, so an answer for a mirror that is gone meanwhile is dropped.
        QThreadPool::globalInstance()->start([this, bridge, text, consent]() {
            DiagnosticsUploadText::Outcome outcome;
            outcome.sent = SentryReporter::uploadDiagnosticsText(text, SentryReporter::applicationOptions(consent));
            // The size counts UTF-8 bytes, not QString's UTF-16 units: "é" is one unit but two
            // bytes.
            outcome.bytes = text.toUtf8().size();
            outcome.host = QUrl(SentryGate::compiledDsn()).host();
            outcome.consent = consent;
            outcome.reporterActive = SentryReporter::isActive();
            bridge->invokeToCore([this, outcome]() {
                const bool sent = outcome.sent;
                const QString message = DiagnosticsUploadText::message(outcome);
                emit diagnosticsUploadTerminated(sent, message);
            });
        });
    });
}
