// Port of the pre-dial object onto the platform: fetches a number's context, revalidated by ETag; GUI thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

class IPreDialFetcher {
public:
    // status: the HTTP status, 0 when nothing was sent or no reply came; body: only for 200;
    // etag: the reply's entity tag, empty when it carries none.
    using Callback = std::function<void(int status, const QByteArray &body, const QString &etag)>;

    virtual ~IPreDialFetcher() = default;
    // Calls back exactly once, later, from the event loop, unless the fetcher goes first.
    virtual void fetch(const QString &number, const QString &etag, Callback callback) = 0;
};
