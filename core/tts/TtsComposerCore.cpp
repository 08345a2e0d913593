#include "TtsComposerCore.h"

#include <QPointer>

TtsComposerCore::TtsComposerCore(HttpTtsApi *api, QObject *parent) : QObject(parent), m_api(api) {
}

void TtsComposerCore::setAvailable(bool available) {
    if (available == m_available)
        return;
    m_available = available;
    ++m_generation;
    emit availableChanged();
}

void TtsComposerCore::setText(const QString &text) {
    if (text == m_text)
        return;
    m_text = text;
    emit textChanged();
}

void TtsComposerCore::loadVoices() {
    if (!m_available || !m_api)
        return;
    const quint64 generation = m_generation;
    const QPointer<TtsComposerCore> self = this;
    m_api->fetchVoices([self, generation](bool ok, const QJsonArray &voices) {
        if (!ok || !self || generation != self->m_generation)
            return;
        self->m_voices = voices.toVariantList();
        emit self->voicesChanged();
    });
}

void TtsComposerCore::forgetText() {
    ++m_generation;
    setText(QString());
    if (!m_voices.isEmpty()) {
        m_voices.clear();
        emit voicesChanged();
    }
}
