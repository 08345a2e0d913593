/*
 * Checks the path from a typed or stored phone number to a place on the map. fromStoredAddress()
 * takes the dialled part out of a SIP or tel address, normalize() turns such a number into E.164
 * form with the help of a default country, and resolve() finds country and time zone for the
 * result. timeZone() turns the zone name into a usable zone. The tables behind these steps are
 * checked for size and for zone names that the system doesn't know.
 */
#include "tool/predial/DestinationZones.h"

#include <QtTest>
#include <ctime>

using namespace Qt::StringLiterals;

// Number forms as agents type and call records store them, turned into E.164 and placed at a
// destination: each row is a way a wrong table cell or a loose scan rule would dial, judge or
// show the wrong place.
class TestDestinationZones : public QObject {
    Q_OBJECT

private slots:
    // The tables as the product ships them: a lost or doubled row moves numbers between
    // countries.
    void tables() {
        // Exact sizes, so adding or removing a row on purpose means changing these numbers as
        // well.
        QCOMPARE(DestinationZones::countryCount(), 205);
        QCOMPARE(DestinationZones::areaTable().size(), 479);
        // Compared as a list, so the order is fixed along with the content.
        QCOMPARE(DestinationZones::nanpIsos(),
                 (QStringList{u"US"_s, u"CA"_s, u"BS"_s, u"BB"_s, u"AI"_s, u"AG"_s, u"VG"_s, u"VI"_s, u"KY"_s,
                              u"BM"_s, u"GD"_s, u"TC"_s, u"JM"_s, u"MS"_s, u"MP"_s, u"GU"_s, u"AS"_s, u"SX"_s,
                              u"LC"_s, u"DM"_s, u"VC"_s, u"PR"_s, u"DO"_s, u"TT"_s, u"KN"_s}));
        // Every zone named in the tables is one the system knows: a typo would silently give
        // no local time and so no calling-hours judgement.
        for (auto it = DestinationZones::areaTable().cbegin(); it != DestinationZones::areaTable().cend(); ++it)
            if (!it->zone.isEmpty())
                QVERIFY2(DestinationZones::timeZone(it->zone).isValid(), qPrintable(it->zone));
        // Blanks and letter case in the country code don't matter.
        QCOMPARE(DestinationZones::callingCodeFor(u" gb "_s), u"44"_s);
        // Countries may share a code: Jamaica answers 1 like the United States, and Kazakhstan
        // answers 7 like Russia. The code alone therefore doesn't identify the country.
        QCOMPARE(DestinationZones::callingCodeFor(u"JM"_s), u"1"_s);
        QCOMPARE(DestinationZones::callingCodeFor(u"KZ"_s), u"7"_s);
        QVERIFY(DestinationZones::callingCodeFor(u"ZZ"_s).isNull());
    }

    void normalize_data() {
        QTest::addColumn<QString>("input");
        // The default country, consulted when the number isn't already written in international
        // form.
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("e164");
        QTest::newRow("US national with brackets") << u"(212) 555-0100"_s << u"US"_s << u"+12125550100"_s;
        QTest::newRow("US with leading 1, country in lower case") << u"1 212 555 0100"_s << u"us"_s << u"+12125550100"_s;
        // 011 is the exit prefix when dialling from the US, so what follows is already
        // international and gets no +1.
        QTest::newRow("US international exit") << u"011 44 20 7946 0000"_s << u"US"_s << u"+442079460000"_s;
        // Without an area code the number can't be completed, so the result is empty rather than a
        // guess.
        QTest::newRow("US seven digits") << u"555-0100"_s << u"US"_s << QString();
        QTest::newRow("NANP island as default") << u"876 555 0100"_s << u"JM"_s << u"+18765550100"_s;
        QTest::newRow("FR with trunk prefix") << u"06 12 34 56 78"_s << u"FR"_s << u"+33612345678"_s;
        // In a country with a trunk prefix, a national number has to carry it. With the 0 it
        // becomes +33 and the remaining nine digits; without it, it is refused.
        QTest::newRow("FR without trunk prefix") << u"6 12 34 56 78"_s << u"FR"_s << QString();
        QTest::newRow("ES has no trunk prefix") << u"912 345 678"_s << u"ES"_s << u"+34912345678"_s;
        // The leading 8 is the trunk prefix and is dropped, leaving 7771234567 to follow +7.
        QTest::newRow("KZ shares the RU row") << u"8 777 123 4567"_s << u"KZ"_s << u"+77771234567"_s;
        // Both digits of 06 go, so 1 234 5678 follows +36. Dropping just the 0 would leave a wrong
        // 6 in front.
        QTest::newRow("HU two-digit trunk prefix") << u"06 1 234 5678"_s << u"HU"_s << u"+3612345678"_s;
        QTest::newRow("plus, whatever the default") << u"+44 20 7946 0000"_s << u"FR"_s << u"+442079460000"_s;
        // 00 is read as a plus even for the US, where the exit prefix is 011.
        QTest::newRow("00, whatever the default") << u"0044 20 7946 0000"_s << u"US"_s << u"+442079460000"_s;
        QTest::newRow("no default country") << u"0612345678"_s << QString() << QString();
        QTest::newRow("unknown default country") << u"0612345678"_s << u"ZZ"_s << QString();
        QTest::newRow("blank-padded default") << u"0612345678"_s << u" fr "_s << u"+33612345678"_s;
        QTest::newRow("second plus") << u"+1+2"_s << u"US"_s << QString();
        QTest::newRow("plus after a digit") << u"12+3"_s << u"US"_s << QString();
        QTest::newRow("letter") << u"12a3"_s << u"US"_s << QString();
        QTest::newRow("begins with 0") << u"+0123456789"_s << QString() << QString();
        // The length limits count digits without the plus: 7 to 15 are accepted, so this row and
        // the next lie on either side of the lower limit.
        QTest::newRow("6 digits") << u"+331234"_s << QString() << QString();
        QTest::newRow("7 digits") << u"+3312345"_s << QString() << u"+3312345"_s;
        QTest::newRow("15 digits") << u"+331234567890123"_s << QString() << u"+331234567890123"_s;
        QTest::newRow("16 digits") << u"+3312345678901234"_s << QString() << QString();
        // The no-break space, slash, dot and hyphen are separators like the plain blank and vanish
        // from the result.
        QTest::newRow("no-break space and slash") << u"+33\u00A06/12.34-56 78"_s << QString() << u"+33612345678"_s;
        // Separators count towards the 40-character bound.
        QTest::newRow("41 characters") << (u"+33"_s + QString(29, u'-') + u"612345678"_s) << QString() << QString();
        // 3 + 28 + 9 makes 40 characters. The row above has one more hyphen and the same digits,
        // so length alone decides between them.
        QTest::newRow("40 characters") << (u"+33"_s + QString(28, u'-') + u"612345678"_s) << QString() << u"+33612345678"_s;
        QTest::newRow("empty") << QString() << u"US"_s << QString();
        // Addresses aren't taken apart here; that is the work of fromStoredAddress().
        QTest::newRow("SIP address") << u"sip:+33612345678@example.org"_s << u"FR"_s << QString();
    }
    void normalize() {
        QFETCH(QString, input);
        QFETCH(QString, country);
        QFETCH(QString, e164);
        QCOMPARE(DestinationZones::normalize(input, country), e164);
    }

    void resolve_data() {
        QTest::addColumn<QString>("e164");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("iso");
        QTest::addColumn<QString>("zone");
        // Tells whether the number's length and code fit a known numbering range. It is
        // independent of the other columns: a number can be plausible without a country, or have a
        // country and not be plausible.
        QTest::addColumn<bool>("plausible");
        QTest::newRow("New York") << u"+12125550100"_s << u"+12125550100"_s << u"US"_s << u"America/New_York"_s << true;
        // The shape fits the +1 range, so it stays plausible, but area 999 has no row and so gives
        // neither country nor zone.
        QTest::newRow("NANP area not listed") << u"+19999999999"_s << u"+19999999999"_s << QString() << QString() << true;
        // The country is certain but the area covers more than one time zone, so the zone stays
        // empty instead of naming one that may be wrong.
        QTest::newRow("US area spanning zones") << u"+12085550100"_s << u"+12085550100"_s << u"US"_s << QString() << true;
        QTest::newRow("Toronto") << u"+14165550100"_s << u"+14165550100"_s << u"CA"_s << u"America/Toronto"_s << true;
        // Shares +6188 with the Adelaide row below; the next digit decides, 9 for Darwin and 1 for
        // Adelaide.
        QTest::newRow("Darwin over Adelaide") << u"+61889123456"_s << u"+61889123456"_s << u"AU"_s << u"Australia/Darwin"_s << true;
        QTest::newRow("Adelaide") << u"+61881234567"_s << u"+61881234567"_s << u"AU"_s << u"Australia/Adelaide"_s << true;
        QTest::newRow("AU without area") << u"+61812345678"_s << u"+61812345678"_s << u"AU"_s << QString() << true;
        // The digits after the 7 separate Kazakhstan from Russia, while the length is judged by
        // the range the two share.
        QTest::newRow("KZ judged by the RU range") << u"+77011234567"_s << u"+77011234567"_s << u"KZ"_s << QString() << true;
        QTest::newRow("Moscow") << u"+74951234567"_s << u"+74951234567"_s << u"RU"_s << u"Europe/Moscow"_s << true;
        QTest::newRow("Canary Islands") << u"+34922123456"_s << u"+34922123456"_s << u"ES"_s << u"Atlantic/Canary"_s << true;
        // Country and zone are filled in even though the number is too short, so they must not be
        // taken as a sign that it can be dialled.
        QTest::newRow("FR too short") << u"+3361234"_s << u"+3361234"_s << u"FR"_s << u"Europe/Paris"_s << false;
        QTest::newRow("unassigned code") << u"+999123456"_s << u"+999123456"_s << QString() << QString() << false;
        QTest::newRow("no plus") << u"33612345678"_s << QString() << QString() << QString() << false;
        // Only a plus followed by digits is accepted. Anything else leaves even the number empty,
        // so separators have to be removed by normalize() first.
        QTest::newRow("blank inside") << u"+33 612"_s << QString() << QString() << QString() << false;
    }
    void resolve() {
        QFETCH(QString, e164);
        QFETCH(QString, number);
        QFETCH(QString, iso);
        QFETCH(QString, zone);
        QFETCH(bool, plausible);
        const DestinationZones::Destination d = DestinationZones::resolve(e164);
        QCOMPARE(d.number, number);
        QCOMPARE(d.countryIso, iso);
        QCOMPARE(d.zoneId, zone);
        QCOMPARE(d.plausible, plausible);
    }

    void fromStoredAddress_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("number");
        QTest::newRow("display name, brackets, parameters")
            << u"\"Bob\" <sip:+33612345678@example.org;user=phone>"_s << u"+33612345678"_s;
        // Visual separators are removed and the parameter after the semicolon is cut off, so
        // extension 12 doesn't end up in the number.
        QTest::newRow("tel with separators and extension") << u"tel:+1-212-555-0100;ext=12"_s << u"+12125550100"_s;
        // The scheme is matched without regard to case. A national number comes back as written,
        // since no default country is known here; adding the calling code is left to normalize().
        QTest::newRow("SIPS in capitals") << u"SIPS:0612345678@host"_s << u"0612345678"_s;
        // %2B is decoded before the check for digits, otherwise the percent sign and the B would
        // make this look like a user name.
        QTest::newRow("percent-encoded plus") << u"sip:%2B33612345678@host"_s << u"+33612345678"_s;
        QTest::newRow("headers") << u"sip:0612345678@host?subject=x"_s << u"0612345678"_s;
        QTest::newRow("plain number") << u"0612345678"_s << u"0612345678"_s;
        QTest::newRow("SIP user name") << u"sip:alice@host"_s << QString();
        QTest::newRow("bare user at host") << u"alice@host"_s << QString();
        // A tel address has no host part, so nothing is cut at the at sign and the whole text
        // fails as a number.
        QTest::newRow("tel keeps its at sign") << u"tel:+33612345678@host"_s << QString();
        QTest::newRow("other scheme") << u"http:0612"_s << QString();
        QTest::newRow("unclosed bracket") << u"<sip:0612345678@host"_s << QString();
        QTest::newRow("empty brackets") << u"Bob <>"_s << QString();
        QTest::newRow("plus alone") << u"+"_s << QString();
        QTest::newRow("plus in the middle") << u"sip:06+12@host"_s << QString();
        // Star and hash codes aren't telephone numbers, so they give an empty result.
        QTest::newRow("service code") << u"sip:*21#@host"_s << QString();
        // 15 characters in front and 500 after make 515, just past the limit, although the number
        // itself would be fine.
        QTest::newRow("over 512 characters") << (u"sip:0612345678@"_s + QString(500, u'h')) << QString();
    }
    void fromStoredAddress() {
        QFETCH(QString, address);
        QFETCH(QString, number);
        QCOMPARE(DestinationZones::fromStoredAddress(address), number);
    }

    void timeZone() {
        // An empty or unknown name gives an invalid zone and no fallback to the machine's own.
        // CallingHours::evaluate() answers Unknown for such a zone.
        QVERIFY(!DestinationZones::timeZone(QString()).isValid());
        QVERIFY(!DestinationZones::timeZone(u"Mars/Olympus_Mons"_s).isValid());
        QVERIFY(DestinationZones::timeZone(u"Europe/Paris"_s).isValid());
    }
};

int main(int argc, char **argv) {
    // A fixed zone of the machine: nothing here may depend on where the test runs.
    qputenv("TZ", "Europe/Paris");
    // Makes the C library read the variable just set, before any Qt code asks for the local zone.
    tzset();
    QCoreApplication app(argc, argv);
    TestDestinationZones test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_DestinationZones.moc"
