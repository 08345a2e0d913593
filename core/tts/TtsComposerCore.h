// A text-to-speech composer: the text, language and voice, the requests in flight with their
// progress clock, the preview and the user's error and notice texts; GUI thread.
#pragma once

#include "TtsApi.h"
#include "TtsPreviewBridge.h"

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QVariantList>
#include <vector>

// Talks to the service only through Tts::Api and plays previews through a Tts::PreviewPlayer
// (a Tts::PreviewBridge reports the playing state back). Only a ForDropMessage composer
// synthesises voice messages; the greeting editor derives from it as ForGreeting.
class TtsComposerCore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
    Q_PROPERTY(int maxChars READ maxChars CONSTANT)
    Q_PROPERTY(int remaining READ remaining NOTIFY changed)
    Q_PROPERTY(bool tooLong READ tooLong NOTIFY changed)
    Q_PROPERTY(QString placeholderHint READ placeholderHint NOTIFY changed)
    Q_PROPERTY(QVariantList voices READ voices NOTIFY voicesChanged)
    Q_PROPERTY(QStringList languages READ languages NOTIFY voicesChanged)
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY changed)
    Q_PROPERTY(QString voice READ voice WRITE setVoice NOTIFY changed)
    Q_PROPERTY(bool voicesLoaded READ voicesLoaded NOTIFY voicesChanged)
    Q_PROPERTY(bool voicesLoading READ voicesLoading NOTIFY voicesChanged)
    Q_PROPERTY(bool available READ available WRITE setAvailable NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(int elapsedSeconds READ elapsedSeconds NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString notice READ notice NOTIFY changed)
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(bool previewed READ previewed NOTIFY changed)
    Q_PROPERTY(bool previewPlaying READ previewPlaying NOTIFY changed)

public:
    enum class Purpose { ForGreeting = 0, ForDropMessage = 1 };
    // Preview and Synthesis go stale on an edit, a loss of availability or a reset;
    // GreetingChange is never cancelled.
    enum class Request { Preview = 0, Synthesis = 1, GreetingChange = 2 };
    struct Flight {
        int id = 0;
        Request kind = Request::Preview;
    };
    static constexpr int MaxChars = 600;
    static constexpr int TickMs = 500;

    // api and player are not owned and may be null.
    TtsComposerCore(Purpose purpose, Tts::Api *api, Tts::PreviewPlayer *player, QObject *parent = nullptr);
    ~TtsComposerCore() override;

    QString text() const { return m_text; }
    void setText(const QString &text);
    int maxChars() const { return MaxChars; }
    int remaining() const { return MaxChars - int(m_text.size()); }
    bool tooLong() const { return m_text.size() > MaxChars; }
    QString placeholderHint() const;
    QVariantList voices() const { return voicesFor(m_language); }
    QStringList languages() const { return m_languages; }
    QString language() const { return m_language; }
    void setLanguage(const QString &language);
    QString voice() const { return m_voice; }
    void setVoice(const QString &voice);
    bool voicesLoaded() const { return m_voicesLoaded; }
    bool voicesLoading() const { return m_voicesLoading; }
    bool available() const { return m_available; }
    void setAvailable(bool available);
    bool busy() const { return !m_flights.empty(); }
    int elapsedSeconds() const { return m_elapsedSeconds; }
    QString error() const { return m_error; }
    QString notice() const { return m_notice; }
    bool ready() const { return synthesisRefusal().isEmpty(); }
    bool previewed() const { return m_previewed; }
    bool previewPlaying() const { return m_previewPlaying; }
    Purpose purpose() const { return m_purpose; }
    Tts::Api *api() const { return m_api; }
    Tts::PreviewPlayer *previewPlayer() const { return m_player; }

    Q_INVOKABLE void loadVoices();
    // Whether a request was sent; a refusal sets the error.
    Q_INVOKABLE bool preview();
    Q_INVOKABLE void stopPreview();
    // Stops the preview when the view goes (its destroyed signal, in C++): a page showing the
    // composer runs no script of its own while it is torn down. Once per view.
    Q_INVOKABLE void stopPreviewWhenGone(QObject *view);
    Q_INVOKABLE bool synthesize();
    Q_INVOKABLE void clearError() { setError(QString()); }

    // Sign-out: stops the preview, cancels stale-able requests, forgets messages, text and the
    // voice list (the next line's platform may offer other voices).
    void forgetText();
    // The reason the text cannot be spoken now; empty when it can.
    QString synthesisRefusal() const;
    QVariantList voicesFor(const QString &language) const;
    QString firstVoice(const QString &language) const;
    bool hasVoice(const QString &voice) const;
    // Called by the preview bridge.
    void setPreviewState(bool playing, const QString &error);

signals:
    void changed();
    void voicesChanged();
    void previewReady(const QByteArray &wav);
    void wavReady(const QByteArray &wav);
    void failed(const QString &message);

protected:
    // After every edit of text, voice or language (and of the greeting type).
    virtual void onEdited() {}
    void edited();
    int begin(Request kind);
    bool settle(int id);
    bool running(int id) const;
    bool cancelFlights(bool previews, bool syntheses);
    bool cancelStaleableFlights() { return cancelFlights(true, true); }
    void setError(const QString &text);
    void setNotice(const QString &text);
    void clearMessages();
    void stopPlayback();
    // Forgets the loaded voices and the choice among them; a list still on its way is dropped.
    void forgetVoices();

private:
    // The refusals a preview and a synthesis share, in order: the client, the sign-in, the text and
    // voice; false with the error shown when one holds.
    bool mayAskPlatform();
    void tick();

    Tts::Api *m_api;
    Purpose m_purpose;
    Tts::PreviewPlayer *m_player;
    Tts::PreviewBridge *m_bridge;
    QString m_text;
    QString m_language;
    QString m_voice;
    QString m_error;
    QString m_notice;
    QVariantList m_allVoices;
    QStringList m_languages;
    std::vector<Flight> m_flights;
    bool m_available = false;
    bool m_previewed = false;
    bool m_previewPlaying = false;
    bool m_voicesLoaded = false;
    bool m_playbackOwned = false;
    bool m_voicesLoading = false;
    bool m_voicesWanted = false;
    QString m_lastVoicesError;
    int m_voicesGeneration = 0;
    int m_sequence = 0;
    int m_elapsedSeconds = 0;
    QElapsedTimer m_elapsedClock;
    QTimer m_ticker;
};
