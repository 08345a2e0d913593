// Starring numbers on the SDK's contacts: which contacts a star touches, the minimal contact
// and its roll-back, the history favourite over the cached favourite keys, and a contact's star.
#include "model/dnd/FavoriteSnapshot.h"
#include "model/dnd/FavoriteStar.h"
#include "model/dnd/HistoryFavorite.h"

#include "sdk/Factory.h"
#include "tests/support/TestSupport.h"

#include <QTest>

using namespace Qt::StringLiterals;
using FavoriteStar::StarStatus;

namespace {
std::shared_ptr<tavrel::Friend> contactWith(const std::shared_ptr<tavrel::FriendList> &list, const std::string &name,
                                            const std::string &number, bool starred = false) {
    auto contact = tavrel::Friend::create();
    contact->setName(name);
    contact->addPhoneNumber(number);
    contact->setStarred(starred);
    list->addFriend(contact);
    return contact;
}
} // namespace

class TestFavoriteStar : public QObject {
    Q_OBJECT

    std::shared_ptr<tavrel::Core> m_core;
    std::shared_ptr<tavrel::FriendList> m_second;
    std::shared_ptr<tavrel::FriendList> m_app;
    FavoriteStar::SdkContactBookPort::ListFactory appList() {
        return [this] { return m_app; };
    }
    static QStringList names(const std::shared_ptr<tavrel::FriendList> &list) {
        QStringList out;
        for (const auto &contact : list->getFriends())
            out << QString::fromStdString(contact->getName()) + (contact->getStarred() ? u"*"_s : QString());
        return out;
    }

private slots:
    void init() {
        m_core = tavrel::Factory::get()->createCoreWithConfig(nullptr, nullptr);
        m_second = m_core->createFriendList();
        m_second->setDisplayName("second");
        m_core->addFriendList(m_second);
        m_app = m_core->createFriendList();
        m_app->setDisplayName("app_friends");
        m_core->addFriendList(m_app);
        Dnd::invalidateFavoriteSnapshot();
    }

    // Starring a number two contacts carry stars the first found (list order), unstarring
    // clears both; a number no contact carries unstars to nothing; a text without digits
    // never reaches the contact book.
    void starsTheContactsCarryingTheNumber() {
        contactWith(m_second, "Ann work", "+44 20 7946 0001");
        contactWith(m_core->getDefaultFriendList(), "Ann home", "020 7946 0001");
        contactWith(m_core->getDefaultFriendList(), "Bob", "020 7946 0002");
        FavoriteStar::SdkContactBookPort port(m_core, appList());
        auto r = FavoriteStar::setFavorite(port, u"sip:+442079460001@pbx"_s, true, u"GB"_s);
        QCOMPARE(int(r.status), int(StarStatus::StarredExisting));
        QCOMPARE(r.changedIds.size(), 1);
        QVERIFY(r.starredAfter);
        QCOMPARE(names(m_core->getDefaultFriendList()), (QStringList{u"Ann home*"_s, u"Bob"_s}));
        QCOMPARE(names(m_second), QStringList{u"Ann work"_s});
        // Starring again counts as a change.
        QCOMPARE(int(FavoriteStar::setFavorite(port, u"02079460001"_s, true, u"GB"_s).status), int(StarStatus::StarredExisting));

        m_second->getFriends().front()->setStarred(true);
        r = FavoriteStar::setFavorite(port, u"020 7946 0001"_s, false, u"GB"_s);
        QCOMPARE(int(r.status), int(StarStatus::Unstarred));
        QCOMPARE(r.changedIds.size(), 2);
        QCOMPARE(r.contactId, r.changedIds.first());
        QVERIFY(!r.starredAfter);
        QCOMPARE(names(m_second), QStringList{u"Ann work"_s});

        r = FavoriteStar::setFavorite(port, u"0161 496 0000"_s, false, u"GB"_s);
        QCOMPARE(int(r.status), int(StarStatus::Unstarred));
        QVERIFY(r.changedIds.isEmpty() && r.contactId.isEmpty());
        r = FavoriteStar::setFavorite(port, u"sip:anonymous@anonymous.invalid"_s, true, u"GB"_s);
        QCOMPARE(int(r.status), int(StarStatus::NotANumber));
        QVERIFY(m_app->getFriends().empty());
    }

    void minimalContact_data() {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("digits");
        QTest::addColumn<QString>("address");
        QTest::newRow("typed number") << u"020 7946 0009"_s << u"02079460009"_s << QString();
        QTest::newRow("SIP address keeps its address")
            << u"\"Caller\" <sip:+442079460009@pbx.example.com;user=phone>"_s << u"+442079460009"_s
            << u"sip:+442079460009@pbx.example.com"_s;
    }
    // A number nobody carries gets a starred contact of its own in the factory's list, named
    // as the number is shown, with its dial digits and, for a SIP address, the address.
    void minimalContact() {
        QFETCH(QString, number);
        QFETCH(QString, digits);
        QFETCH(QString, address);
        FavoriteStar::SdkContactBookPort port(m_core, appList());
        const auto r = FavoriteStar::setFavorite(port, number, true, u"GB"_s);
        QCOMPARE(int(r.status), int(StarStatus::CreatedContact));
        QVERIFY(r.starredAfter);
        QCOMPARE(m_app->getFriends().size(), size_t(1));
        const auto contact = m_app->getFriends().front();
        QCOMPARE(port.contact(r.contactId), contact);
        QVERIFY(contact->getStarred());
        QCOMPARE(QString::fromStdString(contact->getName()), u"020 7946 0009"_s);
        QCOMPARE(QString::fromStdString(contact->getVcard()->getFullName()), u"020 7946 0009"_s);
        QCOMPARE(contact->getPhoneNumbers(), std::list<std::string>{digits.toStdString()});
        QCOMPARE(contact->getAddress() ? QString::fromStdString(contact->getAddress()->asStringUriOnly()) : QString(), address);
        QCOMPARE(m_app->subscriptionUpdates(), 1);
    }

    void minimalContactFails_data() {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("warning");
        QTest::newRow("no list") << u"no list"_s << QString();
        QTest::newRow("add refused") << u"refused"_s << u"[Favorites] minimal contact not saved, addFriend status 2"_s;
        QTest::newRow("added elsewhere")
            << u"elsewhere"_s
            << u"[Favorites] minimal contact failed post-add validation; missing list membership rollback not needed"_s;
        QTest::newRow("kept without its star")
            << u"unstarred"_s << u"[Favorites] minimal contact failed post-add validation; missing star rollback verified"_s;
    }
    // Nothing half-made stays behind: no contact is left starred or in the list, and the
    // number does not count as starred.
    void minimalContactFails() {
        QFETCH(QString, failure);
        QFETCH(QString, warning);
        LogCapture logs;
        auto other = m_core->createFriendList();
        FavoriteStar::SdkContactBookPort::AddFriend add;
        if (failure == u"refused"_s)
            add = [](const auto &, const auto &) { return int(tavrel::FriendList::Status::InvalidFriend); };
        else if (failure == u"elsewhere"_s)
            add = [other](const auto &, const auto &contact) { return other->addFriend(contact); };
        else if (failure == u"unstarred"_s)
            add = [](const auto &list, const auto &contact) {
                // The SDK keeps the contact but drops its star on the way in.
                const int status = list->addFriend(contact);
                contact->setStarred(false);
                return status;
            };
        FavoriteStar::SdkContactBookPort port(m_core, failure == u"no list"_s ? FavoriteStar::SdkContactBookPort::ListFactory(
                                                                                    [] { return nullptr; })
                                                                              : appList(),
                                              nullptr, add);
        const auto r = FavoriteStar::setFavorite(port, u"020 7946 0009"_s, true, u"GB"_s);
        QCOMPARE(int(r.status), int(StarStatus::Failed));
        QVERIFY(!r.starredAfter);
        QVERIFY(r.changedIds.isEmpty());
        QVERIFY(m_app->getFriends().empty());
        for (const auto &contact : other->getFriends())
            QVERIFY(!contact->getStarred());
        if (!warning.isEmpty())
            QCOMPARE(logs.count(QtWarningMsg, warning), 1);
    }

    // The history favourite reads the cached keys, which a change through it makes stale;
    // with an excluded contact (one being removed) the keys are read afresh without it.
    void historyFavourite() {
        const Dnd::HistoryFavorite favorite(u"sip:02079460001@pbx"_s, u"GB"_s);
        QVERIFY(favorite.canFavorite());
        QVERIFY(!Dnd::HistoryFavorite(u"sip:pbx.example.com"_s, u"GB"_s).canFavorite());
        QVERIFY(!favorite.read(m_core, nullptr));
        auto ann = contactWith(m_core->getDefaultFriendList(), "Ann", "+44 20 7946 0001");
        QVERIFY(!favorite.read(m_core, nullptr)); // the snapshot was not made stale
        QList<bool> announced;
        const auto announce = [&](const std::shared_ptr<tavrel::Friend> &, bool created) { announced << created; };
        auto r = favorite.write(m_core, appList(), true, announce);
        QCOMPARE(int(r.status), int(StarStatus::StarredExisting));
        QCOMPARE(announced, QList<bool>{false});
        QVERIFY(favorite.read(m_core, nullptr));
        QVERIFY(!favorite.read(m_core, ann)); // being removed: no longer counts
        // Unstarring a number no contact carries changes nothing and announces nothing.
        const int before = Dnd::favoriteSnapshotInvalidations();
        r = Dnd::HistoryFavorite(u"0161 496 0000"_s, u"GB"_s).write(m_core, appList(), false, announce);
        QCOMPARE(int(r.status), int(StarStatus::Unstarred));
        QCOMPARE(Dnd::favoriteSnapshotInvalidations(), before);
        QCOMPARE(announced.size(), 1);
        // A contact starred directly.
        Dnd::setContactStarred(ann, false, announce);
        QVERIFY(!favorite.read(m_core, nullptr));
        QCOMPARE(announced, (QList<bool>{false, false}));
        Dnd::setContactStarred(nullptr, true, announce);
        QCOMPARE(announced.size(), 2);
        QCOMPARE(Dnd::favoriteSnapshotInvalidations(), before + 1);
    }

    // The keys are kept per core and country; numbers reduce to each key once.
    void snapshotKeys() {
        auto ann = contactWith(m_core->getDefaultFriendList(), "Ann", "020 7946 0001", true);
        ann->addPhoneNumber("+44 20 7946 0001");
        ann->addPhoneNumber("sip:pbx.example.com");
        ann->addAddress(m_core->interpretUrl("sip:0161496000@pbx", false));
        m_second->addFriend(ann); // in two lists: listed once
        contactWith(m_second, "Empty", "", true);
        QCOMPARE(Dnd::favoriteNumbersOf(m_core, nullptr),
                 (QStringList{u"020 7946 0001"_s, u"+44 20 7946 0001"_s, u"sip:pbx.example.com"_s, u"sip:0161496000@pbx"_s}));
        QCOMPARE(Dnd::favoriteKeysSnapshot(m_core, u"GB"_s), (QStringList{u"+442079460001"_s, u"+44161496000"_s}));
        QCOMPARE(Dnd::favoriteKeysSnapshot(m_core, QString()), (QStringList{u"02079460001"_s, u"+442079460001"_s, u"0161496000"_s}));
        ann->setStarred(false); // not announced: the cache still holds the keys
        QCOMPARE(Dnd::favoriteKeysSnapshot(m_core, QString()).size(), 3);
        Dnd::invalidateFavoriteSnapshot();
        QCOMPARE(Dnd::favoriteKeysSnapshot(m_core, QString()), QStringList());
    }

    void vcardText() {
        QCOMPARE(FavoriteStar::vcardText(u"Lee, Ann; x\\y\r\nz"_s), u"Lee\\, Ann\\; x\\\\y z"_s);
    }
};

QTEST_GUILESS_MAIN(TestFavoriteStar)
#include "tst_FavoriteStar.moc"
