// Reading and ordering of version texts: grammar limits, pre-release precedence, unreadable
// texts that must never count as newer.
#include "core/update/UpdateVersion.h"

#include <QtTest>

using namespace Qt::StringLiterals;

// Checks how UpdateVersion reads version texts and orders them. The parse table pins the grammar
// at its edges, and the ordering tests then use compare() and isNewer() on readable and unreadable
// texts. The rule behind both is that an unreadable text has no place in the order: compare()
// returns no value and isNewer() is false in both directions. The slots are independent of each
// other.
class TestUpdateVersion : public QObject {
    Q_OBJECT

private slots:
    void parse_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("preRelease");
        // "1.2.3-" has 6 characters, and 6 + 122 = 128, the longest text accepted. One more letter
        // makes it unreadable.
        const QString long128 = u"1.2.3-"_s + QString(122, u'a');
        QTest::newRow("blanks") << u"  1.2.3 \t"_s << true << QStringList();
        QTest::newRow("zeros") << u"0.0.0"_s << true << QStringList();
        QTest::newRow("empty") << QString() << false << QStringList();
        QTest::newRow("blank") << u"   "_s << false << QStringList();
        QTest::newRow("two numbers") << u"1.2"_s << false << QStringList();
        QTest::newRow("four numbers") << u"1.2.3.4"_s << false << QStringList();
        QTest::newRow("leading zero") << u"01.2.3"_s << false << QStringList();
        QTest::newRow("empty number") << u"1..3"_s << false << QStringList();
        QTest::newRow("final dot") << u"1.2.3."_s << false << QStringList();
        QTest::newRow("letter") << u"1a.2.3"_s << false << QStringList();
        QTest::newRow("128 characters") << long128 << true << QStringList{QString(122, u'a')};
        QTest::newRow("129 characters") << long128 + u'a' << false << QStringList();
        QTest::newRow("empty pre-release") << u"1.2.3-"_s << false << QStringList();
        QTest::newRow("empty identifier") << u"1.2.3-rc..1"_s << false << QStringList();
        // An identifier made of digits may not start with a zero. "0a" in the next row contains a
        // letter, so the rule does not apply to it.
        QTest::newRow("numeric leading zero") << u"1.2.3-01"_s << false << QStringList();
        QTest::newRow("alphanumeric leading zero") << u"1.2.3-0a"_s << true << QStringList{u"0a"_s};
        // The first dash starts the pre-release part; later ones belong to the identifier.
        QTest::newRow("dash in identifier") << u"1.2.3-rc-1"_s << true << QStringList{u"rc-1"_s};
        QTest::newRow("empty build") << u"1.2.3+"_s << false << QStringList();
        // Leading zeros are allowed in build data, and the build part does not show up in
        // preRelease.
        QTest::newRow("build zeros") << u"1.2.3+build.007"_s << true << QStringList();
        QTest::newRow("build underscore") << u"1.2.3+a_b"_s << false << QStringList();
        QTest::newRow("second plus") << u"1.2.3+a+b"_s << false << QStringList();
        QTest::newRow("non-ASCII") << u"1.2.3-é"_s << false << QStringList();
        // The largest 64-bit value, 2^64 - 1. One more must be refused; if it wrapped around to 0,
        // a huge version would pass as an old one.
        QTest::newRow("max major") << u"18446744073709551615.0.0"_s << true << QStringList();
        QTest::newRow("major overflow") << u"18446744073709551616.0.0"_s << false << QStringList();
        QTest::newRow("ci build") << u"6.3.0-ci.6215+z9i8v84ez"_s << true << QStringList{u"ci"_s, u"6215"_s};
    }
    void parse() {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(QStringList, preRelease);
        const UpdateVersion::Parsed parsed = UpdateVersion::parse(text);
        QCOMPARE(parsed.ok, ok);
        // For an unreadable text the identifiers are not specified, so they are not compared.
        if (ok)
            QCOMPARE(parsed.preRelease, preRelease);
        QCOMPARE(UpdateVersion::isPreRelease(text), ok && !preRelease.isEmpty());
    }

    void numbers() {
        const UpdateVersion::Parsed parsed = UpdateVersion::parse(u"6.3.0-ci.6215+z9i8v84ez"_s);
        QVERIFY(parsed.ok);
        QCOMPARE(parsed.major, 6u);
        QCOMPARE(parsed.minor, 3u);
        QCOMPARE(parsed.patch, 0u);
        QCOMPARE(UpdateVersion::parse(u"18446744073709551615.0.0"_s).major, std::numeric_limits<quint64>::max());
    }

    void chainIncreases() {
        // Rises step by step under the rules of Semantic Versioning. A longer list follows its own
        // beginning (alpha, alpha.1), numbers come before words (alpha.1, alpha.beta), and numbers
        // compare by value: beta.2 precedes beta.11, although as text "11" sorts before "2".
        const QStringList chain{u"1.0.0-alpha"_s, u"1.0.0-alpha.1"_s, u"1.0.0-alpha.beta"_s, u"1.0.0-beta"_s,
                                u"1.0.0-beta.2"_s, u"1.0.0-beta.11"_s, u"1.0.0-rc.1"_s,     u"1.0.0"_s};
        for (qsizetype i = 0; i + 1 < chain.size(); ++i) {
            // Each neighbouring pair is checked both ways, so an order that holds in one direction
            // alone would fail.
            QCOMPARE(UpdateVersion::compare(chain.at(i), chain.at(i + 1)), std::optional<int>(-1));
            QCOMPARE(UpdateVersion::compare(chain.at(i + 1), chain.at(i)), std::optional<int>(1));
            QVERIFY(UpdateVersion::isNewer(chain.at(i + 1), chain.at(i)));
            QVERIFY(!UpdateVersion::isNewer(chain.at(i), chain.at(i + 1)));
        }
    }

    void compare_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("expected");  // 2: no value
        QTest::newRow("build ignored") << u"1.0.0+a"_s << u"1.0.0+b"_s << 0;
        // Identifiers compare by character code, where B (66) comes before a (97); ignoring case
        // would reverse the result.
        QTest::newRow("upper before lower") << u"1.0.0-B"_s << u"1.0.0-a"_s << -1;
        QTest::newRow("numeric major") << u"2.0.0"_s << u"10.0.0"_s << -1;
        // 24 digits do not fit into 64 bits, so the comparison must work without converting the
        // identifier to such a number.
        QTest::newRow("long numeric identifier") << u"1.0.0-123456789012345678901234"_s << u"1.0.0-99"_s << 1;
        QTest::newRow("numeric before alphanumeric") << u"1.0.0-9"_s << u"1.0.0-a"_s << -1;
        QTest::newRow("release after pre-release") << u"1.0.0"_s << u"1.0.0-rc.1"_s << 1;
        QTest::newRow("unreadable right") << u"1.0.0"_s << u"1.0"_s << 2;
        QTest::newRow("unreadable left") << u"x"_s << u"1.0.0"_s << 2;
    }
    void compare() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, expected);
        const std::optional<int> c = UpdateVersion::compare(a, b);
        // The value 2 cannot come from compare(), which answers -1, 0 or 1, so it is free to mark
        // "no value" in the table.
        if (expected == 2) {
            QVERIFY(!c.has_value());
            QVERIFY(!UpdateVersion::isNewer(a, b));
            QVERIFY(!UpdateVersion::isNewer(b, a));
        } else {
            QCOMPARE(c, std::optional<int>(expected));
        }
        // Holds in every row, including the one where a is the unreadable "x".
        QVERIFY(!UpdateVersion::isNewer(a, a));
    }
};

QTEST_GUILESS_MAIN(TestUpdateVersion)
#include "tst_UpdateVersion.moc"
