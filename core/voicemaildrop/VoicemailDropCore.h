// The screens' voicemail-drop object: mirrors the drop service's state, forwards commands and drops
// the selected message into a live call; GUI thread.
#pragma once

#include "core/tts/TtsComposerCore.h"
#include "core/tts/TtsPreviewBridge.h"
#include "tool/thread/SafeConnection.h"

#include <QHash>
#include <QObject>
#include <QSharedPointer>
#include <QUrl>
#include <QVariantMap>
#include <QWeakPointer>
#include <atomic>
#include <memory>

class CallCore;
class CallList;
class CoreModel;

// Also the preview player of both composers (its own and the greeting editor's): previews play
// through the drop service on the SDK's default output device.
class VoicemailDropCore : public QObject, public Tts::PreviewBridge {
    Q_OBJECT
    Q_PROPERTY(QString lineKey READ lineKey NOTIFY roleChanged)
    Q_PROPERTY(QString role READ role NOTIFY roleChanged)
    Q_PROPERTY(bool available READ available NOTIFY roleChanged)
    // The last state map the service published (see Voicemail::Service::publish).
    Q_PROPERTY(QVariantMap state READ state NOTIFY changed)
    Q_PROPERTY(TtsComposerCore *tts READ tts CONSTANT)

public:
    // Owned through the shared pointer (deleted later on the owner's thread); QML never owns it.
    // Registers itself as the sink of the drop service of CoreModel, when there is one.
    // api: the application's text-to-speech client, which outlives this object.
    static QSharedPointer<VoicemailDropCore> create(Tts::Api *api);
    explicit VoicemailDropCore(Tts::Api *api, QObject *parent = nullptr);
    ~VoicemailDropCore() override;

    QString lineKey() const { return m_lineKey; }
    QString role() const { return m_role; }
    bool available() const { return m_available; }
    QVariantMap state() const { return m_state; }
    TtsComposerCore *tts() const { return m_tts; }

    // The line (empty: none), its role name and whether the platform session serves it. Drop and
    // management lock at once, until the service publishes again.
    void setRole(const QString &lineKey, const QString &role, bool available);
    // Where a call whose drop started hands the current call on to the next one.
    void setCallList(const QSharedPointer<CallList> &calls) { m_callList = calls; }

    Q_INVOKABLE void campaign(const QString &id);
    Q_INVOKABLE void select(const QString &id);
    Q_INVOKABLE void upload(const QUrl &file, int slot);
    Q_INVOKABLE void remove(const QString &id);
    Q_INVOKABLE void record(int slot);
    // Posts "stop" (a recording in progress is saved) and stops any preview.
    Q_INVOKABLE void stop() override;
    // Synthesises the composer's text and imports it into the slot (1 to 5) of the scope shown
    // now; false, with nothing changed, when managing is not allowed, a recording runs or the
    // composer refuses (it then says why).
    Q_INVOKABLE bool saveTextToSlot(int slot);
    // Marks the call "Preparing voicemail" and asks the service to drop the selected message into
    // it; false, with nothing done, when the call or the state does not allow a drop.
    Q_INVOKABLE bool drop(QObject *call);
    // Whether a message could ever be dropped into this call: a call of one party with a
    // customer, not a conference and not a supervisor's call to an agent. The screens offer the
    // drop only for such a call.
    Q_INVOKABLE bool appliesTo(QObject *call) const;
    // Whether the screens offer the drop beside this call now: a call it applies to that we
    // placed and that rings out or is connected, where an answering machine can pick up. Not an
    // incoming call, nor one that failed or ended.
    Q_INVOKABLE bool offeredFor(QObject *call) const;

protected:
    void enginePlay(const QByteArray &wav) override;
    void engineStop() override;

signals:
    void roleChanged();
    void changed();
    // A drop asked for here came to its end: the service's last status of the call ("Voicemail
    // dropped", "Voicemail interrupted", ...) or the refusal's text; dropped when the message
    // played to its end and the call was ended after it. Once per drop.
    void dropEnded(const QString &status, bool dropped);

private:
    void setSelf(const QSharedPointer<VoicemailDropCore> &me);
    void command(const QString &name, const QVariant &value, int slot);
    void apply(const QVariantMap &published);
    void answered(const QString &callRef, bool accepted);
    void textSynthesised(const QByteArray &wav);

    QString m_lineKey;
    QString m_role;
    bool m_available = false;
    QVariantMap m_state;
    QSharedPointer<SafeConnection<VoicemailDropCore, CoreModel>> m_modelConnection;
    QHash<QString, QSharedPointer<CallCore>> m_pendingDrops; // by call reference
    // Raised by every campaign command and role change; a drop asked for before no longer starts.
    // The only datum read by both threads.
    std::shared_ptr<std::atomic<quint64>> m_scopeGeneration = std::make_shared<std::atomic<quint64>>(0);
    // The campaign list whose one campaign was chosen for the agent (apply).
    QStringList m_campaignChosenFor;
    TtsComposerCore *m_tts;
    QString m_textSaveScopeKey;
    int m_textSaveSlot = 0; // 1 to 5 while a text save waits for its WAV
    QWeakPointer<CallList> m_callList;
};
