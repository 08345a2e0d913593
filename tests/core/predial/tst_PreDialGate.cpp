#include "core/predial/PreDialCache.h"
#include "core/predial/PreDialCore.h"
#include "core/predial/PreDialGate.h"

#include <QtTest>

using namespace Qt::StringLiterals;

// The gate a manual dial asks, over the cache the card fills, on a clock the test moves: a
// number is refused only while a fresh context marks it do-not-call, whatever way it is typed.
class TestPreDialGate : public QObject {
    Q_OBJECT

    qint64 m_now = 1000;
    std::shared_ptr<PreDialCache> cache(int entries = 200) {
        return std::make_shared<PreDialCache>([this] { return m_now; }, 600000, entries);
    }

private slots:
    void init() { m_now = 1000; }

    void normalize_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("key");
        QTest::newRow("international") << u"+1 (555) 019-9999"_s << u"+15550199999"_s;
        QTest::newRow("national") << u"0555 019 9999"_s << u"05550199999"_s;
        QTest::newRow("spaces around") << u"  +44 20 7946 0000 "_s << u"+442079460000"_s;
        QTest::newRow("plus only") << u"+"_s << QString();
        QTest::newRow("no digits") << u"bob"_s << QString();
        QTest::newRow("non-ASCII digits") << u"\u0661\u0662\u0663"_s << QString();
    }
    void normalize() {
        QFETCH(QString, typed);
        QFETCH(QString, key);
        QCOMPARE(PreDialGate::normalize(typed), key);
    }

    // The number of a stored call address, which the address gate asks about; addresses that
    // hold no phone number give none, and so are allowed without asking.
    void numberInAddress_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("number");
        QTest::newRow("sip") << u"sip:+15550199999@example.org"_s << u"+15550199999"_s;
        QTest::newRow("sips, parameters") << u"SIPS:5550199@example.org;user=phone"_s << u"5550199"_s;
        QTest::newRow("tel") << u"tel:+1-555-019-9999"_s << u"+1-555-019-9999"_s;
        QTest::newRow("angle brackets and name") << u"\"Bob\" <sip:+44 20 7946 0000@example.org>"_s
                                                 << u"+44 20 7946 0000"_s;
        QTest::newRow("percent-encoded blanks") << u"sip:+1%20(555)%20019@example.org"_s << u"+1 (555) 019"_s;
        QTest::newRow("headers") << u"sip:5550199@example.org?subject=x"_s << u"5550199"_s;
        QTest::newRow("bare number") << u" 0555 019 "_s << u"0555 019"_s;
        QTest::newRow("sip user name") << u"sip:alice@example.org"_s << QString();
        QTest::newRow("letters in the number") << u"sip:555call@example.org"_s << QString();
        QTest::newRow("service code") << u"sip:*21#@example.org"_s << QString();
        QTest::newRow("plus only") << u"tel:+"_s << QString();
        QTest::newRow("empty") << QString() << QString();
        // The number the call goes to, never one written in the display name.
        QTest::newRow("bracketed uri in the display name")
            << u"\"<sip:+15550100000@example.org>\" <sip:+15550199999@example.org>"_s << u"+15550199999"_s;
        QTest::newRow("unbalanced quote in the display name")
            << u"a\"b <sip:+15550199999@example.org>"_s << u"+15550199999"_s;
    }
    void numberInAddress() {
        QFETCH(QString, address);
        QFETCH(QString, number);
        QCOMPARE(PreDialGate::numberInAddress(address), number);
    }

    // The pre-dial object answers for a stored address as for its number; without a number it
    // allows.
    void gateForAddress() {
        const auto c = cache();
        auto gate = std::make_shared<PreDialGate>(c, PreDialGate::CountryFunction());
        PreDialCore core(gate, nullptr);
        c->put(u"+15550199999"_s, QJsonObject{{u"dnc"_s, true}});
        QCOMPARE(core.gateForAddress(u"<sip:+1 555 019 9999@example.org;user=phone>"_s), u"block-dnc"_s);
        QCOMPARE(core.gateForAddress(u"tel:+15550199999"_s), u"block-dnc"_s);
        QCOMPARE(core.gateForAddress(u"sip:+15550100000@example.org"_s), u"allow"_s);
        QCOMPARE(core.gateForAddress(u"sip:alice@example.org"_s), u"allow"_s);
    }

    void decide_data() {
        QTest::addColumn<QJsonObject>("context");
        QTest::addColumn<qint64>("age");
        QTest::addColumn<int>("decision");
        const QJsonObject dnc{{u"dnc"_s, true}};
        QTest::newRow("do-not-call, fresh") << dnc << qint64(0) << int(PreDialGate::Decision::BlockDnc);
        QTest::newRow("do-not-call, last fresh moment") << dnc << qint64(599999) << int(PreDialGate::Decision::BlockDnc);
        QTest::newRow("do-not-call, aged out") << dnc << qint64(600000) << int(PreDialGate::Decision::Allow);
        QTest::newRow("not on the list") << QJsonObject{{u"dnc"_s, false}} << qint64(0) << int(PreDialGate::Decision::Allow);
        QTest::newRow("mark as text") << QJsonObject{{u"dnc"_s, u"true"_s}} << qint64(0) << int(PreDialGate::Decision::Allow);
        QTest::newRow("no mark") << QJsonObject{{u"lineType"_s, u"unknown"_s}} << qint64(0) << int(PreDialGate::Decision::Allow);
    }
    void decide() {
        QFETCH(QJsonObject, context);
        QFETCH(qint64, age);
        QFETCH(int, decision);
        const auto c = cache();
        PreDialGate gate(c, [] { return u"US"_s; });
        c->put(u"+15550199999"_s, context);
        m_now += age;
        QCOMPARE(int(gate.decide(u"+1 555 019 9999"_s)), decision);
        // Another number knows nothing; nor does a gate without a cache.
        QCOMPARE(gate.decide(u"+15550100000"_s), PreDialGate::Decision::Allow);
        QCOMPARE(PreDialGate().decide(u"+15550199999"_s), PreDialGate::Decision::Allow);
        QCOMPARE(gate.defaultCountry(), u"US"_s);
    }

    // A full cache makes room by dropping its oldest entry; clearing forgets every number.
    void boundedAndCleared() {
        const auto c = cache(2);
        PreDialGate gate(c, {});
        c->put(u"+1001"_s, QJsonObject{{u"dnc"_s, true}});
        m_now += 10;
        c->put(u"+1002"_s, QJsonObject{{u"dnc"_s, true}});
        m_now += 10;
        c->put(u"+1003"_s, QJsonObject{{u"dnc"_s, true}});
        QCOMPARE(c->size(), 2);
        QCOMPARE(gate.decide(u"+1001"_s), PreDialGate::Decision::Allow);
        QCOMPARE(gate.decide(u"+1002"_s), PreDialGate::Decision::BlockDnc);
        QCOMPARE(gate.decide(u"+1003"_s), PreDialGate::Decision::BlockDnc);
        c->clear();
        QCOMPARE(c->size(), 0);
        QCOMPARE(gate.decide(u"+1003"_s), PreDialGate::Decision::Allow);
    }
};

QTEST_GUILESS_MAIN(TestPreDialGate)
#include "tst_PreDialGate.moc"
