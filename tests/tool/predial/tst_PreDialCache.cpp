#include "tool/predial/PreDialCache.h"

#include <QtTest>

using namespace Qt::StringLiterals;

// The contexts kept per number on a clock the test moves: served while fresh and not a
// millisecond longer, the ETag kept while stale, and a full cache dropping the entry used least
// recently, not the one stored first.
class TestPreDialCache : public QObject {
    Q_OBJECT

    QDateTime m_now;
    PreDialCache::Clock clock() {
        return [this] { return m_now; };
    }
    static QByteArray dnc(bool on) { return on ? "{\"dnc\":true}" : "{\"dnc\":false}"; }

private slots:
    void init() { m_now = QDateTime(QDate(2025, 3, 12), QTime(12, 0), Qt::UTC); }

    void freshness_data() {
        QTest::addColumn<qint64>("ttl");
        QTest::addColumn<qint64>("age");
        QTest::addColumn<bool>("fresh");
        QTest::newRow("just stored") << qint64(600000) << qint64(0) << true;
        QTest::newRow("last fresh millisecond") << qint64(600000) << qint64(599999) << true;
        QTest::newRow("exactly the TTL") << qint64(600000) << qint64(600000) << false;
        QTest::newRow("clock went back") << qint64(600000) << qint64(-1) << false;
        QTest::newRow("TTL 0") << qint64(0) << qint64(0) << false;
        QTest::newRow("negative TTL") << qint64(-5) << qint64(0) << false;
    }
    void freshness() {
        QFETCH(qint64, ttl);
        QFETCH(qint64, age);
        QFETCH(bool, fresh);
        PreDialCache cache(clock(), ttl, 200);
        cache.store(u"+33612345678"_s, dnc(true), u"\"v1\""_s);
        m_now = m_now.addMSecs(age);
        const auto context = cache.fresh(u"+33612345678"_s);
        QCOMPARE(context.has_value(), fresh);
        if (fresh)
            QVERIFY(context->dnc.value);
        // Fresh or stale, the ETag stays for revalidation.
        QCOMPARE(cache.etagFor(u"+33612345678"_s), u"\"v1\""_s);
    }

    // A 304 at 12:15 makes the stale entry fresh until 12:24:59.999 with the ETag it had.
    void revalidation() {
        PreDialCache cache(clock(), 600000, 200);
        cache.store(u"+1"_s, dnc(true), u"\"v1\""_s);
        m_now = m_now.addSecs(15 * 60);
        QVERIFY(!cache.fresh(u"+1"_s));
        QVERIFY(cache.revalidated(u"+1"_s)->dnc.value);
        m_now = m_now.addMSecs(599999);
        QVERIFY(cache.fresh(u"+1"_s));
        m_now = m_now.addMSecs(1);
        QVERIFY(!cache.fresh(u"+1"_s));
        QCOMPARE(cache.etagFor(u"+1"_s), u"\"v1\""_s);
        QVERIFY(!cache.revalidated(u"+2"_s));
    }

    // An entry expired at once (its number's outcome was recorded) is stale however young,
    // keeps its ETag for the next ask, and a 304 makes it fresh again; another stays fresh.
    void expire() {
        PreDialCache cache(clock(), 600000, 200);
        cache.store(u"+1"_s, dnc(true), u"\"v1\""_s);
        cache.store(u"+2"_s, dnc(false), u"\"w1\""_s);
        QVERIFY(cache.expire(u"+1"_s));
        QVERIFY(!cache.expire(u"+3"_s));
        QVERIFY(!cache.fresh(u"+1"_s));
        QVERIFY(cache.fresh(u"+2"_s));
        QCOMPARE(cache.etagFor(u"+1"_s), u"\"v1\""_s);
        QVERIFY(cache.revalidated(u"+1"_s)->dnc.value);
        QVERIFY(cache.fresh(u"+1"_s));
    }

    void storeAgainReplaces() {
        PreDialCache cache(clock(), 600000, 2);
        cache.store(u"+1"_s, dnc(true), u"\"v1\""_s);
        cache.store(u"+2"_s, dnc(true), u"\"v1\""_s);
        cache.store(u"+1"_s, dnc(false), QString());
        QCOMPARE(cache.size(), 2);
        QCOMPARE(cache.fresh(u"+1"_s)->dnc.value, false);
        // An empty ETag replaces the previous one.
        QCOMPARE(cache.etagFor(u"+1"_s), QString());
        // An unparsable body keeps nothing, and what was kept for the number goes with it.
        QVERIFY(!cache.store(u"+2"_s, "not json", u"\"v2\""_s));
        QVERIFY(!cache.fresh(u"+2"_s));
        QCOMPARE(cache.etagFor(u"+2"_s), QString());
        QCOMPARE(cache.size(), 1);
    }

    // Least recently used goes first: a fresh hit keeps an old entry, a stale look-up or an
    // ETag read does not.
    void evictionOrder() {
        PreDialCache cache(clock(), 600000, 3);
        cache.store(u"+1"_s, dnc(true), {});
        m_now = m_now.addSecs(1);
        cache.store(u"+2"_s, dnc(true), {});
        m_now = m_now.addSecs(1);
        cache.store(u"+3"_s, dnc(true), {});
        QVERIFY(cache.fresh(u"+1"_s)); // +1 now used last
        QCOMPARE(cache.etagFor(u"+2"_s), QString()); // not a use
        cache.store(u"+4"_s, dnc(true), {});
        QCOMPARE(cache.size(), 3);
        QVERIFY(!cache.fresh(u"+2"_s));
        QVERIFY(cache.fresh(u"+1"_s));

        // A stale look-up does not keep an entry alive either.
        m_now = m_now.addSecs(700);
        QVERIFY(!cache.fresh(u"+3"_s));
        QVERIFY(cache.revalidated(u"+4"_s));
        cache.store(u"+5"_s, dnc(true), {});
        QCOMPARE(cache.etagFor(u"+3"_s), QString());
        QVERIFY(!cache.revalidated(u"+3"_s));
        QVERIFY(cache.revalidated(u"+4"_s));
    }

    void boundBelowOne_data() {
        QTest::addColumn<int>("maxEntries");
        QTest::newRow("zero") << 0;
        QTest::newRow("negative") << -3;
    }
    void boundBelowOne() {
        QFETCH(int, maxEntries);
        PreDialCache cache(clock(), 600000, maxEntries);
        QCOMPARE(cache.maxEntries(), 1);
        cache.store(u"+1"_s, dnc(true), {});
        cache.store(u"+2"_s, dnc(true), {});
        QCOMPARE(cache.size(), 1);
        QVERIFY(!cache.fresh(u"+1"_s));
        QVERIFY(cache.fresh(u"+2"_s));
    }

    void clearForgetsEverything() {
        PreDialCache cache(clock(), 600000, 2);
        cache.store(u"+1"_s, dnc(true), u"\"v1\""_s);
        cache.store(u"+2"_s, dnc(true), {});
        cache.clear();
        QCOMPARE(cache.size(), 0);
        QVERIFY(!cache.fresh(u"+1"_s));
        QVERIFY(!cache.revalidated(u"+1"_s));
        QCOMPARE(cache.etagFor(u"+1"_s), QString());
        // Stamps go on after a clear: the order of use still decides.
        cache.store(u"+3"_s, dnc(true), {});
        cache.store(u"+4"_s, dnc(true), {});
        QVERIFY(cache.fresh(u"+3"_s));
        cache.store(u"+5"_s, dnc(true), {});
        QVERIFY(cache.fresh(u"+3"_s));
        QVERIFY(!cache.fresh(u"+4"_s));
    }

    void defaultClockIsUtcNow() {
        PreDialCache cache({}, 600000, 1);
        QVERIFY(cache.hasOwnClock());
        QCOMPARE(cache.now().timeSpec(), Qt::UTC);
    }
};

QTEST_GUILESS_MAIN(TestPreDialCache)
#include "tst_PreDialCache.moc"
