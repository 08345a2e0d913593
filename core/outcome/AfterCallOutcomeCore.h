// The after-call outcome form: the call's offered outcomes, the agent's choice and notes; GUI thread.
#pragma once

#include "core/outcome/IContextFetcher.h"
#include "core/outcome/OfferedOutcomes.h"
#include "core/outcome/OutcomeQueue.h"

#include <QObject>
#include <QVariantList>

// PLACEHOLDER of the call-centre agent features' outcome form object: the form opens after a
// manual call when the platform offers outcomes, and a saved choice goes to the queue. The
// callback date, time and zone come with those features.
class AfterCallOutcomeCore : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool visible READ visible NOTIFY visibleChanged)
    Q_PROPERTY(QVariantList outcomes READ outcomes NOTIFY outcomesChanged)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY selectedIndexChanged)
    Q_PROPERTY(QString notes READ notes WRITE setNotes NOTIFY notesChanged)

public:
    AfterCallOutcomeCore(IContextFetcher *fetcher, OutcomeQueue *queue, QObject *parent = nullptr);

    bool visible() const { return m_visible; }
    // One map per offered outcome, in the platform's order: "number" (1-based) and "label".
    QVariantList outcomes() const;
    int selectedIndex() const { return m_selectedIndex; }
    QString notes() const { return m_notes; }
    void setNotes(const QString &notes);
    QString callId() const { return m_callId; }
    IContextFetcher *contextFetcher() const { return m_fetcher; }
    OutcomeQueue *queue() const { return m_queue; }

    // Chooses the outcome by its 1-based number; false for a number out of range.
    Q_INVOKABLE bool select(int number);
    // Hands the chosen outcome to the queue and closes the form; false without a choice or when
    // the queue could not keep it (the form stays open).
    Q_INVOKABLE bool save();
    Q_INVOKABLE void dismiss();

    // A new call starts: a context still on its way for an earlier call is dropped.
    void onCallStarted();
    // A call ended; a manual one opens the form once its context offers outcomes
    // (OfferedOutcomes reads them: a list it refuses opens no form).
    void onCallEnded(const QString &callId, bool manual);

signals:
    void visibleChanged();
    void outcomesChanged();
    void selectedIndexChanged();
    void notesChanged();
    void saved(const QString &callId);

private:
    void setVisible(bool visible);
    void reset();

    IContextFetcher *m_fetcher;
    OutcomeQueue *m_queue;
    bool m_visible = false;
    QString m_callId;
    QList<OfferedOutcomes::Outcome> m_options;
    int m_selectedIndex = -1;
    QString m_notes;
    quint64 m_generation = 0;
};
