// The pre-dial panel object: what the platform knows about the number being dialled, its local time and calling-hours badge, and the dial gate for the UI; GUI thread.
#pragma once

#include "core/predial/IPreDialFetcher.h"
#include "tool/predial/PreDialContext.h"
#include "tool/predial/PreDialGate.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <QVariantMap>
#include <memory>

// The panel never delays a call: typing is debounced (300 ms), a shown number is fetched at
// once, a fresh cached context shows with no request, and a request unanswered after 1500 ms
// turns the waiting fields "unavailable" (a late answer still fills them). Every field has its
// own state: "missing", "loading", "present" or "unavailable".
//
// The gate fails closed: a number with no fresh context answers "checking" from gateFor, is
// fetched at once, and its decision comes as verdictReady; a check that cannot be made ends
// in "block-unverified" with the reason the user reads.
class PreDialCore : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool active READ active NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool someUnavailable READ someUnavailable NOTIFY changed)
    Q_PROPERTY(bool localTimeKnown READ localTimeKnown NOTIFY changed)
    Q_PROPERTY(QString localTime READ localTime NOTIFY changed)
    Q_PROPERTY(QString zoneLabel READ zoneLabel NOTIFY changed)
    Q_PROPERTY(QString hoursBadge READ hoursBadge NOTIFY changed)
    Q_PROPERTY(bool hoursAllowOverride READ hoursAllowOverride NOTIFY changed)
    Q_PROPERTY(QString lineType READ lineType NOTIFY changed)
    Q_PROPERTY(QString lastCall READ lastCall NOTIFY changed)
    Q_PROPERTY(QString lastOutcome READ lastOutcome NOTIFY changed)
    Q_PROPERTY(int attemptsToday READ attemptsToday NOTIFY changed)
    Q_PROPERTY(QString callback READ callback NOTIFY changed)
    Q_PROPERTY(bool dnc READ dnc NOTIFY changed)
    Q_PROPERTY(QString bestTime READ bestTime NOTIFY changed)
    Q_PROPERTY(QString outgoingHealth READ outgoingHealth NOTIFY changed)
    Q_PROPERTY(QVariantMap fieldStates READ fieldStates NOTIFY changed)
    Q_PROPERTY(bool fromCache READ fromCache NOTIFY changed)
    // The gate refuses the shown number as it stands (do-not-call, or outside calling hours
    // without override): the screens dim their Call for it.
    Q_PROPERTY(bool refused READ refused NOTIFY changed)

public:
    static constexpr int DebounceMs = 300;
    static constexpr int FallbackMs = 1500;
    static constexpr int ClockTickMs = 1000;

    // A null gate: one of its own, with its own cache and no default country.
    PreDialCore(std::shared_ptr<PreDialGate> gate, IPreDialFetcher *fetcher, QObject *parent = nullptr);

    std::shared_ptr<PreDialGate> gate() const { return m_gate; }
    IPreDialFetcher *fetcher() const { return m_fetcher; }

    bool active() const { return !m_currentNumber.isEmpty(); }
    bool loading() const { return m_loading; }
    bool someUnavailable() const;
    bool localTimeKnown() const { return m_localTimeKnown; }
    QString localTime() const { return m_localTime; }
    QString zoneLabel() const { return m_zoneLabel; }
    QString hoursBadge() const { return m_hoursBadge; }
    bool hoursAllowOverride() const;
    QString lineType() const { return m_context.lineType.value; }
    QString lastCall() const;
    QString lastOutcome() const { return m_context.lastOutcome.value; }
    int attemptsToday() const { return m_context.attemptsToday.value; }
    QString callback() const;
    bool dnc() const { return m_context.dnc.present && m_context.dnc.value; }
    QString bestTime() const { return m_context.bestTime.value; }
    QString outgoingHealth() const { return m_context.outgoingHealth.value; }
    QVariantMap fieldStates() const { return m_fieldStates; }
    bool fromCache() const { return m_fromCache; }
    bool refused() const { return m_refused; }
    QString currentNumber() const { return m_currentNumber; }
    QString zoneId() const { return m_zoneId; }

    Q_INVOKABLE void setTypedNumber(const QString &raw);
    Q_INVOKABLE void showNumber(const QString &raw);
    Q_INVOKABLE void prefetch(const QString &raw);
    // The gate's answer for a typed number: "allow", "confirm", "block-dnc", "block-hours",
    // "block-unverified", or "checking" while a fetch decides (then verdictReady). Shows the
    // number unless "allow".
    Q_INVOKABLE QString gateFor(const QString &raw);
    // The same for a stored call address; "allow" without asking for one that holds no number.
    Q_INVOKABLE QString gateForAddress(const QString &address);
    Q_INVOKABLE void showAddress(const QString &address);
    // Whether the card shows the number that this typed text reduces to: a screen with a number
    // field shows the card only for the number in its field (the card may have been given the
    // number of a call placed elsewhere meanwhile).
    Q_INVOKABLE bool presents(const QString &raw) const;
    Q_INVOKABLE void prefetchAddress(const QString &address);
    // The platform has learnt something new about the number of a stored call address (a call
    // to it ended, its call's outcome was delivered): what is cached for it is asked again, at
    // once when the card shows it.
    void refreshAddress(const QString &address);
    // Signed out: nothing fetched is kept, the card is emptied, and dials waiting for their
    // check hear a refusal.
    Q_INVOKABLE void resetSession();
    // Another platform session: nothing fetched under the last one is kept; the number on the
    // card and the checks waiting are asked again under this one.
    void renewSession();
    Q_INVOKABLE void markPainted();
    Q_INVOKABLE void clear();
    Q_INVOKABLE void clearCache();

    // The normalised number the gate judges for a target (a typed number, or a stored address);
    // the number verdictReady then names. Empty when the target holds none.
    QString numberOf(const QString &target, bool isAddress) const;
    // The reason of the last verdict given for that number; empty when none was a refusal.
    QString reasonFor(const QString &number) const { return m_reasons.value(number); }

signals:
    void changed();
    void firstPaint(qlonglong ms, QString source);
    // A "checking" answer has been decided: the gate's decision name and, for a refusal, the
    // reason the user reads.
    void verdictReady(QString number, QString decision, QString reason);

private:
    // The zone of the shown number's local time; invalid while that time is not known.
    QTimeZone destinationZone() const;
    void present(const QString &number, bool immediate);
    void request(const QString &number);
    void onReply(quint64 generation, const QString &number, int status, const QByteArray &body, const QString &etag);
    void refreshClock();
    void apply(const PreDialContext &context);
    void markPendingAs(const QString &state);
    void resetFields(const QString &state);
    bool recognised(const QString &number) const;
    QString answer(const PreDialGate::Verdict &verdict);
    // Decides a number whose check has ended and tells the UI, on the next turn of the loop so
    // that a caller never hears it before its own "checking".
    void finishCheck(const QString &number);

    void onDebounce();
    void onFallback();
    void onClockTick();

    std::shared_ptr<PreDialGate> m_gate;
    IPreDialFetcher *m_fetcher;
    QTimer m_debounceTimer;
    QTimer m_fallbackTimer;
    QTimer m_clockTimer;
    QString m_currentNumber;
    QString m_zoneId;
    PreDialContext m_context;
    QVariantMap m_fieldStates;
    bool m_loading = false;
    bool m_fromCache = false;
    bool m_hasContext = false;
    bool m_localTimeKnown = false;
    bool m_refused = false;
    QString m_localTime;
    QString m_zoneLabel;
    QString m_hoursBadge;
    QSet<QString> m_inFlight;
    QSet<QString> m_checks; // numbers a "checking" answer waits for
    QHash<QString, QString> m_reasons;
    QElapsedTimer m_paintTimer;
    bool m_paintPending = false;
    quint64 m_generation = 0;
};
