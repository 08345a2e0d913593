// What a drop session may do to its call: microphone, file player and hang-up; SDK thread.
#pragma once

#include <QString>

namespace Voicemail {

class CallPlayerPort {
public:
    virtual ~CallPlayerPort() = default;
    // True while a drop may act on the call; may be asked any number of times.
    virtual bool eligible() const = 0;
    // Mutes the agent's microphone, remembering its previous state; true when muted afterwards.
    virtual bool isolateMicrophone() = 0;
    // Puts the remembered state back if this port muted the microphone; otherwise nothing.
    virtual void restoreMicrophone() = 0;
    virtual bool open(const QString &path) = 0;
    virtual bool start() = 0;
    // Stops and releases the player; harmless when nothing is open.
    virtual void close() = 0;
    // Hangs the call up unless it has already ended.
    virtual void terminate() = 0;
};

} // namespace Voicemail
