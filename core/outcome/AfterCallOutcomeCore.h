// The after-call outcome form: the call's offered outcomes, the agent's choice, notes and
// callback, handed to the outcome queue on save; GUI thread.
#pragma once

#include "core/outcome/CallbackTime.h"
#include "core/outcome/IContextFetcher.h"
#include "core/outcome/OutcomeContext.h"
#include "core/outcome/OutcomeQueue.h"

#include <QObject>
#include <QVariantList>

// Opens after a manual call once the platform offers at least one outcome for it; any call
// starting or ending discards a form not saved. A save the queue could not keep leaves the form
// open with its input and says why (saveError).
class AfterCallOutcomeCore : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool visible READ visible NOTIFY visibleChanged)
    Q_PROPERTY(QVariantList outcomes READ outcomes NOTIFY outcomesChanged)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY selectedIndexChanged)
    Q_PROPERTY(QString notes READ notes WRITE setNotes NOTIFY notesChanged)
    Q_PROPERTY(bool callbackAvailable READ callbackAvailable NOTIFY outcomesChanged)
    Q_PROPERTY(bool callbackEnabled READ callbackEnabled WRITE setCallbackEnabled NOTIFY callbackChanged)
    Q_PROPERTY(QString callbackDate READ callbackDate WRITE setCallbackDate NOTIFY callbackChanged)
    Q_PROPERTY(QString callbackTime READ callbackTime WRITE setCallbackTime NOTIFY callbackChanged)
    Q_PROPERTY(QString destinationZoneLabel READ destinationZoneLabel NOTIFY callbackChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY canSaveChanged)
    Q_PROPERTY(QString saveError READ saveError NOTIFY saveErrorChanged)

public:
    AfterCallOutcomeCore(IContextFetcher *fetcher, OutcomeQueue *queue, QObject *parent = nullptr);

    bool visible() const { return m_visible; }
    // One map per offered outcome, in the platform's order: "number" (1-based) and "label".
    QVariantList outcomes() const;
    int selectedIndex() const { return m_selectedIndex; }
    QString notes() const { return m_notes; }
    void setNotes(const QString &notes);
    bool callbackAvailable() const;
    bool callbackEnabled() const { return m_callbackEnabled; }
    // Stays false while the destination zone is unusable.
    void setCallbackEnabled(bool enabled);
    QString callbackDate() const { return m_callbackDate; } // as typed, expected yyyy-MM-dd
    void setCallbackDate(const QString &date);
    QString callbackTime() const { return m_callbackTime; } // as typed, expected HH:mm
    void setCallbackTime(const QString &time);
    QString destinationZoneLabel() const;
    bool canSave() const;
    // Why the last save kept nothing ("Outcome not saved: ..."); empty otherwise.
    QString saveError() const { return m_saveError; }
    QString callId() const { return m_callId; }
    IContextFetcher *contextFetcher() const { return m_fetcher; }
    OutcomeQueue *queue() const { return m_queue; }

    // Chooses the outcome by its 1-based number; false while hidden or out of range.
    Q_INVOKABLE bool select(int number);
    // Hands the outcome to the queue and closes the form once the queue has it on disk.
    Q_INVOKABLE bool save();
    Q_INVOKABLE void dismiss();

    void onCallStarted();
    void onCallEnded(const QString &callId, bool manual);

signals:
    void visibleChanged();
    void outcomesChanged();
    void selectedIndexChanged();
    void notesChanged();
    void callbackChanged();
    void canSaveChanged();
    void saveErrorChanged();
    void saved(const QString &callId);

private:
    void setVisible(bool visible);
    void setSaveError(const QString &text);
    void reset();
    void hideAndClear();
    CallbackTime typedCallback() const;

    IContextFetcher *m_fetcher;
    OutcomeQueue *m_queue;
    bool m_visible = false;
    QString m_callId;
    QList<OutcomeOption> m_options;
    QString m_destinationZone;
    int m_selectedIndex = -1;
    QString m_notes;
    bool m_callbackEnabled = false;
    QString m_callbackDate;
    QString m_callbackTime;
    QString m_saveError;
    quint64 m_generation = 0;
};
