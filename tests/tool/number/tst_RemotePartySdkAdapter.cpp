/*
 * Runs the remote-party adapter against a started SDK core and checks how callers, call logs,
 * contacts and typed destinations turn into texts and addresses. A local fixture sets up the core
 * and account, and lets a simulated party place a call whose headers the test chooses. The adapter
 * is then handed plain C pointers taken from the C++ SDK objects, so those objects have to outlive
 * the check. Table-driven slots take their rows from the slot of the same name ending in _data,
 * and the locale a test sets is undone after each row.
 */
#include "sdk/Factory.h"
#include "sdk/TestControl.h"
#include "sdk/c/tavrel_call_c.h"
#include "sdk/c/tavrel_friend_c.h"
#include "tool/number/RemotePartySdkAdapter.h"

#include <QLocale>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace tavrel;
using Kind = RemotePartySdkAdapter::DestinationKind;

// Makes the enum known to Qt's meta-type system, through which the Kind columns of the data tables
// are stored and fetched. The macro specialises a Qt template, so it has to stand outside the
// anonymous namespace.
Q_DECLARE_METATYPE(RemotePartySdkAdapter::DestinationKind)

namespace {
using Headers = SimulatedCallParty::Headers;
// The exact primary text expected when neither the identity headers nor the From yields a number.
// It is compared literally, so a changed wording in the formatter has to be changed here too.
const QString kPrivate = u"Private number"_s;

// A started core; with an account alice@<domain> (server proxy.<domain>) whose international
// prefix is the country's, unless the domain is empty.
struct Line {
    // The defaults give identity sip:alice@pbx, server host proxy.pbx and country DE, and the
    // expected values in the tables rest on them. An empty domain skips the account altogether,
    // while an empty country keeps the account but leaves its country unset;
    // configuredCountryCode() tests both cases. The clock is made manual before start(), so the
    // core starts on it.
    explicit Line(const std::string &domain = "pbx", const std::string &country = "DE") {
        core = Factory::get()->createCoreWithConfig(Factory::get()->createConfig(""), nullptr);
        TestControl::useManualClock(core);
        core->start();
        if (!domain.empty()) {
            auto params = core->createAccountParams();
            params->setIdentityAddress(Address::parse("sip:alice@" + domain));
            params->setServerAddress(Address::parse("sip:proxy." + domain + ";transport=tls"));
            params->setInternationalPrefixIsoCountryCode(country);
            core->addAccount(core->createAccount(params));
        }
        // The account is added before this first round, so the core has it by the time a test
        // places a call or asks for an address.
        core->iterate();
    }
    // The pointer is borrowed from the shared pointer below and must not be used after the Line is
    // gone.
    TavrelCore *cCore() { return toC(core.get()); }

    // The client side of a call the party user@domain makes with the headers.
    std::shared_ptr<Call> callFrom(const std::string &user, const std::string &domain, const Headers &headers = {}) {
        // The call goes to alice at pbx whatever domain the Line was built with, so it suits a
        // Line with the default domain. The party gets the call id at once, but the core has to
        // iterate before the client side can be looked up by that id. The lookup may yield null,
        // which is why callers check the result before they use it.
        auto party = TestControl::party(core, user, domain);
        const std::string callId = party->call("alice", "pbx", headers);
        core->iterate();
        return core->getCallByCallid(callId);
    }

    std::shared_ptr<Core> core;
};

void compareResult(const RemotePartyFormatter::Result &actual, const QString &primary, const QString &secondary,
                   const QString &dial) {
    // A failing QCOMPARE returns from this helper only: the test is marked as failed, but the
    // calling function runs on. The reported position is in here, so the data row or the compared
    // texts tell which call failed.
    QCOMPARE(actual.primaryText, primary);
    QCOMPARE(actual.secondaryText, secondary);
    QCOMPARE(actual.dialNumber, dial);
}
} // namespace

class TestRemotePartySdkAdapter : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls this after every test function and every data row, failed ones included. The
    // default locale belongs to the whole process, so without the reset the US locale of one test
    // would leak into the next.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    // Incoming calls: the network's identity headers number the caller; the From of a
    // private caller never does.
    void presentCall_data() {
        // The values of a row are streamed in the order of these columns and must have exactly
        // their types, hence the _s literals. The country column is the argument given to the
        // adapter; the account's own country is DE in every row.
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("domain");
        QTest::addColumn<QStringList>("headers"); // name, value, name, value ...
        QTest::addColumn<QString>("contactName");
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("asserted");
        QTest::addColumn<QString>("primary");
        QTest::addColumn<QString>("secondary");
        QTest::addColumn<QString>("dial");
        // With country DE the +49 gives way to the national 0, so the text shown is 030 123456,
        // while the number to dial stays +4930123456.
        const QString pai = u"<sip:+4930123456@pbx>"_s;
        // The parameters after the address are there on purpose: the asserted identity is expected
        // back as the whole header value, not just its URI.
        const QString rpid = u"<sip:+4930123456@pbx>;party=calling;privacy=off"_s;
        QTest::newRow("anonymous From, P-Asserted-Identity with digits")
            << u"anonymous"_s << u"pbx"_s << QStringList{u"P-Asserted-Identity"_s, pai} << QString() << u"DE"_s
            << u"sip:anonymous@pbx"_s << pai << u"030 123456"_s << QString() << u"+4930123456"_s;
        QTest::newRow("header name in lower case")
            << u"anonymous"_s << u"pbx"_s << QStringList{u"p-asserted-identity"_s, pai} << QString() << u"DE"_s
            << u"sip:anonymous@pbx"_s << pai << u"030 123456"_s << QString() << u"+4930123456"_s;
        // The first header names alice and so offers no number. The choice moves on to the second,
        // and that header also becomes the reported identity.
        QTest::newRow("P-Asserted-Identity without digits, Remote-Party-ID with digits")
            << u"anonymous"_s << u"pbx"_s
            << QStringList{u"P-Asserted-Identity"_s, u"<sip:alice@pbx>"_s, u"Remote-Party-ID"_s, rpid} << QString()
            << u"DE"_s << u"sip:anonymous@pbx"_s << rpid << u"030 123456"_s << QString() << u"+4930123456"_s;
        QTest::newRow("blank P-Asserted-Identity is absent")
            << u"anonymous"_s << u"pbx"_s
            << QStringList{u"P-Asserted-Identity"_s, u"   "_s, u"Remote-Party-ID"_s, rpid} << QString() << u"DE"_s
            << u"sip:anonymous@pbx"_s << rpid << u"030 123456"_s << QString() << u"+4930123456"_s;
        // The losing header is sent first and carries another number, so the row fails if position
        // in the message decides instead of the header's name.
        QTest::newRow("both with digits: P-Asserted-Identity wins")
            << u"anonymous"_s << u"pbx"_s
            << QStringList{u"Remote-Party-ID"_s, u"<sip:+4940999888@pbx>"_s, u"P-Asserted-Identity"_s, pai}
            << QString() << u"DE"_s << u"sip:anonymous@pbx"_s << pai << u"030 123456"_s << QString()
            << u"+4930123456"_s;
        QTest::newRow("Remote-Party-ID alone")
            << u"anonymous"_s << u"pbx"_s << QStringList{u"Remote-Party-ID"_s, rpid} << QString() << u"DE"_s
            << u"sip:anonymous@pbx"_s << rpid << u"030 123456"_s << QString() << u"+4930123456"_s;
        QTest::newRow("number in From, no identity headers")
            << u"+4930123456"_s << u"pbx"_s << QStringList() << QString() << u"DE"_s << u"sip:+4930123456@pbx"_s
            << QString() << u"030 123456"_s << QString() << u"+4930123456"_s;
        // Seen from GB the same number is foreign and keeps its country code in the display. The
        // number to dial does not depend on the country.
        QTest::newRow("number abroad") << u"+4930123456"_s << u"pbx"_s << QStringList() << QString() << u"GB"_s
                                       << u"sip:+4930123456@pbx"_s << QString() << u"+49 30 123456"_s
                                       << QString() << u"+4930123456"_s;
        QTest::newRow("private caller") << u"anonymous"_s << u"anonymous.invalid"_s << QStringList() << QString()
                                        << u"DE"_s << u"sip:anonymous@anonymous.invalid"_s << QString() << kPrivate
                                        << QString() << QString();
        QTest::newRow("private caller with blank identity headers")
            << u"anonymous"_s << u"anonymous.invalid"_s
            << QStringList{u"P-Asserted-Identity"_s, u" "_s, u"Remote-Party-ID"_s, u"\t"_s} << QString() << u"DE"_s
            << u"sip:anonymous@anonymous.invalid"_s << QString() << kPrivate << QString() << QString();
        // Having no digits keeps an identity from being shown, not from being reported: boss comes
        // back as the asserted identity while the caller stays private.
        QTest::newRow("identity without digits stays private")
            << u"anonymous"_s << u"pbx"_s << QStringList{u"P-Asserted-Identity"_s, u"<sip:boss@pbx>"_s}
            << QString() << u"DE"_s << u"sip:anonymous@pbx"_s << u"<sip:boss@pbx>"_s << kPrivate << QString()
            << QString();
        // A contact name takes the primary line and pushes the number to the secondary one;
        // without a name the number is primary and the secondary line is empty.
        QTest::newRow("contact-book name over asserted number")
            << u"anonymous"_s << u"pbx"_s << QStringList{u"P-Asserted-Identity"_s, pai} << u"Alice Example"_s
            << u"DE"_s << u"sip:anonymous@pbx"_s << pai << u"Alice Example"_s << u"030 123456"_s
            << u"+4930123456"_s;
        QTest::newRow("empty country: the account's") << u"+4930123456"_s << u"pbx"_s << QStringList() << QString()
                                                      << QString() << u"sip:+4930123456@pbx"_s << QString()
                                                      << u"030 123456"_s << QString() << u"+4930123456"_s;
    }
    void presentCall() {
        QFETCH(QString, user);
        QFETCH(QString, domain);
        QFETCH(QStringList, headers);
        QFETCH(QString, contactName);
        QFETCH(QString, country);
        QFETCH(QString, address);
        QFETCH(QString, asserted);
        QFETCH(QString, primary);
        QFETCH(QString, secondary);
        QFETCH(QString, dial);
        // The default locale's region must not decide what the account's country decides.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        Line line;
        Headers sent;
        // Names and values alternate, so the loop steps by two. Testing i + 1 keeps it inside the
        // list, and an empty list sends no extra headers.
        for (qsizetype i = 0; i + 1 < headers.size(); i += 2)
            sent.emplace_back(headers[i].toStdString(), headers[i + 1].toStdString());
        auto call = line.callFrom(user.toStdString(), domain.toStdString(), sent);
        QVERIFY(call);
        const auto result = RemotePartySdkAdapter::presentCall(toC(call.get()), contactName, country);
        QCOMPARE(result.address, address);
        QCOMPARE(result.assertedIdentity, asserted);
        compareResult(result.presentation, primary, secondary, dial);
    }

    // The contact book names a caller found by the call's remote address; a stranger is
    // shown by number.
    void presentCallFromContactBook() {
        Line line;
        // The contact carries three different names, bob, Robert Builder and Bobby, so the
        // comparison shows which of them is used: the vCard's full name.
        auto bob = Friend::create();
        bob->setName("bob");
        auto card = Vcard::create();
        card->setFullName("Robert Builder");
        bob->setVcard(card);
        // The upper-case host and the display name differ from the calling address sip:bob@pbx,
        // and the lookup has to find the contact all the same.
        bob->addAddress(Address::parse("\"Bobby\" <sip:bob@PBX>"));
        bob->addPhoneNumber("+49 30 123456");
        QCOMPARE(line.core->getDefaultFriendList()->addFriend(bob), 0);

        const Headers pai = {{"P-Asserted-Identity", "<sip:+4930123456@pbx>"}};
        auto known = line.callFrom("bob", "pbx", pai);
        QVERIFY(known);
        auto contact = line.core->getDefaultFriendList()->findFriendByAddress(known->getRemoteAddress());
        QCOMPARE(contact, bob);
        const QString name = RemotePartySdkAdapter::contactBookName(toC(contact.get()));
        QCOMPARE(name, u"Robert Builder"_s);
        compareResult(RemotePartySdkAdapter::presentCall(toC(known.get()), name, u"DE"_s).presentation,
                      u"Robert Builder"_s, u"030 123456"_s, u"+4930123456"_s);

        // Carol asserts the very number stored for bob. She must still count as a stranger,
        // because the contact is looked up by remote address and not by asserted number.
        auto stranger = line.callFrom("carol", "pbx", pai);
        QVERIFY(stranger);
        auto none = line.core->getDefaultFriendList()->findFriendByAddress(stranger->getRemoteAddress());
        QVERIFY(!none);
        compareResult(RemotePartySdkAdapter::presentCall(toC(stranger.get()),
                                                         RemotePartySdkAdapter::contactBookName(nullptr), u"DE"_s)
                          .presentation,
                      u"030 123456"_s, QString(), u"+4930123456"_s);
    }

    void contactBookName_data() {
        QTest::addColumn<bool>("withCard");
        QTest::addColumn<QString>("fullName");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("vCard full name wins") << true << u"Robert Builder"_s << u"bob"_s << u"Robert Builder"_s;
        QTest::newRow("empty full name: the name") << true << QString() << u"bob"_s << u"bob"_s;
        QTest::newRow("no vCard: the name") << false << QString() << u"bob"_s << u"bob"_s;
        QTest::newRow("nothing") << true << QString() << QString() << QString();
        // toStdString() encodes as UTF-8, so the adapter has to decode the name as UTF-8 as well;
        // read as Latin-1, each accented letter would come back as two characters.
        QTest::newRow("non-ASCII kept") << true << u"Jürgen Ñúñez"_s << u"j"_s << u"Jürgen Ñúñez"_s;
    }
    void contactBookName() {
        QFETCH(bool, withCard);
        QFETCH(QString, fullName);
        QFETCH(QString, name);
        QFETCH(QString, shown);
        auto contact = Friend::create();
        contact->setName(name.toStdString());
        if (withCard) {
            auto card = Vcard::create();
            card->setFullName(fullName.toStdString());
            contact->setVcard(card);
        }
        QCOMPARE(RemotePartySdkAdapter::contactBookName(toC(contact.get())), shown);
    }

    void nullObjectsGiveDefaults() {
        // A null QString equals an empty one in these comparisons, so the checks ask for no text
        // and do not tell the two apart.
        QCOMPARE(RemotePartySdkAdapter::contactBookName(nullptr), QString());
        QCOMPARE(RemotePartySdkAdapter::configuredCountryCode(nullptr), QString());
        QCOMPARE(uriOnly(nullptr), QString());
        // A name and a country are passed on purpose: without a call or log even the given name
        // must not appear.
        for (const auto &result : {RemotePartySdkAdapter::presentCall(nullptr, u"Alice"_s, u"DE"_s),
                                   RemotePartySdkAdapter::presentCallLog(nullptr, u"Alice"_s, u"DE"_s)}) {
            QCOMPARE(result.address, QString());
            QCOMPARE(result.assertedIdentity, QString());
            compareResult(result.presentation, QString(), QString(), QString());
        }
    }

    // The history shows a log by the country given, never the account's, and keeps no
    // asserted identity.
    void presentCallLog() {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        Line line;
        // The From and the asserted header carry different numbers. The log has to show 030 123456
        // from the From; 040 999888 would mean that the header got through.
        auto call = line.callFrom("+4930123456", "pbx", {{"P-Asserted-Identity", "<sip:+4940999888@pbx>"}});
        QVERIFY(call);
        // Declining ends the call, and the round after it lets the core finish the log before the
        // list is read.
        call->decline(Reason::Declined);
        line.core->iterate();
        const auto logs = line.core->getCallLogs();
        QCOMPARE(logs.size(), size_t(1));
        // The pointer is borrowed from the first entry, which the local list keeps alive for the
        // rest of the test.
        TavrelCallLog *log = toC(logs.front().get());

        // Neither the DE account nor the US default locale may fill in the missing country. With
        // DE the text would be 030 123456; with no country it is the international form.
        const auto withoutCountry = RemotePartySdkAdapter::presentCallLog(log, QString(), QString());
        QCOMPARE(withoutCountry.address, u"sip:+4930123456@pbx"_s);
        QCOMPARE(withoutCountry.assertedIdentity, QString());
        compareResult(withoutCountry.presentation, u"+49 30 123456"_s, QString(), u"+4930123456"_s);

        compareResult(RemotePartySdkAdapter::presentCallLog(log, u"Bob"_s, u"DE"_s).presentation, u"Bob"_s,
                      u"030 123456"_s, u"+4930123456"_s);
    }

    void configuredCountryCode() {
        Line german;
        QCOMPARE(RemotePartySdkAdapter::configuredCountryCode(german.cCore()), u"DE"_s);
        // Here an account exists without a country, whereas the next Line has no account at all;
        // both must give an empty code.
        Line unset("pbx", "");
        QCOMPARE(RemotePartySdkAdapter::configuredCountryCode(unset.cCore()), QString());
        Line noAccount("");
        QCOMPARE(RemotePartySdkAdapter::configuredCountryCode(noAccount.cCore()), QString());
    }

    void destinationKindForInput_data() {
        QTest::addColumn<QString>("setup"); // "account", "no account" or "no core"
        QTest::addColumn<QString>("input");
        QTest::addColumn<Kind>("kind");
        QTest::newRow("bare number") << u"account"_s << u"0301234"_s << Kind::Number;
        QTest::newRow("international number") << u"account"_s << u"+4930123456"_s << Kind::Number;
        QTest::newRow("number at identity domain, any case") << u"account"_s << u"sip:0301234@PBX"_s << Kind::Number;
        QTest::newRow("number at server domain") << u"account"_s << u"sip:0301234@proxy.pbx"_s << Kind::Number;
        // Digits alone do not make a number: the host must also be the account's identity or
        // server domain. The next row turns this round, with an own domain but no digits.
        QTest::newRow("number at another domain") << u"account"_s << u"sip:0301234@otherpbx"_s << Kind::SipAddress;
        QTest::newRow("user name at own domain") << u"account"_s << u"sip:alice@pbx"_s << Kind::SipAddress;
        // Without an account no host counts as the line's own, so the input that is a number at
        // pbx above becomes a SIP address here. Bare numbers have no host and stay numbers.
        QTest::newRow("no account, host") << u"no account"_s << u"sip:0301234@pbx"_s << Kind::SipAddress;
        QTest::newRow("no account, bare number") << u"no account"_s << u"0301234"_s << Kind::Number;
        QTest::newRow("no core, host") << u"no core"_s << u"sip:0301234@pbx"_s << Kind::SipAddress;
        QTest::newRow("no core, bare number") << u"no core"_s << u"0301234"_s << Kind::Number;
    }
    void destinationKindForInput() {
        QFETCH(QString, setup);
        QFETCH(QString, input);
        QFETCH(Kind, kind);
        // The "no core" rows build a Line without an account too, but pass null in place of its
        // core.
        Line line(setup == u"account"_s ? "pbx" : "");
        TavrelCore *core = setup == u"no core"_s ? nullptr : line.cCore();
        QCOMPARE(RemotePartySdkAdapter::destinationKindForInput(core, input), kind);
    }

    void interpretCallAddress_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("address");
        // For this kind the input comes back untouched, with both spaces on either side; trimming
        // is not done here.
        QTest::newRow("SIP address as typed, spaces kept")
            << u"  sip:alice@pbx  "_s << Kind::SipAddress << u"  sip:alice@pbx  "_s;
        QTest::newRow("number: the SDK's address") << u"0301234"_s << Kind::Number << u"sip:0301234@pbx"_s;
        QTest::newRow("international number")
            << u"+4930123456"_s << Kind::Number << u"sip:+4930123456@pbx"_s;
        // The hyphens are dropped and the number is placed at the account's domain, just like a
        // bare number.
        QTest::newRow("tel URI: its number") << u"tel:+49-30-123456"_s << Kind::Number << u"sip:+4930123456@pbx"_s;
        // The kind is given by the caller and not derived from the input, so this pair can occur:
        // alice holds no digits, and the result is empty rather than the typed address.
        QTest::newRow("number kind without digits") << u"sip:alice@pbx"_s << Kind::Number << QString();
        QTest::newRow("empty number") << QString() << Kind::Number << QString();
    }
    void interpretCallAddress() {
        QFETCH(QString, input);
        QFETCH(Kind, kind);
        QFETCH(QString, address);
        Line line;
        QCOMPARE(RemotePartySdkAdapter::interpretCallAddress(line.cCore(), input, kind), address);
    }

    void interpretDialAddressWithoutCore() {
        QCOMPARE(RemotePartySdkAdapter::interpretDialAddress(nullptr, u"0301234"_s), QString());
        // Without a default account the SDK has no domain for a bare number.
        Line noAccount("");
        QCOMPARE(RemotePartySdkAdapter::interpretDialAddress(noAccount.cCore(), u"0301234"_s), QString());
    }
};

QTEST_GUILESS_MAIN(TestRemotePartySdkAdapter)
#include "tst_RemotePartySdkAdapter.moc"
