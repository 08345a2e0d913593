// The crash reports' edge tag: the host kept trimmed, and an address never kept, since it would
// say where the user is rather than which edge served them.
#include "tool/crash/SentryReporter.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestSentryReporter : public QObject {
    Q_OBJECT
private slots:
    void edgeHost_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("tag");
        QTest::newRow("host name") << u"edge-eu1.example.org"_s << u"edge-eu1.example.org"_s;
        QTest::newRow("blanks around") << u"  edge-eu1.example.org\t"_s << u"edge-eu1.example.org"_s;
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("blank") << u"   "_s << QString();
        QTest::newRow("IPv4 address") << u"192.0.2.7"_s << QString();
        QTest::newRow("IPv4 address with blanks") << u" 192.0.2.7 "_s << QString();
        QTest::newRow("IPv6 address") << u"2001:db8::7"_s << QString();
        QTest::newRow("IPv6 loopback") << u"::1"_s << QString();
        QTest::newRow("name starting with digits") << u"192.edge.example.org"_s << u"192.edge.example.org"_s;
    }
    void edgeHost() {
        QFETCH(QString, host);
        QFETCH(QString, tag);
        // A stale tag must not survive a host that gives none.
        SentryReporter::setEdgeHost(u"stale.example.org"_s);
        SentryReporter::setEdgeHost(host);
        QCOMPARE(SentryReporter::edgeHost(), tag);
    }
};

QTEST_GUILESS_MAIN(TestSentryReporter)
#include "tst_SentryReporter.moc"
