// The line secret broker against the real keychain on a private bus: serve budgets, the
// same-nonce wipe, the limits during a call, and the generations of a delayed wipe.
#include "model/auth/LineSecretBroker.h"
#include "model/auth/LineSecrets.h"
#include "tests/model/auth/ScriptedKeyStore.h"
#include "tests/support/PrivateSessionBus.h"

#include <QTest>

using namespace Qt::StringLiterals;
using Kind = LineSecretBroker::Kind;

Q_DECLARE_METATYPE(LineSecretBroker::Kind)

namespace {
const QString Realm = u"sip.example.com"_s;
} // namespace

class TestLineSecretBroker : public QObject {
    Q_OBJECT

private:
    PrivateSessionBus m_keyring;
    int m_round = 0;
    QString m_line;

    // A line of its own per test, holding the stored record when one is given.
    void storeRecord(ScriptedKeyStore &store, const QByteArray &record) {
        QCOMPARE(store.keychain().write(m_line, record), SecureKeyStore::WriteStatus::Written);
    }
    static QString describe(const LineSecretBroker::Answer &answer) {
        static const char *const names[] = {"Password", "Ha1", "AskUser", "Stop"};
        return QString::fromLatin1(names[int(answer.kind)]) + u' ' + answer.secret;
    }

private slots:
    void initTestCase() { QVERIFY(m_keyring.startWithKeyring()); }
    void init() { m_line = lineSecretKeyId(u"agent%1"_s.arg(++m_round), u"example.com"_s); }
    void cleanupTestCase() { m_keyring.stop(); }

    void parse_data() {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("secret");
        QTest::newRow("password") << "pw:s3cret"_ba << Kind::Password << u"s3cret"_s;
        QTest::newRow("one character") << "pw:x"_ba << Kind::Password << u"x"_s;
        QTest::newRow("blanks kept") << "pw: a b "_ba << Kind::Password << u" a b "_s;
        QTest::newRow("utf-8") << "pw:d\xc3\xa9j\xc3\xa0"_ba << Kind::Password << u"d\u00e9j\u00e0"_s;
        // A password typed with a leading U+FEFF keeps it: dropped as a byte order mark, the
        // password of that one character read back empty.
        QTest::newRow("leading U+FEFF") << "pw:\xef\xbb\xbf"_ba << Kind::Password << u"\ufeff"_s;
        QTest::newRow("leading U+FEFF, then more") << "pw:\xef\xbb\xbf" "ab"_ba << Kind::Password << u"\ufeffab"_s;
        // A record cut inside a character still holds a secret, as it was read before.
        QTest::newRow("cut-off character") << "pw:\xc7"_ba << Kind::Password << u"\ufffd"_s;
        QTest::newRow("digest, cut-off character") << "ha1:\xf3"_ba << Kind::Ha1 << u"\ufffd"_s;
        QTest::newRow("password that looks like a digest") << "pw:ha1:00"_ba << Kind::Password << u"ha1:00"_s;
        QTest::newRow("digest") << "ha1:0123abcd"_ba << Kind::Ha1 << u"0123abcd"_s;
        QTest::newRow("bare pw") << "pw:"_ba << Kind::AskUser << QString();
        QTest::newRow("bare ha1") << "ha1:"_ba << Kind::AskUser << QString();
        QTest::newRow("upper-case pw") << "PW:x"_ba << Kind::AskUser << QString();
        QTest::newRow("upper-case ha1") << "HA1:00"_ba << Kind::AskUser << QString();
        QTest::newRow("empty") << QByteArray() << Kind::AskUser << QString();
        QTest::newRow("no prefix") << "s3cret"_ba << Kind::AskUser << QString();
    }
    void parse() {
        QFETCH(QByteArray, record);
        QFETCH(Kind, kind);
        QFETCH(QString, secret);
        const auto answer = LineSecretBroker::parse(record);
        QCOMPARE(answer.kind, kind);
        QCOMPARE(answer.secret, secret);
    }

    // The same stored secret is served twice per realm, then the realm is refused until the
    // line registers.
    void realmBudget() {
        ScriptedKeyStore store;
        storeRecord(store, "pw:s3cret");
        LineSecretBroker broker;
        QVERIFY(broker.canRefreshLine(m_line));
        const auto ask = [&] { return describe(broker.onAuthenticationRequested(m_line, false, {}, false, store, Realm)); };
        QCOMPARE(ask(), u"Password s3cret"_s);
        QVERIFY(broker.canRefreshLine(m_line));
        QCOMPARE(ask(), u"Password s3cret"_s);
        QVERIFY(!broker.canRefreshLine(m_line));
        QCOMPARE(ask(), u"AskUser "_s);
        QVERIFY(!broker.canRefreshLine(m_line));
        // Refused: the fourth request does not even read the keychain.
        const auto reads = store.callsOf(u"read"_s).size();
        QCOMPARE(ask(), u"AskUser "_s);
        QCOMPARE(store.callsOf(u"read"_s).size(), reads);
        // Another realm of the same line has its own budget.
        QCOMPARE(describe(broker.onAuthenticationRequested(m_line, false, {}, false, store, u"other"_s)),
                 u"Password s3cret"_s);
        broker.onLineRegistered(m_line);
        QVERIFY(broker.canRefreshLine(m_line));
        QCOMPARE(ask(), u"Password s3cret"_s);
        QVERIFY(broker.canRefreshLine(m_line));
    }

    // A secret stored anew between two requests starts the count again.
    void changedSecretRestartsBudget() {
        ScriptedKeyStore store;
        storeRecord(store, "pw:old");
        LineSecretBroker broker;
        const auto ask = [&] { return describe(broker.onAuthenticationRequested(m_line, false, {}, false, store, Realm)); };
        QCOMPARE(ask(), u"Password old"_s);
        QCOMPARE(ask(), u"Password old"_s);
        storeRecord(store, "pw:new");
        QCOMPARE(ask(), u"Password new"_s);
        QCOMPARE(ask(), u"Password new"_s);
        QCOMPARE(ask(), u"AskUser "_s);
        // A digest of the same text is another secret.
        LineSecretBroker second;
        storeRecord(store, "pw:0a");
        QCOMPARE(describe(second.onAuthenticationRequested(m_line, false, {}, false, store, Realm)), u"Password 0a"_s);
        QCOMPARE(describe(second.onAuthenticationRequested(m_line, false, {}, false, store, Realm)), u"Password 0a"_s);
        storeRecord(store, "ha1:0a");
        QCOMPARE(describe(second.onAuthenticationRequested(m_line, false, {}, false, store, Realm)), u"Ha1 0a"_s);
    }

    // A supplied secret challenged again with the very same nonce was rejected: it is wiped.
    void sameNonceWipes() {
        ScriptedKeyStore store;
        storeRecord(store, "pw:s3cret");
        LineSecretBroker broker;
        broker.onSecretRotated(m_line);
        const auto ask = [&](const QString &nonce) {
            return describe(broker.onAuthenticationRequested(m_line, true, nonce, false, store, Realm));
        };
        QCOMPARE(ask(u"N"_s), u"Password s3cret"_s);
        QVERIFY(store.callsOf(u"remove"_s).isEmpty());
        QCOMPARE(ask(u"N"_s), u"AskUser "_s);
        QCOMPARE(store.callsOf(u"remove"_s), QStringList{u"remove "_s + m_line});
        QCOMPARE(store.keychain().read(m_line).status, SecureKeyStore::NotFound);
        QVERIFY(!broker.canRefreshLine(m_line));
        // The line stays refused, whatever the next challenge, until the user types a password.
        storeRecord(store, "pw:s3cret");
        QCOMPARE(ask(u"M"_s), u"AskUser "_s);
        QCOMPARE(broker.onPasswordEntered(m_line, u" typed "_s, store), 0);
        QCOMPARE(store.keychain().read(m_line).bytes, "pw: typed "_ba);
        QVERIFY(broker.canRefreshLine(m_line));
        QCOMPARE(ask(u"M"_s), u"Password  typed "_s);
    }

    // A fresh nonce each time is a new challenge, not a rejection.
    void freshNonceServes() {
        ScriptedKeyStore store;
        storeRecord(store, "pw:s3cret");
        LineSecretBroker broker;
        broker.onSecretRotated(m_line);
        QCOMPARE(describe(broker.onAuthenticationRequested(m_line, true, u"N"_s, false, store, Realm)),
                 u"Password s3cret"_s);
        QCOMPARE(describe(broker.onAuthenticationRequested(m_line, true, u"M"_s, false, store, Realm)),
                 u"Password s3cret"_s);
        QVERIFY(store.callsOf(u"remove"_s).isEmpty());
        // Without a nonce, or with a secret the SDK did not get from here, there is no round.
        LineSecretBroker fresh;
        QCOMPARE(describe(fresh.onAuthenticationRequested(m_line, true, u"N"_s, false, store, Realm)),
                 u"Password s3cret"_s);
        QCOMPARE(describe(fresh.onAuthenticationRequested(m_line, true, {}, false, store, Realm)),
                 u"Password s3cret"_s);
        QVERIFY(store.callsOf(u"remove"_s).isEmpty());
    }

    // During a call: one serve per challenge, two per line, and never a prompt.
    void duringCall() {
        ScriptedKeyStore store;
        storeRecord(store, "pw:s3cret");
        LineSecretBroker broker;
        broker.onSecretRotated(m_line);
        const auto ask = [&](const QString &nonce) {
            return describe(broker.onAuthenticationRequested(m_line, true, nonce, true, store, Realm));
        };
        QCOMPARE(ask(u"A"_s), u"Password s3cret"_s);
        QCOMPARE(ask(u"A"_s), u"Stop "_s);
        QVERIFY(broker.canRefreshLine(m_line));
        QCOMPARE(ask(u"B"_s), u"Password s3cret"_s);
        QVERIFY(!broker.canRefreshLine(m_line));
        QCOMPARE(ask(u"C"_s), u"Stop "_s);
        // Nothing wiped during the call.
        QVERIFY(store.callsOf(u"remove"_s).isEmpty());
    }

    void duringCallNothingStored_data() {
        QTest::addColumn<bool>("readFails");
        QTest::addColumn<QByteArray>("record"); // empty: no entry
        QTest::newRow("no entry") << false << QByteArray();
        QTest::newRow("unreadable record") << false << "secret"_ba;
        QTest::newRow("keychain fails") << true << "pw:s3cret"_ba;
    }
    void duringCallNothingStored() {
        QFETCH(bool, readFails);
        QFETCH(QByteArray, record);
        ScriptedKeyStore store;
        if (!record.isEmpty())
            storeRecord(store, record);
        if (readFails)
            store.failReads.insert(m_line);
        LineSecretBroker broker;
        broker.onSecretRotated(m_line);
        QCOMPARE(describe(broker.onAuthenticationRequested(m_line, true, u"A"_s, true, store, Realm)), u"Stop "_s);
        // Outside a call the same asks the user.
        QCOMPARE(describe(broker.onAuthenticationRequested(m_line, true, u"B"_s, false, store, Realm)),
                 u"AskUser "_s);
    }

    // A refused line stays silent during a call.
    void refusedLineDuringCall() {
        ScriptedKeyStore store;
        storeRecord(store, "pw:s3cret");
        LineSecretBroker broker;
        broker.onSecretRotated(m_line);
        broker.onRegistrationForbidden(m_line, store);
        QCOMPARE(store.keychain().read(m_line).status, SecureKeyStore::NotFound);
        QCOMPARE(describe(broker.onAuthenticationRequested(m_line, true, u"A"_s, true, store, Realm)), u"Stop "_s);
        QCOMPARE(describe(broker.onAuthenticationRequested(m_line, false, u"A"_s, false, store, Realm)),
                 u"AskUser "_s);
        QVERIFY(!broker.canRefreshLine(m_line));
        broker.onSecretRotated(m_line);
        QVERIFY(broker.canRefreshLine(m_line));
    }

    // The keychain's wait runs the thread's other events: a question asked from one of them
    // while the wipe waits for the keychain already finds the line refused.
    void refusedWhileTheKeychainWipes_data() {
        QTest::addColumn<bool>("sameNonce"); // else the registration is forbidden
        QTest::newRow("registration forbidden") << false;
        QTest::newRow("same nonce again") << true;
    }
    void refusedWhileTheKeychainWipes() {
        QFETCH(bool, sameNonce);
        // The keychain may answer before its wait begins, and then nothing runs inside it: each
        // try takes a line of its own until one question ran during the wipe.
        bool askedDuring = false;
        for (int attempt = 0; attempt < 20 && !askedDuring; ++attempt, init()) {
            ScriptedKeyStore store;
            storeRecord(store, "pw:s3cret");
            LineSecretBroker broker;
            broker.onSecretRotated(m_line);
            if (sameNonce)
                QCOMPARE(describe(broker.onAuthenticationRequested(m_line, true, u"N"_s, false, store, Realm)),
                         u"Password s3cret"_s);
            bool returned = false;
            bool refreshable = true;
            QMetaObject::invokeMethod(this, [&] {
                if (returned || store.callsOf(u"remove"_s).isEmpty())
                    return;
                askedDuring = true;
                refreshable = broker.canRefreshLine(m_line);
            }, Qt::QueuedConnection);
            if (sameNonce)
                QCOMPARE(describe(broker.onAuthenticationRequested(m_line, true, u"N"_s, false, store, Realm)),
                         u"AskUser "_s);
            else
                broker.onRegistrationForbidden(m_line, store);
            returned = true;
            QCoreApplication::sendPostedEvents();
            QCOMPARE(store.keychain().read(m_line).status, SecureKeyStore::NotFound);
            if (askedDuring)
                QVERIFY(!refreshable);
        }
        QVERIFY(askedDuring);
    }

    void passwordEntered_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("refuse");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("cleared"); // the line's refusal is gone afterwards
        QTest::newRow("empty") << QString() << false << 1 << false;
        QTest::newRow("stored") << u"n3w"_s << false << 0 << true;
        QTest::newRow("spaces only, as typed") << u"   "_s << false << 0 << true;
        QTest::newRow("keychain refuses") << u"n3w"_s << true << 1 << true;
    }
    void passwordEntered() {
        QFETCH(QString, password);
        QFETCH(bool, refuse);
        QFETCH(int, status);
        QFETCH(bool, cleared);
        ScriptedKeyStore store;
        if (refuse)
            store.writeFates.insert(m_line, ScriptedKeyStore::WriteFate::Refuse);
        LineSecretBroker broker;
        broker.onRegistrationForbidden(m_line, store);
        QCOMPARE(broker.onPasswordEntered(m_line, password, store), status);
        QCOMPARE(broker.canRefreshLine(m_line), cleared);
        QCOMPARE(broker.credentialGeneration(m_line), quint64(cleared ? 1 : 0));
        const auto read = store.keychain().read(m_line);
        if (status == 0)
            QCOMPARE(read.bytes, passwordRecord(password));
        else
            QCOMPARE(read.status, SecureKeyStore::NotFound);
    }

    void generations() {
        LineSecretBroker broker;
        QCOMPARE(broker.credentialGeneration(m_line), quint64(0));
        QVERIFY(broker.forbiddenWipeStillCurrent(m_line, 0));
        broker.onLineRegistered(m_line);
        QCOMPARE(broker.credentialGeneration(m_line), quint64(1));
        broker.onSecretRotated(m_line);
        QCOMPARE(broker.credentialGeneration(m_line), quint64(2));
        QVERIFY(!broker.forbiddenWipeStillCurrent(m_line, 1));
        QVERIFY(broker.forbiddenWipeStillCurrent(m_line, 2));
        // A wipe does not count as new credentials.
        ScriptedKeyStore store;
        broker.onRegistrationForbidden(m_line, store);
        QCOMPARE(broker.credentialGeneration(m_line), quint64(2));
        // Another line has its own.
        QCOMPARE(broker.credentialGeneration(m_line + u'x'), quint64(0));
    }

    void canRefreshEmptyKey() {
        LineSecretBroker broker;
        QVERIFY(!broker.canRefreshLine(QString()));
    }

    // The refusals of one line leave a line whose key extends it alone.
    void linesDoNotShareRefusals() {
        ScriptedKeyStore store;
        LineSecretBroker broker;
        const QString longer = m_line + u".org"_s;
        broker.onRegistrationForbidden(longer, store);
        QVERIFY(broker.canRefreshLine(m_line));
        QVERIFY(!broker.canRefreshLine(longer));
    }
};

QTEST_GUILESS_MAIN(TestLineSecretBroker)
#include "tst_LineSecretBroker.moc"
