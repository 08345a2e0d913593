/*
 * Answers requests under /phone with the edge list, its signature, update envelopes and packages,
 * all taken from the shared PlatformSim. A path outside /phone gives nullopt, while a path under
 * it always gets an answer, with 404 as the last resort.
 */
#include "sim/ReleaseService.h"

#include "sim/PlatformSim.h"
#include "sim/SimGuard.h"

using namespace Qt::StringLiterals;

namespace sim {

std::optional<SimAnswer> ReleaseService::handle(const SimRequest &r) {
    if (r.segments.isEmpty() || r.segments[0] != u"phone"_s) return std::nullopt;
    if (auto refused = SimGuard::methods(r, {"GET", "HEAD"})) return *refused;
    if (r.matches({u"phone"_s, u"edges.json"_s}))
        return SimAnswer::bytes(200, "application/json", m_sim.edgeListDocument());
    if (r.matches({u"phone"_s, u"edges.json.sig"_s}))
        return SimAnswer::bytes(200, "text/plain", m_sim.edgeListSignature());
    if (r.matches({u"phone"_s, u"*"_s, u"latest.json"_s})) {
        const QString channel = r.segments[1];
        if (!m_sim.world().releases.contains(channel)) return SimGuard::notFound();
        return SimAnswer::bytes(200, "application/json", m_sim.updateEnvelope(channel))
            .withHeader("Cache-Control", "no-cache");
    }
    if (r.matches({u"phone"_s, u"packages"_s, u"*"_s})) {
        // The whole path is compared with the package path of each release, and the package is
        // then fetched by channel key, so the file name in the request never selects a file
        // itself.
        for (auto it = m_sim.world().releases.cbegin(); it != m_sim.world().releases.cend(); ++it) {
            if (m_sim.updatePackagePath(it.key()) == r.path)
                return SimAnswer::bytes(200, "application/octet-stream", m_sim.updatePackage(it.key()));
        }
        return SimGuard::notFound();
    }
    return SimGuard::notFound();
}

} // namespace sim
