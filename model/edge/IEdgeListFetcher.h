// Downloads the edge-list document and its detached signature; the owner's thread.
#pragma once

#include <QByteArray>

#include <functional>

class IEdgeListFetcher {
public:
    // ok is false when either download failed; then the bytes are not to be looked at.
    using Completion = std::function<void(bool ok, QByteArray document, QByteArray signature)>;

    virtual ~IEdgeListFetcher() = default;
    // Returns at once; the completion runs exactly once, later, in the fetcher's thread.
    virtual void fetch(Completion completion) = 0;
};
