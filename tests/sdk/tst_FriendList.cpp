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
        QCOMPARE(list->addFriend(carol), 0);
        QCOMPARE(list->addFriend(bob), 0);

        auto contact = list->findFriendByAddress(Address::parse(address.toStdString()));
        QCOMPARE(QString::fromStdString(contact ? contact->getName() : std::string()), found);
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
