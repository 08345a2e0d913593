// Who speaks and who is the active speaker, from measured sound levels, held so it does not flicker.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

namespace tavrel {

// Fed one level per device and frame (any thread's figures, handed over on the SDK thread).
// A device speaks from its first frame above the voice threshold until it has stayed below
// it for the hold time; the active speaker is the loudest speaking device once it has been
// the loudest for the switch time, and stays so while nobody else wins (a pause of the one
// speaking keeps it active).
class SpeakingTracker {
public:
    using Key = const void *;
    static constexpr float kVoiceDbfs = -40.0f;
    static constexpr int64_t kHoldMs = 600;
    static constexpr int64_t kSwitchMs = 300;

    struct Change {
        Key key = nullptr;
        bool speaking = false;
    };

    // The speaking flags that changed with this level, in key order.
    std::vector<Change> update(Key key, float dbfs, int64_t nowMs);
    // A device that stops sending (held, gone): silent at once, and never the active speaker.
    std::vector<Change> forget(Key key);
    Key activeSpeaker() const { return m_active; }
    bool isSpeaking(Key key) const;

private:
    struct Entry {
        float level = -120.0f; // smoothed, dBFS
        int64_t lastLoudMs = -1;
        bool speaking = false;
    };
    void expire(int64_t nowMs, std::vector<Change> &changes);
    void elect(int64_t nowMs);

    std::map<Key, Entry> m_entries;
    Key m_active = nullptr;
    Key m_candidate = nullptr;
    int64_t m_candidateSinceMs = 0;
};

} // namespace tavrel
