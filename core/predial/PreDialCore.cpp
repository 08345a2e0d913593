/*
 * Runs the pre-dial card and the check before a dial on one cache, held by the gate. A number to
 * show goes through present(), which fills the card from a fresh cached context or has one
 * requested, after a debounce if it was typed. Replies come to onReply(), which updates the cache,
 * then the card if it still shows that number, then a dial waiting for it. gateFor() returns the
 * gate's decision, or "checking" when there is none yet, with verdictReady following later. A
 * session counter cuts off replies to requests made before a reset.
 */
#include "PreDialCore.h"

#include "tool/predial/CallingHours.h"
#include "tool/predial/DestinationZones.h"

#include <QLoggingCategory>
#include <QPointer>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcPreDial, "quillet.predial")

namespace {
const QString StateMissing = u"missing"_s;
const QString StateLoading = u"loading"_s;
const QString StatePresent = u"present"_s;
const QString StateUnavailable = u"unavailable"_s;
// The reasons kept for the guard to read back; a bound, not a cache.
constexpr int MaxKeptReasons = 64;
} // namespace

// A null gate is replaced by a default one, so m_gate is never null here; the fetcher may be null,
// which request() handles.
PreDialCore::PreDialCore(std::shared_ptr<PreDialGate> gate, IPreDialFetcher *fetcher, QObject *parent)
    : QObject(parent), m_gate(gate ? std::move(gate) : std::make_shared<PreDialGate>()), m_fetcher(fetcher),
      m_hoursBadge(CallingHours::badgeName(CallingHours::Badge::Unknown)) {
    m_debounceTimer.setSingleShot(true);
    m_debounceTimer.setTimerType(Qt::PreciseTimer);
    m_debounceTimer.setInterval(DebounceMs);
    m_fallbackTimer.setSingleShot(true);
    m_fallbackTimer.setTimerType(Qt::PreciseTimer);
    m_fallbackTimer.setInterval(FallbackMs);
    m_clockTimer.setInterval(ClockTickMs);
    connect(&m_debounceTimer, &QTimer::timeout, this, &PreDialCore::onDebounce);
    connect(&m_fallbackTimer, &QTimer::timeout, this, &PreDialCore::onFallback);
    connect(&m_clockTimer, &QTimer::timeout, this, &PreDialCore::onClockTick);
    resetFields(StateMissing);
}

// --- Properties

bool PreDialCore::someUnavailable() const {
    for (auto it = m_fieldStates.cbegin(); it != m_fieldStates.cend(); ++it)
        if (it.value().toString() == StateUnavailable)
            return true;
    return false;
}

bool PreDialCore::hoursAllowOverride() const {
    return m_context.callingHours.present ? m_context.callingHours.value.allowOverride : true;
}

// The card's clock is the destination's: its other times are read there too, and say so.
QString PreDialCore::lastCall() const {
    return m_context.lastCallAt.present ? PreDialFields::zonedStamp(m_context.lastCallAt.value, destinationZone(), m_zoneLabel)
                                        : QString();
}

QString PreDialCore::callback() const {
    return m_context.callbackAt.present ? PreDialFields::zonedStamp(m_context.callbackAt.value, destinationZone(), m_zoneLabel)
                                        : QString();
}

QTimeZone PreDialCore::destinationZone() const {
    return m_localTimeKnown && !m_zoneId.isEmpty() ? DestinationZones::timeZone(m_zoneId) : QTimeZone();
}

// --- Entry points

bool PreDialCore::recognised(const QString &number) const {
    return !number.isEmpty() && DestinationZones::resolve(number).plausible;
}

void PreDialCore::setTypedNumber(const QString &raw) {
    const QString n = m_gate->normalize(raw);
    // clear() emits changed every time it runs, so it is called only while there is something to
    // clear.
    if (recognised(n))
        present(n, false);
    else if (active())
        clear();
}

void PreDialCore::showNumber(const QString &raw) {
    const QString n = m_gate->normalize(raw);
    if (recognised(n))
        present(n, true);
    else if (active())
        clear();
}

void PreDialCore::showAddress(const QString &address) {
    showNumber(DestinationZones::fromStoredAddress(address));
}

bool PreDialCore::presents(const QString &raw) const {
    if (m_currentNumber.isEmpty())
        return false;
    return m_gate->normalize(raw) == m_currentNumber;
}

void PreDialCore::prefetch(const QString &raw) {
    const QString n = m_gate->normalize(raw);
    // Fills the cache without a debounce and leaves the card alone, unless the number is the one
    // shown.
    if (recognised(n) && !m_gate->cache()->fresh(n))
        request(n);
}

void PreDialCore::prefetchAddress(const QString &address) {
    const QString number = DestinationZones::fromStoredAddress(address);
    if (!number.isEmpty())
        prefetch(number);
}

void PreDialCore::refreshAddress(const QString &address) {
    const QString n = m_gate->normalize(DestinationZones::fromStoredAddress(address));
    if (n.isEmpty() || !m_gate->cache()->expire(n))
        return;
    // A load already under way is left to finish.
    if (n == m_currentNumber && !m_loading)
        present(n, true);
}

QString PreDialCore::numberOf(const QString &target, bool isAddress) const {
    return isAddress ? m_gate->normalize(DestinationZones::fromStoredAddress(target)) : m_gate->numberOf(target);
}

QString PreDialCore::gateFor(const QString &raw) {
    return answer(m_gate->verdict(raw));
}

QString PreDialCore::gateForAddress(const QString &address) {
    const QString number = DestinationZones::fromStoredAddress(address);
    // An address that yields no phone number is allowed without asking the gate.
    if (number.isEmpty())
        return PreDialGate::decisionName(PreDialGate::Decision::Allow);
    return gateFor(number);
}

QString PreDialCore::answer(const PreDialGate::Verdict &verdict) {
    const QString &n = verdict.number;
    // All reasons go at once when 64 are kept, but before the new one is added, so the latest
    // verdict's reason is there to read.
    if (m_reasons.size() >= MaxKeptReasons)
        m_reasons.clear();
    if (verdict.decision == PreDialGate::Decision::Unverified && !n.isEmpty()) {
        // Fail closed: asked now, without the debounce and with the stored ETag; nothing is
        // dialled until the answer decides.
        m_checks.insert(n);
        // A reason from an earlier verdict must not be read while the new check runs.
        m_reasons.remove(n);
        if (recognised(n))
            present(n, true);
        // present() may return without sending, or be skipped for a number that is not recognised;
        // the check needs a request in either case.
        if (!m_inFlight.contains(n))
            request(n);
        return u"checking"_s;
    }
    m_reasons.insert(n, verdict.reason);
    if (verdict.decision != PreDialGate::Decision::Allow && recognised(n))
        present(n, true);
    return PreDialGate::decisionName(verdict.decision);
}

void PreDialCore::finishCheck(const QString &number) {
    // Removed before anything else, so one check gives one verdictReady; a reply that no dial
    // waits for ends here.
    if (!m_checks.remove(number))
        return;
    const PreDialGate::Verdict verdict = m_gate->verdict(number);
    m_reasons.insert(number, verdict.reason);
    if (verdict.decision != PreDialGate::Decision::Allow && recognised(number) && number != m_currentNumber)
        present(number, true);
    // Queued because without a fetcher the whole check runs inside answer(): the caller must get
    // "checking" before the verdict arrives.
    QMetaObject::invokeMethod(
        this,
        [this, number, decision = PreDialGate::decisionName(verdict.decision), reason = verdict.reason] {
            emit verdictReady(number, decision, reason);
        },
        Qt::QueuedConnection);
}

// --- Presentation

void PreDialCore::present(const QString &n, bool immediate) {
    // The number already on the card is not started over while it loads or while its context is
    // fresh; a stale or failed one is.
    if (n == m_currentNumber) {
        if (m_loading) {
            // An active debounce means nothing has been sent yet: a dial pressed right after
            // typing sends at once. If it is not active, the load is already being waited for.
            if (immediate && m_debounceTimer.isActive()) {
                m_debounceTimer.stop();
                request(n);
                m_fallbackTimer.start();
            }
            return;
        }
        if (m_hasContext && m_gate->cache()->fresh(n))
            return;
    }
    m_debounceTimer.stop();
    m_fallbackTimer.stop();
    m_currentNumber = n;
    m_zoneId = DestinationZones::resolve(n).zoneId;
    m_paintTimer.start();
    m_paintPending = true;
    if (const auto cached = m_gate->cache()->fresh(n)) {
        m_context = *cached;
        m_hasContext = true;
        m_loading = false;
        m_fromCache = true;
        apply(m_context);
    } else {
        m_context = PreDialContext();
        m_hasContext = false;
        m_loading = true;
        m_fromCache = false;
        resetFields(StateLoading);
        if (immediate || m_inFlight.contains(n)) {
            // A number already in flight sends nothing again; its wait is re-armed.
            request(n);
            m_fallbackTimer.start();
        } else {
            // The fallback is not started yet; onDebounce() starts it on sending, so the pause for
            // typing does not use up the time allowed for the reply.
            m_debounceTimer.start();
        }
    }
    // Comes after the context is set, since the refusal it works out depends on m_hasContext.
    refreshClock();
    m_clockTimer.start();
    emit changed();
}

void PreDialCore::onDebounce() {
    if (!m_currentNumber.isEmpty() && m_loading) {
        request(m_currentNumber);
        m_fallbackTimer.start();
    }
}

void PreDialCore::onFallback() {
    // Giving up ends only the waiting. The request stays in flight, and a late reply still fills
    // the card through onReply().
    if (!m_loading)
        return;
    m_loading = false;
    markPendingAs(StateUnavailable);
    emit changed();
}

void PreDialCore::onClockTick() {
    // A context that went stale on the card is fetched again. m_hasContext keeps a number whose
    // look-up failed from being asked for at every tick. present() has emitted changed, hence the
    // return.
    if (m_hasContext && !m_loading && !m_gate->cache()->fresh(m_currentNumber)) {
        present(m_currentNumber, true);
        return;
    }
    const QString before = m_localTime + m_hoursBadge;
    const bool refusedBefore = m_refused;
    refreshClock();
    // The time is shown in minutes, so a tick within the same minute stays silent unless the badge
    // or the refusal turned.
    if (m_localTime + m_hoursBadge != before || m_refused != refusedBefore)
        emit changed();
}

// --- Requests

void PreDialCore::request(const QString &n) {
    if (m_inFlight.contains(n))
        return;
    if (!m_fetcher) {
        // Without a fetcher the failure is handled before request() returns. A fallback timer the
        // caller starts afterwards finds m_loading false and does nothing.
        onReply(m_generation, n, 0, {}, {});
        return;
    }
    m_inFlight.insert(n);
    // The callback may outlive this object, so it holds it weakly.
    const QPointer<PreDialCore> self = this;
    const quint64 generation = m_generation;
    m_fetcher->fetch(n, m_gate->cache()->etagFor(n),
                     [self, generation, n](int status, const QByteArray &body, const QString &etag) {
                         if (self)
                             self->onReply(generation, n, status, body, etag);
                     });
}

void PreDialCore::onReply(quint64 generation, const QString &n, int status, const QByteArray &body,
                          const QString &etag) {
    // Must come before the in-flight mark is removed: if a number was asked for in generation 3
    // and again in 4, the late reply of 3 would otherwise clear the mark of 4.
    if (generation != m_generation)
        return;
    m_inFlight.remove(n);
    std::optional<PreDialContext> result;
    // Any other status, such as 0 or 404, leaves the result empty.
    if (status == 200)
        result = m_gate->cache()->store(n, body, etag);
    else if (status == 304)
        result = m_gate->cache()->revalidated(n);
    if (!result)
        qCInfo(lcPreDial).noquote() << u"pre-dial context not available (status %1)"_s.arg(status);
    // The user may have moved on to another number; the reply then changes the cache but not the
    // card.
    if (n == m_currentNumber) {
        m_fallbackTimer.stop();
        m_loading = false;
        if (result) {
            m_context = *result;
            m_hasContext = true;
            apply(m_context);
        } else {
            markPendingAs(StateUnavailable);
        }
        refreshClock();
        emit changed();
    }
    // Last, so that the verdict is made with the updated cache.
    finishCheck(n);
}

// --- Fields and clock

void PreDialCore::apply(const PreDialContext &c) {
    // Paired with fieldKeys() by position: both must keep the same order, and a tenth key would
    // read past the end of this array.
    const bool present[] = {c.lineType.present, c.lastCallAt.present, c.lastOutcome.present,
                            c.attemptsToday.present, c.callbackAt.present, c.dnc.present,
                            c.bestTime.present, c.outgoingHealth.present, c.callingHours.present};
    const QStringList &keys = PreDialFields::fieldKeys();
    for (qsizetype i = 0; i < keys.size(); ++i)
        m_fieldStates.insert(keys.at(i), present[i] ? StatePresent : StateMissing);
}

void PreDialCore::markPendingAs(const QString &state) {
    for (const QString &key : PreDialFields::fieldKeys())
        if (m_fieldStates.value(key).toString() == StateLoading)
            m_fieldStates.insert(key, state);
}

void PreDialCore::resetFields(const QString &state) {
    for (const QString &key : PreDialFields::fieldKeys())
        m_fieldStates.insert(key, state);
}

void PreDialCore::refreshClock() {
    const CallingHours::Window window =
        m_context.callingHours.present ? m_context.callingHours.value : CallingHours::Window();
    const CallingHours::Evaluation e =
        CallingHours::evaluate(m_gate->cache()->now(), DestinationZones::timeZone(m_zoneId), window);
    m_localTimeKnown = e.known;
    m_localTime = e.known ? e.localTime.toString(u"HH:mm"_s) : QString();
    // The last part of the zone's name, with blanks: "America/New_York" gives "New York".
    m_zoneLabel = e.known ? m_zoneId.section(u'/', -1).replace(u'_', u' ') : QString();
    m_hoursBadge = CallingHours::badgeName(e.badge);
    // Only a context at hand refuses here; a number still being checked is the gate's to decide.
    const PreDialGate::Decision d = m_hasContext && !m_currentNumber.isEmpty() ? m_gate->decide(m_currentNumber)
                                                                               : PreDialGate::Decision::Allow;
    // Only the two blocks count as refused; a decision that asks for confirmation does not.
    m_refused = d == PreDialGate::Decision::BlockDnc || d == PreDialGate::Decision::BlockHours;
}

// --- Reset

void PreDialCore::clear() {
    // Empties the card only. Requests in flight and waiting checks go on, and their replies still
    // reach the cache and verdictReady.
    m_debounceTimer.stop();
    m_fallbackTimer.stop();
    m_clockTimer.stop();
    m_currentNumber.clear();
    m_zoneId.clear();
    m_context = PreDialContext();
    m_hasContext = false;
    m_loading = false;
    m_fromCache = false;
    m_paintPending = false;
    resetFields(StateMissing);
    refreshClock();
    emit changed();
}

void PreDialCore::resetSession() {
    ++m_generation;
    m_inFlight.clear();
    m_gate->cache()->clear();
    // A check under the old session is never answered by it: those waiting hear the refusal.
    const QSet<QString> waiting = m_checks;
    // Walks a copy because finishCheck() removes each number from m_checks.
    for (const QString &n : waiting)
        finishCheck(n);
    // After the checks, since finishCheck() may put a waiting number on the card.
    clear();
}

void PreDialCore::renewSession() {
    ++m_generation;
    m_inFlight.clear();
    m_gate->cache()->clear();
    // What is asked now is asked again under the new session: the number on the card (a number
    // typed while the first session after sign-in was opening had its look-up dropped and the
    // card emptied) and the dials waiting for their check (they heard a refusal, as if the
    // platform could not be reached).
    const QString shown = m_currentNumber;
    if (!shown.isEmpty()) {
        // Without this, present() would find the same number still loading and return without
        // sending it under the new session.
        clear();
        present(shown, true);
    }
    // A number that present() has just sent is in flight and not sent twice. The copy is needed
    // because, without a fetcher, request() ends the check at once and changes m_checks.
    for (const QString &n : QSet<QString>(m_checks))
        request(n);
}

void PreDialCore::clearCache() {
    m_gate->cache()->clear();
}

void PreDialCore::markPainted() {
    if (!m_paintPending || m_currentNumber.isEmpty())
        return;
    // One measurement for each start in present(); later paints of the same card are not counted.
    m_paintPending = false;
    const qlonglong ms = m_paintTimer.elapsed();
    const QString source = m_fromCache ? u"cache"_s : u"skeleton"_s;
    qCInfo(lcPreDial).noquote() << u"pre-dial panel time-to-first-paint %1 ms (%2)"_s.arg(ms).arg(source);
    emit firstPaint(ms, source);
}
