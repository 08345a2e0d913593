// The edge settings of the SDK accounts, read and written without the edge logic seeing the SDK; SDK thread.
#pragma once

#include "EdgeUri.h"

#include <QList>

class IAccountPort {
public:
    virtual ~IAccountPort() = default;
    // The default account's state; a default-constructed one when there is none.
    virtual AccountEdgeState read() const = 0;
    // Into the default account; false when there is none or it refuses.
    virtual bool commit(const AccountEdgeState &state) = 0;
    // Every account, the default one first.
    virtual QList<AccountEdgeState> readAll() const = 0;
    // Into every account, all or nothing: after a refusal the accounts already written get
    // their previous server address and routes back.
    virtual bool commitAll(const AccountEdgeState &state) = 0;
};
