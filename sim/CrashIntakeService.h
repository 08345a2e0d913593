// The crash-report intake: POST /api/{project}/envelope/ takes one report envelope over HTTPS,
// checks its form as a crash-report service does (the project, the public key, the content type,
// the envelope's header line and items, an event item's JSON, a minidump's signature) and keeps
// what it accepted for the test to read; simulator's thread.
#pragma once

#include "sim/ISimService.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

namespace sim {

class CrashIntakeService : public ISimService {
public:
    // The address the demo program is built with (app/CMakeLists.txt, RURU_DEMO_CRASH_REPORT_DSN):
    // https://DemoKey@crash.sim.test/DemoProject.
    static constexpr const char *DemoKey = "5e0c7a91d4b2f8063c1e9a7d2b5f4e80";
    static constexpr const char *DemoProject = "7";
    // A report may be larger than the 1 MiB of the platform endpoints: a dump's stack, a log.
    static constexpr qint64 MaxBytes = 32 * 1024 * 1024;

    struct Report {
        QDateTime receivedAt;
        QString eventId;
        QByteArray envelope;
    };

    // Whether the request is one for the intake (its own size cap applies).
    static bool owns(const SimRequest &request);

    std::optional<SimAnswer> handle(const SimRequest &request) override;

    void setKey(const QByteArray &key, const QString &project) {
        m_key = key;
        m_project = project;
    }
    const QList<Report> &reports() const { return m_reports; }
    void clear() { m_reports.clear(); }
    // Called with each report accepted, after it is kept.
    void setAccepted(std::function<void(const Report &)> accepted) { m_accepted = std::move(accepted); }

    // Why the bytes are no report envelope; empty when they are one. The event id of its header
    // goes to eventId.
    static QString envelopeError(const QByteArray &envelope, QString *eventId);

private:
    QByteArray m_key = DemoKey;
    QString m_project = QString::fromLatin1(DemoProject);
    QList<Report> m_reports;
    std::function<void(const Report &)> m_accepted;
};

} // namespace sim
