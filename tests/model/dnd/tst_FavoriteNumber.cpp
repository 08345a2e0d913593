// Canonical keys of numbers and addresses, and when two keys reach the same line.
#include "model/dnd/FavoriteNumber.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Checks how a dialled text or SIP address becomes a comparable key, and when two keys count as
// one line. A number ends up as a + key, as a national key left as written, or as an empty key
// when it holds no number to call. The second table compares finished keys, including a national
// one against an international one, and the third goes from raw caller and favourite texts to a
// yes or no. Rows share no state, so their order does not matter.
class TestFavoriteNumber : public QObject {
    Q_OBJECT

private slots:
    void canonicalKey_data() {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("key");
        // International prefixes, also without a numbering plan.
        QTest::newRow("no country, 00 prefix") << u"0044 20 7946 0000"_s << QString() << u"+442079460000"_s;
        QTest::newRow("prefix alone stays") << u"00"_s << QString() << u"00"_s;
        QTest::newRow("already international") << u"+33 1 23 45 67 89"_s << u"GB"_s << u"+33123456789"_s;
        QTest::newRow("US 011 prefix") << u"011 44 20 7946 0000"_s << u"US"_s << u"+442079460000"_s;
        // Eleven digits, but the first is not 1, so the US length rule leaves them alone as well.
        QTest::newRow("US: 00 is no prefix") << u"00442079460"_s << u"US"_s << u"00442079460"_s;
        QTest::newRow("AU 0011 from the plan table") << u"0011 44 20 7946 0000"_s << u"AU"_s << u"+442079460000"_s;
        QTest::newRow("SG 019 from the plan table") << u"019 44 20 7946 0000"_s << u"SG"_s << u"+442079460000"_s;
        // Only 00 is cut off here, so the 11 that follows stays in the key: 0011 44 1234567 gives
        // +11441234567.
        QTest::newRow("country without plan keeps 00 only") << u"0011 44 1234567"_s << u"ZZ"_s << u"+11441234567"_s;
        QTest::newRow("lower-case country") << u"020 7946 0000"_s << u" gb "_s << u"+442079460000"_s;
        // GB and FR: trunk prefix 0, more than 5 digits after it.
        QTest::newRow("GB national") << u"020 7946 0000"_s << u"GB"_s << u"+442079460000"_s;
        // The boundary of the trunk rule: 12345 has five digits after the 0 and stays national,
        // while 123456 in the next row has six and gains +44.
        QTest::newRow("GB five digits stay national") << u"0 12345"_s << u"GB"_s << u"012345"_s;
        QTest::newRow("GB six digits") << u"0123456"_s << u"GB"_s << u"+44123456"_s;
        // Ten digits would be completed under the US rule, but a GB number needs its leading 0 to
        // be recognised as national.
        QTest::newRow("GB without trunk stays") << u"2079460000"_s << u"GB"_s << u"2079460000"_s;
        QTest::newRow("FR national") << u"01 23 45 67 89"_s << u"FR"_s << u"+33123456789"_s;
        // US: the length decides.
        QTest::newRow("US ten digits") << u"(212) 555-0100"_s << u"US"_s << u"+12125550100"_s;
        QTest::newRow("US eleven with 1") << u"1 212 555 0100"_s << u"US"_s << u"+12125550100"_s;
        // Eleven digits count as international only when the first is the country code 1.
        QTest::newRow("US eleven with 2 stays") << u"22125550100"_s << u"US"_s << u"22125550100"_s;
        QTest::newRow("CA ten digits") << u"416.555.0100"_s << u"CA"_s << u"+14165550100"_s;
        // A plan from the formatter's table (DE: 49, trunk 0).
        QTest::newRow("DE national") << u"030 1234567"_s << u"DE"_s << u"+49301234567"_s;
        QTest::newRow("no country: national as written") << u"030 1234567"_s << QString() << u"0301234567"_s;
        // Addresses.
        QTest::newRow("SIP user part") << u"sip:+442079460000@pbx.example.com"_s << u"GB"_s << u"+442079460000"_s;
        // The 020 in the quoted display name must not leak into the key, nor may anything after
        // the @.
        QTest::newRow("display name, brackets, params")
            << u"\"Ann (020)\" <sip:02079460000@pbx;user=phone>"_s << u"GB"_s << u"+442079460000"_s;
        // Escapes have to be decoded before digits are collected, otherwise the 20 of each %20
        // would end up in the number.
        QTest::newRow("percent escapes") << u"sip:020%207946%200000@pbx"_s << u"GB"_s << u"+442079460000"_s;
        QTest::newRow("tel URI") << u"tel:+1-212-555-0100"_s << QString() << u"+12125550100"_s;
        // An empty key means there is nothing to match. QCOMPARE treats a null and an empty
        // QString as equal, so these rows accept either.
        QTest::newRow("host only") << u"sip:pbx.example.com"_s << u"GB"_s << QString();
        QTest::newRow("host only in brackets") << u"Reception <sips:pbx.example.com;transport=tls>"_s << u"GB"_s
                                               << QString();
        QTest::newRow("named user, no digits") << u"sip:alice@example.com"_s << u"GB"_s << QString();
        QTest::newRow("service code") << u"*21#"_s << u"GB"_s << QString();
        // Decodes to #21#. Without decoding, the 23 of each %23 would pass for digits of a number.
        QTest::newRow("service code in a URI") << u"sip:%2321%23@pbx"_s << u"GB"_s << QString();
        QTest::newRow("empty") << u"   "_s << u"GB"_s << QString();
        QTest::newRow("no-break space and slash") << u"020\u00a07946/0000"_s << u"GB"_s << u"+442079460000"_s;
    }
    // Runs once per row of canonicalKey_data(). QFETCH looks a column up by variable name and
    // type, so both must match the addColumn calls.
    void canonicalKey() {
        QFETCH(QString, number);
        QFETCH(QString, country);
        QFETCH(QString, key);
        QCOMPARE(FavoriteNumber::canonicalKey(number, country), key);
    }

    void sameKey_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("equal") << u"+442079460000"_s << u"+442079460000"_s << true;
        // Two texts without a number both give an empty key, and must not become the same line
        // through that.
        QTest::newRow("empty never") << QString() << QString() << false;
        QTest::newRow("one empty") << u"+442079460000"_s << QString() << false;
        QTest::newRow("different internationals") << u"+442079460000"_s << u"+4412079460000"_s << false;
        // The second number's digits are a tail of the first with two extra in front, but two +
        // keys have to be equal in full.
        QTest::newRow("international ends with the other") << u"+4912079460000"_s << u"+12079460000"_s << false;
        // The national 0 is dropped first: 2079460000 is the tail of 442079460000, and the two
        // digits left over, 44, can be a country code.
        QTest::newRow("international vs national tail") << u"+442079460000"_s << u"02079460000"_s << true;
        QTest::newRow("national first") << u"02079460000"_s << u"+442079460000"_s << true;
        QTest::newRow("+1 vs ten digits") << u"+12125550100"_s << u"2125550100"_s << true;
        QTest::newRow("three extra digits") << u"+3531234567"_s << u"1234567"_s << true;
        // The digits left in front would be 3531, four of them, one more than the row above still
        // accepts.
        QTest::newRow("four extra digits") << u"+35311234567"_s << u"1234567"_s << false;
        // Without its 0 the national key has six digits, 123456, too few to identify a line by its
        // tail; the seven of 1234567 above are enough.
        QTest::newRow("national tail too short") << u"+44123456"_s << u"0123456"_s << false;
        // A tail match needs at least one digit left over for the country code.
        QTest::newRow("same digits, no extra") << u"+1234567"_s << u"1234567"_s << false;
        QTest::newRow("short identical") << u"1234"_s << u"1234"_s << true;
        // Ignoring leading zeros is reserved for longer numbers: 01234 and 1234 may be different
        // extensions, whereas the next row compares 301234567 on both sides.
        QTest::newRow("short by leading zeros") << u"01234"_s << u"1234"_s << false;
        QTest::newRow("long by leading zeros") << u"0301234567"_s << u"00301234567"_s << true;
        QTest::newRow("long different") << u"0301234567"_s << u"0301234568"_s << false;
    }
    // Each pair is compared in both orders, since the answer must not depend on which key comes
    // first.
    void sameKey() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        QCOMPARE(FavoriteNumber::sameKey(a, b), same);
        QCOMPARE(FavoriteNumber::sameKey(b, a), same);
    }

    void isFavorite_data() {
        QTest::addColumn<QStringList>("callers");
        QTest::addColumn<QStringList>("favorites");
        QTest::addColumn<QString>("country");
        QTest::addColumn<bool>("favorite");
        // The favourite Ann has no digits and must neither match nor stop the search before the
        // number after it.
        QTest::newRow("address against typed number")
            << QStringList{u"sip:+442079460000@pbx"_s} << QStringList{u"Ann"_s, u"020 7946 0000"_s} << u"GB"_s << true;
        // The anonymous first entry yields no key, so the second decides. Even if 02125550100
        // stays national, its tail 2125550100 leaves one digit of +12125550100 over.
        QTest::newRow("asserted identity matches")
            << QStringList{u"sip:anonymous@pbx"_s, u"<sip:02125550100@pbx>"_s} << QStringList{u"+1 212 555 0100"_s}
            << u"US"_s << true;
        QTest::newRow("second caller number")
            << QStringList{u"sip:reception@pbx"_s, u"sip:2125550100@pbx"_s} << QStringList{u"+1 212 555 0100"_s}
            << u"US"_s << true;
        QTest::newRow("nobody matches") << QStringList{u"sip:02079460001@pbx"_s} << QStringList{u"02079460000"_s}
                                        << u"GB"_s << false;
        QTest::newRow("no favourites") << QStringList{u"sip:02079460000@pbx"_s} << QStringList() << u"GB"_s << false;
        QTest::newRow("no callers") << QStringList() << QStringList{u"02079460000"_s} << u"GB"_s << false;
        // The texts are identical, yet neither holds a number, so starring an anonymous address
        // cannot let every anonymous caller through.
        QTest::newRow("anonymous caller") << QStringList{u"sip:anonymous@anonymous.invalid"_s}
                                          << QStringList{u"sip:anonymous@anonymous.invalid"_s} << u"GB"_s << false;
    }
    void isFavorite() {
        QFETCH(QStringList, callers);
        QFETCH(QStringList, favorites);
        QFETCH(QString, country);
        QFETCH(bool, favorite);
        QCOMPARE(FavoriteNumber::isFavorite(callers, favorites, country), favorite);
    }
};

QTEST_GUILESS_MAIN(TestFavoriteNumber)
#include "tst_FavoriteNumber.moc"
