// Port of the after-call form onto the platform: fetches the context of one ended call; GUI thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

class IContextFetcher {
public:
    using Completion = std::function<void(bool ok, const QByteArray &body)>;

    virtual ~IContextFetcher() = default;
    // done runs once, later from the event loop, never inside fetch; not at all when the
    // fetcher goes first. ok false gives an empty body.
    virtual void fetch(const QString &callId, Completion done) = 0;
};
