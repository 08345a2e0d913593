#include "app/App.h"
#include "core/search/MagicSearchList.h"
#include "core/search/MagicSearchProxy.h"
#include "model/core/CoreModel.h"
#include "model/tool/ToolModel.h"
#include "model/friend/FriendsManager.h"
#include "tests/core/search/MagicSearchProxyStopCases.h"
#include "tests/core/search/SearchRows.h"
#include "tests/support/CoreModelFixture.h"
#include "tests/support/StopCases.h"
#include "tests/support/SdkGate.h"
#include "tests/support/TestSupport.h"
#include "tool/thread/Thread.h"

#include "sdk/PresenceModel.h"
#include "sdk/TestControl.h"
#include "tool/Utils.h"

#include <QAbstractItemModelTester>
#include <QJSEngine>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <algorithm>
#include <QDeadlineTimer>
#include <QPointer>
#include <memory>
#include <optional>
#include <QtTest>

using namespace Qt::StringLiterals;

// The contact search list and its views over the real core owner and the simulated SDK search.
// The contacts of each case are in "app_friends" (stored) or given by a directory (suggestions).
class TestMagicSearchProxy : public QObject, private CoreModelFixture {
    Q_OBJECT

private:
    std::unique_ptr<LogCapture> m_logs;
    std::shared_ptr<tavrel::Friend> makeFriend(const char *name, const char *uri, bool stored, bool starred = false) {
        return inSdk([&] {
            auto contact = tavrel::Friend::create();
            contact->setName(name);
            contact->createVcard(name);
            contact->addAddress(m_core->interpretUrl(uri, false));
            contact->setStarred(starred);
            if (stored)
                ToolModel::getAppFriendList()->addFriend(contact);
            return contact;
        });
    }

    bool search(MagicSearchProxy &proxy, const QString &text) {
        QSignalSpy processed(&proxy, &MagicSearchProxy::resultsProcessed);
        proxy.setSearchText(text);
        return processed.wait();
    }

    void clearContacts() {
        inSdk([&] {
            for (const auto &list : {ToolModel::getAppFriendList(), ToolModel::getLdapFriendList()})
                for (const auto &contact : list->getFriends())
                    contact->remove();
            tavrel::TestControl::setDirectoryContacts(m_core, {});
        });
    }

    // Contacts "<name> 0" to "<name> count-1" in the application's own list, each with the
    // address sip:<user>N@example.org.
    void addNumberedContacts(const std::string &name, const std::string &user, int count) {
        inSdk([&] {
            for (int i = 0; i < count; ++i) {
                auto contact = tavrel::Friend::create();
                const std::string numbered = name + " " + std::to_string(i);
                contact->setName(numbered);
                contact->createVcard(numbered);
                contact->addAddress(m_core->interpretUrl("sip:" + user + std::to_string(i) + "@example.org", false));
                ToolModel::getAppFriendList()->addFriend(contact);
            }
        });
    }

private slots:
    void initTestCase() {
        QVERIFY(startCoreModel(u"rurumagicsearchproxy"_s,
                               "[proxy_0]\nreg_identity=sip:alice@example.org\n"
                               "reg_proxy=sip:example.org;transport=tls\nreg_sendregister=0\n[ui]\nrc_version=10\n"));
        inSdk([&] {
            m_core->addRemoteContactDirectory(tavrel::RemoteContactDirectory::create(
                tavrel::RemoteContactDirectory::Type::Ldap, "ldaps://directory.example.com"));
        });
    }
    void cleanupTestCase() { stopCoreModel(); }
    void init() { m_logs = std::make_unique<LogCapture>(); }
    void cleanup() {
        clearContacts();
        waitSdkIdle();
        // A row's handle is no text, as the tester's rules for the display role expect; its
        // structural findings fail the case.
        QStringList faults;
        for (const QString &line : m_logs->lines())
            if (line.contains(u"FAIL!"_s) && !line.contains(u"canConvert<QString>"_s) &&
                !line.contains(u"Compared values"_s))
                faults << line;
        m_logs.reset();
        QCOMPARE(faults, QStringList());
    }

    // Each filter type selects its rows; stored contacts sort before suggestions, then by name
    // in lower case, a name equal to the search text first.
    void filterAndSort_data() {
        QTest::addColumn<int>("filterType");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        using P = MagicSearchProxy;
        QTest::newRow("none") << int(P::None) << u"b"_s << QStringList{};
        QTest::newRow("favourites") << int(P::Favorites) << u"b"_s << QStringList{u"Bob"_s};
        QTest::newRow("app") << int(P::App) << u"b"_s << QStringList{u"alice bob"_s, u"Bob"_s};
        QTest::newRow("ldap") << int(P::Ldap) << u"b"_s << QStringList{u"Dir Carol"_s};
        QTest::newRow("other") << int(P::Other) << u"b"_s << QStringList{};
        QTest::newRow("favourites and ldap") << int(P::Favorites | P::Ldap) << u"b"_s << QStringList{};
        QTest::newRow("stored before directory") << int(P::App | P::Ldap | P::CardDAV) << u"b"_s
                                                 << QStringList{u"alice bob"_s, u"Bob"_s, u"Dir Carol"_s};
        QTest::newRow("name equal to the text first") << int(P::App) << u"bob"_s << QStringList{u"Bob"_s, u"alice bob"_s};
        QTest::newRow("text with capitals") << int(P::App) << u"Bob"_s << QStringList{u"alice bob"_s, u"Bob"_s};
    }
    void filterAndSort() {
        QFETCH(int, filterType);
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        makeFriend("Bob", "sip:bob@example.org", true, true);
        makeFriend("alice bob", "sip:alice.bob@example.org", true);
        auto carol = makeFriend("Dir Carol", "sip:carolb@example.org", false);
        inSdk([&] {
            tavrel::TestControl::setDirectoryContacts(m_core, {carol});
        });
        MagicSearchProxy proxy;
        QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Warning);
        proxy.setSourceFlags(1 | 4);
        proxy.setFilterType(filterType);
        QTRY_VERIFY(proxy.getList()->isInitialized());
        QVERIFY(search(proxy, text));
        QCOMPARE(rowNames(&proxy), expected);
    }

    // Several views share one list: the driving proxy searches, each section filters it, and
    // a section hides what another one shows.
    void sharedListAndHideList() {
        makeFriend("Fav", "sip:fav@example.org", true, true);
        makeFriend("Plain", "sip:plain@example.org", true);
        MagicSearchProxy driver;
        MagicSearchProxy favourites;
        MagicSearchProxy contacts;
        QAbstractItemModelTester tester(&contacts, QAbstractItemModelTester::FailureReportingMode::Warning);
        favourites.setParentProxy(&driver);
        contacts.setParentProxy(&driver);
        favourites.setFilterType(MagicSearchProxy::Favorites);
        contacts.setFilterType(MagicSearchProxy::App);
        contacts.setHideListProxy(&favourites);
        QTRY_VERIFY(driver.getList()->isInitialized());
        QVERIFY(search(driver, u"*"_s));
        QCOMPARE(driver.rowCount(), 0);
        QCOMPARE(rowNames(&favourites), QStringList{u"Fav"_s});
        QCOMPARE(rowNames(&contacts), QStringList{u"Plain"_s});
        // Unstarred, Fav leaves the favourites and shows in the contacts again.
        auto *favCore = driver.getList()->findFriendByAddress(u"sip:fav@example.org"_s).data();
        QVERIFY(favCore);
        // Asked through the row a view holds, as the star button is.
        const auto favReader = readerOf(&favourites, favCore);
        QVERIFY(favReader);
        QSignalSpy starred(favCore, &FriendCore::starredChanged);
        emit favCore->lSetStarred(false);
        QVERIFY(starred.wait());
        QTRY_COMPARE(favourites.rowCount(), 0);
        QTRY_COMPARE(rowNames(&contacts), (QStringList{u"Fav"_s, u"Plain"_s}));
        QCOMPARE(favourites.rowCount(), 0);
        // A lookup answers for a hidden contact, while its row there is -1.
        std::unique_ptr<FriendGui> found(favourites.findFriendByAddress(u"sip:fav@example.org"_s));
        QVERIFY(found);
        QCOMPARE(favourites.findFriendIndexByAddress(u"sip:fav@example.org"_s), -1);
        QCOMPARE(contacts.findFriendIndexByAddress(u"sip:FAV@example.org"_s), -1);
    }

    // Sections over one list narrowed and widened together: each shows its own rows after
    // every answer, whether the answer takes a later row of it, all of its rows, none of them
    // while it takes rows of another section, or brings others in.
    void sectionsNarrowedTogether() {
        makeFriend("Kim Fav", "sip:kimfav@example.org", true, true);
        makeFriend("Lee Fav", "sip:leefav@example.org", true, true);
        makeFriend("Kim One", "sip:kimone@example.org", true);
        makeFriend("Kim Two", "sip:kimtwo@example.org", true);
        makeFriend("Lee One", "sip:leeone@example.org", true);
        MagicSearchProxy driver;
        MagicSearchProxy favourites;
        MagicSearchProxy contacts;
        QAbstractItemModelTester favouritesTester(&favourites, QAbstractItemModelTester::FailureReportingMode::Warning);
        QAbstractItemModelTester contactsTester(&contacts, QAbstractItemModelTester::FailureReportingMode::Warning);
        favourites.setParentProxy(&driver);
        contacts.setParentProxy(&driver);
        favourites.setFilterType(MagicSearchProxy::Favorites);
        contacts.setFilterType(MagicSearchProxy::App);
        QTRY_VERIFY(driver.getList()->isInitialized());
        const struct {
            QString text;
            QStringList favourites;
            QStringList contacts;
        } steps[] = {
            {u"*"_s, {u"Kim Fav"_s, u"Lee Fav"_s},
             {u"Kim Fav"_s, u"Kim One"_s, u"Kim Two"_s, u"Lee Fav"_s, u"Lee One"_s}},
            {u"kim"_s, {u"Kim Fav"_s}, {u"Kim Fav"_s, u"Kim One"_s, u"Kim Two"_s}},
            {u"kim f"_s, {u"Kim Fav"_s}, {u"Kim Fav"_s}},
            {u"kim t"_s, {}, {u"Kim Two"_s}},
            {u"lee"_s, {u"Lee Fav"_s}, {u"Lee Fav"_s, u"Lee One"_s}},
            {u"*"_s, {u"Kim Fav"_s, u"Lee Fav"_s},
             {u"Kim Fav"_s, u"Kim One"_s, u"Kim Two"_s, u"Lee Fav"_s, u"Lee One"_s}},
        };
        for (const auto &step : steps) {
            QVERIFY2(search(driver, step.text), qPrintable(step.text));
            QCOMPARE(driver.rowCount(), 0);
            QCOMPARE(rowNames(&favourites), step.favourites);
            QCOMPARE(rowNames(&contacts), step.contacts);
        }
    }

    // loadUntil raises the display limit just enough to reach the row.
    void loadUntil() {
        for (int i = 0; i < 6; ++i) {
            const QByteArray uri = "sip:page" + QByteArray::number(i) + "@example.org";
            makeFriend(("Page " + QByteArray::number(i)).constData(), uri.constData(), true);
        }
        MagicSearchProxy proxy;
        proxy.setFilterType(MagicSearchProxy::App);
        proxy.setMaxDisplayItems(2);
        proxy.setDisplayItemsStep(3);
        QTRY_VERIFY(proxy.getList()->isInitialized());
        QVERIFY(search(proxy, u"page"_s));
        QCOMPARE(proxy.rowCount(), 2);
        QCOMPARE(proxy.loadUntil(u"sip:page4@example.org"_s), 4);
        QCOMPARE(proxy.getMaxDisplayItems(), 7);
        QCOMPARE(proxy.loadUntil(u"sip:nobody@example.org"_s), -1);
        QCOMPARE(proxy.getMaxDisplayItems(), 7);
    }

    // The user's own address is left out unless asked for.
    void ownAddress() {
        makeFriend("Me", "sip:alice@example.org", true);
        makeFriend("Other", "sip:other@example.org", true);
        MagicSearchProxy proxy;
        proxy.setFilterType(MagicSearchProxy::App);
        QTRY_VERIFY(proxy.getList()->isInitialized());
        QVERIFY(search(proxy, u"*"_s));
        QCOMPARE(rowNames(&proxy), QStringList{u"Other"_s});
        proxy.setShowMe(true);
        emit proxy.forceUpdate();
        QSignalSpy processed(&proxy, &MagicSearchProxy::resultsProcessed);
        QVERIFY(processed.wait());
        QCOMPARE(rowNames(&proxy), (QStringList{u"Me"_s, u"Other"_s}));
    }

    // A contact created elsewhere is appended once; one already listed is not added again.
    void friendCreatedOnce() {
        auto held = makeFriend("Held", "sip:held@example.org", true);
        MagicSearchProxy proxy;
        QAbstractItemModelTester tester(proxy.getList().data(), QAbstractItemModelTester::FailureReportingMode::Warning);
        proxy.setFilterType(MagicSearchProxy::App);
        QTRY_VERIFY(proxy.getList()->isInitialized());
        QVERIFY(search(proxy, u"*"_s));
        QSignalSpy created(proxy.getList().data(), &MagicSearchList::friendCreated);
        QSignalSpy local(&proxy, &MagicSearchProxy::localFriendCreated);
        auto fresh = makeFriend("Fresh", "sip:fresh@example.org", true);
        inSdk([&] {
            emit m_model->friendCreated(held);
            emit m_model->friendCreated(fresh);
        });
        // Serving the SDK thread's answer may already have delivered it.
        QTRY_COMPARE(local.count(), 1);
        QCOMPARE(created.count(), 1);
        QCOMPARE(created.first().first().toInt(), 1);
        QCOMPARE(rowNames(&proxy), (QStringList{u"Fresh"_s, u"Held"_s}));
        QCOMPARE(local.first().first().toInt(), 0);
    }

    // Only the latest search fills the rows: an answer to a replaced search is dropped, and an
    // empty text empties the rows without a search.
    void latestSearchWins() {
        makeFriend("Early", "sip:early@example.org", true);
        makeFriend("Late", "sip:late@example.org", true);
        MagicSearchProxy proxy;
        QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Warning);
        proxy.setFilterType(MagicSearchProxy::App);
        QTRY_VERIFY(proxy.getList()->isInitialized());
        QSignalSpy processed(&proxy, &MagicSearchProxy::resultsProcessed);
        // Both searches are asked before either answer is served.
        proxy.setSearchText(u"early"_s);
        proxy.setSearchText(u"late"_s);
        QVERIFY(processed.wait());
        waitSdkIdle();
        QCOMPARE(processed.count(), 1);
        QCOMPARE(rowNames(&proxy), QStringList{u"Late"_s});
        proxy.setSearchText(QString());
        QCOMPARE(proxy.rowCount(), 0);
        waitSdkIdle();
        QCOMPARE(processed.count(), 1);
    }

    // A search whose view goes (the page closed) while the search is still running or its answer
    // is on its way: the answer reaches no destroyed object, the list and its SDK search go
    // once it has been served, and another view's searches still answer.
    void answerAfterTheViewWent_data() {
        QTest::addColumn<bool>("answerWaiting");
        QTest::newRow("search still in the SDK thread") << false;
        QTest::newRow("answer waiting on the GUI thread") << true;
    }
    void answerAfterTheViewWent() {
        QFETCH(bool, answerWaiting);
        makeFriend("Marta Kowal", "sip:marta@example.org", true);
        makeFriend("Mark Ode", "sip:mark@example.org", true);
        MagicSearchProxy other;
        other.setFilterType(MagicSearchProxy::App);
        auto proxy = std::make_unique<MagicSearchProxy>();
        proxy->setFilterType(MagicSearchProxy::App);
        QTRY_VERIFY(proxy->getList()->isInitialized());
        QTRY_VERIFY(other.getList()->isInitialized());
        const QWeakPointer<MagicSearchList> list = proxy->getList();
        {
            std::optional<SdkGate> busy;
            QObject *sdk = App::getTavrelThread()->getThreadId();
            if (answerWaiting)
                forgetFound(sdk, u"sip:marta@example.org"_s);
            else
                busy.emplace();
            for (const QString &text : kKeystrokes)
                proxy->setSearchText(text);
            if (answerWaiting)
                QVERIFY(answerHandedOn(sdk, u"sip:marta@example.org"_s));
            proxy.reset();
        }
        QTRY_VERIFY(list.isNull());
        waitSdkIdle();
        QVERIFY(search(other, u"mart"_s));
        QCOMPARE(rowNames(&other), kLastAnswer);
    }

    // A contact in consecutive answers keeps its row object, in an unchanged answer as in a
    // narrower one; kept objects and the objects of contacts new to an answer both follow their
    // contacts (presence, star) and keep the address lookup in step with their addresses.
    void rowsKeptBetweenKeystrokes() {
        auto marta = makeFriend("Marta Kowal", "sip:marta@example.org", true);
        auto mark = makeFriend("Mark Ode", "sip:mark@example.org", true);
        MagicSearchProxy proxy;
        QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Warning);
        proxy.setFilterType(MagicSearchProxy::App);
        const auto list = proxy.getList();
        QTRY_VERIFY(list->isInitialized());
        QVERIFY(search(proxy, u"m"_s));
        const auto martaRow = list->findFriendByAddress(u"sip:marta@example.org"_s);
        const auto markRow = list->findFriendByAddress(u"sip:mark@example.org"_s);
        QVERIFY(martaRow && markRow);
        QVERIFY(search(proxy, u"mar"_s));
        QCOMPARE(list->findFriendByAddress(u"sip:marta@example.org"_s), martaRow);
        QCOMPARE(list->findFriendByAddress(u"sip:mark@example.org"_s), markRow);
        QCOMPARE(rowNames(&proxy), (QStringList{u"Mark Ode"_s, u"Marta Kowal"_s}));
        QVERIFY(search(proxy, u"mart"_s));
        QCOMPARE(rowNames(&proxy), QStringList{u"Marta Kowal"_s});
        QCOMPARE(list->findFriendByAddress(u"sip:marta@example.org"_s), martaRow);
        QCOMPARE(list->findFriendIndexByAddress(u"sip:mark@example.org"_s), -1);

        const auto busy = [&](const std::shared_ptr<tavrel::Friend> &contact) {
            inSdk([&] {
                auto presence = tavrel::PresenceModel::create();
                presence->setActivity(tavrel::PresenceActivity::Type::Busy, "");
                tavrel::TestControl::receiveFriendPresence(contact, presence);
            });
        };
        const auto martaReader = readerOf(&proxy, martaRow.data());
        QVERIFY(martaReader);
        busy(marta);
        QTRY_COMPARE(int(martaRow->getPresence()), int(TavrelEnums::Presence::Busy));

        // Widened again, Mark is new to this answer: an object of its own, wired as well.
        QVERIFY(search(proxy, u"m"_s));
        QCOMPARE(rowNames(&proxy), (QStringList{u"Mark Ode"_s, u"Marta Kowal"_s}));
        QCOMPARE(list->findFriendByAddress(u"sip:marta@example.org"_s), martaRow);
        const auto markAgain = list->findFriendByAddress(u"sip:mark@example.org"_s);
        QVERIFY(markAgain);
        QCOMPARE(markAgain->getFullName(), u"Mark Ode"_s);
        const auto markReader = readerOf(&proxy, markAgain.data());
        QVERIFY(markReader);
        busy(mark);
        QTRY_COMPARE(int(markAgain->getPresence()), int(TavrelEnums::Presence::Busy));
        QSignalSpy starred(markAgain.data(), &FriendCore::starredChanged);
        emit markAgain->lSetStarred(true);
        QVERIFY(starred.wait());
        QVERIFY(inSdk([&] { return mark->getStarred(); }));

        // The lookup follows a row's addresses.
        const int row = list->findFriendIndexByAddress(u"sip:marta@example.org"_s);
        QVERIFY(row >= 0);
        martaRow->resetAddresses({Utils::createFriendAddressVariant(u"Number"_s, u"sip:kowal@example.org"_s)});
        QCOMPARE(list->findFriendIndexByAddress(u"sip:kowal@example.org"_s), row);
        QCOMPARE(list->findFriendIndexByAddress(u"sip:marta@example.org"_s), -1);
    }

    // An answer changes the rows it shares with the one before in place: no reset, a row kept
    // keeps its place for the views (its persistent index) and its object, rows that leave are
    // removed, and the rows stay until the answer. Each read hands out a new handle, owned by
    // the QML engine.
    void answersChangeRowsInPlace() {
        makeFriend("Marta Kowal", "sip:marta@example.org", true);
        makeFriend("Mark Ode", "sip:mark@example.org", true);
        makeFriend("Mary Ann", "sip:mary@example.org", true);
        MagicSearchProxy proxy;
        QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Warning);
        proxy.setFilterType(MagicSearchProxy::App);
        const auto list = proxy.getList();
        QTRY_VERIFY(list->isInitialized());
        QVERIFY(search(proxy, u"ma"_s));
        QCOMPARE(rowNames(&proxy), (QStringList{u"Mark Ode"_s, u"Marta Kowal"_s, u"Mary Ann"_s}));
        const QPersistentModelIndex marta = proxy.index(1, 0);
        const std::unique_ptr<FriendGui> martaHandle(proxy.data(marta).value<FriendGui *>());
        const FriendCore *martaRow = martaHandle->getCore();
        const std::unique_ptr<FriendGui> martaAgain(proxy.data(marta).value<FriendGui *>());
        QVERIFY(martaAgain.get() != martaHandle.get());
        QCOMPARE(martaAgain->getCore(), martaRow);
        const QPointer<FriendGui> markHandle = proxy.data(proxy.index(0, 0)).value<FriendGui *>();
        QCOMPARE(QQmlEngine::objectOwnership(markHandle), QQmlEngine::JavaScriptOwnership);

        QSignalSpy resets(list.data(), &QAbstractItemModel::modelReset);
        QSignalSpy viewResets(&proxy, &QAbstractItemModel::modelReset);
        QSignalSpy viewLayouts(&proxy, &QAbstractItemModel::layoutChanged);
        QSignalSpy started(&proxy, &MagicSearchProxy::searchStarted);
        QSignalSpy processed(&proxy, &MagicSearchProxy::resultsProcessed);
        proxy.setSearchText(u"mart"_s);
        QCOMPARE(started.count(), 1);
        // Until the answer the rows are those of the text before (the view hides them).
        QCOMPARE(proxy.rowCount(), 3);
        QVERIFY(processed.wait());
        QCOMPARE(rowNames(&proxy), QStringList{u"Marta Kowal"_s});
        QVERIFY(marta.isValid());
        QCOMPARE(marta.row(), 0);
        QCOMPARE(std::unique_ptr<FriendGui>(proxy.data(marta).value<FriendGui *>())->getCore(), martaRow);
        QVERIFY(markHandle);
        QCOMPARE(markHandle->parent(), nullptr);
        QCOMPARE(QQmlEngine::objectOwnership(markHandle), QQmlEngine::JavaScriptOwnership);

        // Widened again: the rows that come back go in, the one kept stays where it was.
        QVERIFY(search(proxy, u"ma"_s));
        QCOMPARE(rowNames(&proxy), (QStringList{u"Mark Ode"_s, u"Marta Kowal"_s, u"Mary Ann"_s}));
        QVERIFY(marta.isValid());
        QCOMPARE(marta.row(), 1);
        QCOMPARE(std::unique_ptr<FriendGui>(proxy.data(marta).value<FriendGui *>())->getCore(), martaRow);
        QCOMPARE(resets.count(), 0);
        QCOMPARE(viewResets.count(), 0);
        QCOMPARE(viewLayouts.count(), 0);

        // An emptied text empties the rows at once, without a reset either.
        proxy.setSearchText(QString());
        QCOMPARE(proxy.rowCount(), 0);
        QCOMPARE(list->rowCount(), 0);
        QCOMPARE(resets.count(), 0);
    }

    // A row's object follows its model itself only while a handle reads it. Let go of, it still
    // follows what this application changes (a save or a star through another object of the
    // contact, a removal); read again, it is the same object, wired again, and brings in what
    // changed meanwhile that nothing announced (presence). A handle a QML engine holds keeps it
    // wired through a collection; once the engine lets go, the collector frees the handle and
    // the row stays, unwired.
    void rowObjectsWiredWhileRead() {
        auto marta = makeFriend("Marta Kowal", "sip:marta@example.org", true);
        makeFriend("Mark Ode", "sip:mark@example.org", true);
        MagicSearchProxy proxy;
        QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Warning);
        proxy.setFilterType(MagicSearchProxy::App);
        const auto list = proxy.getList();
        QTRY_VERIFY(list->isInitialized());
        QVERIFY(search(proxy, u"ma"_s));
        QCOMPARE(rowNames(&proxy), (QStringList{u"Mark Ode"_s, u"Marta Kowal"_s}));
        const QPersistentModelIndex martaIndex = proxy.index(1, 0);
        QPointer<FriendGui> handle = proxy.data(martaIndex).value<FriendGui *>();
        QVERIFY(handle);
        const QSharedPointer<FriendCore> row = handle->getSharedCore();
        QVERIFY(row->isWired());
        delete handle.data();
        QVERIFY(!row->isWired());

        // Changed elsewhere while unwired: another object of the contact saves a new family
        // name and stars it.
        const auto other = inSdk([&] { return FriendCore::create(marta, true, 0); });
        QSignalSpy saved(other.data(), &FriendCore::saved);
        other->setFamilyName(u"Nowak"_s);
        other->save();
        QVERIFY(saved.wait());
        QTRY_COMPARE(row->getFamilyName(), u"Nowak"_s);
        QSignalSpy starred(list.data(), &MagicSearchList::friendStarredChanged);
        emit other->lSetStarred(true);
        QTRY_VERIFY(row->getStarred());
        QVERIFY(starred.count() >= 1);
        QVERIFY(!row->isWired());
        const int presenceBefore = int(row->getPresence());
        QVERIFY(presenceBefore != int(TavrelEnums::Presence::Busy));
        inSdk([&] {
            auto presence = tavrel::PresenceModel::create();
            presence->setActivity(tavrel::PresenceActivity::Type::Busy, "");
            tavrel::TestControl::receiveFriendPresence(marta, presence);
        });
        waitSdkIdle();
        QCoreApplication::processEvents();
        QCOMPARE(int(row->getPresence()), presenceBefore);

        // Read again: the same object, wired, reading the contact as it is now.
        handle = proxy.data(martaIndex).value<FriendGui *>();
        QVERIFY(handle);
        QCOMPARE(handle->getCore(), row.data());
        QVERIFY(row->isWired());
        QTRY_COMPARE(int(row->getPresence()), int(TavrelEnums::Presence::Busy));
        QCOMPARE(row->getFamilyName(), u"Nowak"_s);
        QVERIFY(row->getStarred());
        QVERIFY(row->getIsSaved());

        // Held by a QML engine: a collection frees nothing; let go of, the handle goes.
        {
            QJSEngine engine;
            engine.globalObject().setProperty(u"held"_s, engine.newQObject(handle.data()));
            engine.collectGarbage();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(handle);
            QVERIFY(row->isWired());
            engine.globalObject().setProperty(u"held"_s, QJSValue());
            engine.collectGarbage();
            QTRY_VERIFY(!handle);
        }
        QVERIFY(!row->isWired());
        QCOMPARE(proxy.rowCount(), 2);

        // Removed elsewhere while unwired: the row goes.
        QSignalSpy removed(other.data(), &FriendCore::removed);
        other->remove();
        QVERIFY(removed.wait());
        QTRY_COMPARE(proxy.rowCount(), 1);
        QCOMPARE(rowNames(&proxy), QStringList{u"Mark Ode"_s});
    }

    // A shown row's contact object, read without a handle (the index letter reads the row
    // above): in the view's sorted, filtered and paged order, null outside the shown rows, and
    // the object stays unwired (no handle, no model reports).
    void coreOfAShownRow() {
        makeFriend("Carl Core", "sip:carl@example.org", true, true);
        makeFriend("Anna Core", "sip:anna@example.org", true);
        makeFriend("Bert Core", "sip:bert@example.org", true);
        MagicSearchProxy proxy;
        proxy.setFilterType(MagicSearchProxy::App);
        proxy.setMaxDisplayItems(2);
        QTRY_VERIFY(proxy.getList()->isInitialized());
        QVERIFY(search(proxy, u"core"_s));
        QCOMPARE(rowNames(&proxy), (QStringList{u"Anna Core"_s, u"Bert Core"_s}));
        for (int row : {-1, 2, 3})
            QVERIFY2(!proxy.getCoreAt(row), qPrintable(u"row %1"_s.arg(row)));
        for (int row = 0; row < proxy.rowCount(); ++row) {
            FriendCore *core = proxy.getCoreAt(row);
            QVERIFY(core);
            QVERIFY(!core->isWired());
            QCOMPARE(core->getFullName(), rowNames(&proxy).at(row));
        }
        // Another filter: the favourites alone, Carl first.
        proxy.setFilterType(MagicSearchProxy::Favorites);
        QTRY_COMPARE(rowNames(&proxy), QStringList{u"Carl Core"_s});
        QVERIFY(proxy.getCoreAt(0));
        QCOMPARE(proxy.getCoreAt(0)->getFullName(), u"Carl Core"_s);
        QVERIFY(!proxy.getCoreAt(1));
    }

    // The collector deletes a handle it let go of later, from the event loop: a row read in
    // between (a view's row made again as it scrolls back) must get a handle that stays.
    void handleLetGoOfIsNotHandedOutAgain() {
        makeFriend("Marta Kowal", "sip:marta@example.org", true);
        MagicSearchProxy proxy;
        proxy.setFilterType(MagicSearchProxy::App);
        const auto list = proxy.getList();
        QTRY_VERIFY(list->isInitialized());
        QVERIFY(search(proxy, u"ma"_s));
        QCOMPARE(proxy.rowCount(), 1);
        QJSEngine engine;
        const QPointer<FriendGui> first = proxy.data(proxy.index(0, 0)).value<FriendGui *>();
        QVERIFY(first);
        engine.globalObject().setProperty(u"held"_s, engine.newQObject(first.data()));
        engine.globalObject().setProperty(u"held"_s, QJSValue());
        engine.collectGarbage();
        const QPointer<FriendGui> again = proxy.data(proxy.index(0, 0)).value<FriendGui *>();
        QVERIFY(again);
        engine.globalObject().setProperty(u"row"_s, engine.newQObject(again.data()));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY2(again, "the row's handle was deleted under it");
        QVERIFY(again->getSharedCore()->isWired());
    }

    // A paged view (a first page of five, as the contact list shows it, back to its first page
    // at each new search) shows the first rows of each answer whatever the answer before held:
    // a row kept from the answer before moves up into the page when the rows in front of it
    // leave (the one-row answer whose row sorted past the page showed no row at all), and
    // answers grow, shrink and empty across the page. "+" shows one page more, "=" asks the
    // same text again.
    void pagedAnswers_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QList<QStringList>>("shown");
        const auto pages = [](int from, int count) {
            QStringList out;
            for (int i = from; i < from + count; ++i)
                out << u"Page %1"_s.arg(i, 2, 10, QLatin1Char('0'));
            return out;
        };
        const QStringList zoe{u"Zoe Quinn"_s};
        QTest::newRow("one-row answer past the page") << QStringList{u"*"_s, u"zoe"_s}
                                                      << QList<QStringList>{pages(0, 5), zoe};
        QTest::newRow("answer growing across the page")
            << QStringList{u"zoe"_s, u"page 2"_s, u"*"_s} << QList<QStringList>{zoe, pages(20, 5), pages(0, 5)};
        QTest::newRow("answer shrinking across the page")
            << QStringList{u"*"_s, u"+"_s, u"page 2"_s, u"page 29"_s}
            << QList<QStringList>{pages(0, 5), pages(0, 10), pages(20, 5), pages(29, 1)};
        QTest::newRow("empty answer") << QStringList{u"page"_s, u"nobody"_s, u"page 0"_s}
                                      << QList<QStringList>{pages(0, 5), {}, pages(0, 5)};
        QTest::newRow("the same text again") << QStringList{u"zoe"_s, u"="_s, u"*"_s, u"="_s}
                                             << QList<QStringList>{zoe, zoe, pages(0, 5), pages(0, 5)};
    }
    void pagedAnswers() {
        QFETCH(QStringList, steps);
        QFETCH(QList<QStringList>, shown);
        for (int i = 0; i < 30; ++i)
            makeFriend(qPrintable(u"Page %1"_s.arg(i, 2, 10, QLatin1Char('0'))),
                       qPrintable(u"sip:pg%1@example.org"_s.arg(i)), true);
        makeFriend("Zoe Quinn", "sip:zq@example.org", true);
        MagicSearchProxy proxy;
        // Over the whole chain, attached before the first answer.
        QAbstractItemModelTester listTester(proxy.getList().data(), QAbstractItemModelTester::FailureReportingMode::Warning);
        QAbstractItemModelTester stageTester(proxy.sourceModel(), QAbstractItemModelTester::FailureReportingMode::Warning);
        QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Warning);
        proxy.setFilterType(MagicSearchProxy::App);
        proxy.setInitialDisplayItems(5);
        proxy.setDisplayItemsStep(5);
        connect(&proxy, &MagicSearchProxy::searchStarted, this,
                [&] { proxy.setMaxDisplayItems(proxy.getInitialDisplayItems()); });
        QTRY_VERIFY(proxy.getList()->isInitialized());
        for (qsizetype i = 0; i < steps.size(); ++i) {
            const QString &step = steps[i];
            if (step == u"+"_s) {
                proxy.displayMore();
            } else if (step == u"="_s) {
                QSignalSpy processed(&proxy, &MagicSearchProxy::resultsProcessed);
                emit proxy.forceUpdate();
                QVERIFY(processed.wait());
            } else {
                QVERIFY2(search(proxy, step), qPrintable(step));
            }
            QCOMPARE(rowNames(&proxy), shown[i]);
            QCOMPARE(proxy.getCount(), shown[i].size());
            const int answered = proxy.sourceModel()->rowCount();
            QCOMPARE(proxy.getHaveMore(), answered > shown[i].size());
        }
    }

    // An answer of more rows than one slice goes in over several passes of the event loop, and
    // is announced once its last row is in; a view that shows the first rows of it (a limit)
    // does not grow with the slices.
    void answerPublishedInSlices() {
        const int count = 2500;
        inSdk([&] {
            for (int i = 0; i < count; ++i) {
                auto contact = tavrel::Friend::create();
                const std::string name = "Slice " + std::to_string(10000 + i);
                contact->setName(name);
                contact->createVcard(name);
                contact->addAddress(m_core->interpretUrl("sip:slice" + std::to_string(i) + "@example.org", false));
                ToolModel::getAppFriendList()->addFriend(contact);
            }
        });
        MagicSearchProxy proxy;
        QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Warning);
        proxy.setFilterType(MagicSearchProxy::App);
        proxy.setInitialDisplayItems(20);
        const auto list = proxy.getList();
        QTRY_VERIFY(list->isInitialized());
        QSignalSpy inserted(list.data(), &QAbstractItemModel::rowsInserted);
        QSignalSpy processed(&proxy, &MagicSearchProxy::resultsProcessed);
        QList<int> rowsWhenProcessed;
        connect(list.data(), &MagicSearchList::resultsProcessed, this,
                [&] { rowsWhenProcessed << list->rowCount(); });
        proxy.setSearchText(u"slice"_s);
        QVERIFY(processed.wait(20000));
        QCOMPARE(rowsWhenProcessed, QList<int>{count});
        QVERIFY2(inserted.count() >= 2, qPrintable(QString::number(inserted.count())));
        QCOMPARE(proxy.rowCount(), 20);
        QCOMPARE(rowNames(&proxy).first(), u"Slice 10000"_s);
        QCOMPARE(rowNames(&proxy).last(), u"Slice 10019"_s);
    }

    // A large answer's first rows go in before the SDK thread has built the rest, and they are
    // its first rows as the views sort them: the page and the favourites shown then are the ones
    // shown once the whole answer is in, no row goes out or comes twice meanwhile, and the whole
    // answer holds every contact found, once. A small answer goes in whole. The contacts are
    // stored in an order other than the sorted one, with favourites spread over the alphabet.
    // The first rows hold the first hundred contacts and, of the favourites after them, the
    // first hundred: with more, the favourites' section shows those first and the rest with the
    // whole answer.
    void firstRowsBeforeTheRest_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("found");
        QTest::addColumn<bool>("early");
        QTest::addColumn<int>("starEvery");
        QTest::addColumn<QStringList>("words");
        const QStringList words{u"Tower"_s, u"Early"_s, u"Hero"_s, u"Lunar"_s, u"Moon"_s};
        // Upper and lower case outside ASCII, sorting after every ASCII letter or between them.
        const QStringList accented{u"\u00C9lan"_s, u"Zo\u00EB"_s, u"\u00C5ngstr\u00F6m"_s, u"eve"_s, u"\u0130stanbul"_s};
        QTest::newRow("everyone") << u"*"_s << 4000 << true << 101 << words;
        QTest::newRow("three names in five") << u"o"_s << 2400 << true << 101 << words;
        QTest::newRow("more favourites than the first rows take") << u"*"_s << 4000 << true << 13 << words;
        QTest::newRow("names with letters outside ASCII") << u"*"_s << 4000 << true << 101 << accented;
        QTest::newRow("two names in five") << u"er"_s << 1600 << false << 101 << words;
        QTest::newRow("one contact") << u"hero 0007"_s << 1 << false << 101 << words;
    }
    void firstRowsBeforeTheRest() {
        QFETCH(QString, text);
        QFETCH(int, found);
        QFETCH(bool, early);
        QFETCH(int, starEvery);
        QFETCH(QStringList, words);
        const int count = 4000;
        QStringList expected;
        for (int i = 0; i < count; ++i) {
            const QString name = words[i % 5] + u" %1"_s.arg(i, 4, 10, QLatin1Char('0'));
            if (text == u"*"_s || name.toLower().contains(text))
                expected << name;
        }
        std::sort(expected.begin(), expected.end(),
                  [](const QString &a, const QString &b) { return a.toLower() < b.toLower(); });
        QCOMPARE(expected.size(), found);
        QStringList favourites;
        inSdk([&] {
            // Stored in a shuffled order (7 and 4000 are coprime); no letter of the texts is in
            // the addresses.
            for (int k = 0; k < count; ++k) {
                const int i = k * 7 % count;
                const std::string name = (words[i % 5] + u" %1"_s.arg(i, 4, 10, QLatin1Char('0'))).toStdString();
                auto contact = tavrel::Friend::create();
                contact->setName(name);
                contact->createVcard(name);
                contact->addAddress(m_core->interpretUrl("sip:" + std::to_string(i) + "@ab.cd", false));
                contact->setStarred(i % starEvery == 0);
                ToolModel::getAppFriendList()->addFriend(contact);
            }
        });
        // Those the first rows hold: the favourites among the first hundred contacts, and the
        // first hundred after them.
        QStringList favouritesFirst;
        int favouritesAfterFirstRows = 0;
        for (qsizetype i = 0; i < expected.size(); ++i) {
            if (expected[i].mid(expected[i].indexOf(u' ') + 1).toInt() % starEvery != 0)
                continue;
            favourites << expected[i];
            if (i < 100 || favouritesAfterFirstRows++ < 100)
                favouritesFirst << expected[i];
        }

        MagicSearchProxy page;
        QAbstractItemModelTester tester(&page, QAbstractItemModelTester::FailureReportingMode::Warning);
        page.setFilterType(MagicSearchProxy::App);
        page.setInitialDisplayItems(20);
        MagicSearchProxy starred;
        starred.setParentProxy(&page);
        starred.setFilterType(MagicSearchProxy::Favorites);
        MagicSearchProxy whole;
        whole.setParentProxy(&page);
        whole.setFilterType(MagicSearchProxy::App);
        const auto list = page.getList();
        QTRY_VERIFY(list->isInitialized());
        QSignalSpy removed(list.data(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy processed(&page, &MagicSearchProxy::resultsProcessed);
        int firstRows = 0;
        QStringList pageThen, starredThen;
        connect(list.data(), &MagicSearchList::firstRowsInstalled, this, [&] {
            ++firstRows;
            pageThen = rowNames(&page);
            starredThen = rowNames(&starred);
        });
        QSignalSpy firstRowsForViews(&page, &MagicSearchProxy::firstRowsInstalled);
        page.setSearchText(text);
        QVERIFY(processed.wait(60000));
        QCOMPARE(firstRows, early ? 1 : 0);
        QCOMPARE(firstRowsForViews.count(), early ? 1 : 0);
        QCOMPARE(removed.count(), 0);
        QCOMPARE(rowNames(&whole), expected);
        QCOMPARE(rowNames(&page), expected.first(std::min<qsizetype>(20, expected.size())));
        QCOMPARE(rowNames(&starred), favourites);
        if (early) {
            QVERIFY2(pageThen.size() == 20, qPrintable(pageThen.join(u", "_s)));
            QCOMPARE(pageThen, rowNames(&page));
            QCOMPARE(starredThen, favouritesFirst);
        }
    }

    // An answer larger than one slice of new objects is taken over across passes of the event
    // loop: every row is there and named, kept objects stay kept, and of two keystrokes reaching
    // the SDK thread together only the latest is answered.
    void largeAnswerInSlices() {
        const int count = 300;
        addNumberedContacts("Bulk", "bulk", count);
        MagicSearchProxy proxy;
        QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Warning);
        proxy.setFilterType(MagicSearchProxy::App);
        const auto list = proxy.getList();
        QTRY_VERIFY(list->isInitialized());
        const auto allNamed = [&](int expected) {
            if (proxy.rowCount() != expected)
                return false;
            const QStringList shown = rowNames(&proxy);
            return std::all_of(shown.cbegin(), shown.cend(),
                               [](const QString &name) { return name.startsWith(u"Bulk "_s); });
        };
        QVERIFY(search(proxy, u"bulk"_s));
        QVERIFY(allNamed(count));
        const auto bulk150 = list->findFriendByAddress(u"sip:bulk150@example.org"_s);
        QVERIFY(bulk150);
        QVERIFY(search(proxy, u"bulk 1"_s));
        QVERIFY(allNamed(111));
        QCOMPARE(list->findFriendByAddress(u"sip:bulk150@example.org"_s), bulk150);
        QSignalSpy processed(&proxy, &MagicSearchProxy::resultsProcessed);
        {
            // Held, so that the SDK thread cannot answer the first keystroke before it has the
            // second: an answer of "bulk 2" would rightly let bulk150's object go.
            SdkGate busy;
            proxy.setSearchText(u"bulk 2"_s);
            proxy.setSearchText(u"bulk"_s);
        }
        QVERIFY(processed.wait());
        waitSdkIdle();
        QTRY_VERIFY(allNamed(count));
        QCOMPARE(processed.count(), 1);
        QCOMPARE(list->findFriendByAddress(u"sip:bulk150@example.org"_s), bulk150);
    }

    // In the pause after an answer the list's window's JavaScript heap is collected: what the
    // rows' bindings left behind goes then, not amid the next keystroke's rows.
    void heapCollectedInThePauseAfterAnAnswer() {
        makeFriend("Marta Kowal", "sip:marta@example.org", true);
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nWindow { width: 200; height: 120; visible: true }", QUrl());
        std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow *>(component.create()));
        QVERIFY2(window, qPrintable(component.errorString()));
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        MagicSearchProxy proxy;
        proxy.setFilterType(MagicSearchProxy::App);
        proxy.setFrameWindow(window.get());
        QTRY_VERIFY(proxy.getList()->isInitialized());
        // Garbage of the window's engine: an object only its heap held, now held by nothing.
        QPointer<QObject> garbage = engine.newQObject(new QObject).toQObject();
        QVERIFY(garbage);
        QVERIFY(search(proxy, u"marta"_s));
        QCOMPARE(rowNames(&proxy), QStringList{u"Marta Kowal"_s});
        QTRY_VERIFY(garbage.isNull());
    }

    // The contacts an answer no longer holds are let go of after it, over passes of their own:
    // the rows are the answer's at once, a contact let go of no longer reaches the list (its
    // star changes filter nothing again) and, held by nothing else, it goes.
    // With a window shown, the answer that replaces the rows shown goes in after one of its
    // frames, and what it lets go of is released all the same.
    void contactsLetGoOfAfterTheAnswer_data() {
        QTest::addColumn<bool>("withWindow");
        QTest::newRow("no window") << false;
        QTest::newRow("rows shown in a window") << true;
    }
    void contactsLetGoOfAfterTheAnswer() {
        QFETCH(bool, withWindow);
        const int count = 300;
        addNumberedContacts("Kept", "kept", count);
        MagicSearchProxy proxy;
        QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Warning);
        proxy.setFilterType(MagicSearchProxy::App);
        const auto list = proxy.getList();
        QTRY_VERIFY(list->isInitialized());
        QQuickWindow window;
        int swaps = 0;
        if (withWindow) {
            window.resize(200, 120);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            connect(&window, &QQuickWindow::frameSwapped, this, [&] { ++swaps; }, Qt::DirectConnection);
            proxy.setFrameWindow(&window);
        }
        QVERIFY(search(proxy, u"kept"_s));
        QCOMPARE(proxy.rowCount(), count);
        QSharedPointer<FriendCore> held = list->findFriendByAddress(u"sip:kept250@example.org"_s);
        QWeakPointer<FriendCore> dropped = list->findFriendByAddress(u"sip:kept251@example.org"_s).toWeakRef();
        const auto stays = list->findFriendByAddress(u"sip:kept12@example.org"_s);
        QVERIFY(held && !dropped.isNull() && stays);

        int swapsAtAnswer = -1;
        int rowsAtAnswer = -1;
        connect(list.data(), &MagicSearchList::resultsProcessed, this, [&] {
            swapsAtAnswer = swaps;
            rowsAtAnswer = proxy.rowCount();
        });
        const int swapsBefore = swaps;
        QVERIFY(search(proxy, u"kept 1"_s));
        QCOMPARE(rowsAtAnswer, 111);
        if (withWindow)
            QVERIFY2(swapsAtAnswer > swapsBefore, "the rows went in before a frame");
        QCOMPARE(proxy.rowCount(), 111);
        QStringList expected;
        for (int i = 0; i < count; ++i)
            if (QString::number(i).startsWith(u'1'))
                expected << u"Kept %1"_s.arg(i);
        expected.sort();
        QCOMPARE(rowNames(&proxy), expected);
        QCOMPARE(list->findFriendIndexByAddress(u"sip:kept250@example.org"_s), -1);
        QCOMPARE(list->findFriendByAddress(u"sip:kept12@example.org"_s), stays);

        QTRY_VERIFY(dropped.isNull());
        QSignalSpy starred(list.data(), &MagicSearchList::friendStarredChanged);
        stays->onStarredChanged(!stays->getStarred());
        QCOMPARE(starred.count(), 1);
        QTRY_VERIFY([&] {
            starred.clear();
            held->onStarredChanged(!held->getStarred());
            return starred.isEmpty();
        }());
        QCOMPARE(rowNames(&proxy), expected);
    }

    // A list that goes while an answer, or the second reading of its new rows, is on its way
    // is not reached by either.
    void listGoneWhileAnswering_data() {
        QTest::addColumn<bool>("afterAnswer");
        QTest::newRow("before the answer") << false;
        QTest::newRow("after the answer") << true;
    }
    void listGoneWhileAnswering() {
        QFETCH(bool, afterAnswer);
        for (int i = 0; i < 20; ++i)
            makeFriend(("Gone " + QByteArray::number(i)).constData(),
                       ("sip:gone" + QByteArray::number(i) + "@example.org").constData(), true);
        QPointer<MagicSearchList> watched;
        {
            MagicSearchProxy proxy;
            proxy.setFilterType(MagicSearchProxy::App);
            QTRY_VERIFY(proxy.getList()->isInitialized());
            watched = proxy.getList().data();
            proxy.setSearchText(u"gone"_s);
            if (afterAnswer)
                QTRY_VERIFY(proxy.getList()->rowCount() == 20);
        }
        waitSdkIdle();
        QTRY_VERIFY(!watched);
        waitSdkIdle();
    }

    // A key that finds the same contacts again keeps every row as it is: no row inserted or
    // removed, the same objects, and the answer announced. Into rows emptied meanwhile the same
    // answer goes in again, a large one showing its first rows before the rest. A contact
    // changed in between has its answer built anew.
    void answerRepeated_data() {
        QTest::addColumn<int>("count");
        QTest::newRow("a few contacts") << 3;
        QTest::newRow("more than an answer shows early") << 2500;
    }
    void answerRepeated() {
        QFETCH(int, count);
        addNumberedContacts("Marker Contact", "marker", count);
        MagicSearchProxy proxy;
        QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Warning);
        proxy.setFilterType(MagicSearchProxy::App);
        const auto list = proxy.getList();
        QTRY_VERIFY(list->isInitialized());
        QVERIFY(search(proxy, u"m"_s));
        QCOMPARE(proxy.rowCount(), count);
        const auto first = list->findFriendByAddress(u"sip:marker0@example.org"_s);
        QVERIFY(first);

        QSignalSpy inserted(list.data(), &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(list.data(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy started(&proxy, &MagicSearchProxy::searchStarted);
        QVERIFY(search(proxy, u"mar"_s));
        QVERIFY(search(proxy, u"marker contact"_s));
        QCOMPARE(started.count(), 2);
        QCOMPARE(inserted.count(), 0);
        QCOMPARE(removed.count(), 0);
        QCOMPARE(proxy.rowCount(), count);
        QCOMPARE(list->findFriendByAddress(u"sip:marker0@example.org"_s), first);

        proxy.setSearchText(QString());
        QCOMPARE(list->rowCount(), 0);
        QSignalSpy firstRows(&proxy, &MagicSearchProxy::firstRowsInstalled);
        QVERIFY(search(proxy, u"marker"_s));
        QCOMPARE(firstRows.count(), count > 2000 ? 1 : 0);
        QCOMPARE(proxy.rowCount(), count);
        QCOMPARE(list->findFriendByAddress(u"sip:marker0@example.org"_s), first);
        QStringList expected;
        for (int i = 0; i < count; ++i)
            expected << u"Marker Contact %1"_s.arg(i);
        std::sort(expected.begin(), expected.end());
        QCOMPARE(rowNames(&proxy), expected);

        // Renamed through its row, the contact is found under its new name at the next key.
        QSignalSpy saved(first.data(), &FriendCore::saved);
        first->setGivenName(u"Zed"_s);
        first->setFamilyName(u"Marker"_s);
        first->save();
        QVERIFY(saved.wait());
        QVERIFY(search(proxy, u"marker "_s));
        QCOMPARE(proxy.rowCount(), count - 1);
        QCOMPARE(list->findFriendIndexByAddress(u"sip:marker0@example.org"_s), -1);
    }

    // A key that repeats an answer still going in (its first rows shown, the rest taken over a
    // slice at a time) is answered by that answer: announced once, when all of it is in.
    void answerRepeatedWhileTheOneBeforeGoesIn() {
        const int count = 2500;
        addNumberedContacts("Marker Contact", "marker", count);
        MagicSearchProxy proxy;
        QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Warning);
        proxy.setFilterType(MagicSearchProxy::App);
        const auto list = proxy.getList();
        QTRY_VERIFY(list->isInitialized());
        QSignalSpy firstRows(&proxy, &MagicSearchProxy::firstRowsInstalled);
        QSignalSpy processed(&proxy, &MagicSearchProxy::resultsProcessed);
        QList<int> rowsWhenProcessed;
        connect(list.data(), &MagicSearchList::resultsProcessed, this, [&] { rowsWhenProcessed << list->rowCount(); });
        proxy.setSearchText(u"marker"_s);
        QVERIFY(firstRows.wait(20000));
        QCOMPARE(processed.count(), 0);
        proxy.setSearchText(u"marker c"_s);
        QVERIFY(processed.wait(20000));
        waitSdkIdle();
        QCoreApplication::processEvents();
        QCOMPARE(rowsWhenProcessed, QList<int>{count});
        QCOMPARE(proxy.rowCount(), count);
        QCOMPARE(proxy.getSearchText(), u"marker c"_s);
    }

    // Typing, emptying the text and typing again answers every keystroke of every round, also
    // when the text is emptied while an answer is still on its way.
    void typeClearAndTypeAgain_data() {
        QTest::addColumn<bool>("clearBeforeAnswer");
        QTest::newRow("cleared after the answer") << false;
        QTest::newRow("cleared before the answer") << true;
    }
    void typeClearAndTypeAgain() {
        QFETCH(bool, clearBeforeAnswer);
        makeFriend("Marta Kowal", "sip:marta@example.org", true);
        makeFriend("Mark Ode", "sip:mark@example.org", true);
        MagicSearchProxy proxy;
        QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Warning);
        proxy.setFilterType(MagicSearchProxy::App);
        QTRY_VERIFY(proxy.getList()->isInitialized());
        const QList<QPair<QString, QStringList>> keystrokes{{u"m"_s, {u"Mark Ode"_s, u"Marta Kowal"_s}},
                                                            {u"mar"_s, {u"Mark Ode"_s, u"Marta Kowal"_s}},
                                                            {u"mart"_s, {u"Marta Kowal"_s}}};
        for (int round = 0; round < 3; ++round) {
            for (const auto &[text, expected] : keystrokes) {
                QVERIFY2(search(proxy, text), qPrintable(u"round %1, \"%2\""_s.arg(round).arg(text)));
                QCOMPARE(rowNames(&proxy), expected);
            }
            QSignalSpy processed(&proxy, &MagicSearchProxy::resultsProcessed);
            if (clearBeforeAnswer)
                proxy.setSearchText(u"mark"_s);
            proxy.setSearchText(QString());
            QCOMPARE(proxy.rowCount(), 0);
            waitSdkIdle();
            QCoreApplication::processEvents();
            // The answer to a search the emptied text replaced installs nothing.
            QCOMPARE(processed.count(), 0);
            QCOMPARE(proxy.rowCount(), 0);
        }
    }
};

int main(int argc, char *argv[]) {
    return runStopCasesFirst<TestMagicSearchProxyStop, TestMagicSearchProxy>(argc, argv);
}

#include "tst_MagicSearchProxy.moc"
