// What do-not-disturb routing needs of the calls, favourites and ringtone, by call key; SDK thread.
#pragma once

#include <QString>
#include <QStringList>

namespace Dnd {

// A call is known by its key (Dnd::callKey). The SDK implementation is SdkDndCallPort; the
// handler's tests use their own.
class DndCallPort {
public:
    virtual ~DndCallPort() = default;
    // Whether do-not-disturb is on now.
    virtual bool dndEnabled() const = 0;
    // The ISO country for canonical keys; may be empty.
    virtual QString countryIso() const = 0;
    // The numbers and addresses the caller presents; empty when there is no such call.
    virtual QStringList callerNumbers(const QString &key) const = 0;
    // Every number and address of every starred contact.
    virtual QStringList favoriteNumbers() const = 0;
    // Stops any own ringtone, then starts it for the call; true when it now plays.
    virtual bool startRingtone(const QString &key) = 0;
    // Stops the own ringtone if it plays; harmless otherwise.
    virtual void stopRingtone() = 0;
    // The call exists, is incoming and still rings.
    virtual bool isStillRinging(const QString &key) const = 0;
    // Tags the call's history entry as declined by do-not-disturb.
    virtual void markDnd(const QString &key) = 0;
    // Declines the call with 486 Busy Here if it still rings; true when the decline was sent.
    virtual bool declineBusy(const QString &key) = 0;
};

} // namespace Dnd
