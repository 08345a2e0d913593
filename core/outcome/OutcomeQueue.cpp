#include "OutcomeQueue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QSaveFile>
#include <QUuid>

using namespace Qt::StringLiterals;

OutcomeQueue::OutcomeQueue(IOutcomeSender *sender, const QString &filePath, QObject *parent)
    : QObject(parent), m_sender(sender), m_filePath(filePath) {
    load();
}

void OutcomeQueue::load() {
    QFile file(m_filePath);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << u"[OutcomeQueue]: queue file not read: %1"_s.arg(file.errorString());
        return;
    }
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject()) {
        qWarning().noquote() << u"[OutcomeQueue]: queue file is not a JSON object; left as it is"_s;
        return;
    }
    for (const QJsonValue &value : document.object().value(u"items"_s).toArray()) {
        const QJsonObject entry = value.toObject();
        Item item{entry.value(u"callId"_s).toString(), entry.value(u"outcome"_s).toObject(),
                  entry.value(u"key"_s).toString()};
        if (item.callId.isEmpty() || item.idempotencyKey.isEmpty())
            continue;
        m_items.append(item);
    }
}

bool OutcomeQueue::save(const QList<Item> &items) {
    const QString dir = QFileInfo(m_filePath).path();
    if (!QDir().mkpath(dir)) {
        qWarning().noquote() << u"[OutcomeQueue]: folder not made"_s;
        return false;
    }
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QJsonArray array;
    for (const Item &item : items)
        array.append(QJsonObject{{u"callId"_s, item.callId}, {u"outcome"_s, item.outcome}, {u"key"_s, item.idempotencyKey}});
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning().noquote() << u"[OutcomeQueue]: queue not saved: %1"_s.arg(file.errorString());
        return false;
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(QJsonDocument(QJsonObject{{u"items"_s, array}}).toJson(QJsonDocument::Compact));
    if (!file.commit()) {
        qWarning().noquote() << u"[OutcomeQueue]: queue not saved: %1"_s.arg(file.errorString());
        return false;
    }
    return true;
}

bool OutcomeQueue::enqueue(const QString &callId, const QJsonObject &outcome) {
    if (callId.isEmpty())
        return false;
    QList<Item> next = m_items;
    next.append(Item{callId, outcome, QUuid::createUuid().toString(QUuid::WithoutBraces)});
    // Nothing is kept in memory that the file does not hold: an outcome is never lost silently.
    if (!save(next))
        return false;
    m_items = next;
    emit pendingCountChanged();
    flush();
    return true;
}

void OutcomeQueue::flush() {
    if (m_inFlight || m_items.isEmpty() || !m_sender)
        return;
    m_inFlight = true;
    const Item item = m_items.constFirst();
    const QPointer<OutcomeQueue> self = this;
    m_sender->sendOutcome(item.callId, item.outcome, item.idempotencyKey, [self, item](bool ok, bool permanent) {
        if (!self)
            return;
        self->m_inFlight = false;
        if (!ok && !permanent)
            return; // kept for the next flush
        if (permanent)
            qWarning().noquote() << u"[OutcomeQueue]: the platform refused an outcome; dropped"_s;
        QList<Item> next = self->m_items;
        if (!next.isEmpty() && next.constFirst().idempotencyKey == item.idempotencyKey)
            next.removeFirst();
        if (!self->save(next))
            return; // the file still holds it: sent again later, harmless under its key
        self->m_items = next;
        emit self->pendingCountChanged();
        if (ok)
            emit self->sent(item.callId);
        self->flush();
    });
}
