// The local HTTP listener that receives the browser's redirect of an OpenID Connect sign-in;
// SDK thread. It listens on the loopback address only, never on the machine's other addresses.
#pragma once

#include <QOAuthHttpServerReplyHandler>

class OAuthHttpServerReplyHandler : public QOAuthHttpServerReplyHandler {
    Q_OBJECT
public:
    // port 0: a free port chosen by the system.
    OAuthHttpServerReplyHandler(quint16 port, QObject *parent);

    // The library's own callback address for the listener (built from its port).
    QString callback() const override;
};
