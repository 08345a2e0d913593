// Port of the update controller to its state file and the install helper's result; GUI thread.
#pragma once

#include "UpdateState.h"

#include <QJsonObject>

class IUpdateStateStore {
public:
    virtual ~IUpdateStateStore() = default;
    // Never fails: whatever cannot be read takes the field's default.
    virtual UpdateState load() = 0;
    // True when the state file now holds exactly this state; a failure leaves the old file.
    virtual bool save(const UpdateState &state) = 0;
    // The install helper's last result record, or an empty object.
    virtual QJsonObject lastInstallResult() = 0;
};
