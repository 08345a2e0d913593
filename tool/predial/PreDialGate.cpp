/*
 * Judges a dialled text by reducing it to one normalised number, looking that number up in the
 * cache, and testing the do-not-call flag and then the calling hours at the destination. The
 * decision does not look at overrides: a caller that gets Confirm records one with recordOverride,
 * and the dial path spends it with takeOverride. One gate is shared by the process through a slot
 * with its own mutex, separate from the one that guards the overrides.
 */
#include "tool/predial/PreDialGate.h"

#include "tool/predial/CallingHours.h"
#include "tool/predial/DestinationZones.h"

using namespace Qt::StringLiterals;

namespace {
constexpr int GateMinDialDigits = 7;
constexpr int GateMaxDialDigits = 15;

QMutex &gateSharedMutex() {
    static QMutex mutex;
    return mutex;
}

// The slot may only be touched while gateSharedMutex is held; the function hands out a bare
// reference and takes no lock itself.
std::shared_ptr<PreDialGate> &gateSharedSlot() {
    static std::shared_ptr<PreDialGate> gate;
    return gate;
}
} // namespace

PreDialGate::PreDialGate(std::shared_ptr<PreDialCache> cache, CountryFunction defaultCountry)
    : m_cache(cache ? std::move(cache) : std::make_shared<PreDialCache>(PreDialCache::Clock(), DefaultTtlMs, DefaultEntries)),
      m_defaultCountry(std::move(defaultCountry)) {
}

QString PreDialGate::normalize(const QString &raw) const {
    return DestinationZones::normalize(raw, defaultCountry());
}

// The text is tried as typed first and taken apart as an address only if that fails. What
// fromStoredAddress returns is not normalised, so it goes through normalize again, and the result
// is always in the form used as the cache key.
QString PreDialGate::numberOf(const QString &text) const {
    const QString direct = normalize(text);
    if (!direct.isEmpty())
        return direct;
    const QString stored = DestinationZones::fromStoredAddress(text);
    return stored.isEmpty() ? QString() : normalize(stored);
}

// The leading "+" is not a dial digit: "+4930123456" is 11 characters long and counts as 10.
int PreDialGate::dialDigitCount(const QString &text) {
    const QString stored = DestinationZones::fromStoredAddress(text);
    return int(stored.startsWith(u'+') ? stored.size() - 1 : stored.size());
}

bool PreDialGate::holdsPhoneNumber(const QString &text) const {
    if (!numberOf(text).isEmpty())
        return true;
    const int digits = dialDigitCount(text);
    return digits >= GateMinDialDigits && digits <= GateMaxDialDigits;
}

PreDialGate::Decision PreDialGate::decide(const QString &text) const {
    return decide(text, m_cache->now());
}

PreDialGate::Decision PreDialGate::decide(const QString &text, const QDateTime &at) const {
    const QString n = numberOf(text);
    if (n.isEmpty())
        // A long number without a country to place it in cannot be checked: dialled as it is,
        // it would reach someone the do-not-call list was never asked about.
        return holdsPhoneNumber(text) ? Decision::Unverified : Decision::Allow;
    // A missing entry and a stale one look the same here, so both end as Unverified.
    const std::optional<PreDialContext> context = m_cache->fresh(n);
    if (!context)
        return Decision::Unverified;
    // The do-not-call list comes before calling hours: listed is refused even inside them.
    if (context->dnc.present && context->dnc.value)
        return Decision::BlockDnc;
    if (!context->callingHours.present)
        return Decision::Allow;
    // A destination that spans several zones has an empty zoneId, so the evaluation can be handed
    // an invalid time zone.
    const DestinationZones::Destination destination = DestinationZones::resolve(n);
    const CallingHours::Evaluation evaluation = CallingHours::evaluate(
        at, DestinationZones::timeZone(destination.zoneId), context->callingHours.value);
    // Leaving the switch means Allow, so a verdict added to CallingHours needs its own case here.
    switch (evaluation.verdict) {
    case CallingHours::Verdict::OutsideConfirm:
        return Decision::Confirm;
    case CallingHours::Verdict::OutsideBlock:
        return Decision::BlockHours;
    case CallingHours::Verdict::NoObjection:
        break;
    }
    return Decision::Allow;
}

PreDialGate::Verdict PreDialGate::verdict(const QString &text) const {
    Verdict v;
    v.number = numberOf(text);
    // This calls the virtual overload, so a subclass that overrides it also determines the verdict
    // and its reason.
    v.decision = decide(text);
    v.reason = refusalReason(v.decision, !v.number.isEmpty());
    return v;
}

QString PreDialGate::decisionName(Decision decision) {
    switch (decision) {
    case Decision::Allow:
        return u"allow"_s;
    case Decision::Confirm:
        return u"confirm"_s;
    case Decision::BlockDnc:
        return u"block-dnc"_s;
    case Decision::BlockHours:
        return u"block-hours"_s;
    case Decision::Unverified:
        break;
    }
    return u"block-unverified"_s;
}

QString PreDialGate::unreachableReason() {
    return u"The number could not be checked against the do-not-call list: the platform is unreachable."_s;
}

QString PreDialGate::refusalReason(Decision decision, bool hasNumber) {
    switch (decision) {
    case Decision::Allow:
    case Decision::Confirm:
        return {};
    case Decision::BlockDnc:
        return u"Not called: this number is on the do-not-call list."_s;
    case Decision::BlockHours:
        return u"Not called: it is outside calling hours there."_s;
    case Decision::Unverified:
        break;
    }
    // Unverified has two causes: with a number there was no fresh context for it; without one the
    // text could not be placed in a country, and the user can mend that by dialling differently.
    return hasNumber ? unreachableReason() : u"Dial it with its country code, or set the line's country."_s;
}

// Recording and taking must both build the key here. For a number typed without its country code
// the key depends on the default country, so a change of country between the two calls can leave
// the override unfound.
QString PreDialGate::overrideKey(const QString &text) const {
    const QString number = numberOf(text);
    return number.isEmpty() ? DestinationZones::fromStoredAddress(text) : number;
}

void PreDialGate::recordOverride(const QString &text) {
    const QString number = overrideKey(text);
    if (number.isEmpty())
        return;
    // The time is read before the lock, so the injected clock never runs under the override mutex.
    const QDateTime now = m_cache->now();
    QMutexLocker locker(&m_overrideMutex);
    // Only the live ones are kept: the map never grows past the numbers confirmed in a minute.
    for (auto it = m_overrides.begin(); it != m_overrides.end();) {
        const qint64 age = it.value().msecsTo(now);
        // An age of 59999 ms is kept and 60000 is dropped, as is a negative age after the clock
        // went back. erase returns the next iterator, so the loop header does not advance it.
        it = age >= 0 && age < OverrideWindowMs ? std::next(it) : m_overrides.erase(it);
    }
    // Confirming the same number again replaces its stamp: the minute starts anew, but it still
    // covers a single dial.
    m_overrides.insert(number, now);
}

bool PreDialGate::takeOverride(const QString &text) {
    const QString number = overrideKey(text);
    if (number.isEmpty())
        return false;
    const QDateTime now = m_cache->now();
    QMutexLocker locker(&m_overrideMutex);
    const auto it = m_overrides.find(number);
    if (it == m_overrides.end())
        return false;
    const qint64 age = it.value().msecsTo(now);
    // Erased before the age is judged, so an override found too late is used up as well.
    m_overrides.erase(it);
    return age >= 0 && age < OverrideWindowMs;
}

std::shared_ptr<PreDialGate> PreDialGate::shared() {
    QMutexLocker locker(&gateSharedMutex());
    // The pointer is copied under the lock, so the caller's gate stays alive even if setShared
    // replaces it meanwhile.
    return gateSharedSlot();
}

void PreDialGate::setShared(std::shared_ptr<PreDialGate> gate) {
    QMutexLocker locker(&gateSharedMutex());
    // If the slot held the last reference, the old gate is destroyed while the mutex is held, so a
    // gate's destructor must not call shared or setShared.
    gateSharedSlot() = std::move(gate);
}
