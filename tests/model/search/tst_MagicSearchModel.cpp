#include "app/App.h"
#include "model/core/CoreModel.h"
#include "model/friend/FriendsManager.h"
#include "model/search/MagicSearchModel.h"
#include "model/tool/ToolModel.h"
#include "tests/support/CoreModelFixture.h"
#include "tests/support/StopCases.h"
#include "tool/Utils.h"
#include "tool/thread/Thread.h"

#include "sdk/LdapParams.h"
#include "sdk/TestControl.h"

#include <QTcpServer>
#include <QtTest>
#include <atomic>

using namespace Qt::StringLiterals;

// The contact search model over the real core owner and the simulated SDK's search, in the
// application's SDK thread; the caches it fills are the process-wide ones.
class TestMagicSearchModel : public QObject, private CoreModelFixture {
    Q_OBJECT

private:
    std::shared_ptr<tavrel::Friend> makeFriend(const char *name, const char *uri, const char *number = nullptr) {
        auto contact = tavrel::Friend::create();
        contact->setName(name);
        if (uri)
            contact->addAddress(m_core->interpretUrl(uri, false));
        if (number)
            contact->addPhoneNumber(number);
        return contact;
    }

private slots:
    void initTestCase() {
        QVERIFY(startCoreModel(u"rurumagicsearch"_s,
                               "[proxy_0]\nreg_identity=sip:alice@example.org\n"
                               "reg_proxy=sip:example.org;transport=tls\nreg_sendregister=0\n[ui]\nrc_version=10\n"));
        inSdk([&] {
            m_core->addRemoteContactDirectory(tavrel::RemoteContactDirectory::create(
                tavrel::RemoteContactDirectory::Type::Ldap, "ldaps://directory.example.com"));
        });
    }
    void cleanupTestCase() { stopCoreModel(); }
    void cleanup() {
        inSdk([&] {
            tavrel::TestControl::setDirectoryContacts(m_core, {});
            const auto ldap = ToolModel::getLdapFriendList();
            for (const auto &contact : ldap->getFriends())
                ldap->removeFriend(contact);
        });
        waitSdkIdle();
    }

    // Listing everything reaches LDAP only when LDAP contacts are synchronised, and CardDAV is
    // never asked for a text shorter than its minimum; other bits pass.
    void sourceFlags_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("syncLdap");
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("expected");
        const int all = 1 | 4 | 128;
        QTest::newRow("empty, sync off, min 3") << QString() << false << 3 << 1;
        QTest::newRow("empty, sync on, min 0") << QString() << true << 0 << all;
        QTest::newRow("star, sync off, min 0") << u"*"_s << false << 0 << (1 | 128);
        QTest::newRow("two letters, min 3") << u"ab"_s << false << 3 << (1 | 4);
        QTest::newRow("three letters, min 3") << u"abc"_s << false << 3 << all;
        QTest::newRow("negative minimum") << QString() << false << -1 << (1 | 128);
    }
    void sourceFlags() {
        QFETCH(QString, filter);
        QFETCH(bool, syncLdap);
        QFETCH(int, minimum);
        QFETCH(int, expected);
        QCOMPARE(MagicSearchModel::adjustedSourceFlags(filter, 1 | 4 | 128, syncLdap, minimum), expected);
    }

    // The limit switches limited search on and off, announced only when it changes; the
    // filter is kept in lower case and "*" is passed on as an empty filter.
    void limitAndFilter() {
        const QStringList got = inSdk([&] {
            QStringList out;
            auto search = m_core->createMagicSearch();
            search->setLimitedSearch(true);
            auto model = Utils::makeQObject_ptr<MagicSearchModel>(search);
            QObject::connect(model.get(), &MagicSearchModel::maxResultsChanged, model.get(),
                             [&out](int n) { out << u"max:%1"_s.arg(n); });
            model->search(u"BoB"_s, 1, TavrelEnums::MagicSearchAggregation::Friend, 0);
            out << model->getLastSearch() << QString::number(model->getMaxResults());
            model->search(u"*"_s, 1, TavrelEnums::MagicSearchAggregation::Friend, -1);
            model->search(u"*"_s, 1, TavrelEnums::MagicSearchAggregation::Friend, 50);
            model->search(u"*"_s, 1, TavrelEnums::MagicSearchAggregation::Friend, 50);
            out << model->getLastSearch() << QString::number(model->getMaxResults());
            return out;
        });
        QCOMPARE(got, (QStringList{u"max:0"_s, u"bob"_s, u"-1"_s, u"max:50"_s, u"*"_s, u"50"_s}));
    }

    // A limited search delivers at most the limit; results reach the signal, and contacts found
    // with an address are cached as unknown and leave the addresses without contact. (Found in
    // CardDAV: an LDAP contact is announced as created when it joins "ldap_friends", which
    // drops its unknown entry again.)
    void resultsFillCaches() {
        const auto book = inSdk([&] {
            auto directory = tavrel::RemoteContactDirectory::create(tavrel::RemoteContactDirectory::Type::CardDav,
                                                                    "https://dav.example.com/");
            m_core->addRemoteContactDirectory(directory);
            return directory;
        });
        auto model = inSdk([&] {
            std::list<std::shared_ptr<tavrel::Friend>> found;
            for (int i = 0; i < 5; ++i)
                found.push_back(makeFriend("Dir", QStringLiteral("sip:dir%1@example.org").arg(i).toUtf8().constData()));
            tavrel::TestControl::setDirectoryContacts(m_core, found);
            FriendsManager::getInstance()->appendOtherAddress(u"sip:dir0@example.org"_s);
            return Utils::makeQObject_ptr<MagicSearchModel>(m_core->createMagicSearch());
        });
        QList<int> counts;
        inSdk([&] {
            QObject::connect(model.get(), &MagicSearchModel::searchResultsReceived, model.get(),
                             [&counts](const auto &results) { counts << int(results.size()); });
            model->search(u"dir"_s, 128, TavrelEnums::MagicSearchAggregation::Friend, 3);
        });
        QTRY_COMPARE(inSdk([&] { return counts.size(); }), 1);
        QCOMPARE(inSdk([&] { return counts.first(); }), 3);
        QVERIFY(inSdk([&] { return FriendsManager::getInstance()->isInUnknownFriends(u"sip:dir0@example.org"_s); }));
        QVERIFY(!inSdk([&] { return FriendsManager::getInstance()->isInOtherAddresses(u"sip:dir0@example.org"_s); }));
        QVERIFY(!inSdk([&] { return FriendsManager::getInstance()->isInUnknownFriends(u"sip:dir4@example.org"_s); }));
        inSdk([&] {
            model.reset();
            m_core->removeRemoteContactDirectory(book);
        });
    }

    // LDAP contacts go into "ldap_friends": a new one is added and announced once, one sharing
    // an address or a number replaces the held one silently, the same object changes nothing,
    // and a contact of "app_friends" stays out.
    void ldapMerge() {
        const QStringList got = inSdk([&] {
            QStringList out;
            auto ldap = ToolModel::getLdapFriendList();
            auto model = Utils::makeQObject_ptr<MagicSearchModel>(m_core->createMagicSearch());
            int created = 0;
            const auto counter = QObject::connect(m_model.get(), &CoreModel::friendCreated, m_model.get(),
                                                  [&created](const auto &) { ++created; });
            auto first = makeFriend("First", "sip:merge@example.org");
            model->updateFriendListWithFriend(first, ldap);
            model->updateFriendListWithFriend(first, ldap);
            auto sameAddress = makeFriend("Same address", "sip:merge@example.org");
            model->updateFriendListWithFriend(sameAddress, ldap);
            auto withNumber = makeFriend("Number", nullptr, "+4930999");
            model->updateFriendListWithFriend(withNumber, ldap);
            auto sameNumber = makeFriend("Same number", nullptr, "+4930999");
            model->updateFriendListWithFriend(sameNumber, ldap);
            out << QString::number(created);
            for (const auto &contact : ldap->getFriends())
                out << QString::fromStdString(contact->getName());
            QObject::disconnect(counter);
            for (const auto &contact : ldap->getFriends())
                ldap->removeFriend(contact);
            return out;
        });
        QCOMPARE(got, (QStringList{u"2"_s, u"Same address"_s, u"Same number"_s}));
    }

    // Found through LDAP, a contact of "app_friends" is cached but not copied into "ldap_friends".
    void appFriendStaysOut() {
        auto app = inSdk([&] { return ToolModel::getAppFriendList(); });
        auto mine = inSdk([&] {
            auto contact = makeFriend("Mine", "sip:mine@example.org");
            app->addFriend(contact);
            tavrel::TestControl::setDirectoryContacts(m_core, {contact});
            return contact;
        });
        auto model = inSdk([&] { return Utils::makeQObject_ptr<MagicSearchModel>(m_core->createMagicSearch()); });
        int answers = 0;
        inSdk([&] {
            QObject::connect(model.get(), &MagicSearchModel::searchResultsReceived, model.get(), [&answers] { ++answers; });
            model->search(u"mine"_s, 4, TavrelEnums::MagicSearchAggregation::Friend, -1);
        });
        QTRY_COMPARE(inSdk([&] { return answers; }), 1);
        QVERIFY(!inSdk([&] { return ToolModel::friendIsInFriendList(ToolModel::getLdapFriendList(), mine); }));
        QVERIFY(inSdk([&] { return FriendsManager::getInstance()->isInUnknownFriends(u"sip:mine@example.org"_s); }));
        inSdk([&] {
            mine->remove();
            model.reset();
        });
    }
};

// A search still waiting for its directory when the core stops, as it does when the
// application quits: the search model either stays with its owner on the GUI side past the
// stop, or goes just before it. Each case runs a core owner of its own in a thread of its own.
// The directory is a loopback port that takes the connection and never answers, so the LDAP
// search is still running off the SDK thread when the stop comes. What the user relies on: no
// crash, no answer delivered once the core has stopped, and the model, its SDK search and the
// directory's search thread all go.
class TestMagicSearchModelStop : public QObject, private CoreModelFixture {
    Q_OBJECT

    QTcpServer m_silentDirectory;

private slots:
    void initTestCase() { QVERIFY(m_silentDirectory.listen(QHostAddress::LocalHost)); }
    void init() {
        QVERIFY(startOwnSdkThread(u"rurusearchmodelstop"_s));
    }
    void cleanup() { QVERIFY(endOwnSdkThread()); }

    void searchWaitingForItsDirectory_data() {
        QTest::addColumn<bool>("modelStays");
        QTest::newRow("model kept past the stop") << true;
        QTest::newRow("model released just before the stop") << false;
    }
    void searchWaitingForItsDirectory() {
        QFETCH(bool, modelStays);
        std::atomic<int> answers{0};
        std::weak_ptr<tavrel::MagicSearch> search;
        auto model = inSdk([&] {
            auto params = tavrel::LdapParams::create();
            params->setServer("ldap://127.0.0.1:" + std::to_string(m_silentDirectory.serverPort()));
            params->setEnabled(true);
            auto directory = tavrel::RemoteContactDirectory::createLdap(params);
            directory->setTimeout(2);
            directory->setMinCharacters(0);
            m_core->addRemoteContactDirectory(directory);
            auto sdkSearch = m_core->createMagicSearch();
            search = sdkSearch;
            auto made = Utils::makeQObject_ptr<MagicSearchModel>(sdkSearch);
            QObject::connect(made.get(), &MagicSearchModel::searchResultsReceived, made.get(),
                             [&answers] { ++answers; });
            made->search(u"mar"_s, int(TavrelEnums::MagicSearchSource::LdapServers),
                         TavrelEnums::MagicSearchAggregation::Friend, -1);
            return made;
        });
        // The directory has the connection: the search waits for its answer.
        QVERIFY(m_silentDirectory.waitForNewConnection(20000));
        if (!modelStays)
            inSdk([&] { model.reset(); });
        QVERIFY(stopOwnThread());
        QCOMPARE(answers.load(), 0);
        model.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(search.expired());
        QTRY_VERIFY(m_ownModel.expired());
        QCOMPARE(answers.load(), 0);
        while (QTcpSocket *socket = m_silentDirectory.nextPendingConnection())
            delete socket;
    }
};

int main(int argc, char *argv[]) {
    return runStopCasesFirst<TestMagicSearchModelStop, TestMagicSearchModel>(argc, argv);
}

#include "tst_MagicSearchModel.moc"
