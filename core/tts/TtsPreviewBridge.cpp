/*
 * Merges two kinds of engine report, the answer to a start and the published state, into
 * setPreviewState calls on the current owner. playFor sets the owner and clears the flags of the
 * last round; whichever report settles the start first then goes out through deliver, which drops
 * repeats.
 */
#include "TtsPreviewBridge.h"

#include "TtsComposerCore.h"

namespace Tts {

bool PreviewBridge::play(const QByteArray &wav) {
    enginePlay(wav);
    return true;
}

void PreviewBridge::stop() {
    if (m_awaitingStart)
        m_stopRequested = true;
    engineStop();
}

void PreviewBridge::playFor(TtsComposerCore *composer, const QByteArray &wav) {
    // The former owner must be told before m_owner changes, because deliver reaches only the
    // current one.
    if (m_owner && m_owner != composer)
        m_owner->setPreviewState(false, QString());
    m_owner = composer;
    // Lets the first report of this round through even when it equals the last one of the round
    // before.
    m_delivered = false;
    m_awaitingStart = true;
    m_stopRequested = false;
    play(wav);
}

void PreviewBridge::deliver(bool playing, const QString &error) {
    if (m_delivered && playing == m_deliveredPlaying && error == m_deliveredError)
        return;
    m_deliveredPlaying = playing;
    m_deliveredError = error;
    m_delivered = true;
    if (m_owner)
        m_owner->setPreviewState(playing, error);
}

void PreviewBridge::started(bool ok, const QString &error) {
    const bool stopWanted = m_stopRequested;
    m_awaitingStart = false;
    if (stopWanted) {
        m_stopRequested = false;
        if (ok)
            return; // the stop decides: the preview never shows as playing
    }
    deliver(ok, error);
}

void PreviewBridge::statePublished(bool playing, const QString &error) {
    if (playing == m_publishedPlaying && error == m_publishedError)
        return;
    m_publishedPlaying = playing;
    m_publishedError = error;
    // While a start is pending, a publication that is neither playing nor an error may still
    // describe the time before it, so it settles nothing.
    if (m_awaitingStart) {
        if (playing) {
            m_awaitingStart = false;
            if (m_stopRequested)
                return;
        } else if (!error.isEmpty()) {
            m_awaitingStart = false;
        } else {
            return; // the start has not shown yet
        }
    } else if (m_stopRequested && playing) {
        return;
    }
    deliver(playing, error);
}

} // namespace Tts
