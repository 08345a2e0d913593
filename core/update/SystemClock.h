// The system's clock for the update controller; any thread.
#pragma once

#include "IClock.h"

class SystemClock : public IClock {
public:
    QDateTime nowUtc() const override;
};
