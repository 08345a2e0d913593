#include "sdk/engine/MediaQuality.h"

#include <algorithm>
#include <cmath>

namespace tavrel {

namespace {
// Equipment impairment and packet-loss robustness (ITU-T G.113 Appendix I): G.711 with
// concealment; Opus at its wideband voice rates with in-band FEC, where G.113 has no value of
// its own, taken as robust as the best listed codecs.
struct Impairment {
    double ie;
    double bpl;
};

Impairment impairmentOf(const std::string &codec) {
    if (codec.rfind("opus/", 0) == 0)
        return {0.0, 34.0};
    return {0.0, 25.1};
}
} // namespace

double MediaQuality::rating(const std::string &codec, double lossPercent, double oneWayDelayMs) {
    const auto [ie, bpl] = impairmentOf(codec);
    const double ppl = std::clamp(std::isfinite(lossPercent) ? lossPercent : 100.0, 0.0, 100.0);
    const double ieEff = ie + (95.0 - ie) * ppl / (ppl + bpl);
    const double d = std::max(0.0, std::isfinite(oneWayDelayMs) ? oneWayDelayMs : 0.0);
    const double id = 0.024 * d + (d > 177.3 ? 0.11 * (d - 177.3) : 0.0);
    return 93.2 - id - ieEff;
}

float MediaQuality::scoreOfRating(double r) {
    if (r <= 0)
        return 1.0f;
    if (r >= 100)
        return 4.5f;
    return float(1.0 + 0.035 * r + r * (r - 60.0) * (100.0 - r) * 7e-6);
}

float MediaQuality::meanOpinionScore(const std::string &codec, double lossPercent, double oneWayDelayMs) {
    return scoreOfRating(rating(codec, lossPercent, oneWayDelayMs));
}

} // namespace tavrel
