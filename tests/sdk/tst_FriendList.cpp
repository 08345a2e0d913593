#include "sdk/Factory.h"
#include "sdk/FriendList.h"

#include <QTest>

using namespace tavrel;

class TestFriendList : public QObject {
    Q_OBJECT

private slots:
    // The look-up that names an incoming caller: same user, host in any case, same port.
    void findFriendByAddress_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("found"); // the friend's name, empty for none
        QTest::newRow("same address") << "sip:bob@pbx" << "bob";
        QTest::newRow("host in another case") << "sip:bob@PBX" << "bob";
        QTest::newRow("display name and parameters ignored") << "\"Robert\" <sip:bob@pbx;transport=tls>;tag=1" << "bob";
        QTest::newRow("second address of a friend") << "sip:1001@pbx" << "bob";
        QTest::newRow("user in another case") << "sip:Bob@pbx" << "";
        QTest::newRow("other port") << "sip:bob@pbx:5080" << "";
        QTest::newRow("other host") << "sip:bob@otherpbx" << "";
        QTest::newRow("first added wins") << "sip:shared@pbx" << "carol";
        QTest::newRow("password and headers ignored") << "sip:bob:secret@pbx?subject=hi" << "bob";
        QTest::newRow("default port written out") << "sip:bob@pbx:5060" << "";
        QTest::newRow("sip for a sips address") << "sip:dora@[2001:db8::1]:5061" << "dora";
        QTest::newRow("IPv6 host in another case") << "sips:dora@[2001:DB8::1]:5061" << "dora";
        QTest::newRow("number with visual separators") << "tel:+49-30-123-456" << "dora";
        QTest::newRow("number in another form") << "tel:+4930123456;phone-context=example.org" << "dora";
        QTest::newRow("number on a host") << "sip:+4930123456@pbx" << "";
        QTest::newRow("other number") << "tel:+4930123457" << "";
    }
    void findFriendByAddress() {
        QFETCH(QString, address);
        QFETCH(QString, found);
        auto list = FriendList::create();
        auto carol = Friend::create();
        carol->setName("carol");
        carol->addAddress(Address::parse("sip:shared@pbx"));
        auto bob = Friend::create();
        bob->setName("bob");
        bob->addAddress(Address::parse("\"Bobby\" <sip:bob@pbx>"));
        bob->addAddress(Address::parse("sip:1001@pbx"));
        bob->addAddress(Address::parse("sip:shared@pbx"));
        bob->addAddress(nullptr);
        auto dora = Friend::create();
        dora->setName("dora");
        dora->addAddress(Address::parse("sips:dora@[2001:db8::1]:5061"));
        dora->addAddress(Address::parse("tel:+4930123456"));
        QCOMPARE(list->addFriend(carol), 0);
        QCOMPARE(list->addFriend(bob), 0);
        QCOMPARE(list->addFriend(dora), 0);

        const auto asked = Address::parse(address.toStdString());
        QVERIFY(asked);
        auto contact = list->findFriendByAddress(asked);
        QCOMPARE(QString::fromStdString(contact ? contact->getName() : std::string()), found);
        // The same answer as a walk of the contacts in the order added, address by address.
        std::shared_ptr<Friend> walked;
        for (const auto &candidate : list->getFriends()) {
            for (const auto &own : candidate->getAddresses())
                if (!walked && own->weakEqual(asked))
                    walked = candidate;
        }
        QCOMPARE(contact, walked);
    }

    // The look-up follows every change of the contacts and their addresses, at once (inside
    // an edit transaction too), and keeps the order in which the contacts were added.
    void findFriendByAddressFollowsChanges() {
        auto list = FriendList::create();
        auto other = FriendList::create();
        auto ann = Friend::create();
        auto ben = Friend::create();
        const auto shared = Address::parse("sip:desk@pbx");
        const auto found = [&list](const char *uri) { return list->findFriendByAddress(Address::parse(uri)); };
        QCOMPARE(list->addFriend(ann), 0);
        QCOMPARE(list->addFriend(ben), 0);
        QCOMPARE(other->addFriend(ann), 0);
        QVERIFY(!found("sip:desk@pbx"));

        ben->addAddress(shared);
        QCOMPARE(found("sip:desk@pbx"), ben);
        ann->edit();
        ann->setAddress(shared);
        QCOMPARE(found("sip:DESK@pbx"), nullptr);
        QCOMPARE(found("sip:desk@PBX"), ann); // added first, found inside the transaction
        ann->done();
        QCOMPARE(other->findFriendByAddress(shared), ann);

        // An address moved to the front or weakly repeated changes nothing.
        ann->addAddress(Address::parse("sip:ann@pbx"));
        ann->setAddress(Address::parse("sip:ann@pbx;transport=tcp"));
        ann->addAddress(Address::parse("sip:ann@PBX"));
        QCOMPARE(found("sip:ann@pbx"), ann);
        QCOMPARE(found("sip:desk@pbx"), ann);

        ann->removeAddress(Address::parse("sip:desk@pbx;user=phone"));
        QCOMPARE(found("sip:desk@pbx"), ben);
        QVERIFY(!other->findFriendByAddress(shared));
        QCOMPARE(found("sip:ann@pbx"), ann);

        // Removed and added again, a contact comes after those already there.
        ann->addAddress(shared);
        QCOMPARE(found("sip:desk@pbx"), ann);
        QCOMPARE(list->removeFriend(ann), 0);
        QCOMPARE(found("sip:desk@pbx"), ben);
        QVERIFY(!found("sip:ann@pbx"));
        QCOMPARE(other->findFriendByAddress(shared), ann);
        QCOMPARE(list->addFriend(ann), 0);
        QCOMPARE(found("sip:desk@pbx"), ben);
        QCOMPARE(found("sip:ann@pbx"), ann);

        // Changes of a contact out of the list are its own.
        QCOMPARE(list->removeFriend(ben), 0);
        ben->addAddress(Address::parse("sip:ben@pbx"));
        QVERIFY(!found("sip:ben@pbx"));
        QCOMPARE(found("sip:desk@pbx"), ann);
        ben->remove();
        ann->remove();
        QVERIFY(!found("sip:desk@pbx"));
        QVERIFY(!other->findFriendByAddress(shared));
    }

    // A contact saved with a phone number only is the party of a call to that number: when no
    // contact has the address itself, its user part is looked up among the numbers, as dialled
    // digits (separators left out); an address match comes first. The look-up follows the
    // numbers as they change.
    void findFriendByPhoneNumber_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("found"); // the friend's name, empty for none
        QTest::newRow("number written with separators") << "sip:+12125550101@pbx;user=phone" << "ed";
        QTest::newRow("on any host") << "sips:+12125550101@edge.example.org:5061" << "ed";
        QTest::newRow("tel address") << "tel:+12125550101" << "ed";
        QTest::newRow("an address match first") << "sip:+13125550129@pbx" << "gus";
        QTest::newRow("the address elsewhere: the number") << "sip:+13125550129@other" << "fay";
        QTest::newRow("extension") << "sip:201@pbx" << "fay";
        QTest::newRow("other number") << "sip:+12125550102@pbx" << "";
        QTest::newRow("plus missing") << "sip:12125550101@pbx" << "";
        QTest::newRow("user name") << "sip:ed@pbx" << "";
        QTest::newRow("service code") << "sip:*21#@pbx" << "";
        QTest::newRow("too short") << "sip:12@pbx" << "";
    }
    void findFriendByPhoneNumber() {
        QFETCH(QString, address);
        QFETCH(QString, found);
        auto list = FriendList::create();
        auto ed = Friend::create();
        ed->setName("ed");
        ed->addPhoneNumber("+1 (212) 555-0101");
        ed->addPhoneNumber("12");
        auto fay = Friend::create();
        fay->setName("fay");
        fay->addPhoneNumber("+12125550101");
        fay->addPhoneNumber("+1 312 555 0129");
        fay->addPhoneNumber("201");
        fay->addPhoneNumber("*21#");
        auto gus = Friend::create();
        gus->setName("gus");
        gus->addAddress(Address::parse("sip:+13125550129@pbx"));
        QCOMPARE(list->addFriend(ed), 0);
        QCOMPARE(list->addFriend(fay), 0);
        QCOMPARE(list->addFriend(gus), 0);
        const auto contact = list->findFriendByAddress(Address::parse(address.toStdString()));
        QCOMPARE(QString::fromStdString(contact ? contact->getName() : std::string()), found);
    }
    void findFriendByPhoneNumberFollowsChanges() {
        auto list = FriendList::create();
        auto ann = Friend::create();
        auto ben = Friend::create();
        QCOMPARE(list->addFriend(ann), 0);
        QCOMPARE(list->addFriend(ben), 0);
        const auto found = [&list] { return list->findFriendByAddress(Address::parse("sip:+12125550101@pbx")); };
        QVERIFY(!found());
        ben->addPhoneNumberWithLabel(FriendPhoneNumber::create("+1 212-555-0101", "work"));
        QCOMPARE(found(), ben);
        ann->addPhoneNumber("+12125550101");
        QCOMPARE(found(), ann); // added to the list first
        ann->removePhoneNumber("+12125550101");
        QCOMPARE(found(), ben);
        ben->remove();
        QVERIFY(!found());
    }

    void addAndRemove() {
        auto list = FriendList::create();
        auto bob = Friend::create();
        bob->addAddress(Address::parse("sip:bob@pbx"));
        QCOMPARE(list->addFriend(nullptr), -1);
        QCOMPARE(list->addFriend(bob), 0);
        QCOMPARE(list->addFriend(bob), -1);
        QCOMPARE(list->getFriends().size(), size_t(1));
        QVERIFY(!list->findFriendByAddress(nullptr));
        QCOMPARE(list->removeFriend(bob), 0);
        QCOMPARE(list->removeFriend(bob), -1);
        QVERIFY(!list->findFriendByAddress(Address::parse("sip:bob@pbx")));
    }

    // Kept addresses lose their display name: the contact's name is the name, not the
    // name some signalling once carried.
    void addressesAndNumbersAreKept() {
        auto bob = Friend::create();
        bob->addAddress(Address::parse("\"Bobby\" <sip:bob@pbx>"));
        bob->addPhoneNumber("+49 (30) 123-456");
        bob->addPhoneNumber("");
        QCOMPARE(bob->getAddresses().size(), size_t(1));
        QCOMPARE(bob->getAddresses().front()->asString(), std::string("sip:bob@pbx"));
        QCOMPARE(bob->getPhoneNumbers(), std::list<std::string>{"+49 (30) 123-456"});
        QVERIFY(!bob->getVcard());
    }

    void coreHasOneDefaultList() {
        auto core = Factory::get()->createCoreWithConfig(Factory::get()->createConfig(""), nullptr);
        auto list = core->getDefaultFriendList();
        QVERIFY(list);
        QCOMPARE(core->getDefaultFriendList(), list);
        QVERIFY(list->getFriends().empty());
    }
};

QTEST_GUILESS_MAIN(TestFriendList)
#include "tst_FriendList.moc"
