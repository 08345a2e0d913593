// The platform's REST client of call contexts and call outcomes; GUI thread.
#pragma once

#include "core/outcome/IContextFetcher.h"
#include "core/outcome/IOutcomeSender.h"
#include "tool/network/PlatformHttpClient.h"

// PLACEHOLDER of the call-centre agent features' outcome client: one request per ask, with the
// session token of the moment and nothing sent without one; the reply checks and the error
// texts come with those features.
class HttpOutcomeSender : public PlatformHttpClient, public IOutcomeSender, public IContextFetcher {
    Q_OBJECT

public:
    HttpOutcomeSender(const QUrl &baseUrl, TokenFunction token, QObject *parent = nullptr);

    // GET /api/agent/calls/{id}/context.
    void fetchContext(const QString &callId, IContextFetcher::Done done) override;
    // POST /api/phone/v1/calls/{id}/outcome with the Idempotency-Key.
    void sendOutcome(const QString &callId, const QJsonObject &outcome, const QString &idempotencyKey,
                     IOutcomeSender::Done done) override;
};
