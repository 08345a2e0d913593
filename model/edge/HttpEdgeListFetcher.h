// Fetches edges.json and edges.json.sig from the edge-list web server; SDK thread.
#pragma once

#include "IEdgeListFetcher.h"

#include <QObject>
#include <QString>

class HttpEdgeListFetcher : public QObject, public IEdgeListFetcher {
    Q_OBJECT
public:
    static const char *const DefaultBaseUrl; // ends with "/phone/"
    static constexpr int DefaultTimeoutMs = 30000;
    static constexpr qint64 DefaultMaxBytes = 256 * 1024;

    // The file names are appended to baseUrl as they are, so it ends with "/". A fetch that has
    // not finished after timeoutMs, or a file larger than maxBytes, fails the fetch: a hung
    // server never keeps the next refresh from running.
    explicit HttpEdgeListFetcher(const QString &baseUrl = QString::fromLatin1(DefaultBaseUrl),
                                 QObject *parent = nullptr, int timeoutMs = DefaultTimeoutMs,
                                 qint64 maxBytes = DefaultMaxBytes);

    void fetch(Completion completion) override;

private:
    QString m_baseUrl;
    int m_timeoutMs;
    qint64 m_maxBytes;
};
