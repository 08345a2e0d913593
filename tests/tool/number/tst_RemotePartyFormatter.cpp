/*
 * Checks what is shown and what is dialled for the other side of a call. Address, contact name,
 * signalled name, hint and country go in; a main text, a second text and a dial number come out. A
 * usable number is formatted for the country but dialled unformatted, and a withheld identity
 * without a number becomes a fixed text. The asserted identity picked from two SIP headers serves
 * as the hint. Contacts, history call-back and the locale as the source of the country are checked
 * by the same rules.
 */
#include "tool/number/RemotePartyFormatter.h"

#include <QLocale>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// Expected text for a withheld or unusable identity. QCOMPARE compares it exactly, so it has to
// change together with the text the formatter returns.
const QString kPrivate = u"Private number"_s;
}

class TestRemotePartyFormatter : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls this after each data row, also when a comparison has failed and left the slot
    // early. The default locale is global to the process, so a row that sets it would otherwise
    // influence the rows and slots after it.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    // The last three columns are the expected result. A second text appears when a name takes the
    // first place and there is a number to put below it.
    void presentParty_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("primary");
        QTest::addColumn<QString>("secondary");
        QTest::addColumn<QString>("dial");
        const QString pbxNumber = u"sip:+4930123456@pbx"_s;
        QTest::newRow("contact name over number")
            << pbxNumber << u"Alice Example"_s << QString() << u"DE"_s << u"Alice Example"_s
            << u"030 123456"_s << u"+4930123456"_s;
        QTest::newRow("number alone") << pbxNumber << QString() << QString() << u"DE"_s
                                      << u"030 123456"_s << QString() << u"+4930123456"_s;
        // The country changes the shown text and not the number to dial: a reader in GB sees +49
        // 30 123456, one in DE sees 030 123456, and both dial +4930123456.
        QTest::newRow("number abroad") << pbxNumber << QString() << QString() << u"GB"_s
                                       << u"+49 30 123456"_s << QString() << u"+4930123456"_s;
        QTest::newRow("name is trimmed") << pbxNumber << u"  Alice  "_s << QString() << u"DE"_s
                                         << u"Alice"_s << u"030 123456"_s << u"+4930123456"_s;
        // A party without number or contact is shown by its user part (a colleague's
        // extension); only a withheld identity is a private number.
        QTest::newRow("known by its user part") << u"sip:alice@pbx"_s << QString() << QString() << u"DE"_s
                                                << u"alice"_s << QString() << QString();
        QTest::newRow("anonymous caller") << u"sip:anonymous@anonymous.invalid"_s << QString()
                                          << QString() << u"DE"_s << kPrivate << QString()
                                          << QString();
        // Here the host marks the caller as withheld. Neither the user part "x7" nor the display
        // name "Someone" may be shown, although either could pass for a name.
        QTest::newRow("withheld at the anonymous host") << u"\"Someone\" <sip:x7@anonymous.invalid>"_s << QString()
                                                        << QString() << u"DE"_s << kPrivate << QString() << QString();
        // The identities networks send for a withheld caller, and scheme words that are no user.
        for (const QString &withheld : {u"<sip:restricted@pbx.example.com>"_s, u"\"Unavailable\" <sip:unavailable@unknown.invalid>"_s,
                                        u"<sip:unknown@pbx.example.com>"_s, u"<sip:Withheld@pbx>"_s,
                                        u"\"Private\" <sip:private@pbx>"_s})
            QTest::newRow(qPrintable(u"withheld as "_s + withheld)) << withheld << QString() << QString() << u"DE"_s
                                                                 << kPrivate << QString() << QString();
        QTest::newRow("mail scheme") << u"mailto:bob@example.com"_s << QString() << QString() << u"DE"_s << u"bob"_s
                                     << QString() << QString();
        QTest::newRow("scheme written twice") << u"sip:sip:+4930123456@pbx"_s << QString() << QString() << u"DE"_s
                                              << u"030 123456"_s << QString() << u"+4930123456"_s;
        // The colon in "alice:pw" separates a password and not a scheme. The user part ends there,
        // so the password does not reach the shown text.
        QTest::newRow("a user with a password is no scheme") << u"sip:alice:pw@pbx"_s << QString() << QString() << u"DE"_s
                                                             << u"alice"_s << QString() << QString();
        // An address without "@" has a host and no user. The host is not offered as a name, so the
        // result is the same as for a withheld caller.
        QTest::newRow("no user part") << u"sip:pbx.example.com"_s << QString() << QString() << u"DE"_s << kPrivate
                                      << QString() << QString();
        QTest::newRow("contact name without number") << u"sip:alice@pbx"_s << u"Alice"_s
                                                     << QString() << u"DE"_s << u"Alice"_s
                                                     << QString() << QString();
        // A name that repeats the number adds nothing, so the number appears once and the second
        // text stays empty. The next row does the same for a name equal to the user part.
        QTest::newRow("name equals number") << u"sip:1001@pbx"_s << u"1001"_s << QString() << u"DE"_s
                                            << u"1001"_s << QString() << u"1001"_s;
        QTest::newRow("name equals user part") << u"sip:alice@pbx"_s << u"alice"_s << QString()
                                               << u"DE"_s << u"alice"_s << QString() << QString();
        QTest::newRow("written-out number") << pbxNumber << u"+49 (30) 123 456"_s << QString()
                                            << u"DE"_s << u"030 123456"_s << QString()
                                            << u"+4930123456"_s;
        QTest::newRow("dotted number") << pbxNumber << u"030.123.456"_s << QString() << u"DE"_s
                                       << u"030 123456"_s << QString() << u"+4930123456"_s;
        // A contact name that is really an address is dropped in favour of the number. The rows
        // that follow do the same for SIP schemes in any case and at any place in the text, for IP
        // addresses and for host names with or without a port.
        QTest::newRow("address as name") << pbxNumber << u"alice@pbx"_s << QString() << u"DE"_s
                                         << u"030 123456"_s << QString() << u"+4930123456"_s;
        QTest::newRow("sip scheme as name") << pbxNumber << u"Sip:alice"_s << QString() << u"DE"_s
                                            << u"030 123456"_s << QString() << u"+4930123456"_s;
        QTest::newRow("sips inside name") << pbxNumber << u"call SIPS:x"_s << QString() << u"DE"_s
                                          << u"030 123456"_s << QString() << u"+4930123456"_s;
        QTest::newRow("ipv4 as name") << pbxNumber << u"10.0.0.5"_s << QString() << u"DE"_s
                                      << u"030 123456"_s << QString() << u"+4930123456"_s;
        QTest::newRow("ipv6 as name") << pbxNumber << u"2001:db8::1"_s << QString() << u"DE"_s
                                      << u"030 123456"_s << QString() << u"+4930123456"_s;
        QTest::newRow("host name as name") << pbxNumber << u"pbx.example.com"_s << QString()
                                           << u"DE"_s << u"030 123456"_s << QString()
                                           << u"+4930123456"_s;
        QTest::newRow("host name with port") << pbxNumber << u"pbx.example.com:5060"_s << QString()
                                             << u"DE"_s << u"030 123456"_s << QString()
                                             << u"+4930123456"_s;
        // From here on names with digits must survive. The filter for addresses and numbers would
        // be too wide if it dropped a desk, a short code or a title with dots.
        QTest::newRow("desk name stays") << pbxNumber << u"Desk 12"_s << QString() << u"DE"_s
                                         << u"Desk 12"_s << u"030 123456"_s << u"+4930123456"_s;
        QTest::newRow("short code stays") << pbxNumber << u"112"_s << QString() << u"DE"_s
                                          << u"112"_s << u"030 123456"_s << u"+4930123456"_s;
        // Six digits with a hyphen still count as a name, unlike "030.123.456" above, which is the
        // party's own number written out.
        QTest::newRow("six digits stay") << pbxNumber << u"123-456"_s << QString() << u"DE"_s
                                         << u"123-456"_s << u"030 123456"_s << u"+4930123456"_s;
        // Dots alone do not make a host name: this text has dots and a digit, but also spaces
        // between its parts.
        QTest::newRow("dotted name with digit label stays")
            << pbxNumber << u"Dr. J. Smith 2"_s << QString() << u"DE"_s << u"Dr. J. Smith 2"_s
            << u"030 123456"_s << u"+4930123456"_s;
        // The user part is percent-decoded first, so "*21%23" becomes "*21#". A service code is
        // shown and dialled in that same form, without grouping.
        QTest::newRow("service code") << u"sip:*21%23@pbx"_s << u"Forwarding"_s << QString()
                                      << u"DE"_s << u"Forwarding"_s << u"*21#"_s << u"*21#"_s;
        // A service code in the address is what was really dialled, so the hint's number must not
        // replace it. In the next row the address has no number, and there the hint supplies it.
        QTest::newRow("service code wins over hint")
            << u"sip:*21%23@pbx"_s << QString() << u"<sip:+4930123456@pbx>"_s << u"DE"_s
            << u"*21#"_s << QString() << u"*21#"_s;
        QTest::newRow("asserted identity as hint")
            << u"sip:anonymous@pbx"_s << QString() << u"<sip:+4930123456@pbx>"_s << u"DE"_s
            << u"030 123456"_s << QString() << u"+4930123456"_s;
        // A hint without digits is ignored instead of clearing the number the address already has:
        // 0301234 stays, and "alice" is not shown.
        QTest::newRow("hint without digits") << u"sip:0301234@pbx"_s << QString()
                                             << u"<sip:alice@pbx>"_s << u"DE"_s << u"0301234"_s
                                             << QString() << u"0301234"_s;
        QTest::newRow("country in any case") << u"+12125551234"_s << QString() << QString()
                                             << u"us"_s << u"(212) 555-1234"_s << QString()
                                             << u"+12125551234"_s;
        // The URI in angle brackets outside the quoted display name is the party.
        QTest::newRow("uri inside display name ignored")
            << u"\"<sip:+1999@evil>\" <sip:+4930123456@pbx>"_s << QString() << QString()
            << u"DE"_s << u"030 123456"_s << QString() << u"+4930123456"_s;
        // Quoted text is left out of the search for the address. Nothing remains here, so +1999 is
        // neither shown nor dialled.
        QTest::newRow("only a quoted uri") << u"\"<sip:+1999@evil>\""_s << QString() << QString()
                                           << u"DE"_s << kPrivate << QString() << QString();
        // Hyphens in a tel URI are visual separators: they are removed for dialling, and the shown
        // text gets its own grouping from the country, as the next row shows for US.
        QTest::newRow("tel with visual separators")
            << u"tel:+1-201-555-0123"_s << QString() << QString() << u"DE"_s
            << u"+1 201 555 0123"_s << QString() << u"+12015550123"_s;
        QTest::newRow("tel with separators at home")
            << u"<tel:+1-201-555-0123>"_s << u"Bob"_s << QString() << u"US"_s << u"Bob"_s
            << u"(201) 555-0123"_s << u"+12015550123"_s;
        // "%0A" decodes to a line feed. The whole user part is then refused, so the result is not
        // a shortened "*21", which would be a different code.
        QTest::newRow("control character is no dial number")
            << u"sip:*21%0A@pbx"_s << QString() << QString() << u"DE"_s << kPrivate << QString()
            << QString();
        // A quote left open in the display name does not hide the number of the URI after it.
        QTest::newRow("one quote in the display name")
            << u"a\"b <sip:04340940@192.168.1.20>"_s << QString() << QString() << u"DE"_s << u"04340940"_s
            << QString() << u"04340940"_s;
        // The quotes are odd in number again, and the number after them is still found. Its
        // leading 00 is kept as written and not turned into a plus.
        QTest::newRow("three quotes in the display name")
            << u"\"a\"b\" <sip:00654234784@pbx.example>"_s << QString() << QString() << u"DE"_s << u"00654234784"_s
            << QString() << u"00654234784"_s;
        QTest::newRow("odd quotes before a uri with parameters")
            << u"\"Bob\"\" <sip:+4930123456@pbx>;tag=abc"_s << QString() << QString() << u"DE"_s << u"030 123456"_s
            << QString() << u"+4930123456"_s;
        // A ">" after the address is what is left of a lost "<": the number stays.
        QTest::newRow("stray bracket after the address")
            << u"sip:+4930123456@pbx>"_s << QString() << QString() << u"DE"_s << u"030 123456"_s << QString()
            << u"+4930123456"_s;
        QTest::newRow("stray bracket before header parameters")
            << u"sip:+4930123456@pbx>;tag=abc"_s << QString() << QString() << u"DE"_s << u"030 123456"_s << QString()
            << u"+4930123456"_s;
    }
    void presentParty() {
        QFETCH(QString, address);
        QFETCH(QString, name);
        QFETCH(QString, hint);
        QFETCH(QString, country);
        QFETCH(QString, primary);
        QFETCH(QString, secondary);
        QFETCH(QString, dial);
        // The third argument is the signalled name, left empty here. The five arguments are texts
        // in a row, so two that are swapped would still compile and show up only as wrong results.
        const auto result = RemotePartyFormatter::presentParty(address, name, QString(), hint, country);
        QCOMPARE(result.primaryText, primary);
        QCOMPARE(result.secondaryText, secondary);
        QCOMPARE(result.dialNumber, dial);
        // The shorter call has no place for a signalled name. It must give the same three texts as
        // presentParty with an empty one, so each row above checks both.
        const auto formatted = RemotePartyFormatter::format(address, name, hint, country);
        QCOMPARE(formatted.primaryText, primary);
        QCOMPARE(formatted.secondaryText, secondary);
        QCOMPARE(formatted.dialNumber, dial);
    }

    // The signalled display name is caller-supplied, as the user part is: it names a party that
    // has no number, never covers a number and never names a withheld identity; a contact's
    // name comes first.
    void signalledName_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("contactName");
        QTest::addColumn<QString>("primary");
        QTest::addColumn<QString>("secondary");
        QTest::newRow("withheld") << u"sip:anonymous@pbx"_s << QString() << kPrivate << QString();
        // The caller can choose the signalled name freely, so "Your Bank" must not appear beside
        // or instead of the number. It is left out of the second text too.
        QTest::newRow("over a number") << u"sip:+4930123456@pbx"_s << QString() << u"030 123456"_s << QString();
        // With neither a number nor a contact name, the signalled name is preferred to the user
        // part "agent2".
        QTest::newRow("a colleague without number") << u"sip:agent2@pbx"_s << QString() << u"Your Bank"_s << QString();
        QTest::newRow("after the contact's name") << u"sip:agent2@pbx"_s << u"Ben Agent"_s << u"Ben Agent"_s << QString();
    }
    // What a signalled name shows: without the characters that change how the text around it
    // reads or break its line; a name of such characters alone is none. A contact's own name
    // is the user's and stays as written.
    void signalledNameCharacters_data() {
        QTest::addColumn<QString>("signalled");
        QTest::addColumn<QString>("contactName");
        QTest::addColumn<QString>("primary");
        QTest::newRow("right-to-left override") << u"\u202eknaB ruoY"_s << QString() << u"knaB ruoY"_s;
        QTest::newRow("override at the end") << u"Support\u202e"_s << QString() << u"Support"_s;
        QTest::newRow("isolates") << u"\u2067Bank\u2069"_s << QString() << u"Bank"_s;
        // A NUL between two words becomes a space, as the line break below does, so the words do
        // not run together. The NUL is added as a QChar of its own and stays visible in the
        // source.
        QTest::newRow("nul") << u"Bob"_s + QChar(0) + u"Support"_s << QString() << u"Bob Support"_s;
        QTest::newRow("line break") << u"Bob\nSupport"_s << QString() << u"Bob Support"_s;
        QTest::newRow("zero-width space") << u"Bob\u200b"_s << QString() << u"Bob"_s;
        // This character lies above U+FFFF and takes two UTF-16 units in a QString. A test of
        // single QChar values would see two surrogates and miss that it is a format character.
        QTest::newRow("format character outside the basic plane") << u"Bob\U000E0041"_s << QString() << u"Bob"_s;
        // Nothing is left after cleaning, so the name counts as missing and the user part "agent2"
        // takes its place instead of a blank text.
        QTest::newRow("controls alone") << u"\u202e\u2066"_s << QString() << u"agent2"_s;
        // Right-to-left letters are ordinary text. Cleaning goes by the kind of character and must
        // not be narrowed to Latin letters or remove what merely reads from right to left.
        QTest::newRow("letters of other scripts stay") << u"\u05D3\u05E0\u05D4 \u00C9mile"_s << QString()
                                                      << u"\u05D3\u05E0\u05D4 \u00C9mile"_s;
        // The contact name wins over the signalled "x" and keeps its isolates, because cleaning
        // applies to text that comes from the caller.
        QTest::newRow("a contact's own name") << u"x"_s << u"\u2067Ben\u2069"_s << u"\u2067Ben\u2069"_s;
    }
    void signalledNameCharacters() {
        QFETCH(QString, signalled);
        QFETCH(QString, contactName);
        QFETCH(QString, primary);
        // The address has a user part and no number, the one situation in which a signalled name
        // is shown. With a number in it, the rows could not tell whether the name was cleaned.
        const auto presented = RemotePartyFormatter::presentParty(u"sip:agent2@pbx"_s, contactName, signalled, QString(), u"DE"_s);
        QCOMPARE(presented.primaryText, primary);
    }
    // The rows come from signalledName_data further up. QtTest pairs the two by name, so the slots
    // standing between them do not matter.
    void signalledName() {
        QFETCH(QString, address);
        QFETCH(QString, contactName);
        QFETCH(QString, primary);
        QFETCH(QString, secondary);
        // The signalled name is the same for all rows, so "Your Bank" in a result can have come
        // from this argument alone.
        const auto presented = RemotePartyFormatter::presentParty(address, contactName, u"Your Bank"_s, QString(), u"DE"_s);
        QCOMPARE(presented.primaryText, primary);
        QCOMPARE(presented.secondaryText, secondary);
    }

    // What a history row's call button calls: the number, a colleague's address, or nothing
    // for a withheld identity.
    void callBackTarget_data() {
        // An empty target means there is nothing to call. The target is plain text for dialling: a
        // display name, angle brackets and percent-encoding are gone from it.
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("target");
        QTest::newRow("number") << u"\"Dana\" <sip:+12125550101@pbx>"_s << u"+12125550101"_s;
        QTest::newRow("service code") << u"sip:*21%23@pbx"_s << u"*21#"_s;
        // Without a number the target keeps the host, since "agent2" alone would not say where to
        // reach the colleague. For a number the host is dropped.
        QTest::newRow("colleague") << u"\"Ben\" <sip:agent2@sip.example.com>"_s << u"agent2@sip.example.com"_s;
        QTest::newRow("anonymous") << u"sip:anonymous@anonymous.invalid"_s << QString();
        QTest::newRow("restricted") << u"<sip:restricted@pbx.example.com>"_s << QString();
        QTest::newRow("unavailable") << u"\"Unavailable\" <sip:unavailable@unknown.invalid>"_s << QString();
        QTest::newRow("private") << u"\"Private\" <sip:private@pbx>"_s << QString();
        // presentParty shows "bob" for this address, yet it gives no target: a mail address can
        // name a party but cannot be called.
        QTest::newRow("mail address") << u"mailto:bob@example.com"_s << QString();
        QTest::newRow("empty") << QString() << QString();
    }
    void callBackTarget() {
        QFETCH(QString, address);
        QFETCH(QString, target);
        QCOMPARE(RemotePartyFormatter::callBackTarget(address), target);
    }

    // An empty country makes the formatter ask the default QLocale. The number is North American,
    // so the national form appears when the locale's region is the United States and the
    // international one otherwise.
    void countryFromDefaultLocale_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("primary");
        QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates)
                               << u"(212) 555-1234"_s;
        // The C locale has no region, so no national form can be chosen. This is also the locale
        // that cleanup() restores.
        QTest::newRow("no region") << QLocale::c() << u"+1 212 555 1234"_s;
        QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany) << u"+1 212 555 1234"_s;
    }
    void countryFromDefaultLocale() {
        QFETCH(QLocale, locale);
        QFETCH(QString, primary);
        // Must come before presentParty, which is given no country here and would otherwise use
        // the C locale left by cleanup().
        QLocale::setDefault(locale);
        const auto result =
            RemotePartyFormatter::presentParty(u"+12125551234"_s, QString(), QString(), QString(), QString());
        QCOMPARE(result.primaryText, primary);
        // A given country wins over the locale.
        const auto given =
            RemotePartyFormatter::presentParty(u"+12125551234"_s, QString(), QString(), QString(), u"CA"_s);
        // The rows for de_DE and the C locale carry this check: both gave +1 212 555 1234 above,
        // so the national form here can come only from the given CA.
        QCOMPARE(given.primaryText, u"(212) 555-1234"_s);
    }

    // Incoming calls: the asserted identity of P-Asserted-Identity (when it has digits), else of
    // Remote-Party-ID, is the dial hint.
    void presentFromIdentityHeaders_data() {
        // The columns pai and rpid are raw header values. They go through assertedIdentity first,
        // and its result becomes the hint for presentParty.
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("pai");
        QTest::addColumn<QString>("rpid");
        QTest::addColumn<QString>("contactName");
        QTest::addColumn<QString>("primary");
        QTest::addColumn<QString>("secondary");
        QTest::addColumn<QString>("dial");
        QTest::newRow("p-asserted-identity")
            << u"sip:anonymous@pbx"_s << u"<sip:+4930123456@pbx>"_s << QString() << QString()
            << u"030 123456"_s << QString() << u"+4930123456"_s;
        // Both headers have a number here, so the order decides: the first one is used and
        // +4940999999 appears nowhere in the result.
        QTest::newRow("p-asserted-identity preferred")
            << u"sip:anonymous@pbx"_s << u"<sip:+4930123456@pbx>"_s << u"<sip:+4940999999@pbx>"_s
            << QString() << u"030 123456"_s << QString() << u"+4930123456"_s;
        // The first header is present but names "alice" without digits, so the second supplies the
        // number. Its parameters after the closing bracket are not part of the address.
        QTest::newRow("remote-party-id when p-asserted-identity has no digits")
            << u"sip:anonymous@pbx"_s << u"<sip:alice@pbx>"_s
            << u"\"Alice\" <sip:+4940123456@pbx>;party=calling;privacy=off"_s << QString()
            << u"040 123456"_s << QString() << u"+4940123456"_s;
        QTest::newRow("tel p-asserted-identity")
            << u"sip:anonymous@pbx"_s << u"<tel:+49-30-123456>"_s << QString() << QString()
            << u"030 123456"_s << QString() << u"+4930123456"_s;
        QTest::newRow("with contact-book name")
            << u"sip:anonymous@pbx"_s << u"<sip:+4930123456@pbx>"_s << QString() << u"Alice"_s
            << u"Alice"_s << u"030 123456"_s << u"+4930123456"_s;
        // The hint becomes "<sip:alice@pbx>", the first header, but a hint can supply only a
        // number. The party stays withheld and "alice" must not be shown.
        QTest::newRow("neither has digits: private")
            << u"sip:anonymous@pbx"_s << u"<sip:alice@pbx>"_s << u"<sip:bob@pbx>"_s << QString()
            << kPrivate << QString() << QString();
        // Two empty headers give an empty hint, and the number of the address itself is used.
        QTest::newRow("no headers: address decides")
            << u"sip:0301234@pbx"_s << QString() << QString() << QString() << u"0301234"_s
            << QString() << u"0301234"_s;
        QTest::newRow("spoofed uri in quoted name of header")
            << u"sip:anonymous@pbx"_s << u"\"<sip:+1999@evil>\" <sip:+4930123456@pbx>"_s
            << QString() << QString() << u"030 123456"_s << QString() << u"+4930123456"_s;
    }
    void presentFromIdentityHeaders() {
        QFETCH(QString, address);
        QFETCH(QString, pai);
        QFETCH(QString, rpid);
        QFETCH(QString, contactName);
        QFETCH(QString, primary);
        QFETCH(QString, secondary);
        QFETCH(QString, dial);
        // Both steps are run together on purpose: the choice of header matters only through what
        // presentParty makes of it.
        const QString hint = RemotePartyFormatter::assertedIdentity(pai, rpid);
        const auto result = RemotePartyFormatter::presentParty(address, contactName, QString(), hint, u"DE"_s);
        QCOMPARE(result.primaryText, primary);
        QCOMPARE(result.secondaryText, secondary);
        QCOMPARE(result.dialNumber, dial);
    }

    // A contact brings a list of numbers as typed. The address is asked for a number first, then
    // the list in its order.
    void presentContact_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QStringList>("numbers");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("primary");
        QTest::addColumn<QString>("secondary");
        QTest::addColumn<QString>("dial");
        // The typed number is reduced to +4930123456 for dialling and formatted anew for display.
        // The second entry is usable too but comes later.
        QTest::newRow("first usable number")
            << u"sip:alice@pbx"_s << QStringList{u"+49 (30) 123-456"_s, u"0301234"_s} << u"Alice"_s
            << u"Alice"_s << u"030 123456"_s << u"+4930123456"_s;
        // Entries without digits, such as "n/a" and an empty text, are passed over and do not end
        // the search.
        QTest::newRow("skips numbers without digits")
            << u"sip:alice@pbx"_s << QStringList{u"n/a"_s, QString(), u"0301234"_s} << u"Alice"_s
            << u"Alice"_s << u"0301234"_s << u"0301234"_s;
        // The address is the party actually reached, so its own number is kept even though the
        // contact lists another.
        QTest::newRow("address with digits wins")
            << u"sip:0407777@pbx"_s << QStringList{u"+4930123456"_s} << u"Alice"_s << u"Alice"_s
            << u"0407777"_s << u"0407777"_s;
        QTest::newRow("no usable number") << u"sip:alice@pbx"_s << QStringList{u"x"_s}
                                          << u"Alice"_s << u"Alice"_s << QString() << QString();
        // With no name and no number the contact is shown like a caller, by the user part. The
        // withheld address in the next row gives the private text instead.
        QTest::newRow("no name no number") << u"sip:bob@pbx"_s << QStringList{} << QString()
                                           << u"bob"_s << QString() << QString();
        QTest::newRow("withheld, no name no number") << u"sip:anonymous@anonymous.invalid"_s << QStringList{} << QString()
                                                     << kPrivate << QString() << QString();
    }
    void presentContact() {
        QFETCH(QString, address);
        QFETCH(QStringList, numbers);
        QFETCH(QString, name);
        QFETCH(QString, primary);
        QFETCH(QString, secondary);
        QFETCH(QString, dial);
        const auto result = RemotePartyFormatter::presentContact(address, numbers, name, u"DE"_s);
        QCOMPARE(result.primaryText, primary);
        QCOMPARE(result.secondaryText, secondary);
        QCOMPARE(result.dialNumber, dial);
    }

    // The first text with digits is chosen. If neither has digits, the first that is not blank is
    // taken.
    void assertedIdentity_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("identity");
        QTest::newRow("first has digits") << u"<sip:+4930123@pbx>"_s << u"<sip:alice@pbx>"_s
                                          << u"<sip:+4930123@pbx>"_s;
        QTest::newRow("second has digits") << u"<sip:alice@pbx>"_s << u"<sip:+4930123@pbx>"_s
                                           << u"<sip:+4930123@pbx>"_s;
        // A blank text does not count as an identity, so the second is returned even though it has
        // no digits either.
        QTest::newRow("first blank") << u"  "_s << u"<sip:alice@pbx>"_s << u"<sip:alice@pbx>"_s;
        QTest::newRow("neither has digits") << u"<sip:alice@pbx>"_s << u"<sip:bob@pbx>"_s
                                            << u"<sip:alice@pbx>"_s;
        // Trimming serves the choice alone: the chosen text keeps its outer spaces, so whoever
        // uses the result has to cope with them.
        QTest::newRow("returned as given") << u" <sip:+4930123@pbx> "_s << QString()
                                           << u" <sip:+4930123@pbx> "_s;
        // Spaces and a tab count as blank, and the result is empty instead of one of the two
        // inputs.
        QTest::newRow("both blank") << u" "_s << u"\t"_s << QString();
    }
    void assertedIdentity() {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, identity);
        QCOMPARE(RemotePartyFormatter::assertedIdentity(first, second), identity);
    }

    // A const object without an initialiser compiles only while each member has a default of its
    // own. Adding a plain number or bool to the result without one would break the build here.
    void defaultResultIsEmpty() {
        const RemotePartyFormatter::Result result;
        QVERIFY(result.primaryText.isEmpty() && result.secondaryText.isEmpty() &&
                result.dialNumber.isEmpty());
    }
};

// Starts the tests with a QCoreApplication, so no display is needed. The moc file is included
// below because the Q_OBJECT class is declared in this source and not in a header.
QTEST_GUILESS_MAIN(TestRemotePartyFormatter)
#include "tst_RemotePartyFormatter.moc"
