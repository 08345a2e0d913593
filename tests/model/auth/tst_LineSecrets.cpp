// Line keys and the bulk moves of line secrets, against the real keychain on a private bus;
// the forced answers stand for a keychain that refuses or answers too late.
#include "model/auth/LineSecrets.h"
#include "tests/model/auth/ScriptedKeyStore.h"
#include "tests/support/PrivateSessionBus.h"

#include <QTest>

using namespace Qt::StringLiterals;
using Fate = ScriptedKeyStore::WriteFate;

// addColumn and QFETCH pass a Fate through the test table of migrate by its metatype.
Q_DECLARE_METATYPE(Fate)

class TestLineSecrets : public QObject {
    Q_OBJECT

private:
    // One keychain serves the whole run, and the tests leave their entries in it; only the per-row
    // domain separates them.
    PrivateSessionBus m_keyring;
    // Counts rows, not test functions. In a full run the five keyId rows take 1 to 5, so the first
    // migrate row works in row6.example.com.
    int m_round = 0;

    // A domain of its own per test row, so that no row sees another's entries.
    QString domain() const { return u"row%1.example.com"_s.arg(m_round); }

private slots:
    // A failure here makes QTest skip the test functions, so none of them runs without the private
    // keyring.
    void initTestCase() { QVERIFY(m_keyring.startWithKeyring()); }
    // Runs before each data row and nowhere else, so domain() stays the same within a row and a
    // key built twice there is the same key.
    void init() { ++m_round; }
    void cleanupTestCase() { m_keyring.stop(); }

    void keyId_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("domain");
        QTest::addColumn<QString>("key");
        QTest::newRow("plain") << u"alice"_s << u"example.com"_s << u"line-secret/alice@example.com"_s;
        // A second pass of the substitution would put the domain into the user name.
        QTest::newRow("marker in user") << u"al%2ice"_s << u"example.com"_s << u"line-secret/al%2ice@example.com"_s;
        QTest::newRow("marker in domain") << u"bob"_s << u"ex%1.com"_s << u"line-secret/bob@ex%1.com"_s;
        // Keys are case-sensitive, so Alice and alice are two entries; the orphan tests below rely
        // on it.
        QTest::newRow("case kept") << u"Alice"_s << u"Example.COM"_s << u"line-secret/Alice@Example.COM"_s;
        QTest::newRow("blanks kept") << u" carol "_s << u"example.com"_s << u"line-secret/ carol @example.com"_s;
    }
    void keyId() {
        QFETCH(QString, user);
        QFETCH(QString, domain);
        QFETCH(QString, key);
        QCOMPARE(lineSecretKeyId(user, domain), key);
    }

    // Each row is one section and what the keychain does with its write.
    void migrate_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("ha1");
        QTest::addColumn<Fate>("fate");
        QTest::addColumn<bool>("moved");
        QTest::addColumn<QByteArray>("stored"); // empty: nothing under the key
        // The index differs from the section's position in the list, which is 0 in each row, so
        // returning the position instead would fail.
        QTest::newRow("password") << 4 << u"alice"_s << u"s3cret"_s << QString() << Fate::Keychain << true
                                  << "pw:s3cret"_ba;
        QTest::newRow("password wins over digest")
            << 2 << u"alice"_s << u"s3cret"_s << u"0a1b"_s << Fate::Keychain << true << "pw:s3cret"_ba;
        // The digest is used only when the password is empty, and its prefix then tells the two
        // kinds of record apart.
        QTest::newRow("digest alone") << 3 << u"bob"_s << QString() << u"0a1b2c"_s << Fate::Keychain << true
                                      << "ha1:0a1b2c"_ba;
        QTest::newRow("blanks around the password kept")
            << 1 << u"alice"_s << u" pw "_s << QString() << Fate::Keychain << true << "pw: pw "_ba;
        QTest::newRow("no secret") << 5 << u"carol"_s << QString() << QString() << Fate::Keychain << false
                                   << QByteArray();
        // User and password are usable here; the index alone rules the section out.
        QTest::newRow("negative index") << -1 << u"dave"_s << u"x"_s << QString() << Fate::Keychain << false
                                        << QByteArray();
        QTest::newRow("no user") << 6 << QString() << u"x"_s << QString() << Fate::Keychain << false << QByteArray();
        // A refusal is a definite answer: the section counts as not moved and no read-back
        // follows.
        QTest::newRow("refused") << 7 << u"erin"_s << u"x"_s << QString() << Fate::Refuse << false << QByteArray();
        // The write reports no success in time, but the read-back finds pw:x, exactly the bytes
        // sent, so the section counts as moved.
        QTest::newRow("late answer, stored") << 8 << u"fred"_s << u"x"_s << QString() << Fate::LateAnswer << true
                                             << "pw:x"_ba;
        QTest::newRow("no answer, not stored") << 9 << u"gina"_s << u"x"_s << QString() << Fate::Lost << false
                                               << QByteArray();
        // The read-back must match byte for byte: pw:x~ is not pw:x, so the index is left out
        // although an entry exists under the key.
        QTest::newRow("no answer, other bytes stored")
            << 10 << u"hugo"_s << u"x"_s << QString() << Fate::Garbled << false << "pw:x~"_ba;
    }
    // The section goes through the scripted store, which applies the fate and logs the calls. The
    // outcome is then checked through keychain(), whose direct reads do not enter that log and so
    // leave the counts below intact.
    void migrate() {
        QFETCH(int, index);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, ha1);
        QFETCH(Fate, fate);
        QFETCH(bool, moved);
        QFETCH(QByteArray, stored);
        ScriptedKeyStore store;
        const QString key = lineSecretKeyId(user, domain());
        store.writeFates.insert(key, fate);
        const QList<int> result = migrateLegacyCredentials({{index, user, domain(), password, ha1}}, store);
        QCOMPARE(result, moved ? QList<int>{index} : QList<int>{});
        const auto read = store.keychain().read(key);
        QCOMPARE(read.status, stored.isEmpty() ? SecureKeyStore::NotFound : SecureKeyStore::Ok);
        QCOMPARE(read.bytes, stored);
        // Unusable sections never reach the keychain; only an unanswered write is read back.
        const int writes = stored.isEmpty() && fate == Fate::Keychain ? 0 : 1;
        // The refused and lost rows also store nothing, yet expect one write, because their fate
        // is not Keychain; "no user" expects none.
        QCOMPARE(store.callsOf(u"write"_s).size(), writes);
        const bool unanswered = fate == Fate::LateAnswer || fate == Fate::Lost || fate == Fate::Garbled;
        QCOMPARE(store.callsOf(u"read"_s).size(), writes == 1 && unanswered ? 1 : 0);
    }

    // Several sections in one run: the result keeps the input order and leaves out the failures.
    void migrateKeepsOrder() {
        ScriptedKeyStore store;
        // Only the middle section fails, which shows that a failure does not stop the ones after
        // it.
        store.writeFates.insert(lineSecretKeyId(u"b"_s, domain()), Fate::Refuse);
        const QList<int> result = migrateLegacyCredentials(
            {{9, u"a"_s, domain(), u"1"_s, {}}, {0, u"b"_s, domain(), u"2"_s, {}}, {3, u"c"_s, domain(), {}, u"3"_s}},
            store);
        // Sorted by index this would be 3, 9. The parentheses keep the comma inside the braces
        // from splitting the macro's arguments.
        QCOMPARE(result, (QList<int>{9, 3}));
    }

    // Four lines in one commit: a and c are stored, b is refused, and one carries an empty record.
    void commit() {
        ScriptedKeyStore store;
        const QString a = lineSecretKeyId(u"a"_s, domain());
        const QString b = lineSecretKeyId(u"b"_s, domain());
        const QString c = lineSecretKeyId(u"c"_s, domain());
        store.writeFates.insert(b, Fate::Refuse);
        int retired = 0;
        const LineSecretCommit result =
            commitLineSecrets({{a, passwordRecord(u"pa"_s), u"a"_s},
                               {b, passwordRecord(u"pb"_s), u"b"_s},
                               {lineSecretKeyId(u"skipped"_s, domain()), {}, u"skipped"_s},
                               {c, passwordRecord(u"pc"_s), u"c"_s}},
                              store, [&retired] { ++retired; });
        // The line with the empty record appears neither here nor among the unstored users: having
        // nothing to store is not a failure.
        QCOMPARE(result.writtenKeys, (QStringList{a, c}));
        QCOMPARE(result.unstoredUsers, QStringList{u"b"_s});
        QVERIFY(!result.allWritten);
        // The previous sign-in's accounts are kept when a secret could not be stored.
        QCOMPARE(retired, 0);
        // c comes after the refused b and is still written.
        QCOMPARE(store.keychain().read(c).bytes, "pw:pc"_ba);
        // A write that answered too late is a failure here: there is no read-back.
        store.writeFates.insert(c, Fate::LateAnswer);
        // The same fate counts as moved in migrate. Here the user is reported as unstored, even
        // though the new bytes may have reached the keychain.
        const LineSecretCommit late = commitLineSecrets({{c, passwordRecord(u"pc2"_s), u"c"_s}}, store, {});
        QCOMPARE(late.unstoredUsers, QStringList{u"c"_s});
        QVERIFY(!late.allWritten);
        // The log covers both commits, since they share the store.
        QVERIFY(store.callsOf(u"read"_s).isEmpty());
    }

    void commitAllWritten_data() {
        QTest::addColumn<int>("lines");
        // With no lines nothing can fail, so the commit counts as fully written and the callback
        // still runs.
        QTest::newRow("empty list") << 0;
        QTest::newRow("two lines") << 2;
    }
    void commitAllWritten() {
        QFETCH(int, lines);
        ScriptedKeyStore store;
        QList<CommitLine> list;
        for (int n = 0; n < lines; ++n) {
            const QString user = u"user%1"_s.arg(n);
            list.append({lineSecretKeyId(user, domain()), passwordRecord(u"p"_s), user});
        }
        int retired = 0;
        const LineSecretCommit result = commitLineSecrets(list, store, [&retired] { ++retired; });
        QVERIFY(result.allWritten);
        // Once per commit, not once per line: two lines also give 1.
        QCOMPARE(retired, 1);
        QCOMPARE(result.writtenKeys.size(), lines);
        // An empty callback is allowed.
        QVERIFY(commitLineSecrets(list, store, {}).allWritten);
    }

    void forgetOrphans_data() {
        QTest::addColumn<QStringList>("removed");   // users at the row's domain
        QTest::addColumn<QStringList>("remaining"); // users at the row's domain
        QTest::addColumn<QStringList>("gone");      // users whose key is removed and listed
        QTest::newRow("one removed") << QStringList{u"a"_s} << QStringList{u"b"_s} << QStringList{u"a"_s};
        // The duplicate is dropped before the keychain is asked: one remove call and one listed
        // key.
        QTest::newRow("same line twice") << QStringList{u"a"_s, u"a"_s} << QStringList{} << QStringList{u"a"_s};
        // A key that a remaining line still uses is neither removed nor listed.
        QTest::newRow("still used") << QStringList{u"a"_s} << QStringList{u"a"_s} << QStringList{};
        // The remaining A has another key and does not protect a.
        QTest::newRow("case differs") << QStringList{u"a"_s} << QStringList{u"A"_s} << QStringList{u"a"_s};
        QTest::newRow("empty user skipped") << QStringList{QString(), u"b"_s} << QStringList{} << QStringList{u"b"_s};
    }
    // Entries are seeded through keychain(), so the log holds only the calls made by the function
    // under test. An empty user gets no entry, as it has no usable key.
    void forgetOrphans() {
        QFETCH(QStringList, removed);
        QFETCH(QStringList, remaining);
        QFETCH(QStringList, gone);
        ScriptedKeyStore store;
        QList<LineIdentity> removedLines, remainingLines;
        for (const QString &user : removed) {
            removedLines.append({user, domain()});
            if (!user.isEmpty())
                QCOMPARE(store.keychain().write(lineSecretKeyId(user, domain()), passwordRecord(u"p"_s)),
                         SecureKeyStore::WriteStatus::Written);
        }
        for (const QString &user : remaining)
            remainingLines.append({user, domain()});
        QStringList goneKeys;
        for (const QString &user : gone)
            goneKeys << lineSecretKeyId(user, domain());
        QCOMPARE(forgetOrphanedLineSecrets(removedLines, remainingLines, store), goneKeys);
        QCOMPARE(store.callsOf(u"remove"_s).size(), goneKeys.size());
        for (const QString &user : removed) {
            if (user.isEmpty())
                continue;
            const QString key = lineSecretKeyId(user, domain());
            // Checks both directions: a listed key must be gone, and a key left out of the list
            // must still be readable.
            QCOMPARE(store.keychain().read(key).status,
                     goneKeys.contains(key) ? SecureKeyStore::NotFound : SecureKeyStore::Ok);
        }
    }

    // An identity without a domain is skipped, and a domain differing in case is another line.
    void forgetOrphansNeedsBothParts() {
        ScriptedKeyStore store;
        QCOMPARE(forgetOrphanedLineSecrets({{u"a"_s, QString()}}, {}, store), QStringList());
        // No call of any kind: the incomplete identity is dropped before the keychain is touched.
        QVERIFY(store.calls.isEmpty());
        // Nothing was stored under this key, yet it is listed: a removal that finds no entry still
        // counts as gone.
        const QStringList gone = forgetOrphanedLineSecrets({{u"a"_s, u"x.org"_s}}, {{u"a"_s, u"X.org"_s}}, store);
        QCOMPARE(gone, QStringList{u"line-secret/a@x.org"_s});
    }
};

// Runs on a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestLineSecrets)
#include "tst_LineSecrets.moc"
