/*
 * Keeps each envelope in a TransportRecord shared by the transports made for it, counting sends
 * that overlap, and splits envelopes back into items. The transports do not own the record, which
 * must outlive them.
 */
#include "RecordingTransport.h"

#include <QJsonDocument>
#include <QThread>

namespace {
class RecordingTransport : public CrashTransport {
public:
    explicit RecordingTransport(TransportRecord *record) : m_record(record) {}
    bool send(const QByteArray &envelope) override {
        const int now = ++m_record->inFlight;
        int most = m_record->mostInFlight;
        // A failed exchange reloads most, so the loop ends once this count is stored or another
        // thread has stored one as high.
        while (now > most && !m_record->mostInFlight.compare_exchange_weak(most, now)) {
        }
        // Sleeping before the mutex is taken lets slow sends overlap.
        if (m_record->delayMs > 0)
            QThread::msleep(ulong(m_record->delayMs.load()));
        {
            QMutexLocker lock(&m_record->mutex);
            m_record->envelopes.append(envelope);
        }
        --m_record->inFlight;
        return true;
    }

private:
    TransportRecord *m_record;
};
} // namespace

CrashTransport *recordingTransport(void *record) {
    auto *r = static_cast<TransportRecord *>(record);
    ++r->made;
    return new RecordingTransport(r);
}

QList<EnvelopeItem> envelopeItems(const QByteArray &envelope) {
    QList<EnvelopeItem> items;
    qsizetype at = envelope.indexOf('\n');
    if (at < 0 || !QJsonDocument::fromJson(envelope.left(at)).isObject())
        return {};
    ++at;
    while (at < envelope.size()) {
        const qsizetype end = envelope.indexOf('\n', at);
        if (end < 0)
            return {};
        const QJsonObject header = QJsonDocument::fromJson(envelope.mid(at, end - at)).object();
        // A missing or non-numeric length becomes -1, which rejects the whole envelope.
        const qsizetype length = qsizetype(header.value(QLatin1String("length")).toDouble(-1));
        if (length < 0 || end + 1 + length > envelope.size())
            return {};
        items.append({header, envelope.mid(end + 1, length)});
        // Steps over the payload and its newline, which the last item may lack.
        at = end + 1 + length + 1;
    }
    return items;
}
