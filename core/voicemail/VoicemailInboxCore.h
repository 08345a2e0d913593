// The voicemail inbox of the signed-in line, behind the Voicemail tab; GUI thread.
// PLACEHOLDER of the voicemail inbox object: it owns what its host hands it (REST client,
// cache, alert, contact names, player factory), keeps the line's session key and the privacy
// mode and counts the refreshes it is asked for, but polls, merges, announces and plays nothing
// yet. The inbox proper replaces it behind the same constructor and operations.
#pragma once

#include "Cache.h"
#include "IContactNames.h"
#include "IVoicemailAlert.h"
#include "IVoicemailApi.h"
#include "IVoicemailPlayer.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace VoicemailInbox {

class VoicemailInboxCore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString sessionKey READ sessionKey NOTIFY sessionKeyChanged)
    Q_PROPERTY(bool privacyMode READ privacyMode WRITE setPrivacyMode NOTIFY privacyModeChanged)
    // PLACEHOLDER of the inbox's count of unheard voicemails, for the rail's badge: none is
    // counted until the inbox lists its messages.
    Q_PROPERTY(int unreadCount READ unreadCount NOTIFY unreadCountChanged)

public:
    using PlayerFactory = std::function<std::unique_ptr<IVoicemailPlayer>()>;

    VoicemailInboxCore(std::unique_ptr<IVoicemailApi> api, std::unique_ptr<Cache> cache,
                       std::unique_ptr<IVoicemailAlert> alert, std::unique_ptr<IContactNames> names,
                       PlayerFactory playerFactory, QObject *parent = nullptr);
    ~VoicemailInboxCore() override;

    // The line key of the session; empty unbinds the line (no polling, no list).
    QString sessionKey() const { return m_sessionKey; }
    void setSession(const QString &key);
    // Asks the platform for the list now (nothing without a session).
    Q_INVOKABLE void refresh();
    // The application came to the foreground, or the voicemail page was built.
    Q_INVOKABLE void onFocus();
    // PLACEHOLDER of the follow-up after a new missed call (the caller may be leaving a
    // message): one refresh now, while a line is set.
    Q_INVOKABLE void onMissedCall();
    int unreadCount() const { return 0; }

    bool privacyMode() const { return m_privacyMode; }
    void setPrivacyMode(bool on);

    // What the host handed over; null when it gave none.
    IVoicemailApi *api() const { return m_api.get(); }
    Cache *cache() const { return m_cache.get(); }
    IVoicemailAlert *alert() const { return m_alert.get(); }
    IContactNames *contactNames() const { return m_names.get(); }
    const PlayerFactory &playerFactory() const { return m_playerFactory; }
    // The player, made by the factory on first use; null when the factory gives none.
    IVoicemailPlayer *player();

    // How often refresh and onFocus were called (refreshes with and without a session).
    int refreshCount() const { return m_refreshCount; }
    int focusCount() const { return m_focusCount; }

signals:
    void sessionKeyChanged();
    void privacyModeChanged();
    void unreadCountChanged();
    // Asks the screens to open the voicemail page.
    void openRequested();

private:
    std::unique_ptr<IVoicemailApi> m_api;
    std::unique_ptr<Cache> m_cache;
    std::unique_ptr<IVoicemailAlert> m_alert;
    std::unique_ptr<IContactNames> m_names;
    PlayerFactory m_playerFactory;
    std::unique_ptr<IVoicemailPlayer> m_player;
    QString m_sessionKey;
    bool m_privacyMode = false;
    int m_refreshCount = 0;
    int m_focusCount = 0;
};

} // namespace VoicemailInbox
