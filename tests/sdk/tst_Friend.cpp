/*
 * Exercises contacts and their vCards in memory, with no core running. Most vCard tests are table
 * driven: a text is parsed, its values are compared, and for the field tables the card is written
 * as 4.0 and parsed again to show that nothing was lost. The contact tests build a small contact,
 * change it through its setters or through reported security levels, and check which address leads
 * and which level results. Contacts are made anew in each test, so no state passes between them.
 */
#include "sdk/Address.h"
#include "sdk/Friend.h"
#include "sdk/TestControl.h"

#include <QTest>

using namespace tavrel;
using namespace Qt::StringLiterals;

// Lets SecurityLevel travel through QVariant, which addColumn and QFETCH need. It has to stand at
// global scope, before the first use of the type in a column.
Q_DECLARE_METATYPE(tavrel::SecurityLevel)

// A contact's primary address and picture, and the security levels end-to-end encryption
// reports for its addresses.
class TestFriend : public QObject {
    Q_OBJECT

    // Two addresses: "sip:ann@pbx" (primary) and "sip:1001@pbx".
    static std::shared_ptr<Friend> ann() {
        // The display name is given on purpose: primaryAddressAndPhoto() checks that the primary
        // address comes back without it.
        auto contact = Friend::create();
        contact->addAddress(Address::parse("\"Ann\" <sip:ann@pbx>"));
        contact->addAddress(Address::parse("sip:1001@pbx"));
        return contact;
    }

private slots:
    void vcardFromText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("card");
        QTest::addColumn<QString>("fullName");
        QTest::addColumn<QStringList>("numbers");
        QTest::newRow("4.0, CR LF") << u"BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ann Lee\r\nTEL:+44 20 7946 0000\r\nEND:VCARD\r\n"_s
                                   << true << u"Ann Lee"_s << QStringList{u"+44 20 7946 0000"_s};
        // After C++ escaping the card holds "Lee\, Ann\; x\\y\nz". Escapes are taken from left to
        // right, so the double backslash becomes one backslash before "y", and only the later "\n"
        // becomes a line break.
        QTest::newRow("escapes read back") << u"BEGIN:VCARD\nFN:Lee\\, Ann\\; x\\\\y\\nz\nEND:VCARD\n"_s << true
                                          << u"Lee, Ann; x\\y\nz"_s << QStringList();
        // Unfolding removes the line break and one space; the second space stays and separates
        // "Ann" from "Lee". The "item1." group and the TYPE parameter are not part of the number,
        // the lower-case "tel" counts too, and the last line needs no line break.
        QTest::newRow("folded line, parameters, group")
            << u"BEGIN:VCARD\r\nFN:Ann\r\n  Lee\r\nitem1.TEL;TYPE=cell:0123\r\ntel:456\r\nEND:VCARD"_s << true << u"Ann Lee"_s
            << QStringList{u"0123"_s, u"456"_s};
        QTest::newRow("never closed") << u"BEGIN:VCARD\nFN:Ann\n"_s << false << u""_s << QStringList();
        QTest::newRow("no card") << u"FN:Ann\nEND:VCARD\n"_s << false << u""_s << QStringList();
        QTest::newRow("empty") << u""_s << false << u""_s << QStringList();
    }
    // A contact made from vCard text holds its name and numbers; a text that is no complete
    // card gives none.
    void vcardFromText() {
        QFETCH(QString, text);
        QFETCH(bool, card);
        QFETCH(QString, fullName);
        QFETCH(QStringList, numbers);
        const auto vcard = Vcard::fromText(text.toStdString());
        QCOMPARE(vcard != nullptr, card);
        // Passed on without a null check: for the incomplete texts this also tests that a null
        // card gives a null contact.
        const auto contact = Friend::createFromVcard(vcard);
        QCOMPARE(contact != nullptr, card);
        // For a refused text the remaining columns have nothing to be compared with.
        if (!contact)
            return;
        QCOMPARE(QString::fromStdString(contact->getName()), fullName);
        QCOMPARE(QString::fromStdString(contact->getVcard()->getFullName()), fullName);
        QStringList read;
        for (const auto &number : contact->getPhoneNumbers())
            read << QString::fromStdString(number);
        // Numbers are compared as a list, so they must keep the order of the card.
        QCOMPARE(read, numbers);
    }

    // The structured fields of a 3.0 or 4.0 card are read, a photo from outside text never,
    // and the card written as 4.0 reads back the same.
    void vcardFields_data() {
        QTest::addColumn<QString>("text");
        // Order of the list: full name, given name, family name, organization, job title, photo. A
        // QString() entry means the field is empty, since a null QString equals an empty one.
        QTest::addColumn<QStringList>("fields");
        // N puts the family name first, so "Lee;Ann" is expected as "Ann", then "Lee". Of ORG only
        // the first component is kept, with its escaped comma restored, and the photo stays empty
        // although the card has a URL.
        QTest::newRow("3.0 with photo URL")
            << u"BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Lee\r\nN:Lee;Ann;;;\r\nORG:Acme\\, Inc.;Sales\r\n"
               "TITLE:Agent\r\nPHOTO;VALUE=uri:https://example.org/a.png\r\nEND:VCARD\r\n"_s
            << QStringList{u"Ann Lee"_s, u"Ann"_s, u"Lee"_s, u"Acme, Inc."_s, u"Agent"_s, QString()};
        // Components must be split at unescaped semicolons only: "O\;Neil;Pat" is two parts, not
        // three. Splitting after unescaping would make "Neil" the given name.
        QTest::newRow("4.0, escaped semicolon in the family name")
            << u"BEGIN:VCARD\nVERSION:4.0\nFN:X\nN:O\\;Neil;Pat\nEND:VCARD\n"_s
            << QStringList{u"X"_s, u"Pat"_s, u"O;Neil"_s, QString(), QString(), QString()};
        // The given and family names are not guessed from FN when N is absent.
        QTest::newRow("no N") << u"BEGIN:VCARD\nFN:Solo\nEND:VCARD\n"_s
                              << QStringList{u"Solo"_s, QString(), QString(), QString(), QString(), QString()};
    }
    void vcardFields() {
        QFETCH(QString, text);
        QFETCH(QStringList, fields);
        // Must list the fields in the order used by the "fields" column.
        const auto read = [](const std::shared_ptr<Vcard> &card) {
            return QStringList{QString::fromStdString(card->getFullName()), QString::fromStdString(card->getGivenName()),
                               QString::fromStdString(card->getFamilyName()),
                               QString::fromStdString(card->getOrganization()),
                               QString::fromStdString(card->getJobTitle()), QString::fromStdString(card->getPhoto())};
        };
        const auto card = Vcard::fromText(text.toStdString());
        QVERIFY(card);
        QCOMPARE(read(card), fields);
        // The round trip catches escaping lost on writing: "O;Neil" written without its backslash
        // would come back as two components.
        const auto again = Vcard::fromText(card->asVcard4String());
        QVERIFY(again);
        QCOMPARE(read(again), fields);
        // The head is the same whatever the source had: a 3.0 card, one without a VERSION line, or
        // one with bare line feeds.
        QVERIFY(QString::fromStdString(card->asVcard4String()).startsWith(u"BEGIN:VCARD\r\nVERSION:4.0\r\n"_s));
    }

    // What an address book's cards carry for calling: SIP addresses (IMPP, X-SIP), numbers
    // (4.0 tel: URIs too) and the UID; other schemes and oversized values are not taken, repeats
    // are capped; the card written as 4.0 reads back the same.
    void vcardDirectoryFields_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("addresses");
        QTest::addColumn<int>("numberCount");
        QTest::addColumn<QString>("firstNumber");
        QTest::addColumn<QString>("uid");
        QTest::addColumn<QString>("fullName");
        // An X-SIP value without a scheme is given "sip:", so "ann@pbx" becomes "sip:ann@pbx".
        QTest::newRow("3.0, bare X-SIP, typed TEL")
            << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:u-1\r\nFN:Ann\r\nTEL;TYPE=WORK:+1 555\r\nX-SIP:ann@pbx\r\nEND:VCARD\r\n")
            << QStringList{u"sip:ann@pbx"_s} << 1 << u"+1 555"_s << u"u-1"_s << u"Ann"_s;
        // From "tel:+1555;ext=2" both the scheme and the parameter are dropped, leaving "+1555".
        // The "sips:" scheme is kept as it is, while the "xmpp:" entry adds no address.
        QTest::newRow("4.0, IMPP and tel: URI with parameters")
            << QByteArray("BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Bob\r\nTEL;VALUE=uri:tel:+1555;ext=2\r\n"
                          "IMPP;PREF=1:sips:bob@pbx\r\nIMPP:xmpp:bob@chat\r\nEND:VCARD\r\n")
            << QStringList{u"sips:bob@pbx"_s} << 1 << u"+1555"_s << QString() << u"Bob"_s;
        // Removing the scheme just once would leave carriage returns and a second "tel:" in the
        // number. Both must go until "+1555" remains.
        QTest::newRow("tel: URI behind carriage returns")
            << QByteArray("BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Cy\r\nTEL;VALUE=uri:tel:\r\r\rtel:+1555\r\nEND:VCARD\r\n")
            << QStringList() << 1 << u"+1555"_s << QString() << u"Cy"_s;
        // One byte over the limit is enough to drop the value. Only that value is lost: the card
        // is still accepted, with an empty name, and the IMPP line after it is read.
        QTest::newRow("oversized name skipped")
            << QByteArray("BEGIN:VCARD\r\nFN:" + QByteArray(Vcard::MaxValueBytes + 1, 'x') + "\r\nIMPP:sip:c@pbx\r\nEND:VCARD\r\n")
            << QStringList{u"sip:c@pbx"_s} << 0 << QString() << QString() << QString();
        // Numbers 1000 to 1099. The row shows the cap only while MaxRepeatedValues is below 100;
        // the first number must be among those kept.
        QByteArray many = "BEGIN:VCARD\r\nFN:Many\r\n";
        for (int i = 0; i < 100; ++i)
            many += "TEL:" + QByteArray::number(1000 + i) + "\r\n";
        QTest::newRow("repeats capped") << (many + "END:VCARD\r\n") << QStringList() << int(Vcard::MaxRepeatedValues)
                                        << u"1000"_s << QString() << u"Many"_s;
    }
    void vcardDirectoryFields() {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, addresses);
        QFETCH(int, numberCount);
        QFETCH(QString, firstNumber);
        QFETCH(QString, uid);
        QFETCH(QString, fullName);
        // A failing QVERIFY or QCOMPARE in here returns from the lambda only, so the caller has to
        // ask whether the test has failed.
        auto check = [&](const std::shared_ptr<Vcard> &card) {
            QVERIFY(card);
            QStringList sip;
            for (const auto &address : card->getSipAddresses())
                sip << QString::fromStdString(address);
            QCOMPARE(sip, addresses);
            QCOMPARE(int(card->getPhoneNumbers().size()), numberCount);
            // front() on an empty list is undefined, so rows without numbers skip this comparison.
            if (numberCount > 0)
                QCOMPARE(QString::fromStdString(card->getPhoneNumbers().front()), firstNumber);
            QCOMPARE(QString::fromStdString(card->getUid()), uid);
            QCOMPARE(QString::fromStdString(card->getFullName()), fullName);
        };
        const auto card = Vcard::fromText(text.toStdString());
        check(card);
        // Without this return a card that failed to parse would be dereferenced below.
        if (QTest::currentTestFailed())
            return;
        // The rewritten card goes through the same checks, so the capped numbers, the UID and the
        // addresses must survive writing as well.
        check(Vcard::fromText(card->asVcard4String()));
    }

    // A contact's own vCard is made once; labelled numbers are copies the caller cannot change
    // afterwards; setAddress makes an address the primary one, keeping the others.
    void vcardNumbersAndAddress() {
        auto contact = ann();
        QVERIFY(contact->createVcard("Ann"));
        // The second call reports false and leaves the name "Ann" in place.
        QVERIFY(!contact->createVcard("Other"));
        QCOMPARE(contact->getVcard()->getFullName(), std::string("Ann"));
        auto number = FriendPhoneNumber::create("0123", "work");
        contact->addPhoneNumberWithLabel(number);
        // An empty number and a null one are both ignored; the list checked below still holds a
        // single entry.
        contact->addPhoneNumberWithLabel(FriendPhoneNumber::create("", "home"));
        contact->addPhoneNumberWithLabel(nullptr);
        // Changes the caller's object after it was added. The contact must go on answering "0123".
        number->setPhoneNumber("9999");
        QCOMPARE(contact->getPhoneNumbers(), std::list<std::string>{"0123"});
        QCOMPARE(contact->getPhoneNumbersWithLabel().front()->getLabel(), std::string("work"));
        // The new primary address goes first; the others stay, and setting one of them again
        // only moves it to the front.
        contact->setAddress(Address::parse("\"Bob\" <sip:bob@pbx>"));
        // Three addresses: bob in front, then the two that ann() gave.
        QCOMPARE(contact->getAddresses().size(), size_t(3));
        QCOMPARE(contact->getAddress()->asString(), std::string("sip:bob@pbx"));
        // This address is already in the contact, so the count stays at three instead of growing
        // to four.
        contact->setAddress(Address::parse("sip:ann@pbx"));
        QCOMPARE(contact->getAddresses().size(), size_t(3));
        QCOMPARE(contact->getAddress()->asString(), std::string("sip:ann@pbx"));
        QVERIFY(!contact->getStarred());
        contact->setStarred(true);
        QVERIFY(contact->getStarred());
    }

    void primaryAddressAndPhoto() {
        auto contact = Friend::create();
        // Without addresses the answer is null, not an empty address, so callers have to check
        // before using it.
        QVERIFY(contact->getAddress() == nullptr);
        QCOMPARE(contact->getPhoto(), std::string());
        // A null address is ignored and does not become the primary one.
        contact->addAddress(nullptr);
        QVERIFY(contact->getAddress() == nullptr);
        contact = ann();
        // The first address added, without its display name.
        QCOMPARE(contact->getAddress()->asString(), std::string("sip:ann@pbx"));
        contact->setPhoto("image://avatar/ann.png");
        QCOMPARE(contact->getPhoto(), std::string("image://avatar/ann.png"));
    }

    void securityLevels_data() {
        QTest::addColumn<SecurityLevel>("annLevel");     // learnt for sip:ann@pbx (None: nothing learnt)
        QTest::addColumn<SecurityLevel>("numberLevel");  // learnt for sip:1001@pbx
        // The contact's level is the weakest among its addresses. The rows place Unsafe below
        // None, None below EndToEndEncrypted, and EndToEndEncrypted below its verified form.
        QTest::addColumn<SecurityLevel>("overall");
        QTest::newRow("nothing learnt") << SecurityLevel::None << SecurityLevel::None << SecurityLevel::None;
        QTest::newRow("both verified") << SecurityLevel::EndToEndEncryptedAndVerified
                                       << SecurityLevel::EndToEndEncryptedAndVerified
                                       << SecurityLevel::EndToEndEncryptedAndVerified;
        QTest::newRow("one verified, one encrypted")
            << SecurityLevel::EndToEndEncryptedAndVerified << SecurityLevel::EndToEndEncrypted
            << SecurityLevel::EndToEndEncrypted;
        QTest::newRow("one unsafe spoils the contact")
            << SecurityLevel::EndToEndEncryptedAndVerified << SecurityLevel::Unsafe << SecurityLevel::Unsafe;
        // An address with no level must not hide a warning: Unsafe wins over None, although None
        // means that nothing is known.
        QTest::newRow("unsafe is weaker than none")
            << SecurityLevel::Unsafe << SecurityLevel::None << SecurityLevel::Unsafe;
        QTest::newRow("point to point below end to end")
            << SecurityLevel::PointToPointEncrypted << SecurityLevel::EndToEndEncrypted
            << SecurityLevel::PointToPointEncrypted;
        // One encrypted address does not vouch for the other: with nothing learnt for
        // "sip:1001@pbx" the whole contact falls to None.
        QTest::newRow("an address without a level counts as none")
            << SecurityLevel::EndToEndEncrypted << SecurityLevel::None << SecurityLevel::None;
    }

    void securityLevels() {
        QFETCH(SecurityLevel, annLevel);
        QFETCH(SecurityLevel, numberLevel);
        QFETCH(SecurityLevel, overall);
        auto contact = ann();
        // None in a column means no report at all, so the call is left out. The host is written
        // "PBX" here while the contact holds "pbx", so storing a level must ignore host case just
        // as looking it up does.
        if (annLevel != SecurityLevel::None)
            TestControl::setFriendSecurityLevel(contact, Address::parse("sip:ann@PBX"), annLevel);
        if (numberLevel != SecurityLevel::None)
            TestControl::setFriendSecurityLevel(contact, Address::parse("sip:1001@pbx"), numberLevel);
        QCOMPARE(contact->getSecurityLevel(), overall);
        // By weak equality: display name, parameters and host case do not matter.
        QCOMPARE(contact->getSecurityLevelForAddress(Address::parse("\"A\" <sip:ann@pbx;transport=tls>")), annLevel);
        QCOMPARE(contact->getSecurityLevelForAddress(Address::parse("sip:1001@pbx")), numberLevel);
    }

    void securityLevelEdges() {
        auto contact = ann();
        // A level for an address the contact does not have is not kept.
        TestControl::setFriendSecurityLevel(contact, Address::parse("sip:other@pbx"), SecurityLevel::Unsafe);
        QCOMPARE(contact->getSecurityLevelForAddress(Address::parse("sip:other@pbx")), SecurityLevel::None);
        // The Unsafe level reported for the foreign address must not pull the contact down either.
        QCOMPARE(contact->getSecurityLevel(), SecurityLevel::None);
        QCOMPARE(contact->getSecurityLevelForAddress(nullptr), SecurityLevel::None);
        // A later report replaces the earlier one.
        TestControl::setFriendSecurityLevel(contact, Address::parse("sip:ann@pbx"), SecurityLevel::Unsafe);
        // The second report is the stronger one on purpose. Keeping the weakest level makes sense
        // across addresses, but for a single address it would leave it Unsafe for good.
        TestControl::setFriendSecurityLevel(contact, Address::parse("sip:ann@pbx"),
                                            SecurityLevel::EndToEndEncryptedAndVerified);
        QCOMPARE(contact->getSecurityLevelForAddress(Address::parse("sip:ann@pbx")),
                 SecurityLevel::EndToEndEncryptedAndVerified);
        // A contact without any address has nothing to be unsafe about.
        QCOMPARE(Friend::create()->getSecurityLevel(), SecurityLevel::None);
    }
};

// Runs the tests on a QCoreApplication, so no display is needed. The moc include that follows is
// required because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestFriend)
#include "tst_Friend.moc"
