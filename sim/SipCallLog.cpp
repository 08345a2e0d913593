#include "sim/SipCallLog.h"

#include <QFile>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace sim {

QList<SipCallLog::Event> SipCallLog::take() {
    QList<Event> events;
    QFile file(m_path);
    // Not there yet (the registrar starts after the simulator), or shorter than read (a new
    // file): nothing, or read again from its start.
    if (m_path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return events;
    if (file.size() < m_offset)
        m_offset = 0;
    if (!file.seek(m_offset))
        return events;
    const QByteArray added = file.readAll();
    // Complete lines only: the registrar may be writing the next one.
    const qsizetype end = added.lastIndexOf('\n');
    if (end < 0)
        return events;
    m_offset += end + 1;
    for (const QByteArray &line : added.left(end).split('\n'))
        read(QString::fromUtf8(line), events);
    return events;
}

void SipCallLog::read(const QString &line, QList<Event> &events) {
    static const QRegularExpression request(
        u"\\bIN (INVITE|ACK|BYE) \\S+ \\S+ (\\S+) \\d+ (\\d+) (\\S+) (\\S+)\\s*$"_s);
    const auto match = request.match(line);
    if (!match.hasMatch())
        return;
    const QString method = match.captured(1);
    const QString callId = match.captured(2);
    const qint64 seconds = match.captured(3).toLongLong();
    if (method == u"INVITE"_s) {
        if (!m_calls.contains(callId)) {
            m_calls.insert(callId, Call{match.captured(4), match.captured(5)});
            events.append(Event{Event::Placed, match.captured(4), match.captured(5)});
        }
        return;
    }
    auto call = m_calls.find(callId);
    if (call == m_calls.end() || call->ended)
        return;
    if (method == u"ACK"_s) {
        if (call->ackAt < 0)
            call->ackAt = seconds;
    } else if (call->ackAt >= 0) {
        call->ended = true;
        events.append(Event{Event::Ended, call->fromUser, call->toUser, qMax<qint64>(0, seconds - call->ackAt)});
    }
}

} // namespace sim
