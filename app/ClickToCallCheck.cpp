/*
 * Parks click-to-call requests until the pre-dial object has a verdict on their number, then hands
 * the request id to the done callback. m_pending holds what is still awaited; a verdict, the
 * posted timer or drop takes an entry out.
 */
#include "ClickToCallCheck.h"

#include "core/predial/PreDialCore.h"

#include <QTimer>

using namespace Qt::StringLiterals;

ClickToCallCheck::ClickToCallCheck(PreDialCore *preDial, std::function<void(int)> done, QObject *parent)
    : QObject(parent), m_preDial(preDial), m_done(std::move(done)) {
    if (preDial)
        connect(preDial, &PreDialCore::verdictReady, this, &ClickToCallCheck::onVerdictReady);
}

void ClickToCallCheck::start(int requestId, const QString &target) {
    if (!m_preDial) {
        finish(requestId);
        return;
    }
    const QString number = m_preDial->numberOf(target, false);
    // Parked before the gate is asked, so a verdict signalled from inside that call finds the
    // request.
    m_pending.insert(requestId, number);
    if (m_preDial->gateFor(target) != u"checking"_s) {
        // Decided from the cache meanwhile: the interpreter asks the gate itself.
        QTimer::singleShot(0, this, [this, requestId] {
            // remove gives false when a verdict or drop took the request first, so done does not
            // run twice.
            if (m_pending.remove(requestId))
                finish(requestId);
        });
    }
}

void ClickToCallCheck::drop(int requestId) {
    m_pending.remove(requestId);
}

void ClickToCallCheck::onVerdictReady(const QString &number) {
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (it.value() != number) {
            ++it;
            continue;
        }
        const int requestId = it.key();
        it = m_pending.erase(it);
        finish(requestId);
    }
}

void ClickToCallCheck::finish(int requestId) {
    if (m_done)
        m_done(requestId);
}
