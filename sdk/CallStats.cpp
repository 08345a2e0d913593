/*
 * Creates the statistics of one stream, whose type is fixed from then on, and stores the ZRTP
 * algorithm names in one call so that they change as a set.
 */
#include "sdk/CallStats.h"

namespace tavrel {

std::shared_ptr<CallStats> CallStats::create(Type type) {
    std::shared_ptr<CallStats> stats(new CallStats());
    stats->m_type = type;
    return stats;
}

void CallStats::setZrtpAlgorithms(const std::string &cipher, const std::string &keyAgreement, const std::string &hash,
                                  const std::string &authTag, const std::string &sas, bool postQuantum) {
    m_zrtpCipher = cipher;
    m_zrtpKeyAgreement = keyAgreement;
    m_zrtpHash = hash;
    m_zrtpAuthTag = authTag;
    m_zrtpSas = sas;
    m_postQuantum = postQuantum;
}

} // namespace tavrel
