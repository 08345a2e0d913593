// The meeting form, its day and time pickers and the form panels of the meetings page, over the
// signed-in application on the simulated network with a conference focus: driven by objectName
// and keys, checked by what the meeting holds, what the user is told and what the simulated
// parties receive (their invitations). The month strip, the time box's bounds and refusals, the
// form's times within one day and its duration label, the subject's length, a day of a clock
// change (in a child process under Europe/Berlin), creation with its checks, progress and
// call-off, editing, and the participant picker. The main states are rendered.
#include "app/App.h"
#include "core/conference/ConferenceInfoCore.h"
#include "core/conference/ConferenceInfoGui.h"
#include "core/setting/SettingsCore.h"
#include "model/tool/ToolModel.h"
#include "sdk/Friend.h"
#include "sdk/FriendList.h"
#include "sdk/TestControl.h"
#include "sdk/engine/SimulatedCallParty.h"
#include "tests/support/AppOnPrivateBus.h"
#include "tests/support/SignedInAppFixture.h"

#include <QDir>
#include <QLoggingCategory>
#include <QPointer>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <functional>

using namespace Qt::StringLiterals;
using SchedulerState = TavrelEnums::ConferenceSchedulerState;

namespace {
const QByteArray Tavrelrc = "[sip]\ndefault_proxy=0\n"
                            "[proxy_0]\nreg_identity=\"Alice Smith\" <sip:alice@example.org>\n"
                            "reg_proxy=sip:example.org;transport=tls\nreg_sendregister=1\n"
                            "conference_factory_uri=sip:conference-factory@focus.example.org\n"
                            "[ui]\nrc_version=10\ndisable_chat_feature=0\ndisable_meetings_feature=0\n";
// Set in the child process that runs the clock-change case under its own TZ.
constexpr char ChildVariable[] = "RURU_MEETING_FORM_CHILD";
} // namespace

class TestMeetingForm : public QObject, private SignedInAppFixture {
    Q_OBJECT

    QSharedPointer<App> m_app;
    QQuickWindow *m_window = nullptr;
    QList<QObject *> m_meetings;

    // --- Items
    static void collect(QQuickItem *from, const QString &name, QList<QQuickItem *> &out) {
        if (!from)
            return;
        if (from->objectName() == name)
            out << from;
        for (QQuickItem *child : from->childItems())
            collect(child, name, out);
    }
    static QQuickItem *rootOf(QQuickWindow *window) {
        return window->contentItem()->parentItem() ? window->contentItem()->parentItem() : window->contentItem();
    }
    QList<QQuickItem *> all(const QString &name, QQuickItem *under = nullptr) {
        QList<QQuickItem *> found;
        collect(under ? under : rootOf(m_window), name, found);
        return found;
    }
    // The shown item of that name (popups included), under the item when given.
    QQuickItem *shown(const QString &name, QQuickItem *under = nullptr) {
        for (QQuickItem *item : all(name, under))
            if (item->isVisible() && item->width() > 0 && item->height() > 0)
                return item;
        return nullptr;
    }
    QQuickItem *any(const QString &name, QQuickItem *under = nullptr) {
        const auto found = all(name, under);
        return found.isEmpty() ? nullptr : found.first();
    }
    QVariant evalIn(QObject *object, const QString &expression) {
        QQmlExpression e(qmlContext(object), object, expression);
        const QVariant value = e.evaluate();
        if (e.hasError())
            qWarning() << e.error().toString();
        return value;
    }
    QVariant eval(const QString &expression) { return evalIn(m_window, expression); }
    void click(QQuickItem *target) {
        QVERIFY(target);
        QPointer<QQuickItem> guarded(target);
        QTRY_VERIFY(guarded && guarded->isVisible() && guarded->isEnabled());
        const QPoint centre = guarded->mapToScene(QPointF(guarded->width() / 2, guarded->height() / 2)).toPoint();
        QTest::mouseClick(guarded->window(), Qt::LeftButton, {}, centre);
    }
    void activate() {
        m_window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
    }
    void focus(QQuickItem *item) {
        QVERIFY(item);
        item->forceActiveFocus(Qt::TabFocusReason);
        QTRY_VERIFY(item->hasActiveFocus());
    }
    void key(Qt::Key k) { QTest::keyClick(m_window, k); }
    void type(const QString &text) {
        for (const QChar c : text)
            QTest::keyClick(m_window, c.toLatin1());
    }
    QObject *mainWindow() { return m_app->getMainWindow(); }
    QVariantList toasts() {
        return evalIn(mainWindow(), u"popupLayout.popupList.map(p => p.title + '|' + p.description + '|' + p.isSuccess)"_s).toList();
    }
    QStringList toastTexts() {
        QStringList texts;
        for (const QVariant &t : toasts())
            texts << t.toString();
        return texts;
    }
    bool hasToast(const QString &description, bool success) {
        for (const QVariant &t : toasts())
            if (t.toString().section(u'|', 1, 1) == description && t.toString().section(u'|', 2) == (success ? u"true"_s : u"false"_s))
                return true;
        return false;
    }
    void dropToasts() {
        evalIn(mainWindow(), u"popupLayout.popupList.slice().forEach(p => p.close())"_s);
        QTRY_VERIFY(toasts().isEmpty());
    }
    bool loadingOpen() { return evalIn(mainWindow(), u"loadingPopup.opened"_s).toBool(); }
    // The progress popup's own Cancel button, once the popup is open.
    void clickProgressCancel() {
        QVERIFY(loadingOpen());
        QObject *content = evalIn(mainWindow(), u"loadingPopup.contentItem"_s).value<QObject *>();
        QQuickItem *cancelButton = any(u"cancelButton"_s, qobject_cast<QQuickItem *>(content));
        QVERIFY(cancelButton);
        QCOMPARE(cancelButton->property("text").toString(), u"Cancel"_s);
        QMetaObject::invokeMethod(cancelButton, "clicked");
    }
    void render(const QString &name, QQuickItem *area = nullptr) {
        const QString dir = QString::fromUtf8(RURU_RENDER_DIR) + u"/meetingform"_s;
        QDir().mkpath(dir);
        QTest::qWait(250); // a frame for the icons, the avatars and the layout
        QImage image = m_window->grabWindow();
        if (area) {
            const QRectF rect = area->mapRectToScene(QRectF(-12, -12, area->width() + 24, area->height() + 24))
                                    .intersected(QRectF(0, 0, m_window->width(), m_window->height()));
            const qreal ratio = image.devicePixelRatio();
            image = image.copy(QRectF(rect.topLeft() * ratio, rect.size() * ratio).toRect());
        }
        QVERIFY(!image.isNull());
        QVERIFY(image.save(dir + u"/"_s + name + u".png"_s));
    }

    // --- Meetings
    // A meeting not stored yet, made as the page makes it; its handle and its core.
    QObject *newMeeting() {
        QObject *meeting = eval(u"newMeeting()"_s).value<QObject *>();
        m_meetings << meeting;
        return meeting;
    }
    static ConferenceInfoCore *coreOf(QObject *meeting) {
        return meeting ? qobject_cast<ConferenceInfoCore *>(meeting->property("core").value<QObject *>()) : nullptr;
    }
    // A stored meeting, created through the focus with its invitations.
    QSharedPointer<ConferenceInfoCore> storedMeeting(const QString &subject, const QStringList &participants) {
        auto meeting = ConferenceInfoCore::create(nullptr);
        meeting->setSubject(subject);
        // At a fixed hour: an hour long from the time of day the test runs at, a meeting made
        // after 23:00 ended the next day, which the edit form brings back to its start's day (and
        // then refuses to save, as it should).
        meeting->setDateTime(QDateTime(QDate::currentDate().addDays(2), QTime(10, 0)));
        meeting->setDuration(60);
        meeting->addParticipants(participants);
        meeting->save();
        if (!QTest::qWaitFor([&] { return meeting->getConferenceSchedulerState() == SchedulerState::Ready; }, 10000))
            return nullptr;
        return meeting;
    }
    int messagesTo(const QString &user) {
        auto p = party(user);
        return inSdk([&] {
            int count = 0;
            for (const auto &request : p->requests())
                count += request.method() == "MESSAGE";
            return count;
        });
    }
    int storedMeetings() {
        return inSdk([&] { return int(m_core->getConferenceInformationList().size()); });
    }
    // The contact row of the picker whose name is shown so, once the search has shown it.
    QQuickItem *contactRow(QQuickItem *picker, const QString &name) {
        for (QQuickItem *text : all(u"contactPresentationName"_s, picker))
            if (text->isVisible() && text->property("text").toString() == name)
                return text;
        return nullptr;
    }
    // Clicks the contact's row of the picker until its selection changes: the rows are made
    // again while the search results arrive.
    void toggleContact(QQuickItem *picker, const QString &name) {
        QQuickItem *list = any(u"participantContactList"_s, picker);
        QVERIFY(list);
        QTRY_VERIFY(!list->property("loading").toBool());
        const QStringList before = list->property("selectedContacts").toStringList();
        for (int attempt = 0; attempt < 5 && list->property("selectedContacts").toStringList() == before; ++attempt) {
            if (attempt > 0)
                QTest::qWait(200);
            QTRY_VERIFY(contactRow(picker, name));
            click(contactRow(picker, name));
            QTest::qWait(50);
        }
        QVERIFY2(list->property("selectedContacts").toStringList() != before, qPrintable(name));
    }
    QQuickItem *form() { return eval(u"shown"_s).value<QQuickItem *>(); }
    QQuickItem *formFor(QObject *meeting, bool creation) {
        QVariant made;
        QMetaObject::invokeMethod(m_window, "showForm", Q_RETURN_ARG(QVariant, made), Q_ARG(QVariant, QVariant::fromValue(meeting)),
                                  Q_ARG(bool, creation));
        return made.value<QQuickItem *>();
    }
    QString timeText(const QString &selector) { return shown(selector, form())->property("selectedTimeString").toString(); }
    QString durationText() { return any(u"meetingDuration"_s, form())->property("text").toString(); }
    // The meeting's times as the test set them: today at that time, an hour long.
    QObject *meetingAt(const QTime &start, int minutes = 60, const QDate &day = QDate::currentDate()) {
        QObject *meeting = newMeeting();
        ConferenceInfoCore *core = coreOf(meeting);
        core->setDateTime(QDateTime(day, start));
        core->setEndDateTime(QDateTime(day, start).addSecs(minutes * 60));
        return meeting;
    }

private slots:
    void initTestCase() {
        const bool child = qEnvironmentVariableIsSet(ChildVariable);
        startSignedInApp(m_app, child ? u"rurumeetingformchild"_s : u"rurumeetingform"_s, Tavrelrc);
        if (QTest::currentTestFailed())
            return;
        QQmlComponent component(m_app->getEngine(), QUrl(u"qrc:/test/MeetingFormTestWindow.qml"_s));
        m_window = qobject_cast<QQuickWindow *>(component.create());
        QVERIFY2(m_window, qPrintable(component.errorString()));
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        activate();
        storeContact(u"Bob Baker"_s, u"sip:bob@example.org"_s);
        storeContact(u"Carol Cole"_s, u"sip:carol@example.org"_s);
        party(u"bob"_s);
        party(u"carol"_s);
    }
    void cleanupTestCase() {
        if (m_window)
            eval(u"clear()"_s);
        delete m_window;
        stopCoreModel();
    }
    void init() {
        QLoggingCategory::setFilterRules(u"*.debug=false\n*.info=false"_s);
        m_app->getSettings()->setPrivacyMode(false);
        m_window->setProperty("formWidth", 393);
        activate();
    }
    void cleanup() {
        eval(u"clear()"_s);
        evalIn(mainWindow(), u"closeLoadingPopup()"_s);
        dropToasts();
    }

    // The strip holds this month and the 60 that follow; no day before today is a tab stop or
    // can be picked; Left and Right walk the days and turn the page at the grid's ends, across
    // a year, and stop at the strip's ends; Enter picks and closes the popup.
    void calendarStrip() {
        QQuickItem *f = formFor(meetingAt(QTime(10, 0)), true);
        QVERIFY(f);
        QQuickItem *day = shown(u"meetingStartDate"_s, f);
        QVERIFY(day);
        QCOMPARE(day->property("contentText").value<QObject *>()->property("text").toString(), u"Today"_s);
        focus(day);
        key(Qt::Key_Space);
        QQuickItem *calendar = nullptr;
        QTRY_VERIFY((calendar = shown(u"calendar"_s)));
        QTRY_VERIFY(calendar->hasActiveFocus());
        QCOMPARE(calendar->property("count").toInt(), 61);
        QCOMPARE(calendar->property("currentIndex").toInt(), 0);
        const QDate today = QDate::currentDate();
        QCOMPARE(calendar->property("currentMonth").toInt(), today.month());
        QCOMPARE(calendar->property("currentYear").toInt(), today.year());
        render(u"calendar-open"_s);

        // The first page: past cells take no focus; a click on one picks nothing.
        auto cellsOfPage = [&](int page) {
            QList<QQuickItem *> cells;
            for (QQuickItem *grid : all(u"monthGrid"_s, calendar)) {
                const QVariant month = grid->property("month");
                const QVariant year = grid->property("year");
                const QDate first(today.year(), today.month(), 1);
                const QDate wanted = first.addMonths(page);
                if (month.toInt() + 1 == wanted.month() && year.toInt() == wanted.year())
                    cells = all(u"focusDay"_s, grid);
            }
            return cells;
        };
        const auto first = cellsOfPage(0);
        QCOMPARE(first.size(), 42);
        const QVariant picked = calendar->property("selectedDate");
        for (QQuickItem *cell : first) {
            const QDate date = cell->property("date").toDate();
            QCOMPARE(cell->property("activeFocusOnTab").toBool(), date >= today);
        }
        if (first.first()->property("date").toDate() < today) {
            click(first.first());
            QCOMPARE(calendar->property("selectedDate").toDate(), picked.toDate());
            QVERIFY(shown(u"calendar"_s));
        }
        // Left from today's cell walks back to the first selectable day, then stays.
        QQuickItem *todayCell = nullptr;
        for (QQuickItem *cell : first)
            if (cell->property("date").toDate() == today)
                todayCell = cell;
        QVERIFY(todayCell);
        QTRY_VERIFY(todayCell->hasActiveFocus());
        for (int i = 0; i < 40; ++i)
            key(Qt::Key_Left);
        QCOMPARE(calendar->property("currentIndex").toInt(), 0);

        // Right from the last cell of December turns to January of the next year, Left from
        // January's first cell back to December.
        const int december = 12 - today.month();
        calendar->setProperty("currentIndex", december);
        QTRY_COMPARE(calendar->property("currentMonth").toInt(), 12);
        auto decemberCells = cellsOfPage(december);
        QCOMPARE(decemberCells.size(), 42);
        focus(decemberCells.last());
        key(Qt::Key_Right);
        QTRY_COMPARE(calendar->property("currentIndex").toInt(), december + 1);
        QCOMPARE(calendar->property("currentMonth").toInt(), 1);
        QCOMPARE(calendar->property("currentYear").toInt(), today.year() + 1);
        // January's first day that is not past, whose Left reaches the page's header.
        QQuickItem *januaryFirst = nullptr;
        for (QQuickItem *cell : cellsOfPage(december + 1))
            if (!januaryFirst && cell->property("date").toDate() >= today)
                januaryFirst = cell;
        QVERIFY(januaryFirst);
        focus(januaryFirst);
        key(Qt::Key_Left);
        QTRY_COMPARE(calendar->property("currentIndex").toInt(), december);
        QCOMPARE(calendar->property("currentYear").toInt(), today.year());

        // The last page: Right from its last cell changes nothing.
        calendar->setProperty("currentIndex", 60);
        QTRY_COMPARE(calendar->property("currentIndex").toInt(), 60);
        auto lastCells = cellsOfPage(60);
        QCOMPARE(lastCells.size(), 42);
        focus(lastCells.last());
        key(Qt::Key_Right);
        QCOMPARE(calendar->property("currentIndex").toInt(), 60);

        // Enter on a day of the next month picks it: the popup closes, the field and the meeting
        // show that day at the same clock time, and the field has the focus back.
        calendar->setProperty("currentIndex", 1);
        QTRY_COMPARE(calendar->property("currentIndex").toInt(), 1);
        const QDate target = QDate(today.year(), today.month(), 1).addMonths(1).addDays(9);
        QQuickItem *targetCell = nullptr;
        for (QQuickItem *cell : cellsOfPage(1))
            if (cell->property("date").toDate() == target)
                targetCell = cell;
        QVERIFY(targetCell);
        focus(targetCell);
        key(Qt::Key_Return);
        QTRY_VERIFY(!shown(u"calendar"_s));
        QTRY_VERIFY(day->hasActiveFocus());
        ConferenceInfoCore *core = coreOf(f->property("conferenceInfoGui").value<QObject *>());
        QCOMPARE(core->getDateTimeSystem().date(), target);
        QCOMPARE(core->getDateTimeSystem().time(), QTime(10, 0));
        QCOMPARE(core->getEndDateTime(), QDateTime(target, QTime(11, 0)));
        QCOMPARE(day->property("contentText").value<QObject *>()->property("text").toString(),
                 QLocale().toString(target, u"ddd d, MMMM"_s));
    }

    // The time box keeps its value within its bounds, hides the rows up to its earliest time
    // and refuses a typed time that is no time of day, saying so and keeping its time.
    void timeBox_data() {
        QTest::addColumn<QString>("minTime");
        QTest::addColumn<QString>("maxTime");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("refused");
        QTest::newRow("typed") << QString() << QString() << u"0930"_s << u"09:30"_s << false;
        QTest::newRow("before the earliest: raised") << u"10:00"_s << QString() << u"0815"_s << u"10:00"_s << false;
        QTest::newRow("after the latest: lowered") << u"10:00"_s << u"23:00"_s << u"2330"_s << u"23:00"_s << false;
        QTest::newRow("on the latest") << QString() << u"23:59"_s << u"2359"_s << u"23:59"_s << false;
        QTest::newRow("hour 25 refused") << QString() << QString() << u"2500"_s << u"14:00"_s << true;
        QTest::newRow("minute 75 refused") << QString() << QString() << u"1275"_s << u"14:00"_s << true;
        QTest::newRow("24:00 refused") << QString() << u"23:59"_s << u"2400"_s << u"14:00"_s << true;
    }
    void timeBox() {
        QFETCH(QString, minTime);
        QFETCH(QString, maxTime);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(bool, refused);
        QQuickItem *box = eval(u"showTimeBox()"_s).value<QQuickItem *>();
        QVERIFY(box);
        const QDate today = QDate::currentDate();
        if (!minTime.isEmpty())
            box->setProperty("minTime", QDateTime(today, QTime::fromString(minTime, u"hh:mm"_s)));
        if (!maxTime.isEmpty())
            box->setProperty("maxTime", QDateTime(today, QTime::fromString(maxTime, u"hh:mm"_s)));
        box->setProperty("selectedDateTime", QDateTime(today, QTime(14, 0)));
        QCOMPARE(box->property("selectedTimeString").toString(), u"14:00"_s);
        QQuickItem *input = any(u"timeInput"_s, box);
        focus(input);
        type(typed);
        key(Qt::Key_Return);
        QTRY_COMPARE(input->property("text").toString(), shown);
        QCOMPARE(box->property("selectedTimeString").toString(), shown);
        QCOMPARE(box->property("selectedDateTime").toDateTime(), QDateTime(today, QTime::fromString(shown, u"hh:mm"_s)));
        QCOMPARE(box->property("refused").toBool(), refused);
        if (refused) {
            QVERIFY(box->property("refusalText").toString().contains(typed.left(2) + u":"_s + typed.mid(2)));
            box->setProperty("width", 300); // the tooltip's text whole in the render
            focus(input);
            render(u"time-refused"_s); // the tooltip under the box included
            // The next accepted time takes the refusal away.
            type(u"1100"_s);
            key(Qt::Key_Return);
            QTRY_COMPARE(box->property("selectedTimeString").toString(), u"11:00"_s);
            QVERIFY(!box->property("refused").toBool());
        }
        if (minTime == u"10:00"_s && maxTime.isEmpty()) {
            // Rows up to the earliest are hidden: 10:30 is the first shown.
            focus(input);
            key(Qt::Key_Space);
            QTRY_VERIFY(box->property("popup").value<QObject *>()->property("opened").toBool());
            QStringList rows;
            for (QQuickItem *row : all(u"timeRow"_s))
                if (row->isVisible() && row->height() > 0)
                    rows << row->property("dateTime").toDateTime().toString(u"hh:mm"_s);
            QVERIFY(!rows.isEmpty());
            QCOMPARE(rows.first(), u"10:30"_s);
            QVERIFY(!rows.contains(u"10:00"_s));
            render(u"time-popup-open"_s);
            // A click on a row picks it and closes the list.
            QQuickItem *row = nullptr;
            for (QQuickItem *r : all(u"timeRow"_s))
                if (r->isVisible() && r->height() > 0 && r->property("dateTime").toDateTime().time() == QTime(11, 30))
                    row = r;
            QVERIFY(row);
            click(row);
            QTRY_COMPARE(box->property("selectedTimeString").toString(), u"11:30"_s);
            QTRY_VERIFY(!box->property("popup").value<QObject *>()->property("opened").toBool());
        }
    }

    // A new meeting keeps to one day, with no seconds; an edited one keeps its end when the
    // start moves; the duration label reads hours and minutes.
    void formTimes_data() {
        QTest::addColumn<bool>("creation");
        QTest::addColumn<QTime>("start");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QString>("startShown");
        QTest::addColumn<QString>("endShown");
        QTest::addColumn<QString>("duration");
        QTest::newRow("new at 14:23:45") << true << QTime(14, 23, 45) << 60 << u"14:23"_s << u"15:23"_s << u"1h"_s;
        QTest::newRow("new at 23:30 ends at 23:59") << true << QTime(23, 30) << 60 << u"23:30"_s << u"23:59"_s << u"29mn"_s;
        QTest::newRow("new at 23:59 ends at its start") << true << QTime(23, 59) << 60 << u"23:59"_s << u"23:59"_s << QString();
        QTest::newRow("edited, 90 minutes") << false << QTime(10, 0) << 90 << u"10:00"_s << u"11:30"_s << u"1h30mn"_s;
        QTest::newRow("edited, 65 minutes") << false << QTime(10, 0) << 65 << u"10:00"_s << u"11:05"_s << u"1h5mn"_s;
        QTest::newRow("edited, 30 minutes") << false << QTime(10, 0) << 30 << u"10:00"_s << u"10:30"_s << u"30mn"_s;
        QTest::newRow("edited, 120 minutes") << false << QTime(10, 0) << 120 << u"10:00"_s << u"12:00"_s << u"2h"_s;
        QTest::newRow("edited, no length") << false << QTime(10, 0) << 0 << u"10:00"_s << u"10:00"_s << QString();
        // Brought to the start's day: 01:00 is before the start, so the end is the start.
        QTest::newRow("edited, ends the next day") << false << QTime(22, 0) << 180 << u"22:00"_s << u"22:00"_s << QString();
    }
    void formTimes() {
        QFETCH(bool, creation);
        QFETCH(QTime, start);
        QFETCH(int, minutes);
        QFETCH(QString, startShown);
        QFETCH(QString, endShown);
        QFETCH(QString, duration);
        const QDate day = QDate::currentDate().addDays(3);
        QObject *meeting = meetingAt(start, minutes, day);
        QQuickItem *f = formFor(meeting, creation);
        QVERIFY(f);
        QCOMPARE(timeText(u"meetingStartHour"_s), startShown);
        QCOMPARE(timeText(u"meetingEndHour"_s), endShown);
        QCOMPARE(durationText(), duration);
        ConferenceInfoCore *core = coreOf(meeting);
        QCOMPARE(core->getDateTimeSystem(), QDateTime(day, QTime::fromString(startShown, u"hh:mm"_s)));
        QCOMPARE(core->getEndDateTime(), QDateTime(day, QTime::fromString(endShown, u"hh:mm"_s)));
        QCOMPARE(shown(u"meetingTitleField"_s, f) != nullptr, creation);

        // A later start: a new meeting's end follows an hour later; an edited one's stays.
        QQuickItem *input = any(u"timeInput"_s, shown(u"meetingStartHour"_s, f));
        focus(input);
        type(u"1600"_s);
        key(Qt::Key_Return);
        QTRY_COMPARE(timeText(u"meetingStartHour"_s), u"16:00"_s);
        QCOMPARE(core->getDateTimeSystem(), QDateTime(day, QTime(16, 0)));
        if (creation) {
            QCOMPARE(timeText(u"meetingEndHour"_s), u"17:00"_s);
            QCOMPARE(durationText(), u"1h"_s);
        } else if (QTime::fromString(endShown, u"hh:mm"_s) < QTime(16, 0)) {
            QCOMPARE(timeText(u"meetingEndHour"_s), endShown);
            QCOMPARE(durationText(), QString());
        }
    }

    // The title shows its hint without writing it; what is typed is the subject, at most 256
    // characters, and a narrower form cuts nothing of it.
    void subject() {
        QObject *meeting = meetingAt(QTime(9, 0));
        QQuickItem *f = formFor(meeting, true);
        ConferenceInfoCore *core = coreOf(meeting);
        QQuickItem *title = shown(u"meetingTitleField"_s, f);
        QVERIFY(title);
        QCOMPARE(title->property("text").toString(), u"Add a title"_s);
        QCOMPARE(core->getSubject(), QString());
        render(u"new-form-empty"_s, f);
        focus(title);
        QCOMPARE(title->property("text").toString(), QString());
        focus(shown(u"meetingStartDate"_s, f));
        QCOMPARE(title->property("text").toString(), u"Add a title"_s);
        QCOMPARE(core->getSubject(), QString());

        focus(title);
        const QString typed = QString(300, u'x');
        type(typed);
        QTRY_COMPARE(core->getSubject().size(), 256);
        m_window->setProperty("formWidth", 200);
        QTRY_COMPARE(f->width(), 200.0);
        key(Qt::Key_End);
        key(Qt::Key_Backspace);
        QCOMPARE(core->getSubject(), QString(255, u'x'));
        m_window->setProperty("formWidth", 393);
    }

    // A start written on the day of a clock change, in a child under Europe/Berlin: 02:30 does
    // not exist on 28 March 2027, and the form shows the start the meeting moved to.
    void clockChangeDay() {
        if (qEnvironmentVariableIsSet(ChildVariable))
            QSKIP("the parent runs this case");
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"TZ"_s, u"Europe/Berlin"_s);
        env.insert(QString::fromLatin1(ChildVariable), u"1"_s);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {u"clockChangeDayInBerlin"_s});
        QVERIFY(child.waitForFinished(240000));
        const QString output = QString::fromUtf8(child.readAll());
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(output.right(4000)));
        QVERIFY2(output.contains(u"PASS   : TestMeetingForm::clockChangeDayInBerlin()"_s), qPrintable(output.right(4000)));
    }
    void clockChangeDayInBerlin() {
        if (!qEnvironmentVariableIsSet(ChildVariable))
            QSKIP("runs in its child under Europe/Berlin");
        QCOMPARE(QTimeZone::systemTimeZoneId(), QByteArray("Europe/Berlin"));
        // The day before, at 02:30; then the day of the change is chosen.
        const QTimeZone berlin("Europe/Berlin");
        QObject *meeting = newMeeting();
        ConferenceInfoCore *core = coreOf(meeting);
        core->setDateTime(QDateTime(QDate(2027, 3, 27), QTime(2, 30), berlin));
        core->setEndDateTime(QDateTime(QDate(2027, 3, 27), QTime(3, 30), berlin));
        QQuickItem *f = formFor(meeting, true);
        QCOMPARE(timeText(u"meetingStartHour"_s), u"02:30"_s);
        QObject *calendar = shown(u"meetingStartDate"_s, f)->property("calendar").value<QObject *>();
        calendar->setProperty("selectedDate", QDateTime(QDate(2027, 3, 28), QTime(12, 0), berlin));
        QTRY_COMPARE(timeText(u"meetingStartHour"_s), u"03:30"_s);
        QCOMPARE(core->getDateTimeSystem().toUTC(), QDateTime(QDate(2027, 3, 28), QTime(1, 30), Qt::UTC));
        QCOMPARE(timeText(u"meetingEndHour"_s), u"04:30"_s);
        QCOMPARE(durationText(), u"1h"_s);
    }

    // The new-meeting panel: the checks before saving, the participants picked in its picker,
    // the creation behind its progress popup with the panel disabled while the focus
    // allocates, and the invitation at the participant's party.
    void newMeetingPanel() {
        QObject *meeting = newMeeting();
        ConferenceInfoCore *core = coreOf(meeting);
        QVariant made;
        QMetaObject::invokeMethod(m_window, "openNewMeeting", Q_RETURN_ARG(QVariant, made), Q_ARG(QVariant, QVariant::fromValue(meeting)));
        QPointer<QQuickItem> panel = made.value<QQuickItem *>();
        QVERIFY(panel);
        QCOMPARE(panel->objectName(), u"createConf"_s);
        QTRY_VERIFY(shown(u"newMeetingBackButton"_s, panel)->hasActiveFocus());
        render(u"new-meeting-panel"_s);

        // Neither subject nor participant: only the mandatory-field popup.
        click(shown(u"newMeetingCreateButton"_s, panel));
        QTRY_VERIFY(hasToast(u"Please fill the title and select at least one participant"_s, false));
        QCOMPARE(toasts().size(), 1);
        QVERIFY(!loadingOpen());
        dropToasts();

        // The subject typed, the participants picked in the picker and applied.
        focus(shown(u"meetingTitleField"_s, panel));
        type(u"Planning"_s);
        QCOMPARE(core->getSubject(), u"Planning"_s);
        click(shown(u"addParticipantsButton"_s, panel));
        QQuickItem *picker = nullptr;
        QTRY_VERIFY((picker = shown(u"addParticipantsPanel"_s)));
        QVERIFY(!shown(u"addParticipantsApplyButton"_s, picker)->isEnabled());
        QCOMPARE(shown(u"addParticipantsCount"_s, picker)->property("text").toString(), u"0 selected participants"_s);
        toggleContact(picker, u"Bob Baker"_s);
        QTRY_COMPARE(shown(u"addParticipantsCount"_s, picker)->property("text").toString(), u"1 selected participant"_s);
        QTRY_COMPARE(shown(u"selectedCountText"_s, picker)->property("text").toString(), u"1 selected participant"_s);
        toggleContact(picker, u"Carol Cole"_s);
        QTRY_COMPARE(shown(u"addParticipantsCount"_s, picker)->property("text").toString(), u"2 selected participants"_s);
        render(u"add-participants-panel"_s);
        // Carol taken out again with her button in the grid.
        QQuickItem *carolCell = nullptr;
        for (QQuickItem *cell : all(u"selectedParticipantCell"_s, picker))
            if (cell->property("address").toString() == u"sip:carol@example.org"_s)
                carolCell = cell;
        QVERIFY(carolCell);
        click(any(u"removeSelectedParticipantButton"_s, carolCell));
        QTRY_COMPARE(shown(u"addParticipantsCount"_s, picker)->property("text").toString(), u"1 selected participant"_s);
        click(shown(u"addParticipantsApplyButton"_s, picker));
        QTRY_VERIFY(!shown(u"addParticipantsPanel"_s));
        QCOMPARE(core->getParticipantCount(), 1);
        QTRY_VERIFY(shown(u"meetingParticipantRow"_s, panel));
        QTRY_COMPARE(shown(u"meetingParticipantName"_s, panel)->property("text").toString(), u"Bob Baker"_s);

        // An end equal to the start: the duration popup, nothing saved.
        QQuickItem *endInput = any(u"timeInput"_s, shown(u"meetingEndHour"_s, panel));
        const QString start = shown(u"meetingStartHour"_s, panel)->property("selectedTimeString").toString();
        focus(endInput);
        type(QString(start).remove(u':'));
        key(Qt::Key_Return);
        QTRY_COMPARE(core->getDuration(), 0);
        click(shown(u"newMeetingCreateButton"_s, panel));
        QTRY_VERIFY(hasToast(u"The end of the conference must be more recent than its beginning"_s, false));
        QVERIFY(!loadingOpen());
        QVERIFY(!core->getHaveModel());
        dropToasts();
        focus(any(u"timeInput"_s, shown(u"meetingStartHour"_s, panel)));
        type(u"0900"_s);
        key(Qt::Key_Return);
        QTRY_COMPARE(core->getDuration(), 60);

        // Created: in progress at once, disabled while the focus allocates, then back to the
        // list with the success toast; bob's party has the invitation.
        const int bobBefore = messagesTo(u"bob"_s);
        const int storedBefore = storedMeetings();
        QList<QPair<int, bool>> seen;
        connect(core, &ConferenceInfoCore::conferenceSchedulerStateChanged, this, [&] {
            seen << qMakePair(int(core->getConferenceSchedulerState()), panel ? panel->isEnabled() : true);
        });
        click(shown(u"newMeetingCreateButton"_s, panel));
        QVERIFY(loadingOpen());
        QCOMPARE(evalIn(mainWindow(), u"loadingPopup.text"_s).toString(), u"Creation in progress…"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!panel || !panel->isVisible(), 30000); // the focus allocates first
        QTRY_VERIFY(hasToast(u"Meeting successfully created"_s, true));
        QVERIFY(eval(u"createdMeeting !== null"_s).toBool()); // the page selects it once listed
        QTRY_VERIFY(!loadingOpen());
        QString states;
        for (const auto &[state, enabled] : std::as_const(seen))
            states += QString::number(state) + (enabled ? u"+ "_s : u"- "_s);
        // The allocation is reported, the panel disabled meanwhile, and then Ready.
        QVERIFY2(seen.size() >= 2, qPrintable(states));
        QVERIFY2(seen.first() == qMakePair(int(SchedulerState::AllocationPending), false), qPrintable(states));
        QCOMPARE(seen.last().first, int(SchedulerState::Ready));
        QTRY_COMPARE(messagesTo(u"bob"_s), bobBefore + 1);
        QCOMPARE(storedMeetings(), storedBefore + 1);
        QCOMPARE(eval(u"leftPanelStackView.currentItem.objectName"_s).toString(), u"listLayout"_s);
        disconnect(core, nullptr, this, nullptr);
    }

    // Cancel in the progress popup before the scheduler has said anything calls the creation
    // off: the popup closes, the panel stays, nothing is stored, no invitation goes and no
    // toast tells either way.
    void newMeetingCalledOff() {
        QObject *meeting = newMeeting();
        ConferenceInfoCore *core = coreOf(meeting);
        core->setSubject(u"Called off"_s);
        core->resetParticipants(QStringList{u"sip:carol@example.org"_s});
        QVariant made;
        QMetaObject::invokeMethod(m_window, "openNewMeeting", Q_RETURN_ARG(QVariant, made), Q_ARG(QVariant, QVariant::fromValue(meeting)));
        QPointer<QQuickItem> panel = made.value<QQuickItem *>();
        QVERIFY(panel);
        const int carolBefore = messagesTo(u"carol"_s);
        const int storedBefore = storedMeetings();
        // Create and Cancel before the back end has answered anything.
        click(shown(u"newMeetingCreateButton"_s, panel));
        QCOMPARE(int(core->getConferenceSchedulerState()), int(SchedulerState::Idle));
        clickProgressCancel();
        QTRY_VERIFY(!loadingOpen());
        waitSdkIdle();
        QTest::qWait(500);
        waitSdkIdle();
        QVERIFY2(toasts().isEmpty(), qPrintable(toastTexts().join(u"; "_s)));
        QCOMPARE(messagesTo(u"carol"_s), carolBefore);
        QCOMPARE(storedMeetings(), storedBefore);
        QVERIFY(panel && panel->isVisible() && panel->isEnabled());
        QCOMPARE(eval(u"leftPanelStackView.currentItem"_s).value<QQuickItem *>(), panel.data());
    }

    // Cancel once the focus allocates only leaves the panel: the list shows again at once and
    // the creation goes on, stored with its invitation sent.
    void newMeetingLeftWhileAllocating() {
        QObject *meeting = newMeeting();
        ConferenceInfoCore *core = coreOf(meeting);
        core->setSubject(u"Left behind"_s);
        core->resetParticipants(QStringList{u"sip:carol@example.org"_s});
        QVariant made;
        QMetaObject::invokeMethod(m_window, "openNewMeeting", Q_RETURN_ARG(QVariant, made), Q_ARG(QVariant, QVariant::fromValue(meeting)));
        QPointer<QQuickItem> panel = made.value<QQuickItem *>();
        QVERIFY(panel);
        const int carolBefore = messagesTo(u"carol"_s);
        const int storedBefore = storedMeetings();
        // Pressed as the popup comes back for the allocation: this slot runs after the panel's.
        bool pressed = false;
        QString listShown;
        connect(core, &ConferenceInfoCore::conferenceSchedulerStateChanged, this, [&] {
            if (pressed || core->getConferenceSchedulerState() != SchedulerState::AllocationPending)
                return;
            pressed = true;
            clickProgressCancel();
            listShown = eval(u"leftPanelStackView.currentItem.objectName"_s).toString();
        });
        click(shown(u"newMeetingCreateButton"_s, panel));
        QTRY_VERIFY_WITH_TIMEOUT(pressed, 30000);
        QCOMPARE(listShown, u"listLayout"_s);
        QTRY_VERIFY(!loadingOpen());
        QTRY_COMPARE_WITH_TIMEOUT(int(core->getConferenceSchedulerState()), int(SchedulerState::Ready), 30000);
        QTRY_COMPARE(messagesTo(u"carol"_s), carolBefore + 1);
        QCOMPARE(storedMeetings(), storedBefore + 1);
        QVERIFY(!hasToast(u"Failed to create meeting!"_s, false));
        disconnect(core, nullptr, this, nullptr);
    }

    // The edit panel: the subject in its header, the checks, the update behind a popup whose
    // Cancel reads the stored meeting back (the update goes on, the panel stays), then back to
    // the details with "Meeting updated" and the invitation again; Back undoes the edits.
    void editPanel() {
        const auto stored = storedMeeting(u"Review"_s, {u"sip:bob@example.org"_s});
        QVERIFY(stored);
        QTRY_COMPARE(messagesTo(u"bob"_s) > 0, true);
        auto *gui = new ConferenceInfoGui(stored);
        m_meetings << gui;
        QVariant made;
        QMetaObject::invokeMethod(m_window, "openEdit", Q_RETURN_ARG(QVariant, made), Q_ARG(QVariant, QVariant::fromValue<QObject *>(gui)));
        QPointer<QQuickItem> panel = made.value<QQuickItem *>();
        QVERIFY(panel);
        QCOMPARE(panel->objectName(), u"editConf"_s);
        QQuickItem *title = shown(u"editMeetingTitleField"_s, panel);
        QCOMPARE(title->property("text").toString(), u"Review"_s);
        QVERIFY(!shown(u"meetingTitleField"_s, panel));
        QTRY_VERIFY(shown(u"editMeetingSaveButton"_s, panel)->hasActiveFocus());
        render(u"edit-panel"_s);

        // A cleared title is refused; Back brings the stored subject back.
        focus(title);
        key(Qt::Key_Backspace);
        QCOMPARE(stored->getSubject(), QString());
        click(shown(u"editMeetingSaveButton"_s, panel));
        QTRY_VERIFY(hasToast(u"Please fill the title and select at least one participant"_s, false));
        dropToasts();
        click(shown(u"editMeetingBackButton"_s, panel));
        QTRY_COMPARE(stored->getSubject(), u"Review"_s);
        QTRY_VERIFY(!panel);

        // Saved with a new subject. While it updates, a further edit is made and the popup's
        // Cancel pressed: the form reads the stored meeting, the new subject, back.
        QMetaObject::invokeMethod(m_window, "openEdit", Q_RETURN_ARG(QVariant, made), Q_ARG(QVariant, QVariant::fromValue<QObject *>(gui)));
        panel = made.value<QQuickItem *>();
        QVERIFY(panel);
        title = shown(u"editMeetingTitleField"_s, panel);
        focus(title);
        type(u"Budget"_s);
        QCOMPARE(stored->getSubject(), u"Budget"_s);
        const int bobBefore = messagesTo(u"bob"_s);
        bool pressed = false;
        bool panelStayed = false;
        connect(stored.get(), &ConferenceInfoCore::conferenceSchedulerStateChanged, this, [&] {
            const auto state = stored->getConferenceSchedulerState();
            if (pressed || (state != SchedulerState::Updating && state != SchedulerState::AllocationPending) || !loadingOpen())
                return;
            pressed = true;
            stored->setSubject(u"Budget draft"_s);
            clickProgressCancel();
            panelStayed = panel && eval(u"rightPanelStackView.currentItem"_s).value<QQuickItem *>() == panel.data();
        });
        click(shown(u"editMeetingSaveButton"_s, panel));
        // What showed instead, and where the update stood, should it not come.
        QTRY_VERIFY2_WITH_TIMEOUT(hasToast(u"Meeting updated"_s, true),
                                  qPrintable(u"toasts: [%1]; scheduler state %2; loading popup %3"_s
                                                 .arg(toastTexts().join(u"; "_s))
                                                 .arg(int(stored->getConferenceSchedulerState()))
                                                 .arg(loadingOpen())),
                                  30000);
        QTRY_VERIFY(!panel || !panel->isVisible());
        QVERIFY(pressed);
        QVERIFY(panelStayed);
        // The stored values come back from the SDK thread.
        QTRY_COMPARE(stored->getSubject(), u"Budget"_s);
        QVERIFY(!loadingOpen());
        QCOMPARE(eval(u"rightPanelStackView.currentItem.objectName"_s).toString(), u"detailsStandIn"_s);
        QCOMPARE(stored->getSubject(), u"Budget"_s);
        QTRY_COMPARE(messagesTo(u"bob"_s), bobBefore + 1);
        disconnect(stored.get(), nullptr, this, nullptr);

        // A button word of the caller's own goes with that popup only: the next reads "Cancel".
        evalIn(mainWindow(), u"showLoadingPopup('x', true, null, 'Close')"_s);
        QObject *content = evalIn(mainWindow(), u"loadingPopup.contentItem"_s).value<QObject *>();
        QQuickItem *closeButton = any(u"cancelButton"_s, qobject_cast<QQuickItem *>(content));
        QCOMPARE(closeButton->property("text").toString(), u"Close"_s);
        evalIn(mainWindow(), u"showLoadingPopup('x', true, null)"_s);
        QCOMPARE(closeButton->property("text").toString(), u"Cancel"_s);
    }

    // A meeting's participants start selected in the picker; Back leaves them as they were.
    void pickerStartsWithTheParticipants() {
        QObject *meeting = newMeeting();
        ConferenceInfoCore *core = coreOf(meeting);
        core->resetParticipants(QStringList{u"sip:bob@example.org"_s, u"sip:carol@example.org"_s});
        QVariant made;
        QMetaObject::invokeMethod(m_window, "openNewMeeting", Q_RETURN_ARG(QVariant, made), Q_ARG(QVariant, QVariant::fromValue(meeting)));
        QQuickItem *panel = made.value<QQuickItem *>();
        QTRY_COMPARE(all(u"meetingParticipantRow"_s, panel).size(), 2);
        click(shown(u"addParticipantsButton"_s, panel));
        QQuickItem *picker = nullptr;
        QTRY_VERIFY((picker = shown(u"addParticipantsPanel"_s)));
        QTRY_COMPARE(shown(u"addParticipantsCount"_s, picker)->property("text").toString(), u"2 selected participants"_s);
        QQuickItem *form = shown(u"addParticipantsForm"_s, picker);
        QCOMPARE(form->property("selectedParticipants").toStringList(),
                 (QStringList{u"sip:bob@example.org"_s, u"sip:carol@example.org"_s}));
        toggleContact(picker, u"Bob Baker"_s);
        QTRY_COMPARE(form->property("selectedParticipants").toStringList(), QStringList{u"sip:carol@example.org"_s});
        click(shown(u"addParticipantsBackButton"_s, picker));
        QTRY_VERIFY(!shown(u"addParticipantsPanel"_s));
        QCOMPARE(core->getParticipantCount(), 2);

        // Privacy mode, switched while shown, masks the names and the number of a participant
        // without a contact, on screen and in the remove buttons' accessible names.
        core->resetParticipants(QStringList{u"sip:bob@example.org"_s, u"sip:+33655501234@example.org"_s});
        QTRY_COMPARE(all(u"meetingParticipantRow"_s, panel).size(), 2);
        const auto numberShown = [&] {
            QStringList texts;
            for (QQuickItem *name : all(u"meetingParticipantName"_s, panel))
                texts << name->property("text").toString();
            for (QQuickItem *button : all(u"meetingParticipantRemoveButton"_s, panel))
                texts << evalIn(button, u"Accessible.name"_s).toString();
            QString digits;
            for (const QChar c : texts.join(u'|'))
                if (c.isDigit())
                    digits += c;
            return digits.contains(u"655501234"_s);
        };
        QTRY_VERIFY(numberShown());
        m_app->getSettings()->setPrivacyMode(true);
        QTRY_VERIFY(!numberShown());
        QStringList names;
        for (QQuickItem *name : all(u"meetingParticipantName"_s, panel))
            names << name->property("text").toString();
        QVERIFY2(!names.contains(u"Bob Baker"_s), qPrintable(names.join(u", "_s)));
        render(u"new-form-privacy"_s, panel);
        m_app->getSettings()->setPrivacyMode(false);
        QTRY_VERIFY(numberShown());
    }

    // The form in its main states, narrow and wide, and its time-zone list open.
    void renders() {
        QObject *meeting = meetingAt(QTime(14, 0), 90, QDate::currentDate().addDays(1));
        ConferenceInfoCore *core = coreOf(meeting);
        core->setSubject(u"Quarterly review with the support team"_s);
        core->setDescription(u"Agenda: figures, staffing, the new scripts."_s);
        core->resetParticipants(QStringList{u"sip:bob@example.org"_s, u"sip:carol@example.org"_s});
        for (const int width : {300, 560}) {
            m_window->setProperty("formWidth", width);
            QQuickItem *f = formFor(meeting, true);
            QTRY_VERIFY(shown(u"meetingTimeZone"_s, f));
            QTRY_COMPARE(all(u"meetingParticipantRow"_s, f).size(), 2);
            render(width < 400 ? u"new-form-narrow"_s : u"new-form-wide"_s, f);
            f = formFor(meeting, false);
            QTRY_VERIFY(shown(u"meetingTimeZone"_s, f));
            render(width < 400 ? u"edit-form-narrow"_s : u"edit-form-wide"_s, f);
        }
        m_window->setProperty("formWidth", 393);
        QQuickItem *f = formFor(meeting, true);
        QQuickItem *zone = nullptr;
        QTRY_VERIFY((zone = shown(u"meetingTimeZone"_s, f)));
        QVERIFY(zone->property("currentIndex").toInt() >= 0);
        click(zone);
        QTRY_VERIFY(zone->property("popup").value<QObject *>()->property("opened").toBool());
        render(u"timezone-popup-open"_s);
        // Another zone picked by keys: the meeting takes it, its clock times stay.
        const int before = zone->property("currentIndex").toInt();
        const QByteArray zoneBefore = core->getTimeZoneModelPointer()->getTimeZone().id();
        key(before > 0 ? Qt::Key_Up : Qt::Key_Down);
        key(Qt::Key_Return);
        QTRY_VERIFY(!zone->property("popup").value<QObject *>()->property("opened").toBool());
        QVERIFY(zone->property("currentIndex").toInt() != before);
        QVERIFY(core->getTimeZoneModelPointer()->getTimeZone().id() != zoneBefore);
        QCOMPARE(timeText(u"meetingStartHour"_s), u"14:00"_s);
    }
};

int main(int argc, char *argv[]) {
    return runWithAppOnPrivateBus<TestMeetingForm>(argc, argv);
}

#include "tst_MeetingForm.moc"
