// Remembers the first answer to each idempotency key, so that a repeated request gets that
// answer again and a key reused for other content is refused. Lives on the simulator's thread.
#pragma once

#include "sim/SimAnswer.h"
#include "sim/SimRequest.h"

#include <QByteArray>
#include <QHash>

#include <optional>

namespace sim {

class IdempotencyStore {
public:
    enum class Outcome { New, Replay, Conflict };
    struct Lookup {
        Outcome outcome = Outcome::New;
        SimAnswer answer; // the first answer, for a replay
    };

    // Keys are scoped by the caller's credential, so two users never share one.
    Lookup find(const QByteArray &scope, const SimRequest &request) const;
    void remember(const QByteArray &scope, const SimRequest &request, const SimAnswer &answer);
    int size() const { return int(m_entries.size()); }
    void clear() { m_entries.clear(); }

private:
    struct Entry {
        QByteArray fingerprint;
        SimAnswer answer;
    };
    static QByteArray fingerprint(const SimRequest &request);
    QHash<QByteArray, Entry> m_entries;
};

} // namespace sim
