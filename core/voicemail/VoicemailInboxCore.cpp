#include "VoicemailInboxCore.h"

namespace VoicemailInbox {

VoicemailInboxCore::VoicemailInboxCore(std::unique_ptr<IVoicemailApi> api, std::unique_ptr<Cache> cache,
                                       std::unique_ptr<IVoicemailAlert> alert, std::unique_ptr<IContactNames> names,
                                       PlayerFactory playerFactory, QObject *parent)
    : QObject(parent), m_api(std::move(api)), m_cache(std::move(cache)), m_alert(std::move(alert)),
      m_names(std::move(names)), m_playerFactory(std::move(playerFactory)) {
}

VoicemailInboxCore::~VoicemailInboxCore() = default;

void VoicemailInboxCore::setSession(const QString &key) {
    if (m_sessionKey == key)
        return;
    m_sessionKey = key;
    emit sessionKeyChanged();
}

void VoicemailInboxCore::refresh() {
    ++m_refreshCount;
}

void VoicemailInboxCore::onMissedCall() {
    if (!m_sessionKey.isEmpty())
        refresh();
}

void VoicemailInboxCore::onFocus() {
    ++m_focusCount;
}

void VoicemailInboxCore::setPrivacyMode(bool on) {
    if (m_privacyMode == on)
        return;
    m_privacyMode = on;
    emit privacyModeChanged();
}

IVoicemailPlayer *VoicemailInboxCore::player() {
    if (!m_player && m_playerFactory)
        m_player = m_playerFactory();
    return m_player.get();
}

} // namespace VoicemailInbox
