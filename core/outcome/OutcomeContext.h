// The context the platform gives for an ended call: the outcomes the agent may record and the
// called party's time zone; value types, any thread.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The keys of the context reply.
namespace OutcomeApi {
inline constexpr char kOutcomesKey[] = "outcomes";
inline constexpr char kIdKey[] = "id";
inline constexpr char kLabelKey[] = "label";
inline constexpr char kZoneKey[] = "destinationTimeZone";
} // namespace OutcomeApi

// id is posted back as "outcomeId"; label is shown. Both trimmed and non-empty once parsed.
struct OutcomeOption {
    QString id;
    QString label;
    bool operator==(const OutcomeOption &) const = default;
};

struct OutcomeContext {
    QList<OutcomeOption> outcomes; // platform order, ids unique
    QString destinationTimeZone;   // trimmed, not validated; may be empty

    // Never fails: a body that is not a JSON object gives an empty context. Options without a
    // string id and label, blank after trimming, or repeating an earlier id are skipped, so the
    // agent is offered what can be posted back.
    static OutcomeContext parse(const QByteArray &body);
};
