#include "OutcomeQueue.h"

#include "core/outcome/OutcomeQueueFormat.h"

#include <QDateTime>
#include <QUuid>

#include <algorithm>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lOutcomeQueue, "quillet.outcome.queue")

OutcomeQueue::OutcomeQueue(IOutcomeSender *sender, const FileLocation &file, const Options &options, QObject *parent)
    : QObject(parent), m_sender(sender), m_storage(file, options.storage, options.checkpoint), m_options(options),
      m_alive(std::make_shared<bool>(true)) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &OutcomeQueue::pump);
    open();
}

OutcomeQueue::OutcomeQueue(IOutcomeSender *sender, const FileLocation &file, QObject *parent)
    : OutcomeQueue(sender, file, Options(), parent) {
}

OutcomeQueue::~OutcomeQueue() {
    // A completion that comes back later finds the queue gone; the file already holds the
    // last state.
    *m_alive = false;
}

bool OutcomeQueue::open() {
    if (!m_loaded && m_storage.ready())
        load();
    return m_loaded;
}

qint64 OutcomeQueue::now() const {
    return m_options.clock ? m_options.clock() : QDateTime::currentMSecsSinceEpoch();
}

bool OutcomeQueue::isDelivered(int status) {
    return (status >= 200 && status <= 299) || status == 409;
}

bool OutcomeQueue::isRetryable(int status) {
    return status == 0 || status == 401 || status == 408 || status == 429 || status >= 500;
}

qint64 OutcomeQueue::delayFor(int attempts) const {
    qint64 delay = m_options.firstRetryMs;
    for (int i = 1; i < attempts && delay < m_options.maxRetryMs; ++i)
        delay *= 2;
    return std::min<qint64>(delay, m_options.maxRetryMs);
}

QString OutcomeQueue::refusalText(Refusal refusal) {
    switch (refusal) {
    case Refusal::None:
        return QString();
    case Refusal::NotReady:
        return u"Outcome not saved: the encrypted storage is not ready yet"_s;
    case Refusal::Full:
        return u"Outcome not saved: too many outcomes are waiting to be sent"_s;
    case Refusal::WriteFailed:
        return u"Outcome not saved: it could not be written to disk"_s;
    case Refusal::Invalid:
        return u"Outcome not saved: the outcome is incomplete"_s;
    }
    return QString();
}

void OutcomeQueue::startTimer(qint64 ms) {
    m_timer.start(int(std::min<qint64>(ms, std::numeric_limits<int>::max())));
}

QByteArray OutcomeQueue::enqueue(const QString &callId, const QByteArray &body, Refusal *refusal) {
    const auto refuse = [refusal](Refusal reason) {
        if (refusal)
            *refusal = reason;
        return QByteArray();
    };
    if (refusal)
        *refusal = Refusal::None;
    if (callId.isEmpty() || body.isEmpty())
        return refuse(Refusal::Invalid);
    if (!open())
        return refuse(Refusal::NotReady);
    // An outcome already acknowledged is never evicted for a new one: the new one is refused
    // while the agent can still see and keep it.
    if (m_items.size() >= m_options.capacity) {
        qCWarning(lOutcomeQueue) << "outcome queue full: refusing a new outcome";
        return refuse(Refusal::Full);
    }
    Item item;
    item.callId = callId;
    item.body = body;
    item.key = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower().toUtf8();
    item.created = now();
    item.owner = currentOwner();
    QList<Item> next = m_items;
    next.append(item);
    if (!persist(next))
        return refuse(Refusal::WriteFailed);
    m_items = next;
    emit pendingChanged(pendingCount());
    if (!m_inFlight)
        startTimer(0);
    return item.key;
}

void OutcomeQueue::flush() {
    if (!m_inFlight && !m_items.isEmpty())
        startTimer(0);
}

void OutcomeQueue::pump() {
    if (m_inFlight || !m_loaded)
        return;
    QList<Item> kept;
    QList<Item> expired;
    for (const Item &item : std::as_const(m_items)) {
        if (now() - item.created > m_options.maxAgeMs)
            expired.append(item);
        else
            kept.append(item);
    }
    if (!expired.isEmpty()) {
        for (qsizetype i = 0; i < expired.size(); ++i)
            qCWarning(lOutcomeQueue) << "dropping an expired outcome";
        if (!persist(kept)) {
            // The file still holds them: nothing is dropped until it no longer does.
            startTimer(m_options.firstRetryMs);
            return;
        }
        m_items = kept;
        emit pendingChanged(pendingCount());
        for (const Item &item : std::as_const(expired))
            emit dropped(item.callId, u"not delivered in time"_s);
    }
    if (m_items.isEmpty() || !m_sender)
        return;
    // The oldest item of this session; the others wait for their own line's session (the
    // session change flushes), and are looked at again now and then for their age.
    const auto first = std::find_if(m_items.cbegin(), m_items.cend(), [this](const Item &item) { return sendableNow(item); });
    if (first == m_items.cend()) {
        startTimer(m_options.maxRetryMs);
        return;
    }
    m_inFlight = true;
    m_sender->send(first->callId, first->body, first->key,
                   [this, alive = m_alive, key = first->key](int status) {
                       // A queue already gone is not touched, not even to ask it.
                       if (*alive)
                           onDone(alive, key, status);
                   });
}

QString OutcomeQueue::currentOwner() const {
    return m_options.owner ? m_options.owner() : QString();
}

bool OutcomeQueue::sendableNow(const Item &item) const {
    return item.owner.isEmpty() || item.owner == currentOwner();
}

void OutcomeQueue::onDone(const std::shared_ptr<bool> &alive, const QByteArray &key, int status) {
    if (!*alive)
        return;
    m_inFlight = false;
    qsizetype index = -1;
    for (qsizetype i = 0; i < m_items.size() && index < 0; ++i) {
        if (m_items.at(i).key == key)
            index = i;
    }
    if (index < 0) {
        if (!m_items.isEmpty())
            startTimer(0);
        return;
    }
    const Item item = m_items.at(index);
    if (isRetryable(status)) {
        ++m_items[index].attempts;
        persist(m_items); // a failure leaves the older count on disk; the item is kept either way
        startTimer(delayFor(m_items.at(index).attempts));
        return;
    }
    const bool accepted = isDelivered(status);
    if (accepted && m_options.checkpoint)
        m_options.checkpoint("delivered-unrecorded");
    if (!accepted)
        qCWarning(lOutcomeQueue).nospace() << "outcome refused by the server, status " << status << " - dropped";
    QList<Item> next = m_items;
    next.removeAt(index);
    if (!persist(next)) {
        // The file still holds the item: it stays, and is sent again under its key, which the
        // platform answers as the same request.
        startTimer(m_options.firstRetryMs);
        return;
    }
    m_items = next;
    emit pendingChanged(pendingCount());
    if (accepted)
        emit delivered(item.callId);
    else
        emit dropped(item.callId, u"refused by the platform (HTTP %1)"_s.arg(status));
    if (!m_items.isEmpty())
        startTimer(0);
}

bool OutcomeQueue::persist(const QList<Item> &items) {
    if (m_storage.path().isEmpty())
        return true;
    if (!m_storage.ready() || !m_storage.write(OutcomeQueueFormat::encode(items))) {
        qCWarning(lOutcomeQueue) << "cannot commit the outcome queue";
        return false;
    }
    return true;
}

void OutcomeQueue::load() {
    m_loaded = true;
    m_storage.settle();
    if (m_storage.path().isEmpty())
        return;
    if (!m_storage.removeLeftoverTemporaries())
        qCInfo(lOutcomeQueue) << "another queue is writing the file: its temporaries stay";
    const OutcomeStorage::ReadResult file = m_storage.read();
    if (file.kind == OutcomeStorage::ReadKind::Missing)
        return;
    m_storage.restrictToOwner();
    const OutcomeQueueFormat::Decoded decoded = file.kind == OutcomeStorage::ReadKind::Unreadable
                                                    ? OutcomeQueueFormat::Decoded()
                                                    : OutcomeQueueFormat::decode(file.content, now());
    if (!decoded.readable) {
        // Kept aside rather than overwritten: whatever it holds is not lost to the next write.
        qCWarning(lOutcomeQueue) << "ignoring an unreadable outcome queue file";
        if (m_storage.moveAside().isEmpty())
            qCWarning(lOutcomeQueue) << "cannot move the unreadable outcome queue file aside";
        return;
    }
    for (const Item &item : decoded.items) {
        bool repeated = false;
        for (const Item &earlier : std::as_const(m_items))
            repeated = repeated || earlier.key == item.key;
        if (!repeated)
            m_items.append(item);
    }
    // The earlier form, or plain text in an encrypted profile, is rewritten at once in the
    // current form; until that succeeds the old file still holds every item.
    const bool plainInEncrypted = file.kind == OutcomeStorage::ReadKind::Plain && m_storage.encrypted();
    if (decoded.earlierForm || plainInEncrypted)
        persist(m_items);
    if (!m_items.isEmpty())
        startTimer(0);
}
