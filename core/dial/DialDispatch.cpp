/*
 * Turns a request to dial into a placed call, a refusal or an open question, according to the
 * verdict of the guard. A request runs from dialWith through ask and apply to place, refuse or
 * keep; a kept question comes back through answer, when the user decides, or onDecided, when the
 * guard does. At most one question is open at a time, held in m_pending and m_pendingQuestion,
 * which are set and cleared together. The last refused question is remembered apart from it, for
 * retry and for showing the reason.
 */
#include "DialDispatch.h"

#include "core/predial/DialGuard.h"
#include "core/predial/DialLatch.h"
#include "tool/Utils.h"
#include "tool/thread/Thread.h"

#include <QDebug>
#include <exception>

using namespace Qt::StringLiterals;

namespace {
const QString DispatchNotPlaced = u"Call not placed"_s;
const QString DispatchUnchecked = u"Not called: the number could not be checked before dialling."_s;
} // namespace

DialDispatch::DialDispatch(QObject *parent) : QObject(parent) {
}

void DialDispatch::setGuard(DialGuard *guard) {
    if (guard == m_guard)
        return;
    // Cut by its stored handle, so that a late verdict of the former guard cannot reach onDecided.
    // With a null guard no new connection is made and ask refuses what it is given.
    disconnect(m_decidedConnection);
    m_guard = guard;
    if (guard)
        m_decidedConnection = connect(guard, &DialGuard::decided, this, &DialDispatch::onDecided);
    emit guardChanged();
}

void DialDispatch::setLatch(DialLatch *latch) {
    if (latch == m_latch)
        return;
    m_latch = latch;
    emit latchChanged();
}

bool DialDispatch::dial(const QString &target, bool isAddress, const QVariantMap &options) {
    return dialWith(m_latch, target, isAddress, options);
}

bool DialDispatch::dialWith(DialLatch *latch, const QString &target, bool isAddress, const QVariantMap &options) {
    Thread::mustBeInMainThread(u"[DialDispatch] dial"_s);
    // The latch travels inside the question, so a call placed later, after a confirmation or a
    // wait, still takes the latch it was asked with.
    Question question{target.trimmed(), isAddress, options, latch};
    if (isAddress) {
        // An address that yields a dial number goes on as that number, so the guard, the latch and
        // blockReasonFor all work with the same text. Without a number it stays an address and is
        // checked by checkAddress.
        const QString number = Utils::getDialNumber(question.target);
        if (!number.isEmpty()) {
            question.target = number;
            question.isAddress = false;
        }
    }
    // This only looks at the latch; place takes it. A target already held returns here, before the
    // open question is dropped.
    if (question.target.isEmpty() || (latch && latch->holds(question.target)))
        return false;
    // A new press replaces a question still open: its answer will dial nothing.
    dropPending();
    return ask(question, false);
}

bool DialDispatch::dialInternal(const QString &target, const QVariantMap &options) {
    return dialInternalWith(m_latch, target, options);
}

// Goes straight to place without asking the guard, and leaves an open question and the block
// reason as they are. The latch still applies.
bool DialDispatch::dialInternalWith(DialLatch *latch, const QString &target, const QVariantMap &options) {
    const Question question{target.trimmed(), false, options, latch};
    if (question.target.isEmpty())
        return false;
    return place(question);
}

bool DialDispatch::answer(int questionId, bool accepted) {
    // The id ties the answer to the question now open: if question 4 was replaced by question 5, a
    // late answer to 4 does nothing. A question of kind "wait" cannot be answered by the user.
    if (m_pending.isEmpty() || m_pending.value(u"id"_s).toInt() != questionId ||
        m_pending.value(u"kind"_s).toString() != u"confirm"_s)
        return false;
    // Copied first, because dropPending empties m_pendingQuestion.
    const Question question = m_pendingQuestion;
    dropPending();
    if (!accepted)
        return false;
    // A yes does not dial by itself: the guard is asked again with confirmed set, and its new
    // verdict decides.
    return ask(question, true);
}

void DialDispatch::setPlacesCalls(bool placesCalls) {
    if (placesCalls == m_placesCalls)
        return;
    m_placesCalls = placesCalls;
    emit placesCallsChanged();
}

bool DialDispatch::retry() {
    // The refused question outlives a later dial, confirmation or wait, but those clear m_retry,
    // so only a refusal still in force can be repeated.
    if (!m_retry || m_refusedQuestion.target.isEmpty())
        return false;
    const Question question = m_refusedQuestion;
    if (question.latch && question.latch->holds(question.target))
        return false;
    dropPending();
    return ask(question, false);
}

void DialDispatch::dropPending() {
    if (m_pending.isEmpty())
        return;
    m_pending.clear();
    m_pendingQuestion = {};
    emit pendingChanged();
}

QString DialDispatch::blockReasonFor(const QString &target) const {
    const QString wanted = target.trimmed();
    // A refused address gives no reason here, since the lookup is by number alone.
    if (m_blockReason.isEmpty() || wanted.isEmpty() || m_refusedQuestion.isAddress)
        return {};
    return m_refusedQuestion.target == wanted ? m_blockReason : QString();
}

bool DialDispatch::ask(const Question &question, bool confirmed) {
    if (!m_guard) {
        qWarning().noquote() << u"[DialDispatch] no pre-dial gate to ask: call not placed"_s;
        refuse(question, DispatchNotPlaced, DispatchUnchecked, false);
        return false;
    }
    QVariantMap verdict;
    try {
        verdict = question.isAddress ? m_guard->checkAddress(question.target, confirmed)
                                     : m_guard->checkNumber(question.target, confirmed);
    } catch (const std::exception &error) {
        qWarning().noquote() << u"[DialDispatch] the pre-dial gate failed (%1): call not placed"_s.arg(
            QString::fromUtf8(error.what()));
        // A guard that is absent or throws counts as a refusal, without the offer to retry, so no
        // call goes out unchecked on this path.
        refuse(question, DispatchNotPlaced, DispatchUnchecked, false);
        return false;
    } catch (...) {
        qWarning().noquote() << u"[DialDispatch] the pre-dial gate failed: call not placed"_s;
        refuse(question, DispatchNotPlaced, DispatchUnchecked, false);
        return false;
    }
    return apply(question, verdict);
}

// True only when the call was placed now. False also covers a question kept open, whose call may
// still follow; the dialled signal tells of that one.
bool DialDispatch::apply(const Question &question, const QVariantMap &verdict) {
    const QString action = verdict.value(u"action"_s).toString();
    if (action == u"dial"_s) {
        setBlockReason(QString(), false);
        return place(question);
    }
    if (action == u"confirm"_s) {
        setBlockReason(QString(), false);
        // Kept before the signal goes out, so that a slot calling answer directly finds the
        // question under the id it was given.
        keep(question, u"confirm"_s);
        emit confirmationRequested(m_pending.value(u"id"_s).toInt(), verdict.value(u"title"_s).toString(),
                                   verdict.value(u"text"_s).toString(), verdict.value(u"acceptText"_s).toString(),
                                   verdict.value(u"rejectText"_s).toString());
        return false;
    }
    if (action == u"refuse"_s) {
        refuse(question, verdict.value(u"title"_s).toString(), verdict.value(u"text"_s).toString(),
               verdict.value(u"retry"_s).toBool());
        return false;
    }
    if (action == u"wait"_s) {
        setBlockReason(QString(), false);
        keep(question, u"wait"_s);
        return false;
    }
    qWarning().noquote() << u"[DialDispatch] unknown pre-dial verdict \"%1\": call not placed"_s.arg(action);
    // A verdict without an action lands here too, as its action reads as an empty string.
    refuse(question, DispatchNotPlaced, DispatchUnchecked, false);
    return false;
}

bool DialDispatch::place(const Question &question) {
    // Taken before the call is created: when the latch refuses the target, neither a call nor the
    // dialled signal follows.
    if (question.latch && !question.latch->take(question.target))
        return false;
    if (m_placesCalls) {
        // The media encryption travels with the options (a device check asks for ZRTP); the SDK
        // call options never see the key.
        QVariantMap options = question.options;
        // Taken out of a copy, so the dialled signal below still carries the options complete.
        const QVariant encryption = options.take(u"mediaEncryption"_s);
        const auto mediaEncryption = encryption.isValid()
                                         ? static_cast<TavrelEnums::MediaEncryption>(encryption.toInt())
                                         : TavrelEnums::MediaEncryption::None;
        Utils::createCall(question.target, options, mediaEncryption);
    }
    // Sent even when m_placesCalls is off; the signal is then the only result, and creating the
    // call is left to its receiver.
    emit dialled(question.target, question.options);
    return true;
}

void DialDispatch::refuse(const Question &question, const QString &title, const QString &text, bool retry) {
    const bool otherTarget = m_refusedQuestion.target != question.target || m_refusedQuestion.isAddress != question.isAddress;
    // Set before any signal, because a slot of blockReasonChanged may call blockReasonFor, which
    // compares with this target.
    m_refusedQuestion = question;
    // The same text about another number is news to a screen that shows the reason per number.
    if (otherTarget && text == m_blockReason && retry == m_retry)
        emit blockReasonChanged();
    else
        setBlockReason(text, retry);
    emit refused(title.isEmpty() ? DispatchNotPlaced : title, text, retry);
}

void DialDispatch::keep(const Question &question, const QString &kind) {
    m_pendingQuestion = question;
    // Stored in the guard's own form of the number, since onDecided compares it with the number
    // the guard reports.
    const QString number = m_guard ? m_guard->numberOf(question.target, question.isAddress) : question.target;
    m_pending = {{u"id"_s, m_nextQuestionId++},
                 {u"kind"_s, kind},
                 {u"target"_s, question.target},
                 {u"isAddress"_s, question.isAddress},
                 {u"options"_s, question.options},
                 {u"number"_s, number}};
    emit pendingChanged();
}

void DialDispatch::setBlockReason(const QString &reason, bool retry) {
    if (reason == m_blockReason && retry == m_retry)
        return;
    m_blockReason = reason;
    m_retry = retry;
    emit blockReasonChanged();
}

void DialDispatch::onDecided(const QString &number, const QVariantMap &verdict) {
    // With nothing pending the kind is empty, so a verdict nobody waits for ends here, as does one
    // for another number.
    if (m_pending.value(u"kind"_s).toString() != u"wait"_s || m_pending.value(u"number"_s).toString() != number)
        return;
    const Question question = m_pendingQuestion;
    // Cleared before apply, which may keep the question again for a confirmation; clearing
    // afterwards would wipe that new one.
    m_pending.clear();
    m_pendingQuestion = {};
    emit pendingChanged();
    // A block, a question or a dial for the number the user pressed on; the latch still holds a
    // second press of the same number back.
    apply(question, verdict);
}
