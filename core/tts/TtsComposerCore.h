// A text-to-speech composer: the text being written and the voices to speak it; GUI thread.
#pragma once

#include "core/tts/HttpTtsApi.h"

#include <QObject>
#include <QVariantList>

// PLACEHOLDER of the voicemail subsystem's composer: availability, text and the voice list;
// synthesis and preview come with that subsystem.
class TtsComposerCore : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool available READ available NOTIFY availableChanged)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QVariantList voices READ voices NOTIFY voicesChanged)

public:
    explicit TtsComposerCore(HttpTtsApi *api, QObject *parent = nullptr);

    HttpTtsApi *api() const { return m_api; }
    bool available() const { return m_available; }
    // Unavailable: no platform session for the line, nothing is asked of the platform.
    void setAvailable(bool available);
    QString text() const { return m_text; }
    void setText(const QString &text);
    QVariantList voices() const { return m_voices; }

    // Asks the platform for the voices while available.
    Q_INVOKABLE void loadVoices();
    // Forgets the text and the loaded voices (sign-out: nothing of the user stays on screen).
    void forgetText();

signals:
    void availableChanged();
    void textChanged();
    void voicesChanged();

protected:
    quint64 generation() const { return m_generation; }

private:
    HttpTtsApi *m_api;
    bool m_available = false;
    QString m_text;
    QVariantList m_voices;
    // Answers asked for before forgetText or a change of availability are dropped.
    quint64 m_generation = 0;
};
