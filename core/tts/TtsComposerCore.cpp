/*
 * Holds the text, language and voice of a composer, and turns them into previews or a finished WAV
 * through Tts::Api. Each request gets an id from begin() and an entry in m_flights; its reply
 * counts only while that entry exists, so dropping the entry is how an edit, a stop or a sign-out
 * cancels it. The voice list is guarded separately, by a generation number that forgetVoices()
 * raises. Playback is stopped only when this composer owns it, as m_playbackOwned records. Changes
 * reach the view through changed() and voicesChanged().
 */
#include "TtsComposerCore.h"

#include "TtsData.h"
#include "TtsWav.h"

#include "model/voicemail/Store.h"

#include <QPointer>

using namespace Qt::StringLiterals;

// The cast gives null when the player is null or does not implement Tts::PreviewBridge; preview()
// then falls back on the plain play().
TtsComposerCore::TtsComposerCore(Purpose purpose, Tts::Api *api, Tts::PreviewPlayer *player, QObject *parent)
    : QObject(parent), m_api(api), m_purpose(purpose), m_player(player),
      m_bridge(dynamic_cast<Tts::PreviewBridge *>(player)) {
    m_ticker.setInterval(TickMs);
    m_ticker.setTimerType(Qt::PreciseTimer);
    connect(&m_ticker, &QTimer::timeout, this, &TtsComposerCore::tick);
}

TtsComposerCore::~TtsComposerCore() = default;

// Messages -----------------------------------------------------------------------------------

void TtsComposerCore::setError(const QString &text) {
    if (text == m_error)
        return;
    m_error = text;
    // A new error replaces the notice, as setNotice() does the other way round; clearing one
    // message leaves the other alone.
    if (!text.isEmpty())
        m_notice.clear();
    emit changed();
}

void TtsComposerCore::setNotice(const QString &text) {
    if (text == m_notice)
        return;
    m_notice = text;
    if (!text.isEmpty())
        m_error.clear();
    emit changed();
}

// Silent, unlike the two setters; forgetText(), for example, emits changed once its other fields
// are reset.
void TtsComposerCore::clearMessages() {
    m_error.clear();
    m_notice.clear();
}

// Requests in flight -------------------------------------------------------------------------

int TtsComposerCore::begin(Request kind) {
    // The counter only grows, so a late reply can never match the id of a newer request.
    ++m_sequence;
    m_flights.push_back({m_sequence, kind});
    // The clock restarts with each request, so the seconds shown belong to the latest one.
    m_elapsedSeconds = 0;
    m_elapsedClock.restart();
    // Starting a running timer again would restart its interval, hence the test.
    if (!m_ticker.isActive())
        m_ticker.start();
    emit changed();
    return m_sequence;
}

// Ends a flight exactly once. False means it was cancelled or already settled, and the caller must
// then ignore the reply.
bool TtsComposerCore::settle(int id) {
    const auto it = std::find_if(m_flights.begin(), m_flights.end(), [id](const Flight &f) { return f.id == id; });
    if (it == m_flights.end())
        return false;
    m_flights.erase(it);
    if (m_flights.empty())
        m_ticker.stop();
    emit changed();
    return true;
}

// Asks the same question as settle() but leaves the flight in place, for a caller that must stay
// busy while it handles the reply.
bool TtsComposerCore::running(int id) const {
    return std::any_of(m_flights.begin(), m_flights.end(), [id](const Flight &f) { return f.id == id; });
}

// Only the entries go; the request itself runs on and its reply is ignored. With one preview and
// one synthesis in flight, (true, false) leaves one entry, keeps the ticker running and returns
// true. No signal is sent from here, so callers emit changed themselves.
bool TtsComposerCore::cancelFlights(bool previews, bool syntheses) {
    const auto before = m_flights.size();
    std::erase_if(m_flights, [previews, syntheses](const Flight &f) {
        return (previews && f.kind == Request::Preview) || (syntheses && f.kind == Request::Synthesis);
    });
    if (m_flights.empty())
        m_ticker.stop();
    return m_flights.size() != before;
}

void TtsComposerCore::tick() {
    // Read from the clock and not counted by ticks, so a late tick loses nothing; 2999 ms still
    // shows 2.
    m_elapsedSeconds = int(m_elapsedClock.elapsed() / 1000);
    emit changed();
}

// Edits --------------------------------------------------------------------------------------

void TtsComposerCore::edited() {
    ++m_sequence;
    // A preview heard earlier no longer matches what would be sent now.
    m_previewed = false;
    // The notice appears only if a request was really dropped; ordinary typing shows nothing.
    if (cancelStaleableFlights())
        setNotice(tr("Text changed. Preview again."));
    stopPlayback();
    onEdited();
}

void TtsComposerCore::setText(const QString &text) {
    // Setting the same text again must not reach edited(), which would cancel a preview and stop
    // its sound.
    if (text == m_text)
        return;
    m_text = text;
    edited();
    emit changed();
}

void TtsComposerCore::setVoice(const QString &voice) {
    // Only a voice of the current language is taken, so every choice is refused until the list has
    // loaded.
    if (voice == m_voice || !hasVoice(voice))
        return;
    m_voice = voice;
    edited();
    emit changed();
}

void TtsComposerCore::setLanguage(const QString &language) {
    if (language == m_language || !m_languages.contains(language))
        return;
    m_language = language;
    // Runs after m_language is set, because hasVoice() compares with it. A voice that the new
    // language lacks gives way to that language's first one.
    if (!hasVoice(m_voice))
        m_voice = firstVoice(language);
    edited();
    emit changed();
    emit voicesChanged();
}

void TtsComposerCore::forgetText() {
    stopPreview();
    // Done before edited() so that its own cancel finds nothing left and does not put up the "Text
    // changed" notice after the messages were cleared.
    cancelStaleableFlights();
    clearMessages();
    m_text.clear();
    edited();
    forgetVoices();
    emit changed();
}

void TtsComposerCore::forgetVoices() {
    // Makes the reply of a load still under way stale; otherwise it would fill the list again
    // after this reset.
    ++m_voicesGeneration;
    m_allVoices.clear();
    m_languages.clear();
    m_language.clear();
    m_voice.clear();
    m_voicesLoaded = false;
    // Reset too, since the stale reply returns before it could do so, and loadVoices() would then
    // refuse for good.
    m_voicesLoading = false;
    m_voicesWanted = false;
    m_lastVoicesError.clear();
    emit voicesChanged();
}

// Voices -------------------------------------------------------------------------------------

QVariantList TtsComposerCore::voicesFor(const QString &language) const {
    QVariantList found;
    for (const QVariant &voice : m_allVoices)
        if (voice.toMap().value(u"language"_s).toString() == language)
            found << voice;
    return found;
}

QString TtsComposerCore::firstVoice(const QString &language) const {
    const QVariantList voices = voicesFor(language);
    // An empty id stands for a language without voices, and synthesisRefusal() then asks for a
    // voice.
    return voices.isEmpty() ? QString() : voices.first().toMap().value(u"id"_s).toString();
}

bool TtsComposerCore::hasVoice(const QString &voice) const {
    return std::any_of(m_allVoices.begin(), m_allVoices.end(), [this, &voice](const QVariant &v) {
        const QVariantMap map = v.toMap();
        // Id and language must both match: an "a" listed only under "en" is not found while "de"
        // is selected.
        return map.value(u"id"_s).toString() == voice && map.value(u"language"_s).toString() == m_language;
    });
}

void TtsComposerCore::setAvailable(bool available) {
    if (available == m_available)
        return;
    m_available = available;
    // Text and voices are kept when the service goes away; only requests and sound end.
    if (!available) {
        cancelStaleableFlights();
        stopPlayback();
    } else if (m_voicesWanted) {
        // Makes up for a loadVoices() call that came too early.
        loadVoices();
    }
    emit changed();
}

void TtsComposerCore::loadVoices() {
    // One load at a time, and none after a success. A failed load leaves m_voicesLoaded false, so
    // a later call tries again.
    if (!m_api || m_voicesLoaded || m_voicesLoading)
        return;
    if (!m_available) {
        m_voicesWanted = true;
        return;
    }
    m_voicesLoading = true;
    m_voicesWanted = false;
    emit voicesChanged();
    // The callback may come after this composer is deleted; the guarded pointer is null by then.
    const QPointer<TtsComposerCore> self = this;
    const int generation = m_voicesGeneration;
    m_api->voices([self, generation](const Tts::Result &result) {
        if (!self || generation != self->m_voicesGeneration)
            return;
        self->m_voicesLoading = false;
        if (!result.ok) {
            // Remembered so that a later success can take back this very message.
            self->m_lastVoicesError = result.message;
            self->setError(result.message);
            emit self->voicesChanged();
            return;
        }
        self->m_allVoices.clear();
        self->m_languages.clear();
        for (const Tts::Voice &voice : Tts::parseVoices(result.json)) {
            if (!self->m_languages.contains(voice.language))
                self->m_languages << voice.language;
            self->m_allVoices << QVariantMap{{u"id"_s, voice.id},
                                             {u"label"_s, voice.name + u" ("_s + voice.language + u')'},
                                             {u"language"_s, voice.language},
                                             {u"name"_s, voice.name},
                                             {u"gender"_s, voice.gender}};
        }
        // A selected language that is still offered survives the load; otherwise the first in the
        // order of the reply is taken. This has to precede the voice check, which depends on it.
        if (!self->m_languages.contains(self->m_language))
            self->m_language = self->m_languages.isEmpty() ? QString() : self->m_languages.first();
        if (!self->hasVoice(self->m_voice))
            self->m_voice = self->firstVoice(self->m_language);
        self->m_voicesLoaded = true;
        // Clears the error only if it is still the one from a failed load; an error set since then
        // by a preview stays.
        if (!self->m_lastVoicesError.isEmpty() && self->m_lastVoicesError == self->m_error)
            self->setError(QString());
        self->m_lastVoicesError.clear();
        emit self->voicesChanged();
        emit self->changed();
    });
}

// Refusals -----------------------------------------------------------------------------------

QString TtsComposerCore::placeholderHint() const {
    const QStringList found = TtsWav::placeholders(m_text);
    if (found.isEmpty())
        return QString();
    return tr("Replace %1 with your words.").arg(found.join(u", "_s));
}

QString TtsComposerCore::synthesisRefusal() const {
    if (m_text.trimmed().isEmpty())
        return tr("Type the text first.");
    // Counts UTF-16 units of the untrimmed text, so outer spaces count and an emoji usually takes
    // two or more. Exactly MaxChars passes.
    if (m_text.size() > MaxChars)
        return tr("The text is longer than %1 characters.").arg(MaxChars);
    if (!TtsWav::placeholders(m_text).isEmpty())
        return placeholderHint();
    // The one way to an empty result, which means that nothing stands against the request.
    if (m_voicesLoaded && !m_voice.isEmpty())
        return QString();
    return tr("Pick a voice first.");
}

// Preview and synthesis ----------------------------------------------------------------------

bool TtsComposerCore::mayAskPlatform() {
    // Checks run from the service to the session to the text, and only the first obstacle is
    // shown: a signed-out user with no text is asked to sign in.
    if (!m_api) {
        setError(tr("This service is not available."));
        return false;
    }
    if (!m_available) {
        setError(tr("Sign in to use AI voices."));
        return false;
    }
    if (const QString refusal = synthesisRefusal(); !refusal.isEmpty()) {
        setError(refusal);
        return false;
    }
    return true;
}

bool TtsComposerCore::preview() {
    // A busy composer refuses silently, while mayAskPlatform() leaves an error to show.
    if (busy() || !mayAskPlatform())
        return false;
    const int id = begin(Request::Preview);
    clearMessages();
    const QPointer<TtsComposerCore> self = this;
    m_api->preview(m_text, m_voice, m_language, [self, id](const Tts::Result &result) {
        // Settling first drops the reply of a cancelled preview and ends this flight before any
        // handler runs.
        if (!self || !self->settle(id))
            return;
        const std::optional<QByteArray> wav = result.ok ? TtsWav::fromResponse(result.body) : std::nullopt;
        if (wav) {
            self->m_previewed = true;
            emit self->previewReady(*wav);
            // Tested again because handlers of previewReady have just run and may have made the
            // service unavailable.
            if (self->m_player && self->m_available) {
                // Set before the sound starts, so a stopPlayback() during the start already takes
                // effect.
                self->m_playbackOwned = true;
                if (self->m_bridge)
                    self->m_bridge->playFor(self, *wav);
                else
                    self->m_player->play(*wav);
            }
            emit self->changed();
            return;
        }
        // A successful reply without usable WAV data has no message of its own, so one is
        // supplied.
        self->setError(result.ok ? tr("The voice message could not be created. Try again.") : result.message);
        emit self->failed(self->m_error);
    });
    return true;
}

bool TtsComposerCore::synthesize() {
    if (m_purpose != Purpose::ForDropMessage || busy() || !mayAskPlatform())
        return false;
    const int id = begin(Request::Synthesis);
    clearMessages();
    const QPointer<TtsComposerCore> self = this;
    m_api->dropMessage(m_text, m_voice, m_language, [self, id](const Tts::Result &result) {
        if (!self || !self->running(id))
            return;
        const std::optional<QByteArray> wav = result.ok ? TtsWav::fromResponse(result.body) : std::nullopt;
        // A duration of zero or less counts as a failure even though the request itself succeeded.
        if (wav && Voicemail::Store::wavDuration(*wav) > 0) {
            // Still busy inside the handlers: a save cannot start a second synthesis meanwhile.
            emit self->wavReady(*wav);
            // A handler of wavReady may have deleted the composer.
            if (self)
                self->settle(id);
            return;
        }
        // The flight ends before the error is announced, so handlers of failed no longer find this
        // request running.
        self->settle(id);
        self->setError(result.ok ? tr("The voice message is not a valid WAV of at most 60 seconds, so it was not saved.")
                                 : result.message);
        emit self->failed(self->m_error);
    });
    return true;
}

void TtsComposerCore::stopPreview() {
    // Only previews are dropped; a synthesis under way still delivers its WAV.
    if (cancelFlights(true, false))
        emit changed();
    stopPlayback();
}

void TtsComposerCore::stopPreviewWhenGone(QObject *view) {
    // The unique connection lets a view register repeatedly and still cause one call.
    if (view)
        connect(view, &QObject::destroyed, this, &TtsComposerCore::stopPreview, Qt::UniqueConnection);
}

void TtsComposerCore::stopPlayback() {
    // Sound that this composer did not start, or that has already ended, is left alone.
    if (!m_player || !m_playbackOwned)
        return;
    // Cleared before stop(), so a call that comes back here from the player returns at once.
    m_playbackOwned = false;
    m_player->stop();
}

void TtsComposerCore::setPreviewState(bool playing, const QString &error) {
    // Ownership follows the reported state: once the sound has ended, a later edit does not stop
    // the player.
    m_playbackOwned = playing;
    const bool playingChanged = playing != m_previewPlaying;
    m_previewPlaying = playing;
    // An error is announced even if playing did not change; a repeated state without one emits
    // nothing.
    if (!error.isEmpty()) {
        m_error = error;
        emit changed();
    } else if (playingChanged) {
        emit changed();
    }
}
