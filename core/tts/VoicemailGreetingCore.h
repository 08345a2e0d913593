// The voicemail greeting editor of the signed-in line: greeting state per type, suggested
// texts, and apply, restore and remove with idempotency keys kept for a manual retry; GUI thread.
#pragma once

#include "TtsComposerCore.h"
#include "TtsData.h"

#include <QVariantList>
#include <optional>

class VoicemailGreetingCore : public TtsComposerCore {
    Q_OBJECT
    Q_PROPERTY(QString lineNumber READ lineNumber WRITE setLineNumber NOTIFY changed)
    Q_PROPERTY(QString type READ type WRITE setType NOTIFY changed)
    Q_PROPERTY(QVariantList types READ types CONSTANT)
    Q_PROPERTY(QVariantList templates READ templates NOTIFY changed)
    Q_PROPERTY(QString displayName READ displayName WRITE setDisplayName NOTIFY changed)
    Q_PROPERTY(bool privacyMode READ privacyMode WRITE setPrivacyMode NOTIFY changed)
    Q_PROPERTY(QString maskedLine READ maskedLine NOTIFY changed)
    Q_PROPERTY(QString activeSummary READ activeSummary NOTIFY changed)
    Q_PROPERTY(QString activeText READ activeText NOTIFY changed)
    Q_PROPERTY(bool canRestore READ canRestore NOTIFY changed)
    Q_PROPERTY(bool canRemove READ canRemove NOTIFY changed)
    Q_PROPERTY(bool canApply READ canApply NOTIFY changed)
    Q_PROPERTY(bool stateLoaded READ stateLoaded NOTIFY changed)
    Q_PROPERTY(bool staleState READ staleState NOTIFY changed)
    Q_PROPERTY(bool checkingState READ checkingState NOTIFY changed)

public:
    enum class Kind { Apply = 0, Restore = 1, Remove = 2 };
    // The change being attempted; its key is resent while the same change is retried.
    struct Intent {
        Kind kind = Kind::Apply;
        QString key;
        QString text;
    };

    VoicemailGreetingCore(Tts::PreviewPlayer *previewPlayer, Tts::Api *api, QObject *parent = nullptr);

    QString lineNumber() const { return m_lineNumber; }
    void setLineNumber(const QString &number);
    QString type() const { return m_type; }
    Q_INVOKABLE void setType(const QString &type);
    QVariantList types() const;
    QVariantList templates() const;
    QString displayName() const { return m_displayName; }
    // Kept only when it reads as a name: a letter, and none of ":@/<>".
    void setDisplayName(const QString &name);
    bool privacyMode() const { return m_privacyMode; }
    void setPrivacyMode(bool on);
    QString maskedLine() const;
    QString activeSummary() const;
    QString activeText() const { return m_state.active.text; }
    bool canRestore() const { return m_stateLoaded && m_state.hasPrevious; }
    bool canRemove() const { return m_stateLoaded && m_state.active.custom; }
    bool canApply() const { return ready() && previewed() && available() && !busy(); }
    bool stateLoaded() const { return m_stateLoaded; }
    bool staleState() const { return m_staleState; }
    bool checkingState() const { return m_checkingState; }
    // The pending change's key; empty when none (a new change makes a new key).
    QString intentKey() const { return m_intent ? m_intent->key : QString(); }

    Q_INVOKABLE bool load();
    Q_INVOKABLE bool useTemplate(int index);
    Q_INVOKABLE bool apply() { return change(Kind::Apply); }
    Q_INVOKABLE bool restore() { return change(Kind::Restore); }
    Q_INVOKABLE bool remove() { return change(Kind::Remove); }
    // Sign-out: forgets the line, its state, the text, the voices and the pending change; keeps
    // the type.
    Q_INVOKABLE void reset();

protected:
    void onEdited() override;

private:
    bool change(Kind kind);
    void changeAnswered(Kind kind, const QString &type, const Tts::Result &result);
    void refreshState();
    void setState(const Tts::GreetingState &state);

    std::optional<Intent> m_intent;
    Tts::GreetingState m_state;
    QString m_type = QString::fromUtf16(Tts::kTypeUnavailable);
    QString m_lineNumber;
    QString m_displayName;
    bool m_stateLoaded = false;
    bool m_staleState = false;
    bool m_checkingState = false;
    bool m_privacyMode = false;
    int m_refreshGeneration = 0;
};
