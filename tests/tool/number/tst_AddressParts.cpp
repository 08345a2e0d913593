/*
 * Checks how texts that name a call party, such as SIP and tel URIs, quoted name-addr forms and
 * bare numbers, are taken apart into user, digits, service code, dial string and host. Each check
 * is a table of input rows with the expected result, followed by a slot that runs once per row.
 * Some checks call free functions, others the static methods of RemotePartyFormatter, and the raw
 * user part is compared through both. An empty expected string means the text must be refused, not
 * repaired.
 */
#include "tool/number/AddressParts.h"
#include "tool/number/RemotePartyFormatter.h"

#include <QtTest>

using namespace Qt::StringLiterals;

// Qt Test pairs slots by name: `X_data` fills the table, then `X` runs for each row. Renaming only
// one of the two breaks the pair.
class TestAddressParts : public QObject {
    Q_OBJECT
private slots:
    // Column names and types here must match the QFETCH lines in `rawUserPart()`; a mismatch shows
    // up only when the test runs.
    void rawUserPart_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("user");
        QTest::newRow("name-addr") << u"\"Alice\" <sip:+4930123@pbx;user=phone>"_s << u"+4930123"_s;
        QTest::newRow("uri headers") << u"sip:alice@pbx?subject=x"_s << u"alice"_s;
        QTest::newRow("tel with parameter") << u"tel:+4930123;phone-context=pbx"_s << u"+4930123"_s;
        // A user part never holds a quote or an angle bracket: such a text names no address.
        QTest::newRow("opening bracket only") << u"<sip:alice@pbx"_s << QString();
        // The bracket sits before the "@", so it would be part of the user. The stray brackets in
        // the last rows follow the host and are tolerated.
        QTest::newRow("closing bracket only") << u"sip:0301234>@pbx"_s << QString();
        QTest::newRow("bare number") << u" 0301234 "_s << u"0301234"_s;
        QTest::newRow("scheme in any case") << u"SIPS:bob@pbx"_s << u"bob"_s;
        // The split is at the last "@", so "a@b@pbx" gives user "a@b" and host "pbx".
        QTest::newRow("last at sign") << u"sip:a@b@pbx"_s << u"a@b"_s;
        QTest::newRow("password stays") << u"sip:alice:secret@pbx"_s << u"alice:secret"_s;
        // Only brackets outside the quoted display name hold the URI.
        QTest::newRow("bracketed uri in display name")
            << u"\"<sip:+1999@evil>\" <sip:+4930123@pbx>"_s << u"+4930123"_s;
        // The backslash keeps the second quote from closing the name, so the first URI is still
        // quoted text. Counting that quote as a closing one would yield +1999.
        QTest::newRow("escaped quote in display name")
            << u"\"a\\\"<sip:+1999@evil>\" <sip:+4930123@pbx>"_s << u"+4930123"_s;
        // The quotes balance here, so the quoted URI is ignored and nothing is left. The unclosed
        // quote row below does yield +1999.
        QTest::newRow("bracketed uri only inside quotes")
            << u"\"<sip:+1999@evil>\""_s << QString();
        QTest::newRow("quotes without brackets") << u"a\"b\"c@pbx"_s << QString();
        // With unbalanced quotes only a last "<...>" that closes the text is the URI.
        QTest::newRow("unclosed quote") << u"\"Alice <sip:+1999@evil>"_s << u"+1999"_s;
        // The third quote opens a section that never closes and would swallow the real URI, hence
        // the rule for unbalanced quotes.
        QTest::newRow("three quotes") << u"\"a\"b\" <sip:00654234784@pbx.example>"_s << u"00654234784"_s;
        QTest::newRow("one quote") << u"a\"b <sip:04340940@192.168.1.20>"_s << u"04340940"_s;
        QTest::newRow("unclosed quote, last of two uris")
            << u"\"a <sip:+1999@evil> <sip:+4930123@pbx>"_s << u"+4930123"_s;
        // The trailing " x" means the brackets no longer close the text, so no URI is accepted.
        QTest::newRow("unclosed quote, uri not at the end")
            << u"\"a <sip:+1999@evil> x"_s << QString();
        QTest::newRow("unclosed quote, escaped at the end")
            << u"\"a\\\" <sip:+1999@evil>"_s << u"+1999"_s;
        QTest::newRow("unclosed quote, parameters after the uri")
            << u"\"Bob\"\" <sip:+4930123@pbx>;tag=abc"_s << u"+4930123"_s;
        // Five quotes are still unbalanced, and a quoted parameter value is more than the plain
        // ";tag=abc" accepted above.
        QTest::newRow("unclosed quote, more than parameters after the uri")
            << u"\"Bob\"\" <sip:+4930123@pbx>;tag=\"x\""_s << QString();
        QTest::newRow("stray closing bracket at the end") << u"sip:+4930123@pbx>"_s << u"+4930123"_s;
        QTest::newRow("stray closing bracket before parameters") << u"sip:+4930123@pbx>;tag=abc"_s << u"+4930123"_s;
    }
    void rawUserPart() {
        QFETCH(QString, text);
        QFETCH(QString, user);
        // The leading `::` is required: inside the class the plain name finds this slot, which
        // takes no arguments and hides the free function.
        QCOMPARE(::rawUserPart(text), user);
        QCOMPARE(RemotePartyFormatter::rawUsername(text), user);
    }

    void userPart_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("user");
        // Without an "@" the rest after the scheme is "pbx:5060", and the part after its single
        // colon is dropped.
        QTest::newRow("host with port") << u"sip:pbx:5060"_s << u"pbx"_s;
        QTest::newRow("repeated plus") << u"++4930123"_s << u"+4930123"_s;
        QTest::newRow("many plus") << u"+++4930123"_s << u"+4930123"_s;
        QTest::newRow("sip user") << u"sip:1001@pbx"_s << u"1001"_s;
        QTest::newRow("scheme written twice") << u"sip:sip:+4930123@pbx"_s << u"+4930123"_s;
        QTest::newRow("password dropped") << u"sip:alice:secret@pbx"_s << u"alice"_s;
        // Only a single colon separates a password. With two, the user is kept whole instead of
        // being cut at a guessed place.
        QTest::newRow("two colons stay") << u"sip:a:b:c@pbx"_s << u"a:b:c"_s;
        QTest::newRow("stray closing bracket before uri headers") << u"sip:+4930123456@pbx>?x=1"_s << u"+4930123456"_s;
    }
    void userPart() {
        QFETCH(QString, text);
        QFETCH(QString, user);
        QCOMPARE(::userPart(text), user);
    }

    void normalizedDigits_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("digits");
        QTest::newRow("sip international") << u"sip:+4930123@pbx"_s << u"+4930123"_s;
        QTest::newRow("tel national") << u"tel:0301234"_s << u"0301234"_s;
        // Spaces make the whole text no number; they are not stripped to give +4930123.
        QTest::newRow("spaces") << u"+49 30 123"_s << QString();
        QTest::newRow("name") << u"sip:alice@pbx"_s << QString();
        QTest::newRow("plus alone") << u"+"_s << QString();
        QTest::newRow("repeated plus") << u"++4930123"_s << u"+4930123"_s;
        // `QChar::isDigit()` is true for these Arabic-Indic digits, so a check built on it alone
        // would fail this row.
        QTest::newRow("non-ascii digits") << u"٠١٢٣"_s << QString();
        // Dashes are dropped only under the tel scheme. In a SIP user or a bare text they make the
        // result empty.
        QTest::newRow("sip with dashes") << u"sip:+1-201-555-0123@pbx"_s << QString();
        QTest::newRow("bare number with dashes") << u"+1-201-555-0123"_s << QString();
        // Visual separators of a tel URI are not part of the number.
        QTest::newRow("tel with separators") << u"tel:+1-201-555-0123"_s << u"+12015550123"_s;
        QTest::newRow("tel with dots and parentheses") << u"<TEL:+1.(201).555.0123>"_s
                                                       << u"+12015550123"_s;
        QTest::newRow("tel with spaces") << u"tel:+1 201 555 0123"_s << QString();
        // Cutting at the colon leaves "0301234" plus a line feed. A regular expression ending in
        // `$` would still match that, as `$` also matches before a final line feed.
        QTest::newRow("line feed before port") << u"sip:0301234\n:5060@pbx"_s << QString();
        QTest::newRow("quoted uri decides nothing") << u"\"<sip:+1999@evil>\""_s << QString();
        QTest::newRow("uri after quoted name") << u"\"<sip:+1999@evil>\" <sip:+4930123@pbx>"_s
                                               << u"+4930123"_s;
    }
    void normalizedDigits() {
        QFETCH(QString, text);
        QFETCH(QString, digits);
        QCOMPARE(::normalizedDigits(text), digits);
    }

    void serviceCode_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("code");
        // "%23" is decoded to "#" before the code is judged, giving "*21#".
        QTest::newRow("escaped hash") << u"sip:*21%23@pbx"_s << u"*21#"_s;
        QTest::newRow("hash code") << u"#31#"_s << u"#31#"_s;
        QTest::newRow("star code") << u"*21"_s << u"*21"_s;
        // Digits after the closing "#" make this a code plus a number, which is not accepted as a
        // code alone.
        QTest::newRow("number after code") << u"#31#0301234"_s << QString();
        QTest::newRow("no digits") << u"*#"_s << QString();
        QTest::newRow("plain number") << u"0301234"_s << QString();
        // A dial number never carries a control character.
        QTest::newRow("escaped line feed") << u"sip:*21%0A@pbx"_s << QString();
        QTest::newRow("escaped hash and line feed") << u"sip:*21%23%0A@pbx"_s << QString();
        QTest::newRow("line feed before port") << u"sip:*21\n:1@pbx"_s << QString();
    }
    void serviceCode() {
        QFETCH(QString, text);
        QFETCH(QString, code);
        QCOMPARE(::serviceCode(text), code);
    }

    void dialNumber_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("dial");
        QTest::newRow("digits") << u"sip:+4930123@pbx"_s << u"+4930123"_s;
        // The dial string may be a number or a service code; a text that is neither, like "alice",
        // gives an empty string.
        QTest::newRow("service code") << u"sip:*21%23@pbx"_s << u"*21#"_s;
        QTest::newRow("name") << u"sip:alice@pbx"_s << QString();
        QTest::newRow("tel with separators") << u"tel:+1-201-555-0123"_s << u"+12015550123"_s;
        QTest::newRow("control characters") << u"sip:*21%0D%0A@pbx"_s << QString();
    }
    void dialNumber() {
        QFETCH(QString, text);
        QFETCH(QString, dial);
        const QString result = RemotePartyFormatter::dialNumber(text);
        QCOMPARE(result, dial);
        // The comparison above has already passed, so this loop also guards the table: a row that
        // expects a space or control character fails too.
        for (const QChar c : result)
            QVERIFY(!c.isSpace() && c.category() != QChar::Other_Control);
    }

    void hostPart_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("host");
        QTest::newRow("port and parameter") << u"sip:alice@PBX:5060;transport=tls"_s << u"pbx"_s;
        QTest::newRow("bracketed ipv6 with port") << u"sip:bob@[2001:db8::1]:5061"_s
                                                  << u"[2001:db8::1]"_s;
        // Several colons without brackets mean an address, not a port. Cutting at the last colon
        // would leave "2001:db8:".
        QTest::newRow("bare ipv6") << u"sip:bob@2001:db8::1"_s << u"2001:db8::1"_s;
        QTest::newRow("tel") << u"tel:+4930123"_s << QString();
        QTest::newRow("bare number") << u"0301234"_s << QString();
        QTest::newRow("name-addr") << u"\"Bob\" <sip:bob@Example.COM>"_s << u"example.com"_s;
        QTest::newRow("host in quoted name ignored") << u"\"a@evil\" <sip:bob@pbx>"_s << u"pbx"_s;
        // A host never ends in ">", also when the quotes do not balance.
        QTest::newRow("unclosed quote") << u"\"a <sip:bob@pbx>"_s << u"pbx"_s;
        QTest::newRow("one quote in the name") << u"a\"b <sip:04340940@192.168.1.20>"_s << u"192.168.1.20"_s;
        QTest::newRow("stray closing bracket") << u"sip:bob@pbx>"_s << u"pbx"_s;
        QTest::newRow("stray closing bracket before parameters") << u"sip:bob@pbx.example.com>;tag=1"_s
                                                                 << u"pbx.example.com"_s;
    }
    void hostPart() {
        QFETCH(QString, text);
        QFETCH(QString, host);
        QCOMPARE(RemotePartyFormatter::hostPart(text), host);
    }

    void dialsAsPhoneNumber_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QStringList>("domains");
        QTest::addColumn<bool>("number");
        QTest::newRow("bare number") << u"0301234"_s << QStringList{} << true;
        QTest::newRow("tel uri") << u"tel:+4930123"_s << QStringList{u"pbx"_s} << true;
        QTest::newRow("own domain any case") << u"sip:0301234@PBX"_s << QStringList{u"pbx"_s} << true;
        QTest::newRow("domain with port") << u"sip:0301234@pbx"_s << QStringList{u"PBX:5060"_s}
                                          << true;
        // "otherpbx" ends in "pbx", so this row fails if hosts are compared by suffix instead of
        // as a whole.
        QTest::newRow("other domain") << u"sip:0301234@otherpbx"_s << QStringList{u"pbx"_s} << false;
        QTest::newRow("name") << u"sip:alice@pbx"_s << QStringList{u"pbx"_s} << false;
        // A SIP address needs a matching domain, so an empty list refuses it, while the bare
        // number in the first row passes with the same empty list.
        QTest::newRow("no domains") << u"sip:0301234@pbx"_s << QStringList{} << false;
        // An empty entry must match nothing; a suffix or substring test would accept it for every
        // host.
        QTest::newRow("empty domain skipped") << u"sip:0301234@pbx"_s
                                              << QStringList{QString(), u"other"_s} << false;
        QTest::newRow("second domain") << u"sip:0301234@srv"_s << QStringList{u"pbx"_s, u"srv"_s}
                                       << true;
    }
    void dialsAsPhoneNumber() {
        QFETCH(QString, input);
        QFETCH(QStringList, domains);
        QFETCH(bool, number);
        QCOMPARE(RemotePartyFormatter::dialsAsPhoneNumber(input, domains), number);
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The moc include below supplies
// the meta-object code for a Q_OBJECT class defined in a source file and must come after that
// class.
QTEST_GUILESS_MAIN(TestAddressParts)
#include "tst_AddressParts.moc"
