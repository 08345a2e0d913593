// The voicemail greeting editor of the signed-in line; GUI thread.
#pragma once

#include "core/tts/TtsComposerCore.h"

#include <QPointer>

class VoicemailDropCore;

// PLACEHOLDER of the voicemail subsystem's greeting editor: the line it edits for and its
// loaded state; fetching, saving, reverting and previewing greetings come with that subsystem.
class VoicemailGreetingCore : public TtsComposerCore {
    Q_OBJECT
    Q_PROPERTY(QString lineNumber READ lineNumber NOTIFY lineChanged)
    Q_PROPERTY(QString displayName READ displayName NOTIFY lineChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)

public:
    // The drop object plays the previews.
    VoicemailGreetingCore(VoicemailDropCore *previewPlayer, HttpTtsApi *api, QObject *parent = nullptr);

    VoicemailDropCore *previewPlayer() const { return m_previewPlayer.data(); }
    QString lineNumber() const { return m_lineNumber; }
    void setLineNumber(const QString &number);
    QString displayName() const { return m_displayName; }
    void setDisplayName(const QString &name);
    bool loaded() const { return m_loaded; }
    void setLoaded(bool loaded);

    // Forgets what was loaded and typed.
    void reset();

signals:
    void lineChanged();
    void loadedChanged();

private:
    QPointer<VoicemailDropCore> m_previewPlayer;
    QString m_lineNumber;
    QString m_displayName;
    bool m_loaded = false;
};
