/*
 * Stores contexts in a real cache and asks the gate about dialled texts, comparing its decision,
 * its reason and the number it read. The cache and the gate share one clock, and the gate asks for
 * the line's country through a callback, so a test changes m_now or m_country and the next
 * question sees it. The later tests cover the one-use override, the gate shared by the process,
 * and questions from one thread while another stores.
 */
#include "tool/predial/PreDialGate.h"

#include <QtTest>
#include <thread>

using namespace Qt::StringLiterals;

// Test-data columns hold their values as Qt meta types; this declares the enum as one.
Q_DECLARE_METATYPE(PreDialGate::Decision)

// The gate a dial asks, over a cache on a clock the test moves. It fails closed: whatever it
// cannot judge from a fresh context refuses as unverified; only texts holding no phone number
// pass unasked.
class TestPreDialGate : public QObject {
    Q_OBJECT

    // 12 March 2025, 15:00 in New York (19:00 UTC).
    QDateTime m_now;
    // Read through the callback at each question, so a test can change it after init() has built
    // the gate.
    QString m_country = u"US"_s;
    // Also held by the gate, so what a test stores or clears here is what the gate judges next.
    std::shared_ptr<PreDialCache> m_cache;
    std::shared_ptr<PreDialGate> m_gate;

private slots:
    // QTest runs this before each test function and each data row, so no stored context, override
    // or moved clock passes from one row to the next. The cache comes first because the gate is
    // built on it.
    void init() {
        m_now = QDateTime(QDate(2025, 3, 12), QTime(19, 0), Qt::UTC);
        m_country = u"US"_s;
        m_cache = std::make_shared<PreDialCache>([this] { return m_now; }, 600000, 200);
        m_gate = std::make_shared<PreDialGate>(m_cache, [this] { return m_country; });
    }

    void decide_data() {
        QTest::addColumn<QString>("dialled");
        QTest::addColumn<QByteArray>("stored"); // the context stored for +12125550100; empty: none
        QTest::addColumn<qint64>("age");
        QTest::addColumn<QString>("country");
        QTest::addColumn<PreDialGate::Decision>("decision");
        using D = PreDialGate::Decision;
        // Ten national digits: with the country US they become +12125550100, the number the
        // context is stored for.
        const QString ny = u"(212) 555-0100"_s;
        // At 15:00 in New York, 09:00 to 17:00 is inside the window and 09:00 to 12:00 is outside.
        // The body leaves out allowOverride, which then counts as true, so being outside asks for
        // a confirmation and does not block.
        const QByteArray hours9to17 = "{\"callingHours\":{\"start\":\"09:00\",\"end\":\"17:00\"}}";
        const QByteArray hours9to12 = "{\"callingHours\":{\"start\":\"09:00\",\"end\":\"12:00\"}}";
        const QByteArray hours9to12Strict = "{\"callingHours\":{\"start\":\"09:00\",\"end\":\"12:00\",\"allowOverride\":false}}";
        QTest::newRow("cached allow") << ny << QByteArray("{\"dnc\":false}") << qint64(0) << u"US"_s << D::Allow;
        // The country code is in the text, so this form needs no country.
        QTest::newRow("same number, international form") << u"+1 212 555 0100"_s << QByteArray("{\"dnc\":false}") << qint64(0) << QString() << D::Allow;
        // "{}" is a readable context with nothing in it: with no do-not-call flag and no hours to
        // object, the dial is allowed.
        QTest::newRow("same number in a stored address") << u"<sip:+12125550100@example.org;user=phone>"_s << QByteArray("{}") << qint64(0) << QString() << D::Allow;
        QTest::newRow("do-not-call") << ny << QByteArray("{\"dnc\":true}") << qint64(0) << u"US"_s << D::BlockDnc;
        // The do-not-call flag decides first: calling hours that would allow the dial do not lift
        // it.
        QTest::newRow("do-not-call inside the window")
            << ny << QByteArray("{\"dnc\":true,\"callingHours\":{\"start\":\"09:00\",\"end\":\"17:00\"}}") << qint64(0) << u"US"_s << D::BlockDnc;
        QTest::newRow("inside the window") << ny << hours9to17 << qint64(0) << u"US"_s << D::Allow;
        QTest::newRow("outside, override allowed") << ny << hours9to12 << qint64(0) << u"US"_s << D::Confirm;
        QTest::newRow("outside, no override") << ny << hours9to12Strict << qint64(0) << u"US"_s << D::BlockHours;
        // An answer that cannot be read says nothing of the do-not-call list: unverified, never allowed.
        QTest::newRow("unparsable body") << ny << QByteArray("<html>") << qint64(0) << u"US"_s << D::Unverified;
        QTest::newRow("oversized body") << ny << QByteArray(PreDialContext::MaxBodyBytes + 1, ' ') << qint64(0) << u"US"_s << D::Unverified;
        QTest::newRow("uncached") << ny << QByteArray() << qint64(0) << u"US"_s << D::Unverified;
        // The age equals the cache's lifetime of 600000 ms, the first millisecond at which an
        // entry is stale.
        QTest::newRow("stale") << ny << QByteArray("{\"dnc\":false}") << qint64(600000) << u"US"_s << D::Unverified;
        QTest::newRow("stale do-not-call is not allowed either") << ny << QByteArray("{\"dnc\":true}") << qint64(600000) << u"US"_s << D::Unverified;
        // The context is there and fresh, but without a country the ten digits cannot be matched
        // to the number it is kept under.
        QTest::newRow("no country for a long number") << ny << QByteArray("{\"dnc\":false}") << qint64(0) << QString() << D::Unverified;
        // An international number has at most 15 digits, so this text could be one and must be
        // checked. The next row, with 16, is too long to be a phone number and passes unasked.
        QTest::newRow("15 digits, no country") << u"123456789012345"_s << QByteArray() << qint64(0) << QString() << D::Unverified;
        QTest::newRow("16 digits, no country") << u"1234567890123456"_s << QByteArray() << qint64(0) << QString() << D::Allow;
        QTest::newRow("long number in a SIP address, no country") << u"sip:2125550100@example.org"_s << QByteArray() << qint64(0) << QString() << D::Unverified;
        // The listed number is another one; a user name made of letters is not looked up at all.
        QTest::newRow("SIP user name") << u"sip:alice@example.org"_s << QByteArray("{\"dnc\":true}") << qint64(0) << u"US"_s << D::Allow;
        QTest::newRow("extension") << u"4410"_s << QByteArray() << qint64(0) << u"US"_s << D::Allow;
        QTest::newRow("six digits") << u"555010"_s << QByteArray() << qint64(0) << QString() << D::Allow;
        QTest::newRow("service code") << u"*86#"_s << QByteArray() << qint64(0) << u"US"_s << D::Allow;
    }
    void decide() {
        QFETCH(QString, dialled);
        QFETCH(QByteArray, stored);
        QFETCH(qint64, age);
        QFETCH(QString, country);
        QFETCH(PreDialGate::Decision, decision);
        // A null array means nothing is stored. A body that cannot be parsed is still handed to
        // store(), to show that it leads to the same refusal.
        if (!stored.isNull())
            m_cache->store(u"+12125550100"_s, stored, {});
        // The clock moves after the store, so this is the age of the entry when the gate is asked.
        m_now = m_now.addMSecs(age);
        m_country = country;
        QCOMPARE(m_gate->decide(dialled), decision);
        // Asked a second time on purpose: the full verdict must agree with decide(), and the first
        // question must not have changed the answer.
        const PreDialGate::Verdict verdict = m_gate->verdict(dialled);
        QCOMPARE(verdict.decision, decision);
        // A reason goes with each refusal and with nothing else; Confirm has none, as it does not
        // refuse the dial.
        QCOMPARE(verdict.reason.isEmpty(), decision == PreDialGate::Decision::Allow || decision == PreDialGate::Decision::Confirm);
    }

    // A destination whose zone is unknown has no local time: calling hours cannot object.
    void hoursWithoutZoneAllow() {
        // The window is half an hour and strict. At 19:00 UTC it is past noon in Idaho, so hours
        // judged there would give BlockHours; Allow shows they were not judged.
        m_cache->store(u"+12085550100"_s, "{\"callingHours\":{\"start\":\"09:00\",\"end\":\"09:30\",\"allowOverride\":false}}", {});
        QCOMPARE(m_gate->decide(u"208 555 0100"_s), PreDialGate::Decision::Allow);
    }

    // The instant is judged as given; freshness stays the cache's own clock.
    void explicitInstant() {
        m_cache->store(u"+12125550100"_s, "{\"callingHours\":{\"start\":\"09:00\",\"end\":\"17:00\",\"allowOverride\":false}}", {});
        // 03:00 UTC is 23:00 the evening before in New York, outside the window, while the clock's
        // own 15:00 is inside it. Twelve hours later, 11:00 there, is inside too.
        const QDateTime night(QDate(2025, 3, 12), QTime(3, 0), Qt::UTC);
        QCOMPARE(m_gate->decide(u"2125550100"_s, night), PreDialGate::Decision::BlockHours);
        QCOMPARE(m_gate->decide(u"2125550100"_s), PreDialGate::Decision::Allow);
        m_now = m_now.addSecs(599);
        QCOMPARE(m_gate->decide(u"2125550100"_s, night.addSecs(12 * 3600)), PreDialGate::Decision::Allow);
        // The 600th second reaches the cache's lifetime: the instant passed in is the same as in
        // the call above, and only the entry's age turns Allow into Unverified.
        m_now = m_now.addSecs(1);
        QCOMPARE(m_gate->decide(u"2125550100"_s, night.addSecs(12 * 3600)), PreDialGate::Decision::Unverified);
    }

    // A session change clears the cache: what was allowed must be checked again.
    void clearedBySessionChange() {
        m_cache->store(u"+12125550100"_s, "{\"dnc\":false}", {});
        QCOMPARE(m_gate->decide(u"2125550100"_s), PreDialGate::Decision::Allow);
        m_cache->clear();
        QCOMPARE(m_gate->decide(u"2125550100"_s), PreDialGate::Decision::Unverified);
    }

    // The reasons the user reads, and names that never let an unknown answer through.
    void namesAndReasons() {
        QCOMPARE(PreDialGate::decisionName(PreDialGate::Decision::Allow), u"allow"_s);
        QCOMPARE(PreDialGate::decisionName(PreDialGate::Decision::Confirm), u"confirm"_s);
        QCOMPARE(PreDialGate::decisionName(PreDialGate::Decision::BlockDnc), u"block-dnc"_s);
        QCOMPARE(PreDialGate::decisionName(PreDialGate::Decision::BlockHours), u"block-hours"_s);
        QCOMPARE(PreDialGate::decisionName(PreDialGate::Decision::Unverified), u"block-unverified"_s);
        QCOMPARE(PreDialGate::decisionName(PreDialGate::Decision(4)), u"block-unverified"_s);
        // This value and 99 are casts that match no decision named above, and the name they get
        // must be a blocking one.
        QCOMPARE(PreDialGate::decisionName(PreDialGate::Decision(-1)), u"block-unverified"_s);
        QCOMPARE(PreDialGate::decisionName(PreDialGate::Decision(99)), u"block-unverified"_s);
        // With no country the ten digits cannot be completed, and the reason says what the user
        // can do. The +1 form needs no country and gets as far as the empty cache, hence the other
        // reason.
        m_country.clear();
        QCOMPARE(m_gate->verdict(u"2125550100"_s).reason, u"Dial it with its country code, or set the line's country."_s);
        QCOMPARE(m_gate->verdict(u"+12125550100"_s).reason,
                 u"The number could not be checked against the do-not-call list: the platform is unreachable."_s);
        QCOMPARE(m_gate->verdict(u"+12125550100"_s).number, u"+12125550100"_s);
    }

    // "Call anyway" lets one dial through within 60 s, once; other numbers and later dials do
    // not share it.
    void overrideIsOneUseWithinAMinute() {
        m_gate->recordOverride(u"+12125550100"_s);
        // Asking for another number must not use up the override, as the take that succeeds below
        // shows.
        QVERIFY(!m_gate->takeOverride(u"+12125550101"_s));
        m_now = m_now.addMSecs(59999);
        QVERIFY(m_gate->takeOverride(u"+12125550100"_s));
        QVERIFY(!m_gate->takeOverride(u"+12125550100"_s));
        // Recorded afresh, its minute starts now: 59999 ms later it would still count, at 60000 it
        // does not.
        m_gate->recordOverride(u"+12125550100"_s);
        m_now = m_now.addMSecs(60000);
        QVERIFY(!m_gate->takeOverride(u"+12125550100"_s));
        // An empty number leaves no override behind, so an empty dial cannot pick one up.
        m_gate->recordOverride(QString());
        QVERIFY(!m_gate->takeOverride(QString()));
    }

    void sharedGate() {
        // The shared gate belongs to the process, not to the test object, so it is cleared first
        // here and again before the end, to leave nothing to other tests.
        PreDialGate::setShared(nullptr);
        QVERIFY(!PreDialGate::shared());
        PreDialGate::setShared(m_gate);
        const auto held = PreDialGate::shared();
        QCOMPARE(held, m_gate);
        PreDialGate::setShared(nullptr);
        QVERIFY(!PreDialGate::shared());
        // A reader's copy outlives the clearing.
        QCOMPARE(held->decide(u"sip:alice@example.org"_s), PreDialGate::Decision::Allow);
        // A gate built without a cache has its own, with the application's figures.
        const PreDialGate own;
        QCOMPARE(own.cache()->ttlMs(), qint64(600000));
        QCOMPARE(own.cache()->maxEntries(), 200);
        QCOMPARE(own.decide(u"+12125550100"_s), PreDialGate::Decision::Unverified);
    }

    // The SDK thread asks while the GUI thread stores and clears: every answer is one of the
    // decisions the stored contexts allow, and the sanitizers see no race.
    void askedFromAnotherThreadWhileStoring() {
        // Built without a cache, so it makes its own on the real clock and does not touch m_now,
        // which is not protected against two threads.
        const auto gate = std::make_shared<PreDialGate>(nullptr, [] { return u"US"_s; });
        const auto cache = gate->cache();
        std::atomic<bool> stop = false;
        std::atomic<int> wrong = 0;
        std::atomic<int> asked = 0;
        std::thread sdk([&] {
            while (!stop.load()) {
                const auto d = gate->decide(u"(212) 555-0100"_s);
                // The number is stored with the do-not-call flag or, before the first store and
                // after a clear, not at all. Allow would mean that the reader saw a state no
                // single store or clear leaves.
                if (d != PreDialGate::Decision::BlockDnc && d != PreDialGate::Decision::Unverified)
                    ++wrong;
                // The result does not matter; the call is here to meet recordOverride() on the
                // other thread.
                gate->takeOverride(u"+12125550100"_s);
                ++asked;
            }
        });
        for (int i = 0; i < 2000; ++i) {
            cache->store(u"+12125550100"_s, "{\"dnc\":true}", u"\"%1\""_s.arg(i));
            // Spreads the other stores over 300 numbers, +12125551000 to +12125551299, none of
            // them the one being asked about.
            cache->store(u"+1212555%1"_s.arg(1000 + i % 300), "{}", {});
            gate->recordOverride(u"+12125550100"_s);
            if (i % 7 == 0)
                cache->clear();
        }
        // The loop may end before the new thread has asked once, and then the test would prove
        // nothing; this waits until it has.
        QTRY_VERIFY(asked.load() > 0);
        stop = true;
        // The thread uses the counters and the gate by reference, so it must end before they are
        // read for the last time and destroyed.
        sdk.join();
        QCOMPARE(wrong.load(), 0);
        QVERIFY(cache->size() <= 200);
    }
};

QTEST_GUILESS_MAIN(TestPreDialGate)
#include "tst_PreDialGate.moc"
