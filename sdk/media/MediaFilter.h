// One filter of a media graph: sound-card reader or writer, volume meter/gain, resampler; SDK thread.
#pragma once

#include "sdk/media/SoundCard.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace tavrel {

class MediaTicker;

// Method ids carry the filter family in the high bits and the size of the argument in the
// low byte, as the flat interface passes them; callMethod answers 0 when the filter knows
// the method and -1 otherwise.
class MediaFilter {
public:
    enum Kind : int { Resampler = 0x29, Volume = 0x2B, CardReader = 0x2000, CardWriter = 0x2001 };
    // Events a filter reports to its notify callbacks.
    static constexpr unsigned int kEventFormatChanged = 0x20000;

    enum Method : unsigned int {
        GetSampleRate = 0x20104,
        GetChannels = 0x20504,
        SetInputRate = 0x20004,
        SetOutputRate = 0x20D04,
        SetInputChannels = 0x20604,
        SetOutputChannels = 0x21C04,
        ReaderSetGain = 0x40090004,
        ReaderGetGain = 0x40090104,
        WriterSetGain = 0x400A0004,
        WriterGetGain = 0x400A0104,
        VolumeGetLevel = 0x2B0004,
        VolumeSetAgc = 0x2B0204
    };

    using Notify = std::function<void(MediaFilter &filter, unsigned int event, void *arg)>;

    MediaFilter(Kind kind, std::shared_ptr<SoundCard> card = nullptr);
    ~MediaFilter();
    MediaFilter(const MediaFilter &) = delete;
    MediaFilter &operator=(const MediaFilter &) = delete;

    Kind kind() const { return m_kind; }
    std::shared_ptr<SoundCard> card() const { return m_card; }
    int callMethod(unsigned int method, void *arg);
    void addNotify(Notify notify) { m_notifies.push_back(std::move(notify)); }
    // Tells the callbacks (the card's format changed ...).
    void raise(unsigned int event, void *arg);

    // Links from this filter's output to the next one's input; the graph checks the pins.
    // Relinking a filter that sound runs through stops that sound.
    void setUpstream(MediaFilter *upstream);
    MediaFilter *upstream() const { return m_upstream; }
    MediaFilter *downstream() const { return m_downstream; }
    // The level that reaches this filter in dB: the reader's card level with its gain.
    float levelDb() const;
    float gain() const { return m_gain; }

    // While a ticker runs real sound through the filter (see MediaTicker): the ticker to stop
    // when the filter changes or goes, and what a volume filter measured (pump thread).
    void setDriver(MediaTicker *ticker) { m_driver = ticker; }
    void setMeasuredLevelDb(float db) { m_measuredDb = db; }
    int inputRate() const { return m_inRate; }
    int outputRate() const { return m_outRate; }
    int inputChannels() const { return m_inChannels; }
    int outputChannels() const { return m_outChannels; }

private:
    Kind m_kind;
    std::shared_ptr<SoundCard> m_card;
    std::vector<Notify> m_notifies;
    static constexpr float kNotMeasured = 1.0e9f;

    MediaFilter *m_upstream = nullptr;
    MediaFilter *m_downstream = nullptr;
    MediaTicker *m_driver = nullptr;
    // Set on the SDK thread, read by the pump thread of a ticker running sound.
    std::atomic<float> m_gain{1.0f};
    std::atomic<float> m_measuredDb{kNotMeasured};
    int m_agc = 0;
    int m_inRate = 8000, m_outRate = 8000, m_inChannels = 1, m_outChannels = 1;
};

} // namespace tavrel
