/*
 * Runs the form from the end of a call to its save. onCallEnded() asks the fetcher for the call's
 * context, and a usable answer fills the options and shows the form; the setters and select()
 * gather the input, canSave() gates it, and save() turns it into a JSON body for the queue. A
 * counter raised at call start and call end makes late answers count for nothing. The fetcher and
 * the queue are not owned here.
 */
#include "AfterCallOutcomeCore.h"

#include <QJsonDocument>
#include <QJsonObject>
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

bool AfterCallOutcomeCore::callbackAvailable() const {
    return CallbackTime::isKnownZone(m_destinationZone);
}

void AfterCallOutcomeCore::setCallbackEnabled(bool enabled) {
    const bool value = enabled && callbackAvailable();
    if (value == m_callbackEnabled)
        return;
    m_callbackEnabled = value;
    emit callbackChanged();
    emit canSaveChanged();
}

void AfterCallOutcomeCore::setCallbackDate(const QString &date) {
    if (date == m_callbackDate)
        return;
    m_callbackDate = date;
    // This also refreshes destinationZoneLabel, whose UTC offset depends on the date.
    emit callbackChanged();
    emit canSaveChanged();
}

void AfterCallOutcomeCore::setCallbackTime(const QString &time) {
    if (time == m_callbackTime)
        return;
    m_callbackTime = time;
    emit callbackChanged();
    emit canSaveChanged();
}

QString AfterCallOutcomeCore::destinationZoneLabel() const {
    // A half-typed date parses as invalid, and the label then shows today's offset.
    return CallbackTime::labelFor(m_destinationZone, QDate::fromString(m_callbackDate, Qt::ISODate));
}

CallbackTime AfterCallOutcomeCore::typedCallback() const {
    return CallbackTime::convert(QDate::fromString(m_callbackDate, Qt::ISODate),
                                 QTime::fromString(m_callbackTime, u"HH:mm"_s), m_destinationZone);
}

bool AfterCallOutcomeCore::canSave() const {
    if (!m_visible || m_selectedIndex < 0)
        return false;
    // With the callback switched off, an unfinished date or time does not block the save.
    return !m_callbackEnabled || typedCallback().valid;
}

void AfterCallOutcomeCore::setVisible(bool visible) {
    if (visible == m_visible)
        return;
    m_visible = visible;
    emit visibleChanged();
    emit canSaveChanged();
}

void AfterCallOutcomeCore::setSaveError(const QString &text) {
    if (text == m_saveError)
        return;
    m_saveError = text;
    emit saveErrorChanged();
}

// Leaves the visibility alone and sends no canSaveChanged: callers run it while the form is
// hidden, when canSave() is false anyway. The fields are emptied before the first signal, so
// listeners do not meet a mix of old and new.
void AfterCallOutcomeCore::reset() {
    m_selectedIndex = -1;
    m_notes.clear();
    m_callbackDate.clear();
    m_callbackTime.clear();
    m_callbackEnabled = false;
    m_options.clear();
    m_destinationZone.clear();
    m_callId.clear();
    setSaveError(QString());
    emit outcomesChanged();
    emit selectedIndexChanged();
    emit notesChanged();
    emit callbackChanged();
}

void AfterCallOutcomeCore::hideAndClear() {
    if (!m_visible)
        return;
    setVisible(false);
    reset();
}

bool AfterCallOutcomeCore::select(int number) {
    // With three options, 3 gives index 2 and 4 is refused. Choosing the current outcome again
    // returns true without signals.
    if (!m_visible || number < 1 || number > m_options.size())
        return false;
    if (m_selectedIndex != number - 1) {
        m_selectedIndex = number - 1;
        emit selectedIndexChanged();
        emit canSaveChanged();
    }
    return true;
}

bool AfterCallOutcomeCore::save() {
    // Past this check the selected index is valid for m_options: select() bounds it, and reset()
    // clears both together.
    if (!canSave() || !m_queue)
        return false;
    QJsonObject body{{u"outcomeId"_s, m_options.at(m_selectedIndex).id}};
    const QString notes = m_notes.trimmed();
    if (!notes.isEmpty())
        body.insert(u"notes"_s, notes);
    if (m_callbackEnabled) {
        // canSave() has just found this same conversion valid, so its fields are filled.
        const CallbackTime callback = typedCallback();
        body.insert(u"callback"_s, QJsonObject{{u"at"_s, callback.atUtc}, {u"timeZone"_s, callback.timeZone}});
    }
    OutcomeQueue::Refusal refusal = OutcomeQueue::Refusal::None;
    if (m_queue->enqueue(m_callId, QJsonDocument(body).toJson(QJsonDocument::Compact), &refusal).isEmpty()) {
        // Nothing was kept: the form stays with everything the agent typed.
        setSaveError(OutcomeQueue::refusalText(refusal));
        return false;
    }
    // Copied first, because reset() empties m_callId before saved is emitted.
    const QString callId = m_callId;
    setVisible(false);
    reset();
    emit saved(callId);
    return true;
}

void AfterCallOutcomeCore::dismiss() {
    hideAndClear();
}

void AfterCallOutcomeCore::onCallStarted() {
    // Raised even with no form open, to drop a context still on its way for the previous call.
    ++m_generation;
    hideAndClear();
}

void AfterCallOutcomeCore::onCallEnded(const QString &callId, bool manual) {
    // If call A ends at 5 and call B then starts, the counter is 6, and A's answer, which carries
    // 5, is ignored.
    const quint64 generation = ++m_generation;
    hideAndClear();
    // A call that was not manual has still closed the old form above; it just fetches nothing.
    if (!manual || callId.isEmpty() || !m_fetcher)
        return;
    const QPointer<AfterCallOutcomeCore> self = this;
    m_fetcher->fetch(callId, [self, callId, generation](bool ok, const QByteArray &body) {
        if (!self || generation != self->m_generation || !ok)
            return;
        const OutcomeContext context = OutcomeContext::parse(body);
        if (context.outcomes.isEmpty())
            return;
        // The setters also work while the form is hidden, so input may have gathered since the
        // last clearing.
        self->reset();
        self->m_callId = callId;
        self->m_options = context.outcomes;
        self->m_destinationZone = context.destinationTimeZone;
        emit self->outcomesChanged();
        // Shown last, so that whoever reacts to visibleChanged finds the options and the zone in
        // place.
        self->setVisible(true);
    });
}
