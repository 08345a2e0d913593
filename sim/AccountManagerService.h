// The account manager: account creation from tokens, phone and e-mail linking with codes, and the
// devices of an account, under /accounts/api/. Account requests are checked with HTTP digest
// (RFC 7616, SHA-256 or MD5, qop auth, one-use nonces) by this file's own code.
#pragma once

#include "sim/ISimService.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace sim {

class PlatformSim;

class AccountManagerService : public ISimService {
public:
    struct Device {
        QString uuid;
        QString name;
        QString userAgent;
        qint64 lastUpdate = 0; // seconds since the epoch
    };
    struct Account {
        QString username;
        QString password;
        QString phone, email;               // linked
        QString pendingPhone, pendingEmail; // code sent, not yet confirmed
        QString phoneCode, emailCode;       // the codes the SMS and the e-mail carried
        QList<Device> devices;
    };

    explicit AccountManagerService(PlatformSim &sim) : m_sim(sim) {}
    std::optional<SimAnswer> handle(const SimRequest &request) override;

    // Accounts by user name; the domain is the world's SIP domain.
    QHash<QString, Account> accounts;
    // Whether phone numbers can be verified; false answers the SMS request with 422.
    bool smsAvailable = true;
    // Request tokens issued, with whether the browser page validated them.
    QHash<QString, bool> requestTokens;
    // Creation tokens issued and not yet spent.
    QSet<QString> creationTokens;
    // The digest realm of account requests.
    QString realm() const;

    static QString hexHash(const QString &algorithm, const QByteArray &text);

private:
    SimAnswer route(const SimRequest &request, const QStringList &path);
    SimAnswer newRequestToken(const SimRequest &request);
    SimAnswer validatePage(const QString &token);
    SimAnswer creationToken(const SimRequest &request);
    SimAnswer createAccount(const SimRequest &request);
    SimAnswer accountRequest(const SimRequest &request, const QStringList &path);
    // The account the request's Authorization proves, or null with *refusal set (401 with a
    // fresh challenge, or 400 for a malformed header).
    Account *authenticate(const SimRequest &request, SimAnswer *refusal);
    SimAnswer challenge(bool stale = false);
    static SimAnswer fieldError(int status, const QString &message, const QString &field, const QString &text);
    QString baseUrl(const SimRequest &request) const;

    PlatformSim &m_sim;
    QSet<QString> m_nonces; // issued, not yet used
    int m_codeSerial = 0;
};

} // namespace sim
