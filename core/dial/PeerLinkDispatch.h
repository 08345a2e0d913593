// What a link activated in text from outside (a peer's message, a meeting's description) may do; GUI thread.
#pragma once

#include "core/dial/DialDispatch.h"

#include <QObject>
#include <QPointer>
#include <QString>

// Such text is written by someone else, so a link in it is only a request: exactly sip:, sips:
// and tel: dial, and only through the guarded dispatch (gate, latch, the user's yes); http:,
// https: and mailto: go to the desktop's handler through the facade's allow-list; mention:
// shows the contact of its address. Every other scheme (file:, javascript:, sipx:, a custom
// handler's) does nothing.
class PeerLinkDispatch : public QObject {
    Q_OBJECT
    Q_PROPERTY(DialDispatch *dialDispatch READ dialDispatch WRITE setDialDispatch NOTIFY dialDispatchChanged)

public:
    enum class Kind { None, Dial, External, Mention };
    Q_ENUM(Kind)

    explicit PeerLinkDispatch(QObject *parent = nullptr);

    DialDispatch *dialDispatch() const { return m_dialDispatch; }
    void setDialDispatch(DialDispatch *dispatch);

    // By the scheme alone, compared without case; the rest of the link is the handler's to judge.
    static Kind kindOf(const QString &link);
    // True when the link was handed on (a dial asked of the dispatch, a URL to the desktop, a
    // contact shown); false when it does nothing or its handler refused it.
    Q_INVOKABLE bool activate(const QString &link);

signals:
    void dialDispatchChanged();
    // A mention was activated: the address it names.
    void mentionActivated(QString address);

private:
    QPointer<DialDispatch> m_dialDispatch;
};
