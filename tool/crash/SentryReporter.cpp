#include "SentryReporter.h"

#include "tool/crash/SentryGate.h"

#include <QCoreApplication>
#include <QDir>
#include <QHostAddress>
#include <QMutex>
#include <QStandardPaths>

#include <atomic>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

// The oldest breadcrumbs go first, so the list stays small in a long session.
constexpr qsizetype kMaxBreadcrumbs = 100;

QMutex &breadcrumbMutex() {
    static QMutex m;
    return m;
}

QList<SentryReporter::Breadcrumb> &breadcrumbList() {
    static QList<SentryReporter::Breadcrumb> list;
    return list;
}

void add(const QString &level, const QString &category, const QString &text) {
    QMutexLocker lock(&breadcrumbMutex());
    breadcrumbList().append({level, category, text});
    if (breadcrumbList().size() > kMaxBreadcrumbs)
        breadcrumbList().removeFirst();
}

} // namespace

void SentryReporter::addErrorBreadcrumb(const QString &category, const QString &text) {
    add(u"error"_s, category, text);
}

void SentryReporter::captureFatal(const QString &category, const QString &text) {
    add(u"fatal"_s, category, text);
}

QList<SentryReporter::Breadcrumb> SentryReporter::breadcrumbs() {
    QMutexLocker lock(&breadcrumbMutex());
    return breadcrumbList();
}

void SentryReporter::clearBreadcrumbs() {
    QMutexLocker lock(&breadcrumbMutex());
    breadcrumbList().clear();
}

bool SentryReporter::uploadDiagnosticsText(const QString &, const Options &) {
    return false;
}

namespace {
std::atomic_bool s_active{false};
} // namespace

bool SentryReporter::start(const Options &options) {
    if (s_active)
        return true;
    if (!options.consent)
        return false;
    s_active = true;
    return true;
}

bool SentryReporter::isActive() {
    return s_active;
}

void SentryReporter::withdraw(const Options &) {
    s_active = false;
    clearBreadcrumbs();
}

bool SentryReporter::flush(int) {
    return true;
}

void SentryReporter::crashForTest() {
    std::abort();
}

namespace {
QMutex s_edgeMutex;
QString s_edgeHost;
} // namespace

void SentryReporter::setEdgeHost(const QString &host) {
    QString tag = host.trimmed();
    // An address says where the user is, not which edge: no tag.
    if (!QHostAddress(tag).isNull())
        tag.clear();
    QMutexLocker lock(&s_edgeMutex);
    s_edgeHost = tag;
}

QString SentryReporter::edgeHost() {
    QMutexLocker lock(&s_edgeMutex);
    return s_edgeHost;
}

SentryReporter::Options SentryReporter::applicationOptions(bool consent) {
    Options options;
    options.dsn = SentryGate::compiledDsn();
    options.consent = consent;
    options.databasePath =
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)).filePath(QStringLiteral("sentry"));
    options.handlerPath = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("crashpad_handler"));
    options.release = QStringLiteral(RURU_VERSION);
    options.environment = QStringLiteral("beta");
    return options;
}
