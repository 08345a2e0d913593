// The simulator's DNS responder as an independent resolver client (dig) sees it: names under
// the zones are 127.0.0.1, other names are refused, other record types exist without data.

#include "sim/PlatformSim.h"
#include "sim/SimResolver.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestSimResolver : public QObject {
    Q_OBJECT
private:
    sim::PlatformSim m_sim;

    QByteArray dig(const QStringList &args) {
        QProcess p;
        p.start(u"dig"_s, QStringList{u"@127.0.0.1"_s, u"-p"_s, QString::number(m_sim.resolverPort()),
                                      u"+tries=1"_s, u"+time=5"_s} + args);
        // The responder lives on this thread: wait in the event loop, not in a blocking call.
        QEventLoop loop;
        connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
        connect(&p, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
        if (p.state() != QProcess::NotRunning) loop.exec();
        return p.readAllStandardOutput();
    }

private slots:
    void initTestCase() {
        if (QStandardPaths::findExecutable(u"dig"_s).isEmpty()) QFAIL("dig is missing (bind9-dnsutils)");
        QVERIFY2(m_sim.start(), qPrintable(m_sim.errorString()));
        QVERIFY(m_sim.resolverPort() > 0);
    }

    void lookups_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<QByteArray>("answer"); // empty: no answer section
        QTest::newRow("edge") << QStringList{u"edge-eu1.sim.test"_s, u"A"_s} << QByteArray("NOERROR") << QByteArray("127.0.0.1");
        QTest::newRow("case and depth") << QStringList{u"Deep.Edge-2.SIM.test"_s, u"A"_s} << QByteArray("NOERROR") << QByteArray("127.0.0.1");
        QTest::newRow("zone apex") << QStringList{u"sim.test"_s, u"A"_s} << QByteArray("NOERROR") << QByteArray("127.0.0.1");
        QTest::newRow("IPv6 record") << QStringList{u"edge-eu1.sim.test"_s, u"AAAA"_s} << QByteArray("NOERROR") << QByteArray();
        QTest::newRow("outside the zone") << QStringList{u"example.org"_s, u"A"_s} << QByteArray("REFUSED") << QByteArray();
        QTest::newRow("look-alike") << QStringList{u"evilsim.test"_s, u"A"_s} << QByteArray("REFUSED") << QByteArray();
    }
    void lookups() {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, status);
        QFETCH(QByteArray, answer);
        const QByteArray full = dig(args);
        QVERIFY2(full.contains("status: " + status), full.constData());
        const QByteArray shortAnswer = dig(args + QStringList{u"+short"_s}).trimmed();
        QCOMPARE(shortAnswer, answer);
    }

    void garbage() {
        sim::SimResolver resolver;
        resolver.setZones({u"sim.test"_s});
        QVERIFY(resolver.answer(QByteArray(5, 'x')).isEmpty());
        // A header that claims a question but holds none is a format error, not a crash.
        const QByteArray header = QByteArray::fromHex("abcd01000001000000000000");
        const QByteArray reply = resolver.answer(header + QByteArray::fromHex("05"));
        QCOMPARE(reply.left(2), QByteArray::fromHex("abcd"));
        QCOMPARE(quint8(reply[3]) & 0x0f, 1);
    }
};

QTEST_GUILESS_MAIN(TestSimResolver)
#include "tst_SimResolver.moc"
