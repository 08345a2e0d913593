// Port of the update controller to the network: manifest envelope, package download; GUI thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>

class IUpdateFetcher {
public:
    using ManifestDone = std::function<void(bool ok, const QByteArray &body, const QString &error)>;
    using Progress = std::function<void(qint64 received, qint64 expected)>;
    using DownloadDone = std::function<void(bool ok, const QString &error)>;

    virtual ~IUpdateFetcher() = default;
    // Every callback runs later from the event loop, never inside the call.
    virtual void fetchManifest(const QUrl &url, ManifestDone done) = 0;
    // The package reaches path only after its size and SHA-256 (hex text) matched; a failure
    // leaves no file there. progress may be empty.
    virtual void download(const QUrl &url, const QString &path, const QByteArray &expectedSha256, qint64 expectedSize,
                          Progress progress, DownloadDone done) = 0;
    // Aborts everything in flight; their callbacks are never called.
    virtual void cancel() = 0;
};
