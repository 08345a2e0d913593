#include "AfterCallOutcomeCore.h"

#include <QDebug>
#include <QPointer>
#include <QVariantMap>

using namespace Qt::StringLiterals;

AfterCallOutcomeCore::AfterCallOutcomeCore(IContextFetcher *fetcher, OutcomeQueue *queue, QObject *parent)
    : QObject(parent), m_fetcher(fetcher), m_queue(queue) {
}

QVariantList AfterCallOutcomeCore::outcomes() const {
    QVariantList list;
    for (int i = 0; i < m_options.size(); ++i)
        list.append(QVariantMap{{u"number"_s, i + 1}, {u"label"_s, m_options.at(i).label}});
    return list;
}

void AfterCallOutcomeCore::setNotes(const QString &notes) {
    if (notes == m_notes)
        return;
    m_notes = notes;
    emit notesChanged();
}

void AfterCallOutcomeCore::setVisible(bool visible) {
    if (visible == m_visible)
        return;
    m_visible = visible;
    emit visibleChanged();
}

void AfterCallOutcomeCore::reset() {
    setVisible(false);
    m_callId.clear();
    if (!m_options.isEmpty()) {
        m_options.clear();
        emit outcomesChanged();
    }
    if (m_selectedIndex != -1) {
        m_selectedIndex = -1;
        emit selectedIndexChanged();
    }
    setNotes(QString());
}

bool AfterCallOutcomeCore::select(int number) {
    if (number < 1 || number > m_options.size())
        return false;
    if (m_selectedIndex != number - 1) {
        m_selectedIndex = number - 1;
        emit selectedIndexChanged();
    }
    return true;
}

bool AfterCallOutcomeCore::save() {
    if (!m_visible || m_selectedIndex < 0 || m_selectedIndex >= m_options.size() || !m_queue)
        return false;
    QJsonObject outcome{{u"outcomeId"_s, m_options.at(m_selectedIndex).id}};
    if (!m_notes.trimmed().isEmpty())
        outcome.insert(u"notes"_s, m_notes);
    const QString callId = m_callId;
    if (!m_queue->enqueue(callId, outcome))
        return false;
    ++m_generation;
    reset();
    emit saved(callId);
    return true;
}

void AfterCallOutcomeCore::dismiss() {
    ++m_generation;
    reset();
}

void AfterCallOutcomeCore::onCallStarted() {
    ++m_generation;
}

void AfterCallOutcomeCore::onCallEnded(const QString &callId, bool manual) {
    ++m_generation;
    if (!manual || callId.isEmpty() || !m_fetcher)
        return;
    reset();
    m_callId = callId;
    const quint64 generation = m_generation;
    const QPointer<AfterCallOutcomeCore> self = this;
    m_fetcher->fetchContext(callId, [self, generation](bool ok, const QJsonObject &context) {
        if (!self || generation != self->m_generation || !ok)
            return;
        const std::optional<QList<OfferedOutcomes::Outcome>> options = OfferedOutcomes::read(context);
        if (!options) {
            qWarning().noquote()
                << u"[AfterCallOutcomeCore]: the call's outcomes refused: not a list of outcomes with distinct ids"_s;
            return;
        }
        if (options->isEmpty())
            return;
        self->m_options = *options;
        emit self->outcomesChanged();
        self->setVisible(true);
    });
}
