// The kit's own transport: an HTTPS POST of each envelope to the host of the DSN; sender thread.
#pragma once

#include "CrashTransport.h"

#include <QUrl>

class HttpsCrashTransport : public CrashTransport {
public:
    // The endpoint and the public key, as read from the DSN.
    HttpsCrashTransport(QUrl endpoint, QByteArray publicKey);
    bool send(const QByteArray &envelope) override;

private:
    const QUrl m_endpoint;
    const QByteArray m_publicKey;
};
