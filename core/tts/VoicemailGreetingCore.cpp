#include "VoicemailGreetingCore.h"

#include "core/voicemaildrop/VoicemailDropCore.h"

VoicemailGreetingCore::VoicemailGreetingCore(VoicemailDropCore *previewPlayer, HttpTtsApi *api, QObject *parent)
    : TtsComposerCore(api, parent), m_previewPlayer(previewPlayer) {
}

void VoicemailGreetingCore::setLineNumber(const QString &number) {
    if (number == m_lineNumber)
        return;
    m_lineNumber = number;
    emit lineChanged();
}

void VoicemailGreetingCore::setDisplayName(const QString &name) {
    if (name == m_displayName)
        return;
    m_displayName = name;
    emit lineChanged();
}

void VoicemailGreetingCore::setLoaded(bool loaded) {
    if (loaded == m_loaded)
        return;
    m_loaded = loaded;
    emit loadedChanged();
}

void VoicemailGreetingCore::reset() {
    setLoaded(false);
    forgetText();
}
