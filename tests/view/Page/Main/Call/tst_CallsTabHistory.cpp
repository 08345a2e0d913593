// The calls tab's history: its rows, search and paging over a large history, a party's details and
// calls, privacy mode over every list, and renders of the tab's main states.
#include "CallsTabDriver.h"

#include <QSemaphore>

class TestCallsTabHistory : public QObject, private CallsTabDriver {
    Q_OBJECT

private slots:
    void initTestCase() { startCallsTab(u"rurucallstabhistory"_s, this); }
    void cleanupTestCase() { stopCallsTab(); }
    void init() { resetCallsTab(); }

    // Privacy mode masks every seeded number on the tab's texts and accessible names, switched
    // on live and off again; Copy number and the dial use the raw number.
    void privacy() {
        clearHistory();
        seed(u"\"Dana Doe\" <sip:+15557654321@example.org>"_s, tavrel::Call::Dir::Incoming, tavrel::Call::Status::Success, 30);
        seed(u"sip:5556781234@example.org"_s, tavrel::Call::Dir::Outgoing, tavrel::Call::Status::Aborted, 20, 480);
        reloadHistory();
        QTRY_COMPARE(historyList()->property("count").toInt(), 2);
        typeInto(u"dialerNumberInput"_s, u"5550987654"_s);
        const QStringList secrets{u"5557654"_s, u"5556781"_s, u"5550987"_s};
        auto leaks = [&]() {
            QStringList found;
            QList<QQuickItem *> all;
            QQuickItem *root = m_window->contentItem();
            collect(root, all);
            for (QQuickItem *it : std::as_const(all)) {
                QStringList texts{it->property("text").toString()};
                if (QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(it))
                    texts << accessible->text(QAccessible::Name) << accessible->text(QAccessible::Description);
                for (const QString &text : texts)
                    for (const QString &secret : secrets)
                        // Digits alone: a number shown in groups ("555 678 1234") is still in clear.
                        if (QString(text).remove(QRegularExpression(u"[^0-9]"_s)).contains(secret) &&
                            !(it->objectName() == u"dialerNumberInput"_s))
                            found << it->objectName() + u": "_s + text;
            }
            return found;
        };
        QVERIFY2(!leaks().isEmpty(), "the seeded numbers show in clear while privacy mode is off");
        settings()->setPrivacyMode(true);
        QTRY_VERIFY2(leaks().isEmpty(), qPrintable(leaks().join(u"; "_s)));
        bool selected = false;
        QVERIFY(QMetaObject::invokeMethod(page(), "selectCallByAddress", Q_RETURN_ARG(bool, selected),
                                          Q_ARG(QString, u"sip:+15557654321@example.org"_s)));
        QTRY_COMPARE(rightPane(), u"callHistoryDetail"_s);
        QTRY_VERIFY2(leaks().isEmpty(), qPrintable(leaks().join(u"; "_s)));
        render(u"privacy-on"_s);
        click(u"callHistoryOptionsButton"_s);
        QTRY_VERIFY(shown(u"copySIPAddressButton"_s));
        render(u"details-menu"_s);
        click(u"copySIPAddressButton"_s);
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), u"+15557654321"_s);
        settings()->setPrivacyMode(false);
        QTRY_VERIFY(!leaks().isEmpty());
    }

    // A large history: one page at first, more at the end of the list, a search and a tab
    // change back to one page and row 0; a selection by address waits for the rows, retried on
    // its timer; deleting one party while a new log arrives removes that party only.
    void largeHistory() {
        clearHistory();
        QVERIFY(inSdk([&] {
            const time_t now = time(nullptr);
            std::vector<tavrel::TestControl::SeededCallLog> seeds;
            for (int i = 0; i < 10000; ++i)
                seeds.push_back({i % 3 ? tavrel::Call::Dir::Incoming : tavrel::Call::Dir::Outgoing,
                                 "sip:" + std::to_string(7000000 + i) + "@example.org",
                                 i % 5 ? tavrel::Call::Status::Success : tavrel::Call::Status::Missed, now - 100000 - i * 60,
                                 30});
            return tavrel::TestControl::addCallLogs(m_core, seeds);
        }));
        reloadHistory();
        QObject *list = historyList();
        auto *model = list->property("model").value<QObject *>();
        QTRY_COMPARE(matches(model), 10000);
        const int page0 = model->property("initialDisplayItems").toInt();
        QVERIFY(page0 >= 20);
        QCOMPARE(list->property("count").toInt(), page0);
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        QTRY_VERIFY(list->property("count").toInt() > page0);
        render(u"history-rows"_s);

        typeInto(u"historySearchBarInput"_s, u"7000012"_s);
        QTRY_COMPARE(list->property("count").toInt(), 1);
        QTRY_COMPARE(list->property("currentIndex").toInt(), 0);
        typeInto(u"historySearchBarInput"_s, QString());
        item(u"historyFilterTabs"_s)->setProperty("currentIndex", 1);
        QTRY_COMPARE(list->property("count").toInt(), page0);
        QTRY_COMPARE(list->property("currentIndex").toInt(), 0);
        item(u"historyFilterTabs"_s)->setProperty("currentIndex", 0);
        QTRY_COMPARE(list->property("currentIndex").toInt(), 0);

        // Far down the history: the page finds it after clearing nothing, by waiting for rows
        // that a reload brings, retried on its timer. The party has two calls, both deleted
        // below; they come in one reload (each rebuild of the large history is seconds of work
        // under the sanitizers, more on loaded cores, and the page waits for as long as it takes).
        seed(u"sip:5559990001@example.org"_s, tavrel::Call::Dir::Incoming, tavrel::Call::Status::Missed, 5);
        seed(u"sip:5559990001@example.org"_s, tavrel::Call::Dir::Outgoing, tavrel::Call::Status::Success, 4);
        bool found = true;
        QVERIFY(QMetaObject::invokeMethod(page(), "selectCallByAddress", Q_RETURN_ARG(bool, found),
                                          Q_ARG(QString, u"sip:5559990001@example.org"_s)));
        QVERIFY(!found);
        QVERIFY(page()->property("pendingSelect").toBool());
        reloadHistory();
        QTRY_COMPARE_WITH_TIMEOUT(rightPane(), u"callHistoryDetail"_s, kRebuildWaitMs);
        QVERIFY(!page()->property("pendingSelect").toBool());

        // Delete this party while a log of another party is written.
        const int total = matches(model);
        click(u"callHistoryOptionsButton"_s);
        click(u"deletePartyHistoryButton"_s);
        QObject *confirm = page()->property("deleteForUserPopup").value<QObject *>();
        QTRY_VERIFY(confirm->property("visible").toBool());
        seed(u"sip:5559990002@example.org"_s, tavrel::Call::Dir::Incoming, tavrel::Call::Status::Success, 1);
        reloadHistory();
        click(confirm->property("secondButton").value<QQuickItem *>() && confirm->property("secondButtonAccept").toBool()
                  ? confirm->property("secondButton").value<QQuickItem *>()
                  : confirm->property("firstButton").value<QQuickItem *>());
        QTRY_COMPARE_WITH_TIMEOUT(matches(model), total + 1 - 2, 20000);
        const int remaining = inSdk([&] {
            int n = 0;
            for (const auto &log : m_core->getCallLogs())
                if (log->getRemoteAddress()->asStringUriOnly().find("5559990001") != std::string::npos)
                    ++n;
            return n;
        });
        QCOMPARE(remaining, 0);
        QCOMPARE(inSdk([&] { return int(m_core->getCallLogs().size()); }), total + 1 - 2);
        clearHistory();
        reloadHistory();
    }

    // A selection by address waits while the history is being read again, however long that
    // takes (the SDK thread held here past the page's hundred ticks, a rebuild that has not
    // started), and selects the call once its rows come; one that finds nothing in a settled
    // history still ends, the dialer kept.
    void selectionWaitsForTheHistory() {
        clearHistory();
        reloadHistory();
        page()->setProperty("selectRetryInterval", 10);
        auto restore = qScopeGuard([&] { page()->setProperty("selectRetryInterval", 50); });
        const auto select = [&](const QString &address) {
            bool found = true;
            QVERIFY(QMetaObject::invokeMethod(page(), "selectCallByAddress", Q_RETURN_ARG(bool, found),
                                              Q_ARG(QString, address)));
            QVERIFY(!found);
            QVERIFY(page()->property("pendingSelect").toBool());
        };
        select(u"sip:5559990009@example.org"_s);
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY(!page()->property("pendingSelect").toBool());
        QCOMPARE(rightPane(), u"alwaysReadyDialer"_s);

        // The call is written in the SDK thread, which then stays held: the history's rebuild,
        // asked for next, waits behind it.
        const QString address = u"sip:5559990003@example.org"_s;
        auto entered = std::make_shared<QSemaphore>();
        auto open = std::make_shared<QSemaphore>();
        QMetaObject::invokeMethod(
            App::getTavrelThread()->getThreadId(),
            [core = m_core, address, entered, open] {
                tavrel::TestControl::addCallLog(core, tavrel::Call::Dir::Incoming, address.toStdString(),
                                                tavrel::Call::Status::Missed, time(nullptr) - 5, 0);
                entered->release();
                open->acquire();
            },
            Qt::QueuedConnection);
        entered->acquire();
        auto release = qScopeGuard([&] { open->release(); });
        QObject *list = historyList();
        QVERIFY(QMetaObject::invokeMethod(list->property("model").value<QObject *>(), "reload"));
        QTRY_VERIFY(list->property("rebuilding").toBool());
        auto *timer = page()->findChild<QObject *>(u"selectRetryTimer"_s);
        QVERIFY(timer);
        QSignalSpy ticks(timer, SIGNAL(triggered()));
        select(address);
        if (QTest::currentTestFailed())
            return;
        // Three times the page's patience in a settled history; a request dropped stops the timer.
        QTRY_VERIFY_WITH_TIMEOUT(ticks.count() > 3 * 101 || !page()->property("pendingSelect").toBool(), kRebuildWaitMs);
        QVERIFY(page()->property("pendingSelect").toBool());
        QCOMPARE(rightPane(), u"alwaysReadyDialer"_s);
        release.dismiss();
        open->release();
        QTRY_COMPARE_WITH_TIMEOUT(rightPane(), u"callHistoryDetail"_s, kRebuildWaitMs);
        QVERIFY(!page()->property("pendingSelect").toBool());
        QVERIFY(!list->property("rebuilding").toBool());
        QObject *entry = page()->property("selectedRowHistoryGui").value<QObject *>();
        QObject *core = entry ? entry->property("core").value<QObject *>() : nullptr;
        QVERIFY(core);
        QCOMPARE(core->property("remoteAddress").toString(), address);
        clearHistory();
        reloadHistory();
    }

    // Each search shows its own rows, newest first, in rows that showed other calls the moment
    // before (the texts typed one after the other replace every row in view, narrow them, or
    // bring the whole page back after a single row): no row shows a call of the search before.
    void searchShowsItsRows_data() {
        QTest::addColumn<QStringList>("texts");
        // 7000001 and 7000010-7000019, then 7000002 and 7000020-7000029.
        QTest::newRow("every row replaced") << QStringList{u"00001"_s, u"00002"_s};
        QTest::newRow("narrowed") << QStringList{u"0000"_s, u"000005"_s};
        QTest::newRow("back from one row") << QStringList{u"7000012"_s, QString()};
        QTest::newRow("nothing, then rows") << QStringList{u"nobody"_s, u"00003"_s};
    }
    void searchShowsItsRows() {
        QFETCH(QStringList, texts);
        clearHistory();
        constexpr int calls = 60;
        QVERIFY(seedAnsweredCalls(calls));
        reloadHistory();
        QObject *list = historyList();
        auto *model = list->property("model").value<QObject *>();
        QTRY_COMPARE(matches(model), calls);
        const int page0 = model->property("initialDisplayItems").toInt();
        for (const QString &text : std::as_const(texts)) {
            typeInto(u"historySearchBarInput"_s, text);
            QTRY_COMPARE(model->property("filterText").toString(), text);
            // The numbers that hold the text, newest (the lowest) first.
            QStringList expected;
            for (int i = 0; i < calls; ++i)
                if (QString::number(7000000 + i).contains(text))
                    expected << QString::number(7000000 + i);
            QTRY_COMPARE(list->property("count").toInt(), std::min(page0, int(expected.size())));
            QTest::qWait(100); // the rows laid out
            int checked = 0;
            for (int row = 0; row < list->property("count").toInt(); ++row) {
                QQuickItem *entry = nullptr;
                QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, entry), Q_ARG(int, row));
                if (!entry)
                    continue; // not made: beyond the rows in view
                auto *core = entry->property("historyCore").value<QObject *>();
                QVERIFY2(core, qPrintable(u"row %1 of \"%2\""_s.arg(row).arg(text)));
                QVERIFY2(core->property("remoteAddress").toString().contains(expected.at(row)),
                         qPrintable(u"row %1 of \"%2\" holds %3"_s.arg(row).arg(text, core->property("remoteAddress").toString())));
                QQuickItem *name = findVisual(entry, u"historyPartyName"_s);
                QVERIFY(name);
                QVERIFY2(name->property("text").toString().contains(expected.at(row)),
                         qPrintable(u"row %1 of \"%2\" shows %3"_s.arg(row).arg(text, name->property("text").toString())));
                ++checked;
            }
            QVERIFY(checked >= std::min(5, int(expected.size())));
        }
        typeInto(u"historySearchBarInput"_s, QString());
        clearHistory();
        reloadHistory();
    }

    // A call that did not connect names its party as the number's other rows do: the number
    // formatted alike, not its raw digits beside the formatted ones.
    void failedRowsFormatTheirNumber_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("code");
        QTest::newRow("busy") << int(tavrel::Call::Status::Aborted) << 486;
        QTest::newRow("declined") << int(tavrel::Call::Status::Declined) << 603;
        QTest::newRow("no answer") << int(tavrel::Call::Status::Aborted) << 0;
        QTest::newRow("cancelled") << int(tavrel::Call::Status::EarlyAborted) << 0;
    }
    void failedRowsFormatTheirNumber() {
        QFETCH(int, status);
        QFETCH(int, code);
        const QString number = u"+12125550186"_s;
        const QString address = u"sip:"_s + number + u"@example.org"_s;
        clearHistory();
        seed(address, tavrel::Call::Dir::Outgoing, tavrel::Call::Status::Success, 600);
        seed(address, tavrel::Call::Dir::Outgoing, tavrel::Call::Status(status), 60, code);
        reloadHistory();
        QObject *list = historyList();
        QTRY_COMPARE(list->property("count").toInt(), 2);
        const auto partyOf = [&](int row, bool notConnected) {
            QQuickItem *entry = nullptr;
            QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, entry), Q_ARG(int, row));
            // Empty while the row, its call or its name is not there yet.
            if (!entry)
                return QString();
            auto *core = entry->property("historyCore").value<QObject *>();
            if (!core || core->property("isNotConnected").toBool() != notConnected)
                return QString();
            QQuickItem *name = findVisual(entry, u"historyPartyName"_s);
            return name ? name->property("text").toString() : QString();
        };
        QTRY_VERIFY(!partyOf(1, false).isEmpty());
        const QString connected = partyOf(1, false);
        QVERIFY2(connected != number, qPrintable(connected));
        QTRY_COMPARE(partyOf(0, true), connected);
        if (QTest::currentDataTag() == u"busy"_s)
            render(u"history-failed-and-connected"_s);
        clearHistory();
        reloadHistory();
    }

    // A search that showed a single call from beyond the first page, cleared, leaves the view
    // at the end of the first page (the current row kept its place there): the next page comes
    // then, as it does when the view reaches its end, instead of the list stopping one page long
    // with nothing for the wheel to move.
    void pageGrowsUnderAViewAtItsEnd() {
        clearHistory();
        QObject *list = historyList();
        auto *model = list->property("model").value<QObject *>();
        const int page0 = model->property("initialDisplayItems").toInt();
        QVERIFY(page0 >= 20);
        const int calls = 3 * page0;
        QVERIFY(seedAnsweredCalls(calls));
        reloadHistory();
        QTRY_COMPARE(matches(model), calls);
        QTRY_VERIFY(list->property("count").toInt() >= page0);
        const int firstPage = list->property("count").toInt();
        QVERIFY(firstPage < calls);
        QVERIFY(!list->property("atYEnd").toBool());

        typeInto(u"historySearchBarInput"_s, QString::number(7000000 + page0 + 10));
        QTRY_COMPARE(list->property("count").toInt(), 1);
        typeInto(u"historySearchBarInput"_s, QString());
        QTRY_COMPARE(model->property("filterText").toString(), QString());
        const auto leftAtTheEnd = [&] {
            return list->property("atYEnd").toBool() && model->property("haveMore").toBool();
        };
        QTRY_VERIFY2(!leftAtTheEnd(), qPrintable(u"%1 rows, the view at its end"_s.arg(list->property("count").toInt())));
        QVERIFY(list->property("count").toInt() > firstPage);
        clearHistory();
        reloadHistory();
    }

    // The details of a saved contact's number, at the size a user's window has: the header
    // names the contact above the number; the pre-dial card's rows each hold their value beside
    // their label, a value that takes two lines growing its row instead of running into the
    // next; its times read in the zone the card states (the destination's clock), a callback
    // typed as 14:00 at the destination shows as 14:00 there; and the list of the party's calls
    // says how each attempt ended.
    void detailsOfAContact() {
        clearHistory();
        const QSize before = m_window->size();
        m_window->resize(1600, 1000);
        auto restore = qScopeGuard([&] { m_window->resize(before); });
        const QString number = u"+12125550101"_s;
        storeContact(u"Dana Demo"_s, u"sip:"_s + number + u"@example.org"_s, number);
        seed(u"sip:"_s + number + u"@example.org"_s, tavrel::Call::Dir::Outgoing, tavrel::Call::Status::Aborted, 300, 480);
        seed(u"sip:"_s + number + u"@example.org"_s, tavrel::Call::Dir::Incoming, tavrel::Call::Status::Success, 200);
        // Winter: New York is five hours behind UTC on both days.
        m_gate->cache()->store(number, R"({"lineType":"mobile","bestTime":"Weekday mornings before the school run",
            "outgoingHealth":"good","history":{"lastCallAt":"2026-12-31T02:23:00Z","lastOutcome":"No answer, left a voicemail",
            "attemptsToday":1,"callbackAt":"2027-01-05T19:00:00Z"},"callingHours":{"start":"00:00","end":"23:59"}})", {});
        reloadHistory();
        bool selected = false;
        QVERIFY(QMetaObject::invokeMethod(page(), "selectCallByAddress", Q_RETURN_ARG(bool, selected),
                                          Q_ARG(QString, u"sip:"_s + number + u"@example.org"_s)));
        QTRY_COMPARE(rightPane(), u"callHistoryDetail"_s);
        QQuickItem *pane = item(u"callHistoryDetail"_s);

        QQuickItem *card = findVisual(pane, u"detailPreDialPanel"_s);
        QVERIFY(card);
        QTRY_VERIFY(card->isVisible());
        QTRY_VERIFY(findVisual(card, u"preDialValue_callback"_s) && findVisual(card, u"preDialValue_callback"_s)->isVisible());
        QTest::qWait(200); // the layout's polish
        const QStringList keys{u"lineType"_s, u"lastCall"_s, u"attempts"_s, u"callback"_s, u"bestTime"_s, u"health"_s};
        qreal previousBottom = -1;
        for (const QString &key : keys) {
            QQuickItem *label = findVisual(card, u"preDialLabel_"_s + key);
            QQuickItem *value = findVisual(card, u"preDialValue_"_s + key);
            QVERIFY2(label && value && value->isVisible(), qPrintable(key));
            const QRectF labelAt(label->mapToScene(QPointF(0, 0)), label->size());
            const QRectF valueAt(value->mapToScene(QPointF(0, 0)), value->size());
            // The value starts on its label's line, and all of its lines lie inside its item.
            QVERIFY2(qAbs(valueAt.top() - labelAt.top()) < 1, qPrintable(u"%1: value at %2, label at %3"_s.arg(key).arg(valueAt.top()).arg(labelAt.top())));
            QVERIFY2(value->property("contentHeight").toReal() <= value->height() + 0.5,
                     qPrintable(u"%1: %2 of text in %3"_s.arg(key).arg(value->property("contentHeight").toReal()).arg(value->height())));
            // Each row starts below the last line of the one above.
            QVERIFY2(qMin(labelAt.top(), valueAt.top()) >= previousBottom - 0.5,
                     qPrintable(u"%1 starts at %2, above the end of the row before, %3"_s.arg(key).arg(labelAt.top()).arg(previousBottom)));
            previousBottom = qMax(labelAt.bottom(), valueAt.bottom());
        }
        const QString callback = findVisual(card, u"preDialValue_callback"_s)->property("text").toString();
        QCOMPARE(callback, u"Scheduled 5 Jan, 14:00 New York time"_s);
        const QString lastCall = findVisual(card, u"preDialValue_lastCall"_s)->property("text").toString();
        QCOMPARE(lastCall, u"30 Dec, 21:23 New York time · No answer, left a voicemail"_s);
        QCOMPARE(findVisual(card, u"preDialZone"_s)->property("text").toString(), u"Local time in New York"_s);

        // The party's calls, each with how it ended.
        QQuickItem *list = findVisual(pane, u"detailListView"_s);
        QVERIFY(list);
        QTRY_COMPARE(list->property("count").toInt(), 2);
        QStringList outcomes;
        QList<QQuickItem *> all;
        QTRY_VERIFY((all.clear(), collect(list, all), std::count_if(all.cbegin(), all.cend(), [](QQuickItem *it) {
                         return it->objectName() == u"detailHistoryOutcome"_s;
                     }) == 1));
        for (QQuickItem *it : std::as_const(all))
            if (it->objectName() == u"detailHistoryOutcome"_s)
                outcomes << it->property("text").toString();
        QCOMPARE(outcomes, QStringList{u"No answer"_s});

        QQuickItem *title = findVisual(pane, u"callDetailTitle"_s);
        QVERIFY(title);
        QTRY_COMPARE(title->property("text").toString(), u"Dana Demo"_s);
        QVERIFY(title->isVisible());
        QVERIFY2(title->width() + 0.5 >= title->property("implicitWidth").toReal(),
                 qPrintable(u"the name is cut to %1 of %2"_s.arg(title->width()).arg(title->property("implicitWidth").toReal())));
        QVERIFY(shown(u"callDetailNumber"_s));

        render(u"details-contact"_s);
        m_gate->cache()->clear();
    }

    // Privacy mode over every list of the tab and their accessible names: no run of digits
    // longer than the mask keeps (three) is left, on an ordinary call, a failed attempt, a
    // conference (calls merged, its party a number) and a contact's call, in the history, its
    // search, the details and their list of calls.
    void privacyOverEveryList() {
        clearHistory();
        const QSize before = m_window->size();
        m_window->resize(1600, 1000);
        auto restore = qScopeGuard([&] { m_window->resize(before); });
        storeContact(u"Dana Demo"_s, u"sip:+13125550144@example.org"_s, u"+13125550144"_s);
        QVERIFY(inSdk([&] {
            const time_t now = time(nullptr);
            std::vector<tavrel::TestControl::SeededCallLog> seeds{
                {tavrel::Call::Dir::Incoming, "sip:+12125550101@example.org", tavrel::Call::Status::Success, now - 400, 30, 0, true},
                {tavrel::Call::Dir::Outgoing, "sip:5556781234@example.org", tavrel::Call::Status::Aborted, now - 300, 0, 480},
                {tavrel::Call::Dir::Incoming, "\"Lee 4455667\" <sip:+15557654321@example.org>", tavrel::Call::Status::Success, now - 200, 30},
                {tavrel::Call::Dir::Outgoing, "sip:+13125550144@example.org", tavrel::Call::Status::Success, now - 100, 30}};
            return tavrel::TestControl::addCallLogs(m_core, seeds);
        }));
        reloadHistory();
        QTRY_COMPARE(historyList()->property("count").toInt(), 4);
        static const QRegularExpression run(u"\\+?\\d[\\d \\t().-]*\\d"_s);
        auto leaks = [&]() {
            QStringList found;
            QList<QQuickItem *> all;
            collect(m_window->contentItem(), all);
            for (QQuickItem *it : std::as_const(all)) {
                if (it->objectName() == u"dialerNumberInput"_s)
                    continue;
                QStringList texts{it->property("text").toString()};
                if (QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(it))
                    texts << accessible->text(QAccessible::Name) << accessible->text(QAccessible::Description);
                for (const QString &text : std::as_const(texts)) {
                    for (auto m = run.globalMatch(text); m.hasNext();) {
                        const QString digits = m.next().captured().remove(QRegularExpression(u"[^0-9]"_s));
                        if (digits.size() > 3)
                            found << it->objectName() + u": "_s + text;
                    }
                }
            }
            return found;
        };
        QTRY_VERIFY2(!leaks().isEmpty(), "the seeded numbers show in clear while privacy mode is off");
        settings()->setPrivacyMode(true);
        QTRY_VERIFY2(leaks().isEmpty(), qPrintable(leaks().join(u"; "_s)));
        render(u"privacy-history"_s);
        for (const QString &address : {u"sip:+12125550101@example.org"_s, u"sip:+13125550144@example.org"_s,
                                       u"sip:5556781234@example.org"_s}) {
            bool selected = false;
            QVERIFY(QMetaObject::invokeMethod(page(), "selectCallByAddress", Q_RETURN_ARG(bool, selected), Q_ARG(QString, address)));
            QTRY_COMPARE(rightPane(), u"callHistoryDetail"_s);
            QTRY_VERIFY(shown(u"detailListView"_s));
            QTRY_VERIFY2(leaks().isEmpty(), qPrintable(address + u": "_s + leaks().join(u"; "_s)));
            render(u"privacy-details-"_s + address.section(u'@', 0, 0).right(4));
        }
        QVERIFY(activate());
        typeInto(u"historySearchBarInput"_s, u"555"_s);
        QTest::qWait(400);
        QTRY_VERIFY2(leaks().isEmpty(), qPrintable(leaks().join(u"; "_s)));
        settings()->setPrivacyMode(false);
        clearHistory();
    }

    // Renders of the tab's main states for a person to look at.
    void renders() {
        clearHistory();
        reloadHistory();
        render(u"empty-history"_s);
        typeInto(u"dialerNumberInput"_s, u"+4420794601"_s);
        render(u"dialer"_s);
        seed(u"\"Dana Doe\" <sip:+15557654321@example.org>"_s, tavrel::Call::Dir::Incoming, tavrel::Call::Status::Success, 300);
        seed(u"sip:5556781234@example.org"_s, tavrel::Call::Dir::Outgoing, tavrel::Call::Status::Aborted, 200, 480);
        seed(u"sip:5556781234@example.org"_s, tavrel::Call::Dir::Outgoing, tavrel::Call::Status::Declined, 100, 486);
        seed(u"sip:5551110000@example.org"_s, tavrel::Call::Dir::Outgoing, tavrel::Call::Status::Aborted, 90, 484);
        seed(u"sip:5552223333@example.org"_s, tavrel::Call::Dir::Incoming, tavrel::Call::Status::Missed, 50);
        reloadHistory();
        QTRY_COMPARE(historyList()->property("count").toInt(), 5);
        render(u"rows-with-outcomes"_s);
        // Each failed attempt offers "Call again" in words, not only its icon.
        QList<QQuickItem *> rows;
        collect(qobject_cast<QQuickItem *>(historyList()), rows);
        int callAgain = 0;
        for (QQuickItem *button : std::as_const(rows)) {
            if (button->objectName() != u"callHistoryCallButton"_s || !button->isVisible() ||
                button->property("text").toString() != u"Call again"_s)
                continue;
            QList<QQuickItem *> parts;
            collect(button, parts);
            for (QQuickItem *label : std::as_const(parts)) {
                if (label->objectName() != u"label"_s)
                    continue;
                QVERIFY(label->isVisible());
                QVERIFY2(label->width() + 0.5 >= label->implicitWidth(),
                         qPrintable(u"cut to %1 of %2"_s.arg(label->width()).arg(label->implicitWidth())));
                ++callAgain;
            }
        }
        QCOMPARE(callAgain, 3);
        QObject *pad = page()->property("numericPadPopup").value<QObject *>();
        QVERIFY(QMetaObject::invokeMethod(pad, "open"));
        QTRY_VERIFY(pad->property("visible").toBool());
        render(u"pad-popup"_s);
        QMetaObject::invokeMethod(pad, "close");
        bool selected = false;
        QVERIFY(QMetaObject::invokeMethod(page(), "selectCallByAddress", Q_RETURN_ARG(bool, selected),
                                          Q_ARG(QString, u"sip:+15557654321@example.org"_s)));
        QTRY_COMPARE(rightPane(), u"callHistoryDetail"_s);
        render(u"details"_s);
        QQuickItem *panel = item(u"callSidePanel"_s);
        panel->setProperty("visible", true);
        QTRY_VERIFY(shown(u"newCallSearchBarInput"_s));
        render(u"new-call-form"_s);
        panel->setProperty("visible", false);
        clearHistory();
        reloadHistory();
    }
};

int main(int argc, char *argv[]) {
    return runWithAppOnPrivateBus<TestCallsTabHistory>(argc, argv);
}

#include "tst_CallsTabHistory.moc"
