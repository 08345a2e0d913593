#include "app/App.h"
#include "core/search/MagicSearchList.h"
#include "core/search/MagicSearchProxy.h"
#include "model/core/CoreModel.h"
#include "model/tool/ToolModel.h"
#include "model/friend/FriendsManager.h"
#include "tests/core/search/MagicSearchProxyStopCases.h"
#include "tests/core/search/MagicSearchProxyFixture.h"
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

// The contact search list and its views over the real core owner and the simulated SDK search:
// filters, sorting, sections, the own address, the rows kept between keystrokes and the row
// objects. The contacts of each case are in "app_friends" (stored) or given by a directory
// (suggestions).
class TestMagicSearchProxy : public MagicSearchProxyFixture {
    Q_OBJECT

public:
    TestMagicSearchProxy() : MagicSearchProxyFixture(u"rurumagicsearchproxy"_s) {}

private slots:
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
        QVERIFY(initialised(proxy));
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
        QVERIFY(initialised(proxy));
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
        QVERIFY(initialised(proxy));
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
        QVERIFY(initialised(proxy));
        const auto list = proxy.getList();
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
        QVERIFY(initialised(proxy));
        const auto list = proxy.getList();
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
        QVERIFY(initialised(proxy));
        const auto list = proxy.getList();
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
        QVERIFY(initialised(proxy));
        const auto list = proxy.getList();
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
        QVERIFY(initialised(proxy));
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
