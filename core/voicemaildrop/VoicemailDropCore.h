// The voicemail-drop controls of the signed-in line: its role, availability and composer; GUI thread.
#pragma once

#include "core/tts/TtsComposerCore.h"

#include <QObject>
#include <QSharedPointer>

// PLACEHOLDER of the voicemail subsystem's drop object: it keeps the line key, role and
// availability it is given and owns the drop message's composer; it reaches no drop service
// yet, so its state stays "disabled" after every setRole.
class VoicemailDropCore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString lineKey READ lineKey NOTIFY roleChanged)
    Q_PROPERTY(QString role READ role NOTIFY roleChanged)
    Q_PROPERTY(bool available READ available NOTIFY roleChanged)
    Q_PROPERTY(QString state READ state NOTIFY stateChanged)
    Q_PROPERTY(TtsComposerCore *tts READ tts CONSTANT)

public:
    // Owned through the shared pointer (deleted later on the owner's thread); QML never owns it.
    static QSharedPointer<VoicemailDropCore> create(HttpTtsApi *api);
    explicit VoicemailDropCore(HttpTtsApi *api, QObject *parent = nullptr);

    QString lineKey() const { return m_lineKey; }
    QString role() const { return m_role; }
    bool available() const { return m_available; }
    QString state() const { return m_state; }
    TtsComposerCore *tts() const { return m_tts; }

    // The line (empty: none), its role name ("agent", "team_lead", "supervisor", or empty) and
    // whether the platform session serves it. The state is "disabled" at once, until the drop
    // service answers.
    void setRole(const QString &lineKey, const QString &role, bool available);
    // Drops the message into the call. Without a drop service nothing is dropped: false, with
    // one log line.
    Q_INVOKABLE bool drop(QObject *call);

signals:
    void roleChanged();
    void stateChanged();

private:
    QString m_lineKey;
    QString m_role;
    bool m_available = false;
    QString m_state = QStringLiteral("disabled");
    TtsComposerCore *m_tts;
};
