#include "VoicemailDropCore.h"

#include <QJSEngine>

using namespace Qt::StringLiterals;

QSharedPointer<VoicemailDropCore> VoicemailDropCore::create(HttpTtsApi *api) {
    QSharedPointer<VoicemailDropCore> drop(new VoicemailDropCore(api), &QObject::deleteLater);
    QJSEngine::setObjectOwnership(drop.data(), QJSEngine::CppOwnership);
    return drop;
}

VoicemailDropCore::VoicemailDropCore(HttpTtsApi *api, QObject *parent)
    : QObject(parent), m_tts(new TtsComposerCore(api, this)) {
    QJSEngine::setObjectOwnership(m_tts, QJSEngine::CppOwnership);
}

void VoicemailDropCore::setRole(const QString &lineKey, const QString &role, bool available) {
    if (m_state != u"disabled"_s) {
        m_state = u"disabled"_s;
        emit stateChanged();
    }
    if (lineKey == m_lineKey && role == m_role && available == m_available)
        return;
    m_lineKey = lineKey;
    m_role = role;
    m_available = available;
    emit roleChanged();
}

bool VoicemailDropCore::drop(QObject *call) {
    if (!call)
        return false;
    qInfo().noquote() << u"[VoicemailDropCore]: no voicemail drop: the drop service is not part of this build"_s;
    return false;
}
