// Do-not-disturb decisions per incoming call and the order in which favourites get the own ringtone; SDK thread.
#pragma once

#include "DndCallPort.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

namespace Dnd {

enum class IncomingVerdict : qint32 {
    Ring = 0,         // do-not-disturb off: the call rings as usual
    RingFavorite = 1, // on, a favourite: shown, rings with the own ringtone
    Decline = 2,      // on, anyone else: declined with 486 Busy Here
};

// What the router does with an arrival.
struct IncomingRouting {
    bool showNotification = false;
    bool favorite = false;
    // The router defers the decline to a later turn of the event loop (performDecline).
    bool decline = false;
    // The own ringtone plays after this arrival, for this call or an earlier favourite.
    bool ringtoneActive = false;
};

// The pure rule: off rings everyone; on rings favourites and declines the rest.
IncomingVerdict decide(bool dndOn, const QStringList &callerNumbers, const QStringList &favoriteNumbers,
                       const QString &countryIso);

// Per call: onIncomingReceived once, any number of onCallLeftRinging, performDecline at most
// once after an arrival answered with decline, then onCallEnded. Keys it does not track change
// nothing. The do-not-disturb switch is read once per call, at its arrival.
class DndIncomingCallHandler {
public:
    // The port is not owned and outlives the handler.
    explicit DndIncomingCallHandler(DndCallPort &port);
    DndIncomingCallHandler(const DndIncomingCallHandler &) = delete;
    DndIncomingCallHandler &operator=(const DndIncomingCallHandler &) = delete;

    // Only while do-not-disturb is on; the favourites are read afresh for every call.
    IncomingVerdict evaluate(const QString &key) const;
    IncomingRouting onIncomingReceived(const QString &key);
    // Carries out a decline decided at arrival, if the call still rings and was not declined yet.
    void performDecline(const QString &key);
    // The call answered, paused, updated: it rings no more. Its ringtone passes on.
    void onCallLeftRinging(const QString &key);
    void onCallEnded(const QString &key);
    // Gives the own ringtone to the first waiting favourite that still rings, if none plays.
    void ringNextFavorite();

private:
    DndCallPort &m_port;
    QHash<QString, IncomingVerdict> m_verdicts;
    // Favourite calls that may still ring, in arrival order, each once.
    QStringList m_ringingFavorites;
    QSet<QString> m_declined;
    // The favourite whose own ringtone plays; empty when none.
    QString m_ringtoneOwner;
};

} // namespace Dnd
