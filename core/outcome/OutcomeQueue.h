// The outcomes waiting to reach the platform, kept in a file until they do; GUI thread.
#pragma once

#include "core/outcome/IOutcomeSender.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

// PLACEHOLDER of the call-centre agent features' persistent outcome queue: one item in flight,
// in order; an item leaves the file once the platform recorded or refused it for good. The
// retry timer and its back-off come with those features: until then a kept item waits for the
// next flush.
class OutcomeQueue : public QObject {
    Q_OBJECT
    Q_PROPERTY(int pendingCount READ pendingCount NOTIFY pendingCountChanged)

public:
    struct Item {
        QString callId;
        QJsonObject outcome;
        QString idempotencyKey; // kept with the item: a retry is the same request
    };

    // Reads the items the file holds (an unreadable file is logged and left for inspection).
    OutcomeQueue(IOutcomeSender *sender, const QString &filePath, QObject *parent = nullptr);

    QString filePath() const { return m_filePath; }
    int pendingCount() const { return m_items.size(); }
    QList<Item> items() const { return m_items; }
    bool inFlight() const { return m_inFlight; }

    // Adds the outcome, writes the file, then flushes. False (nothing added) when the file could
    // not be written.
    bool enqueue(const QString &callId, const QJsonObject &outcome);
    // Sends the first item at once when nothing is in flight; each success sends the next.
    void flush();

signals:
    void pendingCountChanged();
    void sent(const QString &callId);

private:
    bool save(const QList<Item> &items);
    void load();

    IOutcomeSender *m_sender;
    QString m_filePath;
    QList<Item> m_items;
    bool m_inFlight = false;
};
