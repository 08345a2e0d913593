// A call's listening quality as a mean opinion score, by a simplified E-model (ITU-T G.107); any thread.
#pragma once

#include <string>

namespace tavrel {

// R = 93.2 - Id - Ie,eff with the delay impairment Id of the one-way delay and the
// equipment impairment Ie,eff of the codec under random packet loss; echo, noise and
// advantage terms are left at their defaults. The score is the G.107 mapping of R (1 to 4.5).
class MediaQuality {
public:
    // The codec as the SDP names it ("PCMU/8000" ...); loss in percent; delay in ms.
    static float meanOpinionScore(const std::string &codec, double lossPercent, double oneWayDelayMs);
    static double rating(const std::string &codec, double lossPercent, double oneWayDelayMs);
    static float scoreOfRating(double r);
};

} // namespace tavrel
