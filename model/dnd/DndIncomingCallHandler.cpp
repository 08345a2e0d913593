#include "DndIncomingCallHandler.h"

#include "FavoriteNumber.h"

namespace Dnd {

IncomingVerdict decide(bool dndOn, const QStringList &callerNumbers, const QStringList &favoriteNumbers,
                       const QString &countryIso) {
    if (!dndOn)
        return IncomingVerdict::Ring;
    return FavoriteNumber::isFavorite(callerNumbers, favoriteNumbers, countryIso) ? IncomingVerdict::RingFavorite
                                                                                  : IncomingVerdict::Decline;
}

DndIncomingCallHandler::DndIncomingCallHandler(DndCallPort &port) : m_port(port) {}

IncomingVerdict DndIncomingCallHandler::evaluate(const QString &key) const {
    const QString country = m_port.countryIso();
    const QStringList favorites = m_port.favoriteNumbers();
    const QStringList callers = m_port.callerNumbers(key);
    return decide(true, callers, favorites, country);
}

IncomingRouting DndIncomingCallHandler::onIncomingReceived(const QString &key) {
    IncomingRouting routing;
    if (!m_port.dndEnabled()) {
        // A verdict left by an earlier arrival of the same key is stale.
        m_verdicts.remove(key);
        routing.showNotification = true;
        return routing;
    }
    if (key.isEmpty())
        return routing;
    const IncomingVerdict verdict = evaluate(key);
    m_verdicts.insert(key, verdict);
    if (verdict != IncomingVerdict::RingFavorite) {
        routing.decline = true;
        return routing;
    }
    if (!m_ringingFavorites.contains(key))
        m_ringingFavorites.append(key);
    // While another favourite owns the ringtone this one waits its turn.
    if (m_ringtoneOwner.isEmpty() && m_port.startRingtone(key))
        m_ringtoneOwner = key;
    routing.showNotification = true;
    routing.favorite = true;
    routing.ringtoneActive = !m_ringtoneOwner.isEmpty();
    return routing;
}

void DndIncomingCallHandler::performDecline(const QString &key) {
    // Everything is tested again: the call may have been answered, cancelled or ended since.
    const auto verdict = m_verdicts.constFind(key);
    if (verdict == m_verdicts.constEnd() || *verdict != IncomingVerdict::Decline)
        return;
    if (m_declined.contains(key) || !m_port.isStillRinging(key))
        return;
    m_declined.insert(key);
    // The history entry is tagged before the 486 leaves, so it never shows as a plain miss.
    m_port.markDnd(key);
    m_port.declineBusy(key);
}

void DndIncomingCallHandler::onCallLeftRinging(const QString &key) {
    m_ringingFavorites.removeAll(key);
    if (key.isEmpty() || key != m_ringtoneOwner)
        return;
    m_ringtoneOwner.clear();
    m_port.stopRingtone();
    ringNextFavorite();
}

void DndIncomingCallHandler::onCallEnded(const QString &key) {
    onCallLeftRinging(key);
    m_verdicts.remove(key);
    m_declined.remove(key);
}

void DndIncomingCallHandler::ringNextFavorite() {
    while (m_ringtoneOwner.isEmpty() && !m_ringingFavorites.isEmpty()) {
        const QString next = m_ringingFavorites.first();
        if (m_port.isStillRinging(next)) {
            // A favourite whose ringtone cannot start keeps its place; no later one is tried.
            if (m_port.startRingtone(next))
                m_ringtoneOwner = next;
            return;
        }
        m_ringingFavorites.removeFirst();
    }
}

} // namespace Dnd
