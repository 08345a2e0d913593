/*
 * Each test plays the source by hand: refresh() asks for details, source.answer() delivers a
 * reply, and the result is checked straight after, without waiting. That order matters, because an
 * answer belongs to a request made before it. The cache is the state that outlives a core: a
 * second core built with the same options shows what the first one stored, which is how a restart
 * is imitated. The tests that use the cache first call setIdentity(), as the stored details are
 * tied to a line.
 */
#include "EncryptedTestProfile.h"
#include "FakeStatsSource.h"
#include "tests/support/PrivateSessionBus.h"
#include "core/agent/LineDetailsCore.h"
#include "model/auth/NativeSecureKeyStore.h"
#include "model/auth/SecureStorage.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
const QString Line = u"agent1@example.org"_s;
const QString Dash = u"\u2014"_s;
// Two entries in each list let the tables tell a kept section (2) from a cleared one (0).
const QByteArray Full = R"({"displayName": "Sales line", "extension": "204",
    "numbers": [{"number": "+15550123001"}, {"number": "+15550123002"}],
    "callerIds": [{"number": "+15550100001"}, {"number": "+15550100002", "default": true}]})";
} // namespace

// The line-details object over a source behind its port: partial sections keep what is known,
// texts fall back to the dash, the cache shows a line's details at once for that line only,
// and with the profile encrypted the cache file gives nothing away.
class TestLineDetailsCore : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Started in encryptedCache() alone; no other test here calls on it.
    PrivateSessionBus m_keyring;

    // The cache path is the same on every call, so two cores made from these options share one
    // file. The io member keeps its default here; encryptedCache() replaces both it and the path.
    LineDetailsCore::Options options() const {
        LineDetailsCore::Options o;
        o.cachePath = m_dir.filePath(u"line-details.json"_s);
        o.countryIso = u"US"_s;
        return o;
    }
    // Expected texts go through the same formatter and country as options(), so the tests pin down
    // which numbers appear and in what order, not how a number is punctuated.
    static QString shown(const char *number) { return LineDetails::formatNumber(QString::fromLatin1(number), u"US"_s); }

private slots:
    // When this fails, Qt Test runs none of the test functions, so nothing is written to an
    // unusable path.
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    // Runs before each data row too. Without it the second row of ownNumberOf() would find the
    // details cached by the first, and its "nothing shown yet" check would fail. The result of the
    // removal is ignored because there is often no file yet.
    void init() { QFile::remove(m_dir.filePath(u"line-details.json"_s)); }

    // What a second reply does to the sections shown.
    void partialSections_data() {
        QTest::addColumn<bool>("showFirst");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("numbers");
        QTest::addColumn<int>("callerIds");
        QTest::addColumn<QString>("name");
        // Only "numbers" is marked partial, so its two entries stay. "callerIds" is missing
        // without being marked, which counts as empty: 2 becomes 0.
        QTest::newRow("partial numbers kept") << true << QByteArray(R"({"partial": ["numbers"], "displayName": "New"})") << 2 << 0 << u"New"_s;
        QTest::newRow("partial both kept") << true << QByteArray(R"({"partial": ["numbers", "callerIds"]})") << 2 << 2 << Dash;
        QTest::newRow("nothing shown before") << false << QByteArray(R"({"partial": ["numbers"]})") << 0 << 0 << Dash;
        // The name and caller IDs are absent from this reply as well, so they are cleared along
        // with the numbers.
        QTest::newRow("empty numbers clear") << true << QByteArray(R"({"numbers": []})") << 0 << 0 << Dash;
        // Marking the name as partial does not keep it: in this table only the two lists survive a
        // partial reply, and the name falls back to the dash.
        QTest::newRow("partial name clears") << true << QByteArray(R"({"partial": ["displayName"]})") << 0 << 0 << Dash;
    }
    void partialSections() {
        QFETCH(bool, showFirst);
        QFETCH(QByteArray, reply);
        QFETCH(int, numbers);
        QFETCH(int, callerIds);
        QFETCH(QString, name);
        FakeStatsSource source;
        LineDetailsCore details(&source, options());
        // Without the first reply there is nothing to keep, so a partial section has to come out
        // empty.
        if (showFirst) {
            details.refresh();
            QVERIFY(source.answer(true, Full));
        }
        details.refresh();
        QVERIFY(source.answer(true, reply));
        QCOMPARE(details.line().numbers.size(), numbers);
        QCOMPARE(details.line().callerIds.size(), callerIds);
        QCOMPARE(details.displayNameText(), name);
    }

    // Replies that are no line details, and failures, leave what is shown.
    void unusableRepliesKeepTheLine_data() {
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QByteArray>("body");
        // Valid JSON with none of the known keys is treated as no details at all, unlike
        // {"numbers": []} above, which does clear the line.
        QTest::newRow("empty object") << true << QByteArray("{}");
        QTest::newRow("not json") << true << QByteArray("<html>");
        QTest::newRow("failed") << false << QByteArray();
    }
    void unusableRepliesKeepTheLine() {
        QFETCH(bool, ok);
        QFETCH(QByteArray, body);
        FakeStatsSource source;
        LineDetailsCore details(&source, options());
        details.refresh();
        QVERIFY(source.answer(true, Full));
        // The spies are made after the first answer, so they count the second reply alone.
        QSignalSpy changed(&details, &LineDetailsCore::lineChanged);
        QSignalSpy fetched(&details, &LineDetailsCore::fetched);
        details.refresh();
        QVERIFY(source.answer(ok, body));
        QCOMPARE(changed.size(), 0);
        QCOMPARE(fetched.size(), 1);
        // The flag repeats whether the request succeeded, not whether the body was usable:
        // "<html>" still reports true although lineChanged stays silent.
        QCOMPARE(fetched.at(0).at(0).toBool(), ok);
        QCOMPARE(details.displayNameText(), u"Sales line"_s);
    }

    // The page's texts.
    void texts() {
        FakeStatsSource source;
        LineDetailsCore details(&source, options());
        QVERIFY(!details.hasData());
        for (const QString &text : {details.displayNameText(), details.extensionText(), details.yourNumbersText(),
                                    details.callerIdText(), details.defaultCallerIdText()})
            QCOMPARE(text, Dash);
        // The primary number is the exception among the texts: it is empty, not a dash, when
        // unknown.
        QVERIFY(details.primaryNumberText().isEmpty());
        QVERIFY(details.yourNumbers().isEmpty() && details.callerIds().isEmpty());

        details.refresh();
        // The first number is listed again in third place, and the default caller ID is
        // deliberately not the first one.
        QVERIFY(source.answer(true, R"({"extension": "12", "numbers": [{"number": "+15550123001"},
            {"number": "+15550123002"}, {"number": "+15550123001"}],
            "callerIds": [{"number": "+15550100001"}, {"number": "+15550100002", "default": true}]})"));
        QVERIFY(details.hasData());
        QCOMPARE(details.displayNameText(), Dash);
        QCOMPARE(details.extensionText(), u"12"_s);
        // Three entries give two: the repeat is dropped and the order of first appearance is kept.
        QCOMPARE(details.yourNumbers(), (QStringList{shown("+15550123001"), shown("+15550123002")}));
        QCOMPARE(details.yourNumbersText(), shown("+15550123001") + u", "_s + shown("+15550123002"));
        QCOMPARE(details.primaryNumberText(), shown("+15550123001"));
        QCOMPARE(details.defaultCallerIdText(), shown("+15550100002"));
        // The default caller ID moves to the front, so the reply's order 0001, 0002 is shown as
        // 0002, 0001.
        QCOMPARE(details.callerIdText(), shown("+15550100002") + u", "_s + shown("+15550100001"));

        details.refresh();
        // A complete reply without "numbers" removes those shown before.
        QVERIFY(source.answer(true, R"({"extension": "12"})"));
        QCOMPARE(details.yourNumbersText(), Dash);
        QVERIFY(details.primaryNumberText().isEmpty());
    }

    // An account is presented by the line's own number only when the details shown are its
    // line's: the identity's user and domain (the domain in any case), never another line's.
    void ownNumberOf_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("own");
        QTest::newRow("the line") << u"sip:agent1@example.org"_s << true;
        // Display name, port, parameters and the case of the domain play no part in the match.
        QTest::newRow("with a name and port") << u"\"Ana\" <sip:agent1@Example.ORG:5061;transport=tls>"_s << true;
        QTest::newRow("another user") << u"sip:agent2@example.org"_s << false;
        QTest::newRow("another domain") << u"sip:agent1@example.net"_s << false;
        // The domain alone matches the line's, which is not enough without the user.
        QTest::newRow("no user") << u"sip:example.org"_s << false;
        QTest::newRow("empty") << QString() << false;
    }
    void ownNumberOf() {
        QFETCH(QString, address);
        QFETCH(bool, own);
        FakeStatsSource source;
        LineDetailsCore details(&source, options());
        details.setIdentity(Line);
        QVERIFY(!details.describes(address)); // nothing shown yet
        details.refresh();
        QVERIFY(source.answer(true, Full));
        QCOMPARE(details.describes(address), own);
        // The line's first number stands for the account; an address that is not the line's gets
        // an empty string.
        QCOMPARE(details.ownNumberOf(address), own ? shown("+15550123001") : QString());
        details.setIdentity(QString());
        QVERIFY(!details.describes(address));
        QVERIFY(details.ownNumberOf(address).isEmpty());
    }

    // Sign-out shows dashes and reads no cache; the same line again shows its cached details
    // at once, another line does not; a late reply for the old line is dropped.
    void cachePerLine() {
        FakeStatsSource source;
        LineDetailsCore details(&source, options());
        details.setIdentity(Line);
        details.refresh();
        QVERIFY(source.answer(true, Full));
        QFile file(options().cachePath.path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject cache = QJsonDocument::fromJson(file.readAll()).object();
        // The file names its line by the hex SHA-256 of the identity, so the address itself is not
        // stored in this field.
        QCOMPARE(cache.value(u"identity"_s).toString(),
                 QString::fromLatin1(QCryptographicHash::hash(Line.toUtf8(), QCryptographicHash::Sha256).toHex()));
        // The mask 0x0077 covers the group bits (0x0070) and the bits for others (0x0007); none
        // may be set, which leaves the file to its owner.
        QCOMPARE(QFile::permissions(options().cachePath.path()) & 0x0077, QFileDevice::Permissions());

        // Left unanswered on purpose, so that the sign-out below falls into a running fetch.
        details.refresh();
        details.setIdentity(QString());
        QVERIFY(!details.refreshing());
        QVERIFY(!details.hasData());
        QSignalSpy fetched(&details, &LineDetailsCore::fetched);
        // The source still delivers its answer; it is the core that must ignore it, with neither a
        // signal nor data.
        QVERIFY(source.answer(true, Full));
        QCOMPARE(fetched.size(), 0);
        QVERIFY(!details.hasData());

        details.setIdentity(u"agent2@example.org"_s);
        QVERIFY(!details.hasData());
        // No fetch is made on this core, so what it shows can only come from the file. That also
        // proves the sign-out and the change to another line left the file in place.
        LineDetailsCore restarted(&source, options());
        restarted.setIdentity(Line);
        QCOMPARE(restarted.displayNameText(), u"Sales line"_s);
        QCOMPARE(restarted.line().numbers.size(), 2);
    }

    // Requests during a running fetch give one follow-up.
    void fetchesCollapse() {
        FakeStatsSource source;
        LineDetailsCore details(&source, options());
        details.refresh();
        details.refresh();
        details.refresh();
        QCOMPARE(source.fetches(), 1);
        QVERIFY(source.answer(true, Full));
        // The two requests made meanwhile are merged into one new fetch, started by the first
        // answer.
        QCOMPARE(source.fetches(), 2);
        QVERIFY(source.answer(true, Full));
        QCOMPARE(source.fetches(), 2);
    }

    // With the profile encrypted no number or name can be read from the file on disk.
    void encryptedCache() {
        QVERIFY(m_keyring.startWithKeyring());
        EncryptedTestProfile profile;
        QVERIFY2(profile.prepare(), qPrintable(profile.failureMessage()));

        LineDetailsCore::Options o = options();
        o.cachePath = profile.filePath(u"data/line-details.json"_s);
        // The condition is fixed to true, so this cache takes the encrypted path whatever the
        // default would be.
        o.io = LineCacheIo::encryptedWhen([] { return true; });
        FakeStatsSource source;
        {
            // The inner scope destroys the first core before the file is examined and read back,
            // so the second one cannot lean on it.
            LineDetailsCore details(&source, o);
            details.setIdentity(Line);
            details.refresh();
            QVERIFY(source.answer(true, Full));
        }
        const QByteArray disk = EncryptedTestProfile::rawBytes(o.cachePath.path());
        // An empty file would pass all the searches below without proving anything.
        QVERIFY(!disk.isEmpty());
        // The key "numbers" is searched for besides the values, so readable JSON structure would
        // be noticed too.
        for (const QByteArray &plain : {QByteArray("5550123001"), QByteArray("Sales"), QByteArray("204"),
                                        QByteArray("numbers")})
            QVERIFY2(!disk.contains(plain), plain.constData());
        // Reading the details back shows that the unreadable bytes are still a usable cache.
        LineDetailsCore restarted(&source, o);
        restarted.setIdentity(Line);
        QCOMPARE(restarted.displayNameText(), u"Sales line"_s);
    }
};

QTEST_GUILESS_MAIN(TestLineDetailsCore)
#include "tst_LineDetailsCore.moc"
