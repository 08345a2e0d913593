#include "EncryptedTestProfile.h"
#include "FakeStatsSource.h"
#include "tests/support/PrivateSessionBus.h"
#include "core/agent/AgentStatsCore.h"
#include "model/auth/NativeSecureKeyStore.h"
#include "model/auth/SecureStorage.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
const QString Agent = u"agent1@example.org"_s;
const QString Dash = u"\u2014"_s;
const QByteArray Figures = R"({"status": "available", "calls": 12, "connected": 9, "talkSec": 754, "target": 40})";

QString hashOf(const QString &identity) {
    return QString::fromLatin1(QCryptographicHash::hash(identity.toUtf8(), QCryptographicHash::Sha256).toHex());
}
} // namespace

// The statistics object over a source behind its port: one fetch at a time with requests
// collapsed, one refetch after a burst of call ends, replies of an earlier line dropped, the
// day's cache per line, texts with dashes, and the cache kept encrypted with the profile.
class TestAgentStatsCore : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    PrivateSessionBus m_keyring;

    AgentStatsCore::Options options(int intervalMs = 0, int afterCallMs = 0) const {
        AgentStatsCore::Options o;
        o.refreshIntervalMs = intervalMs;
        o.afterCallDelayMs = afterCallMs;
        o.cachePath = m_dir.filePath(u"agent-stats.json"_s);
        return o;
    }
    void writeCacheFile(const QString &identity, const QString &day, const QJsonObject &stats) {
        QFile file(m_dir.filePath(u"agent-stats.json"_s));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(QJsonObject{{u"day"_s, day}, {u"identity"_s, hashOf(identity)}, {u"stats"_s, stats}})
                       .toJson());
    }
    static QString today() { return QDate::currentDate().toString(u"yyyy-MM-dd"_s); }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void init() { QFile::remove(m_dir.filePath(u"agent-stats.json"_s)); }

    // Requests during a running fetch give exactly one follow-up, started by its result.
    void fetchesCollapse() {
        FakeStatsSource source;
        AgentStatsCore stats(&source, options());
        QSignalSpy refreshing(&stats, &AgentStatsCore::refreshingChanged);
        QSignalSpy fetched(&stats, &AgentStatsCore::fetched);
        stats.refresh();
        stats.refresh();
        stats.refresh();
        QCOMPARE(source.fetches(), 1);
        QVERIFY(stats.refreshing());
        QVERIFY(source.answer(true, Figures));
        QCOMPARE(source.fetches(), 2);
        QVERIFY(source.answer(false, {}));
        QCOMPARE(source.fetches(), 2);
        QVERIFY(!stats.refreshing());
        QCOMPARE(fetched.size(), 2);
        QCOMPARE(fetched.at(1).at(0).toBool(), false);
        // The failed fetch kept the figures.
        QCOMPARE(stats.callsTodayText(), u"12"_s);
    }

    // Call ends in quick succession give one fetch, a full delay after the last.
    void afterCallDebounce() {
        FakeStatsSource source;
        AgentStatsCore stats(&source, options(0, 400));
        QElapsedTimer clock;
        clock.start();
        stats.onCallEnded();
        QTest::qWait(200);
        stats.onCallEnded();
        const qint64 lastEnd = clock.elapsed();
        QTRY_COMPARE_WITH_TIMEOUT(source.fetches(), 1, 10000);
        QVERIFY(clock.elapsed() - lastEnd >= 390);
        QTest::qWait(500);
        QCOMPARE(source.fetches(), 1);
        // Without a delay a call end fetches at once.
        AgentStatsCore now(&source, options(0, 0));
        now.onCallEnded();
        QCOMPARE(source.fetches(), 2);
    }

    // The timed fetch comes a full period after each result, also after a failure; a period
    // of 0 fetches nothing by itself.
    void timedFetch() {
        FakeStatsSource idle;
        AgentStatsCore none(&idle, options(0, 0));
        FakeStatsSource source;
        AgentStatsCore stats(&source, options(300, 0));
        QCOMPARE(stats.refreshIntervalMs(), 300);
        QTRY_COMPARE_WITH_TIMEOUT(source.fetches(), 1, 10000);
        QVERIFY(source.answer(false, {}));
        QTRY_COMPARE_WITH_TIMEOUT(source.fetches(), 2, 10000);
        QVERIFY(source.answer(true, Figures));
        QCOMPARE(stats.callsTodayText(), u"12"_s);
        QCOMPARE(idle.fetches(), 0);
    }

    // A change of line drops the reply in flight without a signal, and shows the new line's
    // cache of today; the same line again changes nothing.
    void identityChange() {
        writeCacheFile(u"agent2@example.org"_s, today(), QJsonObject{{u"calls"_s, 3}});
        FakeStatsSource source;
        AgentStatsCore stats(&source, options());
        stats.setIdentity(Agent);
        stats.refresh();
        QSignalSpy fetched(&stats, &AgentStatsCore::fetched);
        QSignalSpy changed(&stats, &AgentStatsCore::statsChanged);
        stats.setIdentity(u"agent2@example.org"_s);
        QVERIFY(!stats.refreshing());
        QCOMPARE(stats.callsTodayText(), u"3"_s);
        QCOMPARE(changed.size(), 1);
        QVERIFY(source.answer(true, Figures));
        QCOMPARE(fetched.size(), 0);
        QCOMPARE(stats.callsTodayText(), u"3"_s);
        stats.setIdentity(u"agent2@example.org"_s);
        QCOMPARE(changed.size(), 1);
    }

    // The cache of the same line and day shows at once; another day or line does not.
    void cacheDayAndLine_data() {
        QTest::addColumn<QString>("identity");
        QTest::addColumn<int>("daysAgo");
        QTest::addColumn<bool>("shown");
        QTest::newRow("same line today") << Agent << 0 << true;
        QTest::newRow("yesterday") << Agent << 1 << false;
        QTest::newRow("other line") << u"agent2@example.org"_s << 0 << false;
    }
    void cacheDayAndLine() {
        QFETCH(QString, identity);
        QFETCH(int, daysAgo);
        QFETCH(bool, shown);
        writeCacheFile(identity, QDate::currentDate().addDays(-daysAgo).toString(u"yyyy-MM-dd"_s),
                       QJsonObject{{u"calls"_s, 5}});
        FakeStatsSource source;
        AgentStatsCore stats(&source, options());
        stats.setIdentity(Agent);
        QCOMPARE(stats.hasData(), shown);
        QCOMPARE(stats.callsTodayText(), shown ? u"5"_s : Dash);
        QCOMPARE(source.fetches(), 0);
    }

    // A fetched change is written for the line, by hash; an equal result or an empty one
    // writes nothing and signals nothing; sign-out takes the line's file away.
    void cacheWrites() {
        FakeStatsSource source;
        AgentStatsCore stats(&source, options());
        stats.setIdentity(Agent);
        stats.refresh();
        QVERIFY(source.answer(true, Figures));
        QFile file(options().cachePath.path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray written = file.readAll();
        file.close();
        QVERIFY(!written.contains(Agent.toUtf8()));
        const QJsonObject cache = QJsonDocument::fromJson(written).object();
        QCOMPARE(cache.value(u"identity"_s).toString(), hashOf(Agent));
        QCOMPARE(cache.value(u"day"_s).toString(), today());
        QCOMPARE(cache.value(u"stats"_s).toObject().value(u"calls"_s).toInt(), 12);
        QCOMPARE(QFile::permissions(options().cachePath.path()) & 0x0077, QFileDevice::Permissions());

        QFile::remove(options().cachePath.path());
        QSignalSpy changed(&stats, &AgentStatsCore::statsChanged);
        QSignalSpy fetched(&stats, &AgentStatsCore::fetched);
        for (const QByteArray &body : {Figures, QByteArray(R"({"connectRate": null})"), QByteArray("not json")}) {
            stats.refresh();
            QVERIFY(source.answer(true, body));
        }
        QCOMPARE(changed.size(), 0);
        QCOMPARE(fetched.size(), 3);
        QVERIFY(!QFile::exists(options().cachePath.path()));

        stats.refresh();
        QVERIFY(source.answer(true, R"({"calls": 13})"));
        QVERIFY(QFile::exists(options().cachePath.path()));
        stats.forgetIdentity();
        QVERIFY(!QFile::exists(options().cachePath.path()));
        QVERIFY(stats.identity().isEmpty());
        QCOMPARE(stats.callsTodayText(), Dash);
    }

    // The strip's texts from the figures.
    void texts_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("statusText");
        QTest::addColumn<QString>("talk");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("target");
        QTest::addColumn<double>("progress");
        QTest::newRow("nothing") << QByteArray("{}") << QString() << QString() << Dash << Dash << Dash << 0.0;
        QTest::newRow("zeros") << QByteArray(R"({"status": "wrap up", "talkSec": 0, "connectRate": 0})") << u"wrap_up"_s
                               << u"Wrap-up"_s << u"0m"_s << u"0%"_s << Dash << 0.0;
        QTest::newRow("target and calls") << QByteArray(R"({"calls": 12, "target": 40})") << QString() << QString()
                                          << Dash << Dash << u"12 of 40 calls"_s << 0.3;
        QTest::newRow("target without calls") << QByteArray(R"({"target": 40, "status": "break"})") << u"break"_s
                                              << u"Break"_s << Dash << Dash << Dash << 0.0;
        QTest::newRow("over target") << QByteArray(R"({"calls": 50, "target": 40})") << QString() << QString() << Dash
                                     << Dash << u"50 of 40 calls"_s << 1.0;
        QTest::newRow("progress label wins")
            << QByteArray(R"({"calls": 1, "target": 40, "targets": [{"progress": {"talkSec": {"value": 3600, "target": 14400, "ratio": 0.3}}}]})")
            << QString() << QString() << Dash << Dash << u"1h 00m of 4h 00m talk"_s << 0.3;
    }
    void texts() {
        QFETCH(QByteArray, json);
        FakeStatsSource source;
        AgentStatsCore stats(&source, options());
        stats.refresh();
        QVERIFY(source.answer(true, json));
        QTEST(stats.status(), "status");
        QTEST(stats.statusText(), "statusText");
        QTEST(stats.talkTimeText(), "talk");
        QTEST(stats.connectRateText(), "rate");
        QTEST(stats.targetText(), "target");
        QFETCH(double, progress);
        QVERIFY(qAbs(stats.targetProgress() - progress) < 1e-9);
    }

    // With the profile encrypted the cache keeps its name and JSON, yet no figure and no line
    // key can be read from the file on disk; a restart reads it back.
    void encryptedCache() {
        QVERIFY(m_keyring.startWithKeyring());
        EncryptedTestProfile profile;
        QVERIFY2(profile.prepare(), qPrintable(profile.failureMessage()));

        AgentStatsCore::Options o = options();
        o.cachePath = profile.filePath(u"data/agent-stats.json"_s);
        o.io = LineCacheIo::encryptedWhen([] { return true; });
        FakeStatsSource source;
        {
            AgentStatsCore stats(&source, o);
            stats.setIdentity(Agent);
            stats.refresh();
            QVERIFY(source.answer(true, R"({"calls": 4711, "connected": 4242, "status": "available"})"));
        }
        const QByteArray disk = EncryptedTestProfile::rawBytes(o.cachePath.path());
        QVERIFY(!disk.isEmpty());
        for (const QByteArray &plain : {QByteArray("4711"), QByteArray("4242"), QByteArray("available"),
                                        hashOf(Agent).toLatin1(), QByteArray("stats")})
            QVERIFY2(!disk.contains(plain), plain.constData());
        QVERIFY(QJsonDocument::fromJson(SecureStorage::readEncrypted(o.cachePath.path())).isObject());

        AgentStatsCore restarted(&source, o);
        restarted.setIdentity(Agent);
        QCOMPARE(restarted.callsTodayText(), u"4711"_s);
        restarted.forgetIdentity();
        QVERIFY(!QFile::exists(o.cachePath.path()));
    }
};

QTEST_GUILESS_MAIN(TestAgentStatsCore)
#include "tst_AgentStatsCore.moc"
