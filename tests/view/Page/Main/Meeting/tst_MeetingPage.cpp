// The meetings page's list, over the signed-in application on the simulated network and its
// focus: the empty page, meetings by day with their sections and keys, the selection through a
// reload, narrow and wide windows, the search, the paging and the list's own scrolling; each
// main state rendered for a person to look at.
#include "tests/view/Page/Main/Meeting/MeetingPageDriver.h"
#include "tests/support/CrossThreadSpy.h"

class TestMeetingPage : public QObject, private MeetingPageDriver {
    Q_OBJECT

private slots:
    void initTestCase() {
        startPage(this, u"rurumeetingpage"_s);
    }
    void cleanupTestCase() {
        stopPage();
    }
    void init() {
        resetCase();
    }

    // No meeting: only the row standing for today; the right pane shows the empty state with
    // its button, the search row stays, no "No meeting" line under it.
    void emptyPage() {
        QTRY_COMPARE_WITH_TIMEOUT(onPage(u"meetingList.count"_s).toInt(), 1, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(onPage(u"listHasNoItem"_s).toBool(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(onPage(u"showDefaultItem"_s).toBool(), kWait);
        QVERIFY(shown(u"noItemButton"_s));
        QVERIFY(shown(u"meetingSearchBar"_s));
        QVERIFY(!shown(u"meetingEmptyText"_s));
        QVERIFY(shown(u"meetingNoMeetingToday"_s));
        QVERIFY(allShown(u"meetingListRow"_s).isEmpty()); // the placeholder takes no pointer
        // A search that finds nothing: no row, "No result…", and no empty state meanwhile.
        activate();
        QQuickItem *search = item(u"meetingSearchBar"_s);
        search->setProperty("rawText", u"zz"_s);
        QTRY_COMPARE_WITH_TIMEOUT(onPage(u"meetingList.count"_s).toInt(), 0, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"meetingEmptyText"_s), kWait);
        QCOMPARE(item(u"meetingEmptyText"_s)->property("text").toString(), u"No result…"_s);
        QVERIFY(!onPage(u"showDefaultItem"_s).toBool());
        QVERIFY(shown(u"meetingSearchBar"_s));
        search->setProperty("rawText", QString());
        QTRY_VERIFY_WITH_TIMEOUT(onPage(u"showDefaultItem"_s).toBool(), kWait);
        render(u"page-empty"_s);
    }

    // Meetings by day: the one the user scheduled today, tomorrow's two (one cancelled), a
    // received one later on. Sections, the today marker, the order; go-to-today and the keys.
    void listByDay() {
        seedMeetings();
        if (QTest::currentTestFailed())
            return;
        const QStringList rows = rowSubjects();
        QCOMPARE(rows.at(0), u"Standup"_s);
        QCOMPARE(rows.mid(1, 2), (QStringList{u"Review"_s, u"Old sync"_s}));
        QVERIFY(rows.at(3).startsWith(u"<b>Quarterly</b>"_s));
        QVERIFY(!onPage(u"showDefaultItem"_s).toBool());
        QVERIFY(onPage(u"meetingList.haveCurrentDate"_s).toBool());
        // Today's circle is filled, on today's row only.
        int filled = 0;
        for (QQuickItem *circle : allShown(u"meetingDayCircle"_s))
            filled += circle->property("today").toBool();
        QCOMPARE(filled, 1);
        // Tomorrow's second meeting has no day column of its own; the cancelled one reads so.
        QCOMPARE(allShown(u"meetingDayColumn"_s).size(), 3);
        QVERIFY(allShown(u"meetingTimeLine"_s).at(2)->property("text").toString() == u"Meeting canceled"_s);
        QVERIFY(!allShown(u"meetingMonthHeading"_s).isEmpty());
        QVERIFY(!allShown(u"meetingWeekLabel"_s).isEmpty());

        // Go to today selects today's meeting and shows its details.
        click(u"goToTodayButton"_s);
        QTRY_COMPARE_WITH_TIMEOUT(selectedSubject(), u"Standup"_s, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(rightPanel(), u"meetingDetail"_s, kWait);
        render(u"page-sections-today"_s);

        // A focused row's Down skips nothing but selects no cancelled meeting; Enter on a
        // cancelled one selects nothing.
        activate();
        QQuickItem *standup = rowArea(u"Standup"_s);
        QVERIFY(standup);
        standup->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(m_window, Qt::Key_Down);
        QTRY_COMPARE_WITH_TIMEOUT(selectedSubject(), u"Review"_s, kWait);
        QTest::keyClick(m_window, Qt::Key_Down);
        QTRY_VERIFY_WITH_TIMEOUT(rowArea(u"Old sync"_s)->hasActiveFocus(), kWait);
        QCOMPARE(selectedSubject(), u"Review"_s);
        QTest::keyClick(m_window, Qt::Key_Return);
        QTest::qWait(100);
        QCOMPARE(selectedSubject(), u"Review"_s);
        // Tab reaches the list at one row only: the first meeting at or after the current row.
        QCOMPARE(onPage(u"meetingList.tabStopIndex"_s).toInt(), rowOf(u"Review"_s));
    }

    // A reload makes new objects for every meeting and may move the selected one to another
    // row: the same meeting stays selected, drawn so, with its details.
    void selectionSurvivesReload() {
        selectRow(u"Review"_s);
        const int before = rowOf(u"Review"_s);
        // A meeting sorted in front of it: Review moves a row down.
        storeReceived(u"sip:conf-early@focus.example.org"_s, u"Early bird"_s, QString(), u"sip:dave@example.org"_s,
                      QDateTime(QDate::currentDate().addDays(1), QTime(7, 0)), {u"sip:alice@example.org"_s});
        emit m_app->getConferenceInfoList()->lUpdate();
        QTRY_COMPARE_WITH_TIMEOUT(rowOf(u"Review"_s), before + 1, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(listStandsStill(), kWait);
        QCOMPARE(selectedSubject(), u"Review"_s);
        QCOMPARE(highlightedSubject(), u"Review"_s);
        QCOMPARE(onPage(u"meetingList.currentIndex"_s).toInt(), before + 1);
        QCOMPARE(rightPanel(), u"meetingDetail"_s);
        QCOMPARE(item(u"meetingDetailSubject"_s)->property("text").toString(), u"Review"_s);
        // And through a plain reload of the same rows.
        QSignalSpy reset(m_app->getConferenceInfoList().get(), &QAbstractItemModel::modelReset);
        emit m_app->getConferenceInfoList()->lUpdate();
        QTRY_VERIFY_WITH_TIMEOUT(reset.count() > 0, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(listStandsStill(), kWait);
        QCOMPARE(selectedSubject(), u"Review"_s);
        QCOMPARE(highlightedSubject(), u"Review"_s);
    }

    // Narrow and wide, with details shown.
    void narrowAndWide() {
        selectRow(u"Review"_s);
        const QSize size = m_window->size();
        m_window->resize(900, 640);
        QTRY_COMPARE_WITH_TIMEOUT(m_window->width(), 900, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(listStandsStill(), kWait);
        checkMonths();
        render(u"page-narrow"_s);
        m_window->resize(1600, 900);
        QTRY_COMPARE_WITH_TIMEOUT(m_window->width(), 1600, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(listStandsStill(), kWait);
        checkMonths();
        render(u"page-wide"_s);
        m_window->resize(size);
    }

    // A search by subject keeps the matching meetings only.
    // Cleared, the list shows every meeting again, once each, in order, under the right months.
    void search() {
        QTRY_VERIFY_WITH_TIMEOUT(listStandsStill(), kWait);
        const QStringList all = rowSubjects();
        item(u"meetingSearchBar"_s)->setProperty("rawText", u"revi"_s);
        QTRY_COMPARE_WITH_TIMEOUT(rowSubjects(), QStringList{u"Review"_s}, kWait);
        QVERIFY(!onPage(u"showDefaultItem"_s).toBool());
        checkDrawnRows();
        if (QTest::currentTestFailed())
            return;
        item(u"meetingSearchBar"_s)->setProperty("rawText", QString());
        QTRY_COMPARE_WITH_TIMEOUT(rowSubjects(), all, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(listStandsStill(), kWait);
        checkMonths();
        checkDrawnRows();
        render(u"page-search-cleared"_s);
    }

    // The first page holds about two view heights of rows, never fewer than 20, and grows by half of it.
    void paging_data() {
        QTest::addColumn<double>("rowUnits");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("step");
        QTest::newRow("10 rows high") << 10.0 << 20 << 10;
        QTest::newRow("16 rows high") << 16.0 << 32 << 16;
        QTest::newRow("12.25 rows high") << 12.25 << 25 << 12;
        QTest::newRow("3 rows high") << 3.0 << 20 << 10;
    }
    void paging() {
        QFETCH(double, rowUnits);
        QFETCH(int, first);
        QFETCH(int, step);
        const double unit = eval(u"sizedList.rowUnit"_s).toDouble();
        eval(u"sizedList.height = %1"_s.arg(rowUnits * unit));
        QCOMPARE(eval(u"sizedList.proxy.initialDisplayItems"_s).toInt(), first);
        QCOMPARE(eval(u"sizedList.proxy.displayItemsStep"_s).toInt(), step);
    }

    // A scroll to the current row that a newer one supersedes ends there: once the list says
    // it no longer moves itself, it stays put. A stopped scroll that ran on to its old end
    // pulled the view back from under a row about to be clicked.
    void supersededScrollStops() {
        const QDate day = QDate::currentDate();
        for (int i = 1; i <= 6; ++i)
            storeReceived(u"sip:conf-later-%1@focus.example.org"_s.arg(i), u"Later %1"_s.arg(i), QString(),
                          u"sip:dave@example.org"_s, QDateTime(day.addDays(4 + i), QTime(9, 0)), {u"sip:alice@example.org"_s});
        emit m_app->getConferenceInfoList()->lUpdate();
        QTRY_VERIFY_WITH_TIMEOUT(rowOf(u"Later 6"_s) >= 0, kWait);
        selectRow(u"Later 6"_s);
        QTRY_VERIFY_WITH_TIMEOUT(listStandsStill(), kWait);
        // From the top, the list scrolls itself down to its current row...
        onPage(u"meetingList.positionViewAtBeginning()"_s);
        const qreal top = onPage(u"meetingList.contentY"_s).toReal();
        onPage(u"meetingList.moveToCurrentItem()"_s);
        QVERIFY(onPage(u"meetingList.positioning"_s).toBool());
        // ...and a newer scroll finds the row already shown: nothing is left to move.
        onPage(u"meetingList.positionViewAtIndex(meetingList.currentIndex, ListView.Contain)"_s);
        const qreal shown = onPage(u"meetingList.contentY"_s).toReal();
        QVERIFY2(shown > top, "the current row lies below the first view");
        onPage(u"meetingList.moveToCurrentItem()"_s);
        QVERIFY(!onPage(u"meetingList.positioning"_s).toBool());
        // Frames go by (each would step a running scroll); the view stays where it was.
        CrossThreadSpy frames(m_window, &QQuickWindow::frameSwapped);
        QVERIFY(frames.isValid());
        QTRY_VERIFY_WITH_TIMEOUT((m_window->update(), frames.count() >= 6), kWait);
        QCOMPARE(onPage(u"meetingList.contentY"_s).toReal(), shown);
        QVERIFY(!onPage(u"meetingList.positioning"_s).toBool());
    }
};

int main(int argc, char *argv[]) {
    return runWithAppOnPrivateBus<TestMeetingPage>(argc, argv);
}

#include "tst_MeetingPage.moc"
