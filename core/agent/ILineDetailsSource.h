// Where the line-details object asks for the platform's line reply; GUI thread.
#pragma once

#include <QByteArray>

#include <functional>

class ILineDetailsSource {
public:
    // ok: the transfer succeeded with a 2xx status; body: the reply, empty when not ok.
    using Callback = std::function<void(bool ok, const QByteArray &body)>;

    virtual ~ILineDetailsSource() = default;
    // The callback runs later from the event loop, never inside fetch, exactly once unless the
    // source goes first.
    virtual void fetch(Callback callback) = 0;
};
