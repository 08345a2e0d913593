#include "LineSecretBroker.h"

#include "LineSecrets.h"
#include "SecureKeyStore.h"

#include "tool/text/Utf8Text.h"

using namespace Qt::StringLiterals;

namespace {
constexpr int ServesPerRealm = 2;
constexpr int ServesPerCall = 2;

// The realm keys of a line start with this.
QString realmPrefix(const QString &lineKey) {
    return lineKey + u'\n';
}
} // namespace

// The secret as it was typed: a leading U+FEFF is a character of the password, not a byte
// order mark to drop (a password of that one character read back empty), and a sequence cut
// off at the end is a replacement character, not nothing.
LineSecretBroker::Answer LineSecretBroker::parse(const QByteArray &record) {
    if (record.startsWith("pw:") && record.size() > 3)
        return {Kind::Password, utf8TextKeepingEveryCharacter(record.mid(3))};
    if (record.startsWith("ha1:") && record.size() > 4)
        return {Kind::Ha1, utf8TextKeepingEveryCharacter(record.mid(4))};
    return {};
}

QString LineSecretBroker::realmKey(const QString &lineKey, const QString &realm) {
    return realmPrefix(lineKey) + realm;
}

bool LineSecretBroker::refused(const QString &lineKey, const QString &realm) const {
    return m_refusals.contains(lineKey) || m_refusals.contains(realmKey(lineKey, realm));
}

LineSecretBroker::Answer LineSecretBroker::onAuthenticationRequested(const QString &lineKey, bool hasSecret,
                                                                     const QString &nonce, bool callActive,
                                                                     SecureKeyStore &store, const QString &realm) {
    if (hasSecret && callActive && m_suppliedLines.contains(lineKey)) {
        // During a call: never a prompt, at most two serves per line, one per challenge.
        if (refused(lineKey, realm))
            return {Kind::Stop, {}};
        if (!nonce.isEmpty() && m_callNonces.value(lineKey).contains(nonce))
            return {Kind::Stop, {}};
        if (m_callServes.value(lineKey) >= ServesPerCall)
            return {Kind::Stop, {}};
        const Answer stored = serveStored(lineKey, store);
        if (stored.kind == Kind::AskUser)
            return {Kind::Stop, {}};
        m_callServes[lineKey] += 1;
        if (!nonce.isEmpty())
            m_callNonces[lineKey].insert(nonce);
        return stored;
    }
    if (refused(lineKey, realm))
        return {};
    if (!hasSecret) {
        m_refusalRounds.remove(lineKey);
        return serveWithinCap(lineKey, store, realm);
    }
    if (!m_suppliedLines.contains(lineKey) || nonce.isEmpty())
        return serveWithinCap(lineKey, store, realm);
    // The SDK holds a secret this system supplied and the challenge carries a nonce.
    const auto round = m_refusalRounds.constFind(lineKey);
    if (round == m_refusalRounds.constEnd() || round->nonce != nonce) {
        m_refusalRounds.insert(lineKey, {nonce, 1});
        return serveWithinCap(lineKey, store, realm);
    }
    // The same challenge again: the server rejected what was supplied for it.
    refuseLine(lineKey);
    store.remove(lineKey);
    return {};
}

LineSecretBroker::Answer LineSecretBroker::serveStored(const QString &lineKey, SecureKeyStore &store) {
    SecureKeyStore::ReadResult read = store.read(lineKey);
    if (read.status != SecureKeyStore::Ok)
        return {};
    Answer answer = parse(read.bytes);
    read.bytes.fill('\0');
    if (answer.kind == Kind::AskUser)
        return {};
    m_suppliedLines.insert(lineKey);
    return answer;
}

LineSecretBroker::Answer LineSecretBroker::serveWithinCap(const QString &lineKey, SecureKeyStore &store,
                                                          const QString &realm) {
    const Answer stored = serveStored(lineKey, store);
    if (stored.kind == Kind::AskUser)
        return {};
    const QString key = realmKey(lineKey, realm);
    const auto budget = m_serveBudgets.find(key);
    if (budget != m_serveBudgets.end() && budget->kind == stored.kind && budget->secret == stored.secret) {
        if (budget->served < ServesPerRealm) {
            budget->served += 1;
            return stored;
        }
        m_refusals.insert(key);
        m_serveBudgets.erase(budget);
        return {};
    }
    // No budget yet, or the stored secret changed: it starts again.
    m_serveBudgets.insert(key, {stored.kind, stored.secret, 1});
    return stored;
}

bool LineSecretBroker::canRefreshLine(const QString &lineKey) const {
    if (lineKey.isEmpty() || m_refusals.contains(lineKey) || m_callServes.value(lineKey) > 1)
        return false;
    const QString prefix = realmPrefix(lineKey);
    for (const QString &key : m_refusals)
        if (key.startsWith(prefix))
            return false;
    for (auto it = m_serveBudgets.cbegin(); it != m_serveBudgets.cend(); ++it)
        if (it.key().startsWith(prefix) && it->served > 1)
            return false;
    return true;
}

void LineSecretBroker::onLineRegistered(const QString &lineKey) {
    m_refusalRounds.remove(lineKey);
    m_refusals.remove(lineKey);
    forgetServeBudgets(lineKey);
    bumpGeneration(lineKey);
}

void LineSecretBroker::onSecretRotated(const QString &lineKey) {
    m_refusals.remove(lineKey);
    m_refusalRounds.remove(lineKey);
    forgetServeBudgets(lineKey);
    m_suppliedLines.insert(lineKey);
    bumpGeneration(lineKey);
}

int LineSecretBroker::onPasswordEntered(const QString &lineKey, const QString &password, SecureKeyStore &store) {
    if (password.isEmpty())
        return int(SecureKeyStore::WriteStatus::Refused);
    m_suppliedLines.insert(lineKey);
    m_refusals.remove(lineKey);
    m_refusalRounds.remove(lineKey);
    forgetServeBudgets(lineKey);
    bumpGeneration(lineKey);
    QByteArray record = passwordRecord(password);
    const SecureKeyStore::WriteStatus status = store.write(lineKey, record);
    record.fill('\0');
    return int(status);
}

void LineSecretBroker::onRegistrationForbidden(const QString &lineKey, SecureKeyStore &store) {
    refuseLine(lineKey);
    store.remove(lineKey);
}

// Before the keychain is told: its wait runs the thread's other events (a refresh of the lines
// that may register, a test's question), and those must already see the line refused.
void LineSecretBroker::refuseLine(const QString &lineKey) {
    m_refusalRounds.remove(lineKey);
    forgetServeBudgets(lineKey);
    m_refusals.insert(lineKey);
}

quint64 LineSecretBroker::credentialGeneration(const QString &lineKey) const {
    return m_generations.value(lineKey, 0);
}

bool LineSecretBroker::forbiddenWipeStillCurrent(const QString &lineKey, quint64 generation) const {
    return generation == credentialGeneration(lineKey);
}

void LineSecretBroker::forgetServeBudgets(const QString &lineKey) {
    m_callServes.remove(lineKey);
    m_callNonces.remove(lineKey);
    const QString prefix = realmPrefix(lineKey);
    for (auto it = m_serveBudgets.begin(); it != m_serveBudgets.end();)
        it = it.key().startsWith(prefix) ? m_serveBudgets.erase(it) : std::next(it);
    for (auto it = m_refusals.begin(); it != m_refusals.end();)
        it = it->startsWith(prefix) ? m_refusals.erase(it) : std::next(it);
}

void LineSecretBroker::bumpGeneration(const QString &lineKey) {
    m_generations[lineKey] += 1;
}
