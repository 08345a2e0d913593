/*
 * Plays the sound of a capture card straight to a playback card, as a microphone test. Sound runs
 * from the card reader through a volume filter, a resampler and a second volume filter to the card
 * writer, all driven by one ticker. The constructor builds this chain only when both cards are
 * found; start() and stop() then attach it to the ticker and detach it. The gain methods reach the
 * cards only while the chain runs. Taking it down has to stop the ticker before filters are
 * unlinked and destroyed.
 */
#include "SimpleCaptureGraph.h"

#include "sdk/Core.h"

#include <QDebug>

namespace KavodelUtils {

namespace {
// Method codes of the engine's filters; the low byte is the argument size.
constexpr unsigned int kGetSampleRate = 0x20104;
// All the codes here end in 04, so the variable whose address goes with them must be four bytes
// long, as the int and float locals below are. A wider or narrower type would not match.
constexpr unsigned int kGetChannels = 0x20504;
constexpr unsigned int kResamplerSetInputRate = 0x20004;
constexpr unsigned int kResamplerSetOutputRate = 0x20D04;
constexpr unsigned int kResamplerSetInputChannels = 0x20604;
constexpr unsigned int kResamplerSetOutputChannels = 0x21C04;
constexpr unsigned int kReaderGetGain = 0x40090104;
constexpr unsigned int kReaderSetGain = 0x40090004;
constexpr unsigned int kWriterGetGain = 0x400A0104;
constexpr unsigned int kWriterSetGain = 0x400A0004;
constexpr unsigned int kVolumeGetLevel = 0x2B0004;
constexpr unsigned int kVolumeEnableAgc = 0x2B0204;
// The level getCaptureVolume() reports when there is no volume filter to ask.
constexpr float kSilenceDb = -120.0f;
} // namespace

SimpleCaptureGraph::SimpleCaptureGraph(const std::shared_ptr<tavrel::Core> &core, const std::string &captureCardId,
                                       const std::string &playbackCardId)
    : m_captureCardId(captureCardId), m_playbackCardId(playbackCardId) {
    m_factory = core ? tavrel_core_get_kvd_factory(tavrel::toC(core.get())) : nullptr;
    KvdSndCardManager *manager = kvd_factory_get_snd_card_manager(m_factory);
    m_playbackCard = kvd_snd_card_manager_get_card(manager, m_playbackCardId.c_str());
    if (!m_playbackCard)
        qWarning().noquote() << QStringLiteral("Cannot get the playback card of the microphone test: %1")
                                    .arg(QString::fromStdString(m_playbackCardId));
    m_captureCard = kvd_snd_card_manager_get_card(manager, m_captureCardId.c_str());
    if (!m_captureCard)
        qWarning().noquote() << QStringLiteral("Cannot get the capture card of the microphone test: %1")
                                    .arg(QString::fromStdString(m_captureCardId));
    // With one card missing no filter or ticker is created here; the warnings above are the only
    // report to the caller.
    if (m_playbackCard && m_captureCard)
        init();
}

SimpleCaptureGraph::~SimpleCaptureGraph() {
    destroy();
}

// Creates only what does not exist yet, then sets up, links and leaves the chain stopped. Both
// cards must have been found before the call.
void SimpleCaptureGraph::init() {
    if (!m_captureSndCard) {
        m_captureSndCard = kvd_snd_card_create_reader(m_captureCard);
        // The callback keeps this object's address, so the graph must not move or go away while
        // the filter exists. The destructor destroys the filters first.
        kvd_filter_add_notify_callback(m_captureSndCard, &SimpleCaptureGraph::deviceNotifyCb, this, false);
    }
    if (!m_playbackSndCard) {
        m_playbackSndCard = kvd_snd_card_create_writer(m_playbackCard);
        kvd_filter_add_notify_callback(m_playbackSndCard, &SimpleCaptureGraph::deviceNotifyCb, this, false);
    }
    if (!m_captureVolume)
        m_captureVolume = kvd_factory_create_filter(m_factory, KVD_VOLUME_ID);
    if (!m_playbackVolume)
        m_playbackVolume = kvd_factory_create_filter(m_factory, KVD_VOLUME_ID);
    if (!m_resampler)
        m_resampler = kvd_factory_create_filter(m_factory, KVD_RESAMPLE_ID);

    // Needs the reader, the writer and the resampler, so it comes after their creation. Later
    // changes of format arrive through deviceNotifyCb().
    configureResampler();

    // Each link joins output 0 of one filter to input 0 of the next. destroy() undoes these same
    // four links, so a filter added here must be added there too.
    kvd_filter_link(m_captureSndCard, 0, m_captureVolume, 0);
    kvd_filter_link(m_captureVolume, 0, m_resampler, 0);
    kvd_filter_link(m_resampler, 0, m_playbackVolume, 0);
    kvd_filter_link(m_playbackVolume, 0, m_playbackSndCard, 0);

    int agc = 0; // the test plays what the microphone hears, no automatic gain
    kvd_filter_call_method(m_playbackVolume, kVolumeEnableAgc, &agc);
    if (!m_ticker)
        m_ticker = kvd_ticker_new();
    m_running = false;
}

// Asks the cards for their formats and makes the resampler bridge them. A microphone at 16000 Hz
// mono and a playback card at 48000 Hz stereo give an input of 16000 and 1 and an output of 48000
// and 2.
void SimpleCaptureGraph::configureResampler() {
    int captureRate = 0, playbackRate = 0, captureChannels = 0, playbackChannels = 0;
    kvd_filter_call_method(m_captureSndCard, kGetSampleRate, &captureRate);
    kvd_filter_call_method(m_playbackSndCard, kGetSampleRate, &playbackRate);
    kvd_filter_call_method(m_captureSndCard, kGetChannels, &captureChannels);
    kvd_filter_call_method(m_playbackSndCard, kGetChannels, &playbackChannels);
    kvd_filter_call_method(m_resampler, kResamplerSetInputRate, &captureRate);
    kvd_filter_call_method(m_resampler, kResamplerSetOutputRate, &playbackRate);
    kvd_filter_call_method(m_resampler, kResamplerSetInputChannels, &captureChannels);
    kvd_filter_call_method(m_resampler, kResamplerSetOutputChannels, &playbackChannels);
}

void SimpleCaptureGraph::deviceNotifyCb(void *userData, KvdFilter *, unsigned int id, void *) {
    // Both cards report here, and either change makes all four values be read again, so it does
    // not matter which card sent it. Other events are ignored.
    if (id == KVD_FILTER_OUTPUT_FMT_CHANGED)
        static_cast<SimpleCaptureGraph *>(userData)->configureResampler();
}

void SimpleCaptureGraph::start() {
    // A second start must not attach the chain twice, and without a reader there is nothing to
    // attach.
    if (m_running || !m_captureSndCard)
        return;
    m_running = true;
    // The reader is the source of the chain, so attaching it is enough for the ticker to run the
    // filters linked behind it.
    kvd_ticker_attach(m_ticker, m_captureSndCard);
}

void SimpleCaptureGraph::stop() {
    // Makes repeated calls harmless, such as the one destroy() makes on a chain that was never
    // started.
    if (!m_running)
        return;
    kvd_ticker_detach(m_ticker, m_captureSndCard);
    m_running = false;
}

void SimpleCaptureGraph::destroy() {
    // Comes first because the ticker must no longer run the filters while they are unlinked and
    // destroyed.
    stop();
    // A link is undone only when both its ends exist, which also covers a graph whose chain was
    // never built.
    if (m_playbackVolume && m_playbackSndCard)
        kvd_filter_unlink(m_playbackVolume, 0, m_playbackSndCard, 0);
    if (m_captureVolume && m_resampler)
        kvd_filter_unlink(m_captureVolume, 0, m_resampler, 0);
    if (m_resampler && m_playbackVolume)
        kvd_filter_unlink(m_resampler, 0, m_playbackVolume, 0);
    if (m_captureSndCard && m_captureVolume)
        kvd_filter_unlink(m_captureSndCard, 0, m_captureVolume, 0);
    // The loop goes over the addresses of the members so that it can null the members themselves.
    // A second destroy() then finds nothing to free, and init() would create new filters.
    for (KvdFilter **filter : {&m_playbackVolume, &m_captureVolume, &m_resampler, &m_playbackSndCard, &m_captureSndCard}) {
        if (*filter)
            kvd_filter_destroy(*filter);
        *filter = nullptr;
    }
    if (m_ticker)
        kvd_ticker_destroy(m_ticker);
    m_ticker = nullptr;
}

// Gives 0 while the test is stopped, which looks the same as a real gain of 0.
float SimpleCaptureGraph::getCaptureGain() const {
    float gain = 0.0f;
    if (m_running && m_captureSndCard)
        kvd_filter_call_method(m_captureSndCard, kReaderGetGain, &gain);
    return gain;
}

void SimpleCaptureGraph::setCaptureGain(float gain) {
    // While the test is stopped the value is dropped, not kept for the next start, so callers set
    // the gain after start().
    if (m_running && m_captureSndCard)
        kvd_filter_call_method(m_captureSndCard, kReaderSetGain, &gain);
}

float SimpleCaptureGraph::getPlaybackGain() const {
    float gain = 0.0f;
    // Same rule as for the capture gain: the writer is asked only while running, otherwise the
    // answer is 0.
    if (m_running && m_playbackSndCard)
        kvd_filter_call_method(m_playbackSndCard, kWriterGetGain, &gain);
    return gain;
}

void SimpleCaptureGraph::setPlaybackGain(float gain) {
    // Needs a running test too; an earlier call leaves the card's gain as it was.
    if (m_running && m_playbackSndCard)
        kvd_filter_call_method(m_playbackSndCard, kWriterSetGain, &gain);
}

float SimpleCaptureGraph::getCaptureVolume() const {
    float level = kSilenceDb;
    // Unlike the gains this does not need a running test, only the filter. The level is taken
    // between the reader and the resampler, so the playback side does not affect it.
    if (m_captureVolume)
        kvd_filter_call_method(m_captureVolume, kVolumeGetLevel, &level);
    return level;
}

} // namespace KavodelUtils
