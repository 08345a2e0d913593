#include "LineAuthFlow.h"

#include "AuthChallengeTracker.h"
#include "ILineAuthPort.h"
#include "LineSecretBroker.h"
#include "LineSecrets.h"

using Kind = LineSecretBroker::Kind;

LineAuthFlow::LineAuthFlow(LineSecretBroker &broker, AuthChallengeTracker &tracker)
    : m_broker(broker), m_tracker(tracker) {}

int LineAuthFlow::onAuthenticationRequested(const LineAuthRequest &request, ILineAuthPort &port,
                                            SecureKeyStore &store) {
    return decide(request, false, port, store);
}

void LineAuthFlow::onRegistrationUnauthorized(const LineAuthRequest &request, ILineAuthPort &port,
                                              SecureKeyStore &store) {
    if (!request.digest || request.username.isEmpty() || request.domain.isEmpty())
        return;
    // Each round takes at least one REGISTER challenge, so this ends.
    while (m_tracker.hasPendingRegistration(request.username, request.realm)) {
        if (decide(request, true, port, store) != Installed)
            return;
    }
}

int LineAuthFlow::decide(const LineAuthRequest &request, bool registration, ILineAuthPort &port,
                         SecureKeyStore &store) {
    if (!request.digest || request.username.isEmpty() || request.domain.isEmpty()) {
        port.promptPassword();
        return Prompted;
    }
    const QString lineKey = lineSecretKeyId(request.username, request.domain);
    for (;;) {
        LineAuthDecision round;
        round.registration = registration;
        round.challengeWasRegistration = registration;
        round.hasSecret = request.hasSecret;
        if (registration) {
            round.nonce = m_tracker.takeRegistrationChallenge(request.username, request.realm);
        } else {
            bool wasRegistration = false;
            round.nonce = m_tracker.takeChallenge(request.username, request.realm, &wasRegistration);
            round.challengeWasRegistration = wasRegistration;
        }
        round.callActive = port.callActive();
        LineSecretBroker::Answer answer = m_broker.onAuthenticationRequested(
            lineKey, request.hasSecret, round.nonce, round.callActive, store, request.realm);
        round.kind = answer.kind;
        if (answer.kind == Kind::Password || answer.kind == Kind::Ha1) {
            if (round.challengeWasRegistration &&
                m_tracker.hasPendingRegistration(request.username, request.realm)) {
                round.retry = true;
            } else {
                round.install = true;
                round.refreshRegister = round.challengeWasRegistration && !round.callActive;
            }
        }
        port.decided(round);
        if (answer.kind == Kind::AskUser) {
            port.promptPassword();
            return Prompted;
        }
        if (answer.kind == Kind::Stop)
            return Stopped;
        if (round.retry) {
            answer.secret.fill(u'\0');
            continue;
        }
        port.installSecret(answer.kind, answer.secret);
        answer.secret.fill(u'\0');
        if (round.refreshRegister)
            port.refreshLineRegister();
        return Installed;
    }
}

void LineAuthFlow::onRegistrationOk(const QString &lineKey, const QString &username, const QString &realm) {
    m_broker.onLineRegistered(lineKey);
    if (!username.isEmpty())
        m_tracker.discardPending(username, realm);
}

quint64 LineAuthFlow::onRegistrationForbidden(const QString &lineKey) const {
    return m_broker.credentialGeneration(lineKey);
}

bool LineAuthFlow::onForbiddenGraceExpired(const QString &lineKey, quint64 generation, bool accountExists,
                                           bool callActive, SecureKeyStore &store) {
    if (!m_broker.forbiddenWipeStillCurrent(lineKey, generation) || !accountExists || callActive)
        return false;
    m_broker.onRegistrationForbidden(lineKey, store);
    return true;
}
