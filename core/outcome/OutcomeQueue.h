// The saved outcomes on their way to the platform, in a file until they are delivered; GUI thread.
#pragma once

#include "core/outcome/IOutcomeSender.h"
#include "core/outcome/OutcomeStorage.h"

#include <QByteArray>
#include <QList>
#include <QLoggingCategory>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

Q_DECLARE_LOGGING_CATEGORY(lOutcomeQueue)

// One send in flight, oldest first, resent with growing delays under the item's own
// idempotency key (kept in the file from before the first send, so a restart resends the same
// request). An acknowledged outcome is on disk: enqueue answers its key only once the file
// holding it is committed, and refuses (empty key) rather than evict an earlier outcome when
// the queue is full. An item leaves only when delivered, refused by the server or expired;
// the last two are announced by dropped. An item waits while another line than the one that
// saved it is signed in, and goes out with its own line's next session.
class OutcomeQueue : public QObject {
    Q_OBJECT

public:
    struct Options {
        int firstRetryMs = 5000;
        int maxRetryMs = 120000;
        int capacity = 200;
        qint64 maxAgeMs = 604800000; // 7 days
        std::function<qint64()> clock; // ms since the epoch; empty: the system clock
        OutcomeStorage::Hooks storage; // empty: a plain file
        OutcomeStorage::Checkpoint checkpoint; // see OutcomeStorage; also "delivered-unrecorded"
        // Whose session the queue works in now (a key of the signed-in line, empty while none
        // is): an outcome is posted only in the session of the line that saved it, as the
        // platform records it as that session's agent's. Empty function: one owner for all.
        std::function<QString()> owner;
    };
    struct Item {
        QString callId;
        QByteArray body; // posted unchanged on every attempt
        QByteArray key;  // lower-case UUID text without braces, fixed for the item's life
        int attempts = 0; // sends that ended in a retryable status
        qint64 created = 0; // ms since the epoch
        QString owner;      // the session that saved it; empty: any (also items of earlier files)
    };
    enum class Refusal { None, NotReady, Full, WriteFailed, Invalid };

    // Loads the file now when its storage is ready, else at the first open() once it is. A
    // location asked for at use is asked when the file is loaded, and kept from then on.
    OutcomeQueue(IOutcomeSender *sender, const FileLocation &file, const Options &options, QObject *parent = nullptr);
    OutcomeQueue(IOutcomeSender *sender, const FileLocation &file, QObject *parent = nullptr);
    ~OutcomeQueue() override;

    // Loads the file if that has not happened yet and its storage is ready; true once loaded.
    bool open();
    bool isOpen() const { return m_loaded; }

    // The new item's key once the file holding it is committed; empty, with the reason, when it
    // was not kept (nothing of it is then kept in memory either).
    QByteArray enqueue(const QString &callId, const QByteArray &body, Refusal *refusal = nullptr);
    // Sends at once if nothing is in flight and items wait (cuts a resend delay short).
    void flush();

    int pendingCount() const { return int(m_items.size()); }
    QList<Item> items() const { return m_items; }
    bool inFlight() const { return m_inFlight; }
    // Where the file is (before the load: where it would be now).
    QString filePath() const { return m_storage.path(); }
    // The text that tells the agent why an outcome was not kept.
    static QString refusalText(Refusal refusal);

    static bool isDelivered(int status);
    static bool isRetryable(int status);
    qint64 delayFor(int attempts) const;
    qint64 now() const;

signals:
    void pendingChanged(int pending);
    void delivered(const QString &callId);
    // An acknowledged outcome will not reach the platform: it expired or the server refused it.
    void dropped(const QString &callId, const QString &reason);

private:
    void pump();
    QString currentOwner() const;
    bool sendableNow(const Item &item) const;
    void onDone(const std::shared_ptr<bool> &alive, const QByteArray &key, int status);
    bool persist(const QList<Item> &items);
    void load();
    void startTimer(qint64 ms);

    IOutcomeSender *m_sender;
    OutcomeStorage m_storage;
    Options m_options;
    QList<Item> m_items;
    QTimer m_timer;
    bool m_inFlight = false;
    bool m_loaded = false;
    std::shared_ptr<bool> m_alive;
};
