// The signed-in line's details for the account settings page, with a cache of the last line; GUI thread.
#pragma once

#include "core/agent/HttpLineDetailsSource.h"

#include <QObject>
#include <QVariantMap>

// PLACEHOLDER of the call-centre agent features' line-details object: identity, fetch on demand
// and the one-line cache file (owner-only), without the texts and number presentation of those
// features.
class LineDetailsCore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantMap details READ details NOTIFY detailsChanged)
    Q_PROPERTY(QString identity READ identity NOTIFY identityChanged)

public:
    struct Options {
        QString cachePath;  // empty: no cache
        QString countryIso; // for the numbers shown; empty: the system locale's region
    };

    LineDetailsCore(HttpLineDetailsSource *source, const Options &options, QObject *parent = nullptr);

    const Options &options() const { return m_options; }
    QString identity() const { return m_identity; }
    QVariantMap details() const { return m_details; }
    HttpLineDetailsSource *source() const { return m_source; }

    // Another line: what the cache holds for it is shown at once. Empty: no line, nothing shown.
    void setIdentity(const QString &identity);
    // Fetches now, when an identity is set.
    Q_INVOKABLE void refresh();

    // The cache file's key of an identity: lower-case hex SHA-256 of its UTF-8 bytes.
    static QString cacheKey(const QString &identity);

signals:
    void detailsChanged();
    void identityChanged();

private:
    void setDetails(const QVariantMap &details);
    void loadCache();
    void saveCache();

    HttpLineDetailsSource *m_source;
    Options m_options;
    QString m_identity;
    QVariantMap m_details;
    quint64 m_generation = 0;
};
