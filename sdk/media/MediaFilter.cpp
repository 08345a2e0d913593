/*
 * Links filters into a graph, answers numbered method calls on them and works out the sound level
 * that reaches a filter. Neighbours point at each other without owning each other. While a ticker
 * runs sound through a filter, its pump thread uses that filter, so relinking or destroying it
 * stops the ticker first. Card readers and writers also watch their card's format and pass changes
 * on to the notify callbacks.
 */
#include "sdk/media/MediaFilter.h"

#include "sdk/media/MediaTicker.h"

#include <cmath>

namespace tavrel {

MediaFilter::MediaFilter(Kind kind, std::shared_ptr<SoundCard> card) : m_kind(kind), m_card(std::move(card)) {
    // A card's reader or writer reports the card's format changes.
    if (m_card && (m_kind == CardReader || m_kind == CardWriter))
        m_card->addFormatWatcher(this, [this]() { raise(kEventFormatChanged, nullptr); });
}

MediaFilter::~MediaFilter() {
    // Comes first because stopSound() joins the pump thread, whose chain holds a raw pointer to
    // this filter.
    if (m_driver)
        m_driver->stopSound();
    // The watcher captures this, and the card can outlive the filter through its other owners.
    if (m_card)
        m_card->removeFormatWatcher(this);
    // No neighbour keeps a link to a filter that is gone.
    if (m_upstream && m_upstream->m_downstream == this)
        m_upstream->m_downstream = nullptr;
    if (m_downstream && m_downstream->m_upstream == this)
        m_downstream->m_upstream = nullptr;
}

void MediaFilter::setUpstream(MediaFilter *upstream) {
    // stopSound() clears the driver of its whole chain, so filters that share a ticker stop it
    // only once.
    for (MediaFilter *touched : {this, m_upstream, upstream})
        if (touched && touched->m_driver)
            touched->m_driver->stopSound();
    if (m_upstream && m_upstream->m_downstream == this)
        m_upstream->m_downstream = nullptr;
    m_upstream = upstream;
    if (upstream)
        upstream->m_downstream = this;
}

// Walks upstream until a measuring volume filter or a card reader gives a level; a chain with
// neither reads -120 dB.
float MediaFilter::levelDb() const {
    // Real sound measured by a volume filter it runs through.
    if (const float measured = m_measuredDb; m_kind == Volume && measured != kNotMeasured)
        return measured;
    if (m_kind == CardReader) {
        if (!m_card || m_gain <= 0.0f)
            return -120.0f;
        // The gain is a linear factor and adds as decibels: a card at -20 dB with gain 0.5 gives
        // about -26 dB. log10 needs a positive gain, hence the test above.
        return std::max(-120.0f, m_card->captureLevelDb() + 20.0f * std::log10(m_gain));
    }
    return m_upstream ? m_upstream->levelDb() : -120.0f;
}

void MediaFilter::raise(unsigned int event, void *arg) {
    // Runs over a copy, since a callback may call addNotify() and reallocate the vector under the
    // loop.
    for (const auto &notify : std::vector(m_notifies))
        notify(*this, event, arg);
}

// The argument is untyped: the caller must pass a pointer to an int or a float, whichever the
// method reads or fills in.
int MediaFilter::callMethod(unsigned int method, void *arg) {
    if (!arg)
        return -1;
    auto asInt = [arg]() -> int & { return *static_cast<int *>(arg); };
    auto asFloat = [arg]() -> float & { return *static_cast<float *>(arg); };
    const bool card = m_kind == CardReader || m_kind == CardWriter;
    switch (method) {
    case GetSampleRate:
        if (card && m_card) {
            asInt() = m_card->sampleRate();
            return 0;
        }
        if (m_kind == Resampler) {
            asInt() = m_outRate;
            return 0;
        }
        return -1;
    case GetChannels:
        if (card && m_card) {
            asInt() = m_card->channels();
            return 0;
        }
        return -1;
    case SetInputRate:
    case SetOutputRate:
    case SetInputChannels:
    case SetOutputChannels:
        if (m_kind != Resampler)
            return -1;
        (method == SetInputRate ? m_inRate : method == SetOutputRate ? m_outRate
                                         : method == SetInputChannels ? m_inChannels
                                                                      : m_outChannels) = asInt();
        return 0;
    case ReaderSetGain:
    case WriterSetGain:
        // Readers and writers use the same m_gain field, so the kind has to match the method's
        // family. A running pump reads the gain anew for each frame.
        if (m_kind != (method == ReaderSetGain ? CardReader : CardWriter))
            return -1;
        m_gain = asFloat();
        return 0;
    case ReaderGetGain:
    case WriterGetGain:
        if (m_kind != (method == ReaderGetGain ? CardReader : CardWriter))
            return -1;
        asFloat() = m_gain.load();
        return 0;
    case VolumeGetLevel:
        if (m_kind != Volume)
            return -1;
        asFloat() = levelDb();
        return 0;
    case VolumeSetAgc:
        if (m_kind != Volume)
            return -1;
        m_agc = asInt();
        return 0;
    default: return -1;
    }
}

} // namespace tavrel
