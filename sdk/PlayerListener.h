// Listener of a player's events; called in the SDK thread from Core::iterate().
#pragma once

#include "sdk/Listener.h"

#include <memory>

namespace tavrel {

class Player;

class PlayerListener : public Listener {
public:
    // The file played out; the player is then paused at its end.
    virtual void onEofReached(const std::shared_ptr<Player> &player) {}
};

} // namespace tavrel
