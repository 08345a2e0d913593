#include "app/App.h"
#include "core/search/MagicSearchList.h"
#include "core/search/MagicSearchProxy.h"
#include "model/core/CoreModel.h"
#include "model/tool/ToolModel.h"
#include "model/friend/FriendsManager.h"
#include "tests/core/search/MagicSearchProxyFixture.h"
#include "tests/core/search/SearchRows.h"
#include "tests/support/CoreModelFixture.h"
#include "tests/support/SdkGate.h"
#include "tests/support/TestSupport.h"
#include "tool/thread/Thread.h"
#include "tests/support/AppProgram.h"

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

// How the contact search list takes its answers over the real core owner and the simulated SDK
// search: paged views, answers in slices and their first rows, what is let go after an answer,
// a list gone while answering, and repeated answers.
class TestMagicSearchProxyAnswers : public MagicSearchProxyFixture {
    Q_OBJECT

public:
    TestMagicSearchProxyAnswers() : MagicSearchProxyFixture(u"rurumagicsearchproxyanswers"_s) {}

private slots:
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
        QVERIFY(initialised(proxy));
        const auto list = proxy.getList();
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
        QVERIFY(initialised(proxy));
        const auto list = proxy.getList();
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

    // The contacts an answer lets go of are sorted out a slice per pass, and the next answer may
    // come meanwhile: a contact the new answer shows still reaches the list, and those neither
    // answer holds go all the same, the ones only the first held and the ones only the second.
    void contactsLetGoOfOverSeveralPassesAsAnswersFollow() {
        const int count = 3000;
        addNumberedContacts("Many", "many", count);
        MagicSearchProxy proxy;
        QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Warning);
        QVERIFY(initialised(proxy));
        const auto list = proxy.getList();
        QVERIFY(search(proxy, u"many"_s));
        QCOMPARE(proxy.rowCount(), count);
        const QWeakPointer<FriendCore> onlyFirst = list->findFriendByAddress(u"sip:many2999@example.org"_s).toWeakRef();
        // Held here, as a handle would hold it: let go of, it no longer reaches the list.
        const auto untilSecond = list->findFriendByAddress(u"sip:many1999@example.org"_s);
        const auto inEvery = list->findFriendByAddress(u"sip:many12@example.org"_s);
        QVERIFY(!onlyFirst.isNull() && untilSecond && inEvery);

        // 1,889 rows leave, looked at with the 3,000 contacts kept before: more than a slice.
        QVERIFY(search(proxy, u"many 1"_s));
        QCOMPARE(proxy.rowCount(), 1111);
        QVERIFY(search(proxy, u"many 12"_s));
        QCOMPARE(proxy.rowCount(), 111);
        QCOMPARE(list->findFriendByAddress(u"sip:many12@example.org"_s), inEvery);
        QTRY_VERIFY(onlyFirst.isNull());
        QSignalSpy starred(list.data(), &MagicSearchList::friendStarredChanged);
        QVERIFY(starred.isValid());
        QTRY_VERIFY([&] {
            starred.clear();
            untilSecond->onStarredChanged(!untilSecond->getStarred());
            return starred.isEmpty();
        }());
        inEvery->onStarredChanged(!inEvery->getStarred());
        QCOMPARE(starred.count(), 1);
        QStringList expected;
        for (int i = 0; i < count; ++i)
            if (QString::number(i).startsWith(u"12"_s))
                expected << u"Many %1"_s.arg(i);
        expected.sort();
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
            QVERIFY(initialised(proxy));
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
        QVERIFY(initialised(proxy));
        const auto list = proxy.getList();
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
        QVERIFY(initialised(proxy));
        const auto list = proxy.getList();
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
};

int main(int argc, char *argv[]) {
    return runWithApp<TestMagicSearchProxyAnswers>(argc, argv);
}

#include "tst_MagicSearchProxyAnswers.moc"
