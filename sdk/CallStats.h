// The media statistics of one stream of a call, as last measured; SDK thread.
#pragma once

#include "sdk/Object.h"

#include <memory>
#include <string>

namespace tavrel {

// The simulated engine measures nothing by itself: the test control face sets the values
// and fires onStatsUpdated.
class CallStats : public Object {
public:
    enum class Type { Audio = 0, Video = 1, Text = 2 };
    static std::shared_ptr<CallStats> create(Type type);

    Type getType() const { return m_type; }
    float getUploadBandwidth() const { return m_upload; }
    float getDownloadBandwidth() const { return m_download; }
    float getSenderLossRate() const { return m_senderLoss; }
    float getReceiverLossRate() const { return m_receiverLoss; }
    float getJitterBufferSizeMs() const { return m_jitterMs; }
    float getRoundTripDelay() const { return m_rtt; }
    std::string getZrtpCipherAlgo() const { return m_zrtpCipher; }
    std::string getZrtpKeyAgreementAlgo() const { return m_zrtpKeyAgreement; }
    std::string getZrtpHashAlgo() const { return m_zrtpHash; }
    std::string getZrtpAuthTagAlgo() const { return m_zrtpAuthTag; }
    std::string getZrtpSasAlgo() const { return m_zrtpSas; }
    bool isZrtpKeyAgreementAlgoPostQuantum() const { return m_postQuantum; }

    // Set by the engine (or the test control face).
    void setBandwidth(float upload, float download) { m_upload = upload; m_download = download; }
    void setLossRates(float sender, float receiver) { m_senderLoss = sender; m_receiverLoss = receiver; }
    void setJitterBufferSizeMs(float ms) { m_jitterMs = ms; }
    void setRoundTripDelay(float seconds) { m_rtt = seconds; }
    void setZrtpAlgorithms(const std::string &cipher, const std::string &keyAgreement, const std::string &hash,
                           const std::string &authTag, const std::string &sas, bool postQuantum);

private:
    CallStats() = default;
    Type m_type = Type::Audio;
    float m_upload = 0, m_download = 0, m_senderLoss = 0, m_receiverLoss = 0, m_jitterMs = 0, m_rtt = 0;
    std::string m_zrtpCipher, m_zrtpKeyAgreement, m_zrtpHash, m_zrtpAuthTag, m_zrtpSas;
    bool m_postQuantum = false;
};

} // namespace tavrel
