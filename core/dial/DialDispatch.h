// The one guarded road from a screen's dial to the call: pre-dial gate, dial latch, the user's yes; GUI thread.
#pragma once

#include "core/predial/DialGuard.h"
#include "core/predial/DialLatch.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

// A screen hands every manual dial here with the target fixed at the press (a typed number or
// a stored address) and the call options taken then. The gate is asked about exactly that
// target in the same event, and its verdict decides:
//   "dial"    the latch is taken and the call requested;
//   "confirm" confirmationRequested() asks the user; answer() with that question's id asks the
//             gate again with the yes, so a block that arrived meanwhile still wins;
//   "refuse"  refused() carries the reason for a toast, with retry when the gate offers one;
//   "wait"    the gate is still checking the number: the question is kept as data (target,
//             options, id) and decided when the guard's decided() names its number.
// Anything else, no guard, or a gate that throws refuses: the dispatch adds no "allow" of its
// own. At most one question waits; a new dial replaces it, and an answer to a replaced
// question dials nothing. The dispatch dies with its screen, and its question with it.
class DialDispatch : public QObject {
    Q_OBJECT
    Q_PROPERTY(DialGuard *guard READ guard WRITE setGuard NOTIFY guardChanged)
    Q_PROPERTY(DialLatch *latch READ latch WRITE setLatch NOTIFY latchChanged)
    // The waiting question: {"id", "kind" ("confirm" or "wait"), "target", "isAddress",
    // "options", "number"}; empty while none waits.
    Q_PROPERTY(QVariantMap pending READ pending NOTIFY pendingChanged)
    // The text of the last refusal; emptied by any verdict that does not refuse.
    Q_PROPERTY(QString blockReason READ blockReason NOTIFY blockReasonChanged)
    Q_PROPERTY(bool retryOffered READ retryOffered NOTIFY blockReasonChanged)
    // False for a screen whose dial is not a call of its own (a transfer hands the call on):
    // a verdict to dial then only takes the latch and emits dialled(), and the screen acts.
    Q_PROPERTY(bool placesCalls READ placesCalls WRITE setPlacesCalls NOTIFY placesCallsChanged)

public:
    explicit DialDispatch(QObject *parent = nullptr);

    DialGuard *guard() const { return m_guard; }
    void setGuard(DialGuard *guard);
    DialLatch *latch() const { return m_latch; }
    void setLatch(DialLatch *latch);
    QVariantMap pending() const { return m_pending; }
    QString blockReason() const { return m_blockReason; }
    bool retryOffered() const { return m_retry; }
    bool placesCalls() const { return m_placesCalls; }
    void setPlacesCalls(bool placesCalls);

    // Asks the gate about the trimmed target and acts on its verdict. The option
    // "mediaEncryption" (a TavrelEnums::MediaEncryption) chooses the call's encryption. True only when a call
    // was requested now; a blank target or one the latch holds asks nothing. A stored address
    // (isAddress) with a dial number is dialled, latched and asked about as that number; one
    // without (a SIP user name) as the address.
    Q_INVOKABLE bool dial(const QString &target, bool isAddress, const QVariantMap &options = {});
    // The same with another latch than the dispatch's own (a screen with a latch per control);
    // a null latch takes none.
    Q_INVOKABLE bool dialWith(DialLatch *latch, const QString &target, bool isAddress, const QVariantMap &options = {});
    // An internal address (the line's own voicemail box): the latch without the gate.
    Q_INVOKABLE bool dialInternal(const QString &target, const QVariantMap &options = {});
    Q_INVOKABLE bool dialInternalWith(DialLatch *latch, const QString &target, const QVariantMap &options = {});
    // The user's answer to the question of that id; another id (a replaced question) does nothing.
    Q_INVOKABLE bool answer(int questionId, bool accepted);
    // Asks the gate again about the last refused target, when the refusal offered it.
    Q_INVOKABLE bool retry();
    // Forgets the waiting question (the dialog closed otherwise, the screen goes).
    Q_INVOKABLE void dropPending();
    // The last refusal's text when it was about this target (a dial number as the dialer holds
    // it), else empty: a screen that shows one number says why that number was not called and
    // never repeats the reason of another.
    Q_INVOKABLE QString blockReasonFor(const QString &target) const;

signals:
    void guardChanged();
    void latchChanged();
    void pendingChanged();
    void blockReasonChanged();
    void placesCallsChanged();
    void confirmationRequested(int questionId, const QString &title, const QString &text, const QString &acceptText,
                               const QString &rejectText);
    void refused(const QString &title, const QString &text, bool retry);
    // The call was requested for the target, as given to Utils::createCall (without
    // placesCalls: the gate let the target through, for the screen to act on).
    void dialled(const QString &target, const QVariantMap &options);

private:
    struct Question {
        QString target;
        bool isAddress = false;
        QVariantMap options;
        QPointer<DialLatch> latch;
    };
    bool ask(const Question &question, bool confirmed);
    bool apply(const Question &question, const QVariantMap &verdict);
    bool place(const Question &question);
    void refuse(const Question &question, const QString &title, const QString &text, bool retry);
    void keep(const Question &question, const QString &kind);
    void setBlockReason(const QString &reason, bool retry);
    void onDecided(const QString &number, const QVariantMap &verdict);

    QPointer<DialGuard> m_guard;
    QPointer<DialLatch> m_latch;
    QMetaObject::Connection m_decidedConnection;
    QVariantMap m_pending;
    Question m_pendingQuestion;
    Question m_refusedQuestion;
    int m_nextQuestionId = 1;
    QString m_blockReason;
    bool m_retry = false;
    bool m_placesCalls = true;
};
