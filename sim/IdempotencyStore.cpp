/*
 * Files each answer under the caller's scope and the request's key, with a SHA-256 of the
 * request's method, path and body, which tells a true repeat from a key reused for something else.
 */
#include "sim/IdempotencyStore.h"

#include <QCryptographicHash>

namespace sim {

QByteArray IdempotencyStore::fingerprint(const SimRequest &request) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(request.method);
    // The line breaks keep method, path and body apart in the hash.
    hash.addData(QByteArrayView("\n"));
    hash.addData(request.path.toUtf8());
    hash.addData(QByteArrayView("\n"));
    hash.addData(request.body);
    return hash.result();
}

IdempotencyStore::Lookup IdempotencyStore::find(const QByteArray &scope, const SimRequest &request) const {
    const auto it = m_entries.constFind(scope + '\n' + request.header("Idempotency-Key"));
    if (it == m_entries.cend()) return {};
    if (it->fingerprint != fingerprint(request)) return {Outcome::Conflict, {}};
    return {Outcome::Replay, it->answer};
}

void IdempotencyStore::remember(const QByteArray &scope, const SimRequest &request, const SimAnswer &answer) {
    m_entries.insert(scope + '\n' + request.header("Idempotency-Key"), {fingerprint(request), answer});
}

} // namespace sim
