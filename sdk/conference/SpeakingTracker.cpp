/*
 * Derives from level reports who is speaking and which one talker is active. update smooths the
 * level, marks the voice, then runs expire before elect, because only entries still speaking may
 * be elected. The returned changes cover speaking alone, not a new m_active.
 */
#include "sdk/conference/SpeakingTracker.h"

namespace tavrel {

std::vector<SpeakingTracker::Change> SpeakingTracker::update(Key key, float dbfs, int64_t nowMs) {
    std::vector<Change> changes;
    auto [it, fresh] = m_entries.try_emplace(key);
    Entry &entry = it->second;
    // A short average: one loud click does not outweigh a talker, yet a new talker shows
    // within a few frames.
    entry.level = fresh ? dbfs : entry.level * 0.7f + dbfs * 0.3f;
    // The raw level decides here, not the average, so speaking starts with the first loud report.
    if (dbfs > kVoiceDbfs) {
        entry.lastLoudMs = nowMs;
        if (!entry.speaking) {
            entry.speaking = true;
            changes.push_back({key, true});
        }
    }
    expire(nowMs, changes);
    elect(nowMs);
    return changes;
}

std::vector<SpeakingTracker::Change> SpeakingTracker::forget(Key key) {
    std::vector<Change> changes;
    auto it = m_entries.find(key);
    if (it == m_entries.end())
        return changes;
    if (it->second.speaking)
        changes.push_back({key, false});
    m_entries.erase(it);
    // No successor is chosen here; the next update elects the loudest speaker without the
    // kSwitchMs wait.
    if (m_active == key)
        m_active = nullptr;
    if (m_candidate == key)
        m_candidate = nullptr;
    return changes;
}

bool SpeakingTracker::isSpeaking(Key key) const {
    auto it = m_entries.find(key);
    return it != m_entries.end() && it->second.speaking;
}

// Checks all entries, so one whose reports have stopped is ended by the updates of others.
void SpeakingTracker::expire(int64_t nowMs, std::vector<Change> &changes) {
    for (auto &[key, entry] : m_entries)
        if (entry.speaking && nowMs - entry.lastLoudMs > kHoldMs) {
            entry.speaking = false;
            changes.push_back({key, false});
        }
}

void SpeakingTracker::elect(int64_t nowMs) {
    Key loudest = nullptr;
    float best = -1000.0f;
    for (const auto &[key, entry] : m_entries)
        if (entry.speaking && entry.level > best) {
            best = entry.level;
            loudest = key;
        }
    // When nobody speaks, the last active talker stays.
    if (!loudest || loudest == m_active) {
        m_candidate = nullptr;
        return;
    }
    // A different loudest talker restarts the wait: it must lead for kSwitchMs without a break to
    // replace the active one.
    if (loudest != m_candidate) {
        m_candidate = loudest;
        m_candidateSinceMs = nowMs;
    }
    if (!m_active || nowMs - m_candidateSinceMs >= kSwitchMs) {
        m_active = loudest;
        m_candidate = nullptr;
    }
}

} // namespace tavrel
