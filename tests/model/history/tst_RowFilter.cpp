// Which history rows a kind and a search text show: kinds, "*", literal and case-blind text,
// the fields searched.
#include "model/history/RowFilter.h"

#include <QRegularExpression>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestRowFilter : public QObject {
    Q_OBJECT

private slots:
    // Columns: the kind as a number, the search text, the row's two flags, its name and address,
    // and whether it is shown. The kind is a plain int so that values outside the known kinds can
    // be tried.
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
        // A star stands for "no text" only when it is the whole text. Here "a*" is looked for as
        // written, and "aaa" does not contain it.
        QTest::newRow("star inside is literal")  << 0 << u"a*"_s      << false << false << u"aaa"_s << addr << false;
        QTest::newRow("missed kind")             << 1 << QString()    << true  << false << u"Zoé"_s << addr << true;
        // The not-connected flag does not help under kind 1: each kind looks at its own flag.
        QTest::newRow("missed kind, answered")   << 1 << u"*"_s       << false << true  << u"Zoé"_s << addr << false;
        // Kind and text must both fit. The next row has the right kind but "bob" is in neither
        // field, so it is not shown.
        QTest::newRow("missed and text")         << 1 << u"zo"_s      << true  << false << u"Zoé"_s << addr << true;
        QTest::newRow("missed, text elsewhere")  << 1 << u"bob"_s     << true  << false << u"Zoé"_s << addr << false;
        QTest::newRow("not connected kind")      << 2 << QString()    << false << true  << u"0612"_s << addr << true;
        QTest::newRow("not connected, other")    << 2 << QString()    << true  << false << u"0612"_s << addr << false;
        // A kind that is not known shows nothing, even with both flags set or with a text that
        // fits.
        QTest::newRow("kind 3 shows nothing")    << 3 << QString()    << true  << true  << u"Zoé"_s << addr << false;
        QTest::newRow("kind -1 shows nothing")   << -1 << u"zo"_s     << true  << true  << u"Zoé"_s << addr << false;
        QTest::newRow("other letter case")       << 0 << u"ZOÉ"_s     << false << false << u"zoé"_s << addr << true;
        QTest::newRow("dot is literal")          << 0 << u"pbx.ex"_s  << false << false << u"Zoé"_s << addr << true;
        // This row has an address of its own because the shared one contains "pbx.ex" and would be
        // a hit, hiding what the name is meant to show.
        QTest::newRow("dot matches no letter")   << 0 << u"pbx.ex"_s  << false << false << u"pbxaex"_s << u"sip:1@x"_s << false;
        QTest::newRow("brackets literal")        << 0 << u"(1)"_s     << false << false << u"Desk (1)"_s << addr << true;
        // With no address the hit must come from the name, and from the middle of it: 12345 sits
        // inside +33612345678.
        QTest::newRow("part of dialled number")  << 2 << u"12345"_s   << false << true  << u"+33612345678"_s << QString() << true;
        // The reverse case: "Zoé" does not contain the text, so the address alone makes the row
        // show.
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

    // The search gives the rows a case-blind literal expression (PCRE, Unicode case rules) gives
    // for the same text, over names and addresses with accents, other scripts, signs that fold
    // to ASCII letters (Kelvin, long s), a letter outside the basic plane, and expression
    // characters.
    void sameRowsAsAnExpression_data() {
        QTest::addColumn<QString>("text");
        // Each text is a row of its own, searched in all the values below. Characters that mean
        // something in an expression stand beside letters whose two cases are not a plain ASCII
        // pair.
        for (const QString &text : {u"7"_s, u"70001"_s, u"pbx.example"_s, u"Nº 12"_s, u"nº"_s, u"ZOÉ"_s, u"zoe"_s,
                                    u"k"_s, u"S"_s, u"ΣΟΦ"_s, u"ß"_s, u"\U00010428"_s, u"\U00010400x"_s, u"a.b"_s,
                                    u"(1)"_s, u"[x]"_s, u"\\d"_s, u"$^"_s, u"+336"_s, u"@"_s, u" "_s, u"ı"_s, u"İ"_s, u"i"_s, u"I"_s})
            QTest::newRow(qPrintable(text)) << text;
    }
    void sameRowsAsAnExpression() {
        QFETCH(QString, text);
        const QStringList values{u"Zoé Martin"_s, u"ZOE"_s, u"Contact Nº 12"_s, u"contact nº 120"_s,
                                 u"sip:7000123@example.org"_s, u"sip:+33612345678@pbx.example.com"_s,
                                 u"Kelvin \u212A"_s, u"\u017Fam"_s, u"Σοφία"_s, u"σοφός"_s, u"Straße"_s,
                                 u"STRASSE"_s, u"\U00010400xyz"_s, u"\U00010428"_s, u"a.b"_s, u"axb"_s,
                                 u"Desk (1)"_s, u"[X]"_s, u"\\d+"_s, u"$^"_s, u"Istanbul"_s, u"ıstanbul"_s,
                                 u"İzmir"_s, u"hello world"_s, u"\u1E9E"_s, QString()};
        // Supplies the expected answers, so none are listed by hand. Escaping keeps the text
        // literal: "\\d" has to find a backslash followed by d, as in "\\d+", and not a digit.
        const QRegularExpression expression(QRegularExpression::escape(text),
                                            QRegularExpression::CaseInsensitiveOption |
                                                QRegularExpression::UseUnicodePropertiesOption);
        // One filter serves all the values of a row, so accepts must not depend on earlier calls.
        // The kind All leaves the decision to the text, which is why both flags can stay false.
        const CallHistory::RowFilter filter(int(CallHistory::Filtering::All), text);
        for (const QString &name : values)
            for (const QString &address : {QString(), u"sip:6000001@example.org"_s}) {
                // A hit in either field is enough, but each is searched by itself: a text that
                // began in the name and ended in the address would not count.
                const bool expected = expression.match(name).hasMatch() || expression.match(address).hasMatch();
                QVERIFY2(filter.accepts(false, false, name, address) == expected,
                         qPrintable(u"\"%1\" in \"%2\""_s.arg(text, name)));
            }
    }
};

QTEST_GUILESS_MAIN(TestRowFilter)
#include "tst_RowFilter.moc"
