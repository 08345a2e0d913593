// Which history rows a kind and a search text show: kinds, "*", literal and case-blind text,
// the fields searched.
#include "model/history/RowFilter.h"

#include <QtTest>

using namespace Qt::StringLiterals;

class TestRowFilter : public QObject {
    Q_OBJECT

private slots:
    void accepts_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("missed");
        QTest::addColumn<bool>("notConnected");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("shown");
        const QString addr = u"sip:0612345678@pbx.example.com"_s;
        // clang-format off
        QTest::newRow("all, no text")            << 0 << QString()    << false << false << u"Zoé"_s << addr << true;
        QTest::newRow("all, star")               << 0 << u"*"_s       << false << false << u"Zoé"_s << addr << true;
        QTest::newRow("star inside is literal")  << 0 << u"a*"_s      << false << false << u"aaa"_s << addr << false;
        QTest::newRow("missed kind")             << 1 << QString()    << true  << false << u"Zoé"_s << addr << true;
        QTest::newRow("missed kind, answered")   << 1 << u"*"_s       << false << true  << u"Zoé"_s << addr << false;
        QTest::newRow("missed and text")         << 1 << u"zo"_s      << true  << false << u"Zoé"_s << addr << true;
        QTest::newRow("missed, text elsewhere")  << 1 << u"bob"_s     << true  << false << u"Zoé"_s << addr << false;
        QTest::newRow("not connected kind")      << 2 << QString()    << false << true  << u"0612"_s << addr << true;
        QTest::newRow("not connected, other")    << 2 << QString()    << true  << false << u"0612"_s << addr << false;
        QTest::newRow("kind 3 shows nothing")    << 3 << QString()    << true  << true  << u"Zoé"_s << addr << false;
        QTest::newRow("kind -1 shows nothing")   << -1 << u"zo"_s     << true  << true  << u"Zoé"_s << addr << false;
        QTest::newRow("other letter case")       << 0 << u"ZOÉ"_s     << false << false << u"zoé"_s << addr << true;
        QTest::newRow("dot is literal")          << 0 << u"pbx.ex"_s  << false << false << u"Zoé"_s << addr << true;
        QTest::newRow("dot matches no letter")   << 0 << u"pbx.ex"_s  << false << false << u"pbxaex"_s << u"sip:1@x"_s << false;
        QTest::newRow("brackets literal")        << 0 << u"(1)"_s     << false << false << u"Desk (1)"_s << addr << true;
        QTest::newRow("part of dialled number")  << 2 << u"12345"_s   << false << true  << u"+33612345678"_s << QString() << true;
        QTest::newRow("address searched")        << 0 << u"example"_s << false << false << u"Zoé"_s << addr << true;
        // clang-format on
    }
    void accepts() {
        QFETCH(int, type);
        QFETCH(QString, text);
        QFETCH(bool, missed);
        QFETCH(bool, notConnected);
        QFETCH(QString, name);
        QFETCH(QString, address);
        QFETCH(bool, shown);
        QCOMPARE(CallHistory::RowFilter(type, text).accepts(missed, notConnected, name, address), shown);
    }
};

QTEST_GUILESS_MAIN(TestRowFilter)
#include "tst_RowFilter.moc"
