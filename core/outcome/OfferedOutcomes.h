// Reads the outcomes a call's context offers for the after-call form; any thread.
#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// The list is taken whole or refused whole: a form that silently dropped the entries it could
// not read would offer the agent a different choice than the platform did, and renumber the
// rest.
class OfferedOutcomes {
public:
    struct Outcome {
        QString id;
        QString label;
        bool operator==(const Outcome &) const = default;
    };

    // The "outcomes" array of a context ({"outcomes": [{"id": "sale", "label": "Sale"}, ...]}), in
    // the platform's order; an empty list when the context offers none (no such field). std::nullopt
    // when the field is not an array or any entry is not an object with a non-empty string "id"
    // that no earlier entry has, and a "label" that is a string when present (missing: empty).
    static std::optional<QList<Outcome>> read(const QJsonObject &context);
};
