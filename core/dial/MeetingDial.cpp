/*
 * Checks a meeting's address and sends it down one of two roads: call() passes it to the screen's
 * dispatch as an ordinary dial, join() through a private dispatch that places no call itself. The
 * private dispatch borrows the guard and latch of the screen's one, so both roads answer to the
 * same gate. A join ends in the handler of dialled(), possibly well after join() has returned, so
 * the address waits in m_joinUri in between.
 */
#include "core/dial/MeetingDial.h"

#include "tool/Utils.h"

#include <QCoreApplication>
#include <QDebug>

using namespace Qt::StringLiterals;

namespace {
// translate() gives the key back when the catalogue has no entry, so an unchanged result selects
// the English text.
QString dialText(const char *id, const char *english) {
    const QString translated = QCoreApplication::translate("MeetingDial", id);
    return translated == QLatin1String(id) ? QString::fromUtf8(english) : translated;
}
} // namespace

MeetingDial::MeetingDial(QObject *parent) : QObject(parent) {
    // Set before a join can run: a dispatch that places calls would request an ordinary call
    // besides the conference call below.
    m_joinDispatch.setPlacesCalls(false);
    connect(&m_joinDispatch, &DialDispatch::confirmationRequested, this, &MeetingDial::confirmationRequested);
    connect(&m_joinDispatch, &DialDispatch::refused, this,
            [this](const QString &title, const QString &text, bool) { emit refused(title, text); });
    // The gate let the join through (at once or after the user's yes): the address as written
    // goes to the conference call, not the number the gate was asked about.
    connect(&m_joinDispatch, &DialDispatch::dialled, this, [this](const QString &, const QVariantMap &options) {
        if (m_joinUri.isEmpty())
            return;
        // The copy stays intact if a receiver of joined() starts another join, which overwrites
        // m_joinUri.
        const QString uri = m_joinUri;
        Utils::createConferenceCall(uri, options);
        emit joined(uri, options);
    });
}

void MeetingDial::setDialDispatch(DialDispatch *dispatch) {
    if (dispatch == m_dialDispatch)
        return;
    disconnect(m_guardConnection);
    disconnect(m_latchConnection);
    m_dialDispatch = dispatch;
    if (dispatch) {
        m_guardConnection = connect(dispatch, &DialDispatch::guardChanged, this, &MeetingDial::followDispatch);
        m_latchConnection = connect(dispatch, &DialDispatch::latchChanged, this, &MeetingDial::followDispatch);
    }
    // Run once by hand, since a guard and latch set on the dispatch earlier sent no signal here; a
    // null dispatch clears both.
    followDispatch();
    emit dialDispatchChanged();
}

void MeetingDial::followDispatch() {
    m_joinDispatch.setGuard(m_dialDispatch ? m_dialDispatch->guard() : nullptr);
    m_joinDispatch.setLatch(m_dialDispatch ? m_dialDispatch->latch() : nullptr);
}

bool MeetingDial::isMeetingAddress(const QString &uri) {
    const QString text = uri.trimmed();
    const qsizetype colon = text.indexOf(u':');
    // Needs text on both sides of the colon: "sip:" has it at index 3, the last one, and fails;
    // "sip:room" passes.
    if (colon <= 0 || colon == text.size() - 1)
        return false;
    const QString scheme = text.left(colon).toLower();
    return scheme == u"sip"_s || scheme == u"sips"_s;
}

bool MeetingDial::accept(const QString &uri) {
    if (isMeetingAddress(uri))
        return true;
    qWarning().noquote() << u"[MeetingDial]: a meeting address that is no SIP address was not dialled"_s;
    emit refused(dialText("information_popup_error_title", "Error"),
                 dialText("meeting_address_not_sip_message", "The meeting's address is not a SIP address: not called."));
    return false;
}

bool MeetingDial::call(const QString &uri) {
    if (!accept(uri))
        return false;
    // No dispatch, no call: the gate is never stepped around.
    if (!m_dialDispatch) {
        qWarning().noquote() << u"[MeetingDial]: no dispatch to call through: not called"_s;
        return false;
    }
    return m_dialDispatch->dial(uri.trimmed(), true);
}

bool MeetingDial::join(const QString &uri, const QVariantMap &options) {
    if (!accept(uri))
        return false;
    if (!m_dialDispatch) {
        qWarning().noquote() << u"[MeetingDial]: no dispatch to join through: not called"_s;
        return false;
    }
    // Stored before dial(), because a verdict to dial runs the dialled() handler inside that very
    // call.
    m_joinUri = uri.trimmed();
    return m_joinDispatch.dial(m_joinUri, true, options);
}

bool MeetingDial::answer(int questionId, bool accepted) {
    return m_joinDispatch.answer(questionId, accepted);
}
