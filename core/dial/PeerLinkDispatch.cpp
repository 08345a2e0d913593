/*
 * Sorts a link by its scheme and hands it to the one handler allowed for it. kindOf() decides on
 * the trimmed text alone, and activate() acts on that decision; the dispatch is needed just for
 * links that dial.
 */
#include "core/dial/PeerLinkDispatch.h"

#include "tool/Utils.h"

#include <QDebug>
#include <QStringList>

using namespace Qt::StringLiterals;

PeerLinkDispatch::PeerLinkDispatch(QObject *parent) : QObject(parent) {
}

void PeerLinkDispatch::setDialDispatch(DialDispatch *dispatch) {
    if (m_dialDispatch == dispatch)
        return;
    m_dialDispatch = dispatch;
    emit dialDispatchChanged();
}

PeerLinkDispatch::Kind PeerLinkDispatch::kindOf(const QString &link) {
    const QString text = link.trimmed();
    const qsizetype colon = text.indexOf(u':');
    // Without a colon indexOf() gives -1, and ":100" gives 0: neither has a scheme.
    if (colon <= 0)
        return Kind::None;
    const QString scheme = text.left(colon).toLower();
    if (scheme == u"sip"_s || scheme == u"sips"_s || scheme == u"tel"_s)
        return Kind::Dial;
    if (scheme == u"http"_s || scheme == u"https"_s || scheme == u"mailto"_s)
        return Kind::External;
    if (scheme == u"mention"_s)
        return Kind::Mention;
    return Kind::None;
}

bool PeerLinkDispatch::activate(const QString &link) {
    const QString text = link.trimmed();
    switch (kindOf(text)) {
    case Kind::Dial:
        // No dispatch, no dial: the gate is never stepped around.
        if (!m_dialDispatch) {
            qWarning().noquote() << u"[PeerLinkDispatch]: a dial link without a dispatch does nothing"_s;
            return false;
        }
        return m_dialDispatch->dial(text, true);
    case Kind::External:
        return Utils::openExternalLink(text);
    case Kind::Mention: {
        // All after the first colon, so "mention:sip:anna@host" yields "sip:anna@host".
        const QString address = text.mid(text.indexOf(u':') + 1);
        if (address.isEmpty())
            return false;
        // Listeners hear of the mention before the contact is opened.
        emit mentionActivated(address);
        Utils::openContactAtAddress(address);
        return true;
    }
    case Kind::None:
        break;
    }
    // Logs the scheme alone, cut to 32 characters, so the rest of a peer's link stays out of the
    // log.
    qInfo().noquote() << u"[PeerLinkDispatch]: link of scheme \"%1\" ignored"_s.arg(text.section(u':', 0, 0).left(32));
    return false;
}
