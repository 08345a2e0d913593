// The signed-in line's details for the account settings page, fetched on demand and cached for the line; GUI thread.
#pragma once

#include "core/agent/ILineDetailsSource.h"
#include "core/agent/LineCacheIo.h"
#include "core/agent/LineDetails.h"
#include "tool/paths/FileLocation.h"

#include <QObject>
#include <QStringList>

// What is shown stays while a fetch runs and when it fails; a missing text is the dash.
class LineDetailsCore : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasData READ hasData NOTIFY lineChanged)
    Q_PROPERTY(QString displayNameText READ displayNameText NOTIFY lineChanged)
    Q_PROPERTY(QString extensionText READ extensionText NOTIFY lineChanged)
    Q_PROPERTY(QStringList yourNumbers READ yourNumbers NOTIFY lineChanged)
    Q_PROPERTY(QString yourNumbersText READ yourNumbersText NOTIFY lineChanged)
    Q_PROPERTY(QString primaryNumberText READ primaryNumberText NOTIFY lineChanged)
    Q_PROPERTY(QStringList callerIds READ callerIds NOTIFY lineChanged)
    Q_PROPERTY(QString callerIdText READ callerIdText NOTIFY lineChanged)
    Q_PROPERTY(QString defaultCallerIdText READ defaultCallerIdText NOTIFY lineChanged)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)

public:
    struct Options {
        FileLocation cachePath; // empty: no cache (yet)
        QString countryIso;     // for the numbers shown; empty: the system locale's region
        LineCacheIo io = LineCacheIo::plain();
    };

    LineDetailsCore(ILineDetailsSource *source, const Options &options, QObject *parent = nullptr);
    LineDetailsCore(ILineDetailsSource *source, QObject *parent = nullptr);

    bool hasData() const { return m_line.valid; }
    QString displayNameText() const;
    QString extensionText() const;
    QStringList yourNumbers() const;
    QString yourNumbersText() const;
    QString primaryNumberText() const;
    QStringList callerIds() const;
    QString callerIdText() const;
    QString defaultCallerIdText() const;
    bool refreshing() const { return m_refreshing; }

    const LineDetails &line() const { return m_line; }
    const Options &options() const { return m_options; }
    // Where the cache is now; empty when there is none.
    QString cachePath() const { return m_options.cachePath.path(); }
    QString identity() const { return m_identity; }
    ILineDetailsSource *source() const { return m_source; }

    // The SIP user, "@" and the lower-case domain; empty at sign-out, which clears what is shown.
    void setIdentity(const QString &identity);
    Q_INVOKABLE void refresh() { fetchNow(); }
    // Whether the details shown are those of the line with this SIP identity address (an
    // account's own): its user and domain are the identity's.
    Q_INVOKABLE bool describes(const QString &identityAddress) const;
    // The line's own number to present an account by: the first of its numbers when the details
    // shown are that account's line, else empty.
    Q_INVOKABLE QString ownNumberOf(const QString &identityAddress) const;

    void fetchNow();
    void onFetched(bool ok, const QByteArray &body);
    bool apply(const LineDetails &line);
    void setRefreshing(bool refreshing);
    QString cacheKey() const;
    void loadCache();
    void writeCache() const;

signals:
    void lineChanged();
    void refreshingChanged();
    void fetched(bool ok);

private:
    ILineDetailsSource *m_source;
    Options m_options;
    QString m_identity;
    LineDetails m_line;
    bool m_refreshing = false;
    bool m_fetchPending = false;
    quint64 m_generation = 0;
};
