// The edge list in force: shipped list, signed cache and signed downloads; SDK thread.
#pragma once

#include "EdgeListTrust.h"
#include "ParsedEdgeList.h"

#include <QObject>
#include <QString>

class IEdgeListFetcher;

class EdgeListStore : public QObject {
    Q_OBJECT
public:
    // The fetcher is not owned and may be null (then nothing is ever refreshed); an empty
    // cachePath writes no cache.
    EdgeListStore(const QString &builtinPath, const QString &cachePath, IEdgeListFetcher *fetcher,
                  QObject *parent = nullptr);

    // Reads the shipped list, then the cache over it when its signature and version hold.
    // True when a list is in force afterwards. Emits nothing.
    bool load();
    // Makes a verified document the list in force and caches it with its signature text.
    void applyVerified(const EdgeListTrust::Verified &verified, const QByteArray &signatureText);

    // The reason a refresh gives when its download did not arrive whole (no answer, an error
    // status, too large); any other reason is a list that arrived and was refused.
    static constexpr char FetchFailed[] = "fetch failed";

    const ParsedEdgeList &current() const { return m_current; }
    bool refreshing() const { return m_refreshing; }

public slots:
    // Starts one fetch; dropped while one is in flight.
    void refreshNow();

signals:
    void edgeListChanged();
    void refreshApplied(int version);
    void refreshRejected(const QString &reason);

private:
    QString m_builtinPath;
    QString m_cachePath;
    IEdgeListFetcher *m_fetcher;
    ParsedEdgeList m_current;
    bool m_refreshing = false;
};
