// Listener of the SDK's contact search; called in the SDK thread from Core::iterate().
#pragma once

#include "sdk/Listener.h"

#include <memory>

namespace tavrel {

class MagicSearch;

class MagicSearchListener : public Listener {
public:
    virtual void onSearchResultsReceived(const std::shared_ptr<MagicSearch> &) {}
};

} // namespace tavrel
