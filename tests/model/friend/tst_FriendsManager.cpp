/*
 * Checks how a FriendsManager keeps its maps of known and unknown contacts and its list of other
 * addresses when the core owner announces a contact. One core model serves the whole class,
 * started in initTestCase and stopped in cleanupTestCase, while each test lambda creates a manager
 * of its own, so no cache entry carries over from one row to the next. The work runs inside inSdk,
 * which hands back plain keys, lists and flags for the comparisons that follow.
 */
#include "app/App.h"
#include "model/core/CoreModel.h"
#include "model/friend/FriendsManager.h"
#include "tests/support/AppProgram.h"
#include "tests/support/CoreModelFixture.h"

#include <QtTest>

using namespace Qt::StringLiterals;

// The address caches, on a manager of their own that follows the real core owner's contact
// announcements in the application's SDK thread.
class TestFriendsManager : public QObject, private CoreModelFixture {
    Q_OBJECT

private:
    // The contact gets this single address, so it is also the one the announcements look for among
    // the addresses without contact.
    std::shared_ptr<tavrel::Friend> makeFriend(const char *uri) {
        auto contact = tavrel::Friend::create();
        contact->addAddress(m_core->interpretUrl(uri, false));
        return contact;
    }
    std::shared_ptr<const tavrel::Address> address(const char *uri) { return m_core->interpretUrl(uri, false); }

private slots:
    void initTestCase() {
        // If this fails, Qt Test runs none of the test functions, so they can rely on m_core and
        // m_model.
        QVERIFY(startCoreModel(u"rurufriendsmanager"_s, "[ui]\nrc_version=10\n"));
    }
    void cleanupTestCase() { stopCoreModel(); }

    // What each announcement removes: one key per map (the first in key order whose value is
    // the contact) and the contact's default address from the addresses without contact.
    void announcements_data() {
        QTest::addColumn<QString>("announcement");
        QTest::addColumn<QStringList>("known");
        QTest::addColumn<QStringList>("unknown");
        QTest::addColumn<QStringList>("others");
        QTest::newRow("updated") << u"updated"_s << QStringList{u"sip:b@example.org"_s} << QStringList{u"sip:d@example.org"_s}
                                 << QStringList{u"sip:z@example.org"_s};
        QTest::newRow("removed") << u"removed"_s << QStringList{u"sip:b@example.org"_s} << QStringList{u"sip:d@example.org"_s}
                                 << QStringList{u"sip:z@example.org"_s};
        // A new contact leaves the known map whole: both a and b stay, while c still goes from the
        // unknown map and a from the other addresses.
        QTest::newRow("created") << u"created"_s << QStringList{u"sip:a@example.org"_s, u"sip:b@example.org"_s}
                                 << QStringList{u"sip:d@example.org"_s} << QStringList{u"sip:z@example.org"_s};
    }
    void announcements() {
        QFETCH(QString, announcement);
        QFETCH(QStringList, known);
        QFETCH(QStringList, unknown);
        QFETCH(QStringList, others);
        const QList<QStringList> got = inSdk([&] {
            auto manager = FriendsManager::create(nullptr);
            auto contact = makeFriend("sip:a@example.org");
            // Key b goes in before a on purpose. The update and removal rows expect b to be left,
            // so a was dropped for being first in key order, not first inserted.
            manager->appendKnownFriend(address("sip:b@example.org"), contact);
            manager->appendKnownFriend(address("sip:a@example.org"), contact);
            manager->appendUnknownFriend(address("sip:c@example.org"), contact);
            manager->appendUnknownFriend(address("sip:d@example.org"), contact);
            manager->appendOtherAddress(u"sip:a@example.org"_s);
            manager->appendOtherAddress(u"sip:z@example.org"_s);
            if (announcement == u"updated"_s)
                emit m_model->friendUpdated(contact);
            else if (announcement == u"removed"_s)
                emit m_model->friendRemoved(contact);
            else
                emit m_model->friendCreated(contact);
            // Read straight after the emit, in the same lambda: the manager must have done its
            // removals by the time emit returns. With a queued connection the lists would still be
            // unchanged here.
            return QList<QStringList>{manager->getKnownFriends().keys(), manager->getUnknownFriends().keys(),
                                      manager->getOtherAddresses()};
        });
        QCOMPARE(got.at(0), known);
        QCOMPARE(got.at(1), unknown);
        QCOMPARE(got.at(2), others);
    }

    // Keys are exact: letter case makes another key; a present key keeps its first contact.
    void keys() {
        const QList<bool> got = inSdk([&] {
            auto manager = FriendsManager::create(nullptr);
            auto first = makeFriend("sip:Ann@example.org");
            auto second = makeFriend("sip:ann@example.org");
            manager->appendKnownFriend(address("sip:Ann@example.org"), first);
            manager->appendKnownFriend(address("sip:Ann@example.org"), second);
            manager->appendOtherAddress(u"sip:x@example.org"_s);
            manager->appendOtherAddress(u"sip:x@example.org"_s);
            // The second flag is expected false although the contact named second owns the
            // lower-case address: a key comes from the address passed to appendKnownFriend, not
            // from the contact's own addresses.
            return QList<bool>{manager->getKnownFriendAtKey(u"sip:Ann@example.org"_s) == first,
                               manager->isInKnownFriends(u"sip:ann@example.org"_s),
                               manager->getUnknownFriendAtKey(u"sip:none@example.org"_s) == nullptr,
                               manager->getOtherAddresses().size() == 1};
        });
        QCOMPARE(got, (QList<bool>{true, false, true, true}));
    }
};

int main(int argc, char *argv[]) {
    return runWithApp<TestFriendsManager>(argc, argv);
}

#include "tst_FriendsManager.moc"
