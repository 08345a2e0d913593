#include "sdk/Address.h"
#include "sdk/Friend.h"
#include "sdk/TestControl.h"

#include <QTest>

using namespace tavrel;

Q_DECLARE_METATYPE(tavrel::SecurityLevel)

// A contact's primary address and picture, and the security levels end-to-end encryption
// reports for its addresses.
class TestFriend : public QObject {
    Q_OBJECT

    // Two addresses: "sip:ann@pbx" (primary) and "sip:1001@pbx".
    static std::shared_ptr<Friend> ann() {
        auto contact = Friend::create();
        contact->addAddress(Address::parse("\"Ann\" <sip:ann@pbx>"));
        contact->addAddress(Address::parse("sip:1001@pbx"));
        return contact;
    }

private slots:
    void primaryAddressAndPhoto() {
        auto contact = Friend::create();
        QVERIFY(contact->getAddress() == nullptr);
        QCOMPARE(contact->getPhoto(), std::string());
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
        QTest::newRow("unsafe is weaker than none")
            << SecurityLevel::Unsafe << SecurityLevel::None << SecurityLevel::Unsafe;
        QTest::newRow("point to point below end to end")
            << SecurityLevel::PointToPointEncrypted << SecurityLevel::EndToEndEncrypted
            << SecurityLevel::PointToPointEncrypted;
        QTest::newRow("an address without a level counts as none")
            << SecurityLevel::EndToEndEncrypted << SecurityLevel::None << SecurityLevel::None;
    }

    void securityLevels() {
        QFETCH(SecurityLevel, annLevel);
        QFETCH(SecurityLevel, numberLevel);
        QFETCH(SecurityLevel, overall);
        auto contact = ann();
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
        QCOMPARE(contact->getSecurityLevel(), SecurityLevel::None);
        QCOMPARE(contact->getSecurityLevelForAddress(nullptr), SecurityLevel::None);
        // A later report replaces the earlier one.
        TestControl::setFriendSecurityLevel(contact, Address::parse("sip:ann@pbx"), SecurityLevel::Unsafe);
        TestControl::setFriendSecurityLevel(contact, Address::parse("sip:ann@pbx"),
                                            SecurityLevel::EndToEndEncryptedAndVerified);
        QCOMPARE(contact->getSecurityLevelForAddress(Address::parse("sip:ann@pbx")),
                 SecurityLevel::EndToEndEncryptedAndVerified);
        // A contact without any address has nothing to be unsafe about.
        QCOMPARE(Friend::create()->getSecurityLevel(), SecurityLevel::None);
    }
};

QTEST_GUILESS_MAIN(TestFriend)
#include "tst_Friend.moc"
