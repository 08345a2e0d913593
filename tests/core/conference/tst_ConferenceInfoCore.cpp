// The meeting object on the simulated engine: how start, end and duration hold together, its
// participants, what it reads from a stored meeting; saving a new meeting to a meeting the
// focus allocated (its invitations sent, the failed ones told), saving refused, undo, cancel
// then delete, and a creation called off before and after the model came.
#include "app/App.h"
#include "core/conference/ConferenceInfoCore.h"
#include "core/conference/ConferenceInfoGui.h"
#include "sdk/Account.h"
#include "sdk/AccountParams.h"
#include "sdk/ConferenceInfo.h"
#include "sdk/Core.h"
#include "sdk/TestControl.h"
#include "sdk/engine/SimulatedCallParty.h"
#include "tests/support/AppProgram.h"
#include "tests/support/CoreModelFixture.h"

#include "tests/support/PythonIcalendar.h"

#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonObject>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;
using State = TavrelEnums::ConferenceInfoState;
using SchedulerState = TavrelEnums::ConferenceSchedulerState;

namespace {
// The account's user and domain return in the tests as the expected organizer (sip:alice@...), and
// createUpdateUndo expects the focus to hand out addresses that begin with sip:conf-. Registration
// has to be on, since initTestCase waits for it before any test runs.
const QByteArray Tavrelrc = "[proxy_0]\nreg_identity=sip:alice@example.com\n"
                            "reg_proxy=sip:example.com;transport=tls\nreg_sendregister=1\n"
                            "conference_factory_uri=sip:conference-factory@focus.example.org\n"
                            "[ui]\nrc_version=10\ndisable_chat_feature=0\ndisable_meetings_feature=0\n";

// Keeps the list order and any duplicates, so a comparison with its result checks both, not just
// who is present.
QStringList addressesOf(const ConferenceInfoCore &meeting) {
    QStringList out;
    for (const QVariant &entry : meeting.getParticipants())
        out << entry.toMap().value(u"address"_s).toString();
    return out;
}

// The null argument makes a meeting without a model: getHaveModel() stays false until a save
// succeeds. It is made on the test's own thread, whereas a core for a stored meeting is made
// inside inSdk.
QSharedPointer<ConferenceInfoCore> newMeeting() {
    return ConferenceInfoCore::create(nullptr);
}
} // namespace

// Catches what the desktop is asked to open.
class Opener : public QObject {
    Q_OBJECT
public:
    // Never cleared, so exportToCalendar can compare absolute sizes: one after the first export,
    // and still one at its end.
    QList<QUrl> opened;
public slots:
    // Found by its name as text when exportToCalendar registers the handler. It must stay a slot
    // taking a QUrl, and a rename here has to be repeated there, as the compiler won't notice.
    void open(const QUrl &url) { opened << url; }
};

// One core is started for the whole class, and its stored meetings and simulated parties live on
// from test to test. Tests therefore find their meeting by subject or address, or compare a count
// with one taken beforehand.
class TestConferenceInfoCore : public QObject, private CoreModelFixture {
    Q_OBJECT

    Opener m_opener;

    // Counts the MESSAGE requests the party has received since it was made, not since the last
    // call. createUpdateUndo expects exactly 1 for bob, so a test placed before it must not invite
    // him; cancelCreation takes a starting count for dave instead.
    int messagesTo(const std::string &user) {
        return inSdk([&] {
            int count = 0;
            for (const auto &request : tavrel::TestControl::party(m_core, user)->requests())
                count += request.method() == "MESSAGE";
            return count;
        });
    }
    // Asks the core rather than the meeting object, so the answer is what the back end really
    // holds, whatever the object still shows.
    bool stored(const QString &uri) {
        return inSdk([&] { return m_core->findConferenceInformationFromUri(tavrel::Address::parse(uri.toStdString())) != nullptr; });
    }
    // A meeting created through save(), Ready at the focus.
    QSharedPointer<ConferenceInfoCore> createdMeeting(const QStringList &participants = {}) {
        // Returns null if either step takes longer than ten seconds. QVERIFY can't be used here
        // because it returns without a value, so callers have to check the pointer themselves.
        auto meeting = newMeeting();
        meeting->setSubject(u"Planning"_s);
        meeting->addParticipants(participants);
        QSignalSpy saved(meeting.get(), &ConferenceInfoCore::dataSaved);
        meeting->save();
        // wait() reports only a signal that arrives while it is waiting. This relies on dataSaved
        // coming through the event loop after save() has returned.
        if (!saved.wait(10000))
            return nullptr;
        // dataSaved doesn't mean that the focus is done: the scheduler reaches Ready on its own,
        // so it is waited for separately.
        if (!QTest::qWaitFor([&] { return meeting->getConferenceSchedulerState() == SchedulerState::Ready; }, 10000))
            return nullptr;
        return meeting;
    }
    // The parameters are cloned, changed and set back, which is what makes the account take the
    // change. The call returns before the registration has followed, so callers wait on
    // defaultAccountState().
    void setRegistered(bool registered) {
        inSdk([&] {
            auto account = m_core->getDefaultAccount();
            auto params = account->getParams()->clone();
            params->enableRegister(registered);
            account->setParams(params);
        });
    }

private slots:
    void initTestCase() {
        // allDayAndText compares texts with English day and month names such as "Tue 3 Jun". With
        // the machine's own locale they would differ from one computer to the next.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        QVERIFY(startCoreModel(u"ruruconferenceinfocore"_s, Tavrelrc));
        // Saving is refused while the account isn't registered, so no test may start before this.
        QTRY_COMPARE(defaultAccountState(), tavrel::RegistrationState::Ok);
    }
    // Lets the work a test has left on the SDK thread run out, so that it doesn't reach into the
    // next test or row.
    void cleanup() { waitSdkIdle(); }
    void cleanupTestCase() {
        // Done here and not at the end of exportToCalendar, so that the handler is also taken away
        // when that test stops at a failed check.
        QDesktopServices::unsetUrlHandler(u"file"_s);
        stopCoreModel();
    }

    // Start, end and duration on a meeting of 60 minutes; offsets in seconds from the start.
    void links_data() {
        QTest::addColumn<QString>("change");
        // Seconds from the start for "start" and "end", but minutes for "duration"; the "duration"
        // column is in minutes too.
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("duration");
        QTest::addColumn<int>("endFromOldStart");
        QTest::addColumn<bool>("scheduled");
        // The end stays at 3600 s, so the duration shrinks: (3600 - 1800) / 60 = 30 minutes.
        QTest::newRow("start 30 min later: end stays") << u"start"_s << 1800 << 30 << 3600 << true;
        // The start passes the end: (3600 - 5400) / 60 = -30. The negative duration is kept,
        // neither clamped to zero nor corrected by moving the end.
        QTest::newRow("start 90 min later: negative") << u"start"_s << 5400 << -30 << 3600 << true;
        // The duration holds whole minutes, so 20 s become 0 and the end falls back onto the
        // start.
        QTest::newRow("end 20 s after start") << u"end"_s << 20 << 0 << 0 << true;
        QTest::newRow("end 90 s after start") << u"end"_s << 90 << 1 << 60 << true;
        // Rounding goes towards zero: -90 s give -1 minute, not -2, and the end lands at -60 s.
        QTest::newRow("end 90 s before start") << u"end"_s << -90 << -1 << -60 << true;
        QTest::newRow("duration 90 moves the end") << u"duration"_s << 90 << 90 << 5400 << true;
        // Clearing the start leaves the 60 minutes alone. The end column isn't compared in this
        // row, as there is no start to count from.
        QTest::newRow("no start: 60, unscheduled") << u"invalid"_s << 0 << 60 << 3600 << false;
    }
    void links() {
        QFETCH(QString, change);
        QFETCH(int, value);
        QFETCH(int, duration);
        QFETCH(int, endFromOldStart);
        QFETCH(bool, scheduled);
        auto meeting = newMeeting();
        const QDateTime start = meeting->getDateTimeSystem();
        // The last branch takes whatever isn't named above it, so a mistyped change in a row would
        // clear the start instead of failing.
        if (change == u"start"_s)
            meeting->setDateTime(start.addSecs(value));
        else if (change == u"end"_s)
            meeting->setEndDateTime(start.addSecs(value));
        else if (change == u"duration"_s)
            meeting->setDuration(value);
        else
            meeting->setDateTime(QDateTime());
        QCOMPARE(meeting->getDuration(), duration);
        QCOMPARE(meeting->isScheduled(), scheduled);
        if (scheduled && change != u"start"_s)
            QCOMPARE(meeting->getEndDateTime(), start.addSecs(endFromOldStart));
        // The end is worked out from the new start and the duration: for the 90-minute row, 5400 +
        // (-30 * 60) = 3600. The casts are needed because secsTo gives a qint64 and QCOMPARE wants
        // the same type on both sides.
        if (change == u"start"_s) // the stored end stays where it was
            QCOMPARE(start.secsTo(meeting->getDateTimeSystem()) + qint64(duration) * 60, qint64(endFromOldStart));
    }

    // A new meeting: now, an hour, scheduled, nothing stored; its organizer, the account's
    // address, arrives once a moment later.
    void newMeetingDefaults() {
        // Taken before the meeting is made; with the second reading of the clock below it brackets
        // the start, so no tolerance is needed.
        const QDateTime before = QDateTime::currentDateTime();
        ConferenceInfoGui handle;
        ConferenceInfoCore *meeting = handle.getCore();
        QVERIFY(meeting);
        // Can be attached after construction because the organizer is delivered later, through the
        // event loop. A count of exactly 1 also rules out a second announcement.
        QSignalSpy organizer(meeting, &ConferenceInfoCore::organizerAddressChanged);
        QVERIFY(meeting->getDateTimeSystem() >= before);
        QVERIFY(meeting->getDateTimeSystem() <= QDateTime::currentDateTime());
        QCOMPARE(meeting->getDuration(), 60);
        QCOMPARE(meeting->getEndDateTime(), meeting->getDateTimeSystem().addSecs(3600));
        QVERIFY(meeting->isScheduled());
        QVERIFY(!meeting->isEnded());
        QVERIFY(meeting->inviteEnabled());
        QVERIFY(!meeting->getHaveModel());
        QCOMPARE(meeting->getConferenceInfoState(), State::New);
        QCOMPARE(meeting->getConferenceSchedulerState(), SchedulerState::Idle);
        QVERIFY(meeting->getSubject().isEmpty() && meeting->getUri().isEmpty() && meeting->getParticipantCount() == 0);
        QCOMPARE(meeting->getTimeZoneModel()->getTimeZone(), QTimeZone::systemTimeZone());
        QTRY_COMPARE(organizer.count(), 1);
        QVERIFY(meeting->getOrganizerAddress().startsWith(u"sip:alice@"_s));
        // The address is kept bare, without URI parameters such as a transport.
        QVERIFY(!meeting->getOrganizerAddress().contains(u';'));
        // Without anything to do, undo and the requests change nothing.
        meeting->undo();
        // There is no model to cancel or delete, so both requests have to fall through. Waiting
        // for the SDK gives them time to do harm before the check.
        emit meeting->lCancelConferenceInfo();
        emit meeting->lDeleteConferenceInfo();
        waitSdkIdle();
        QVERIFY(!meeting->getHaveModel());
    }

    // "texts" feeds the operations that take addresses and "index" is read by "removeAt" alone;
    // the other rows pass 0. "notified" is the number of participantsChanged signals the operation
    // itself sends.
    void participants_data() {
        QTest::addColumn<QStringList>("start");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("result");
        QTest::addColumn<int>("notified");
        const QStringList ab{u"sip:a@x"_s, u"sip:b@x"_s};
        QTest::newRow("add many: duplicates once, one signal") << QStringList() << u"addMany"_s
                                                              << QStringList{u"sip:a@x"_s, u"sip:b@x"_s, u"sip:a@x"_s}
                                                              << 0 << ab << 1;
        QTest::newRow("add many: all present, no signal") << ab << u"addMany"_s << ab << 0 << ab << 0;
        QTest::newRow("add present: nothing") << ab << u"add"_s << QStringList{u"sip:a@x"_s} << 0 << ab << 0;
        // Addresses are compared as plain text, so sip:A@x isn't taken for sip:a@x and becomes a
        // third entry.
        QTest::newRow("case differs: two") << ab << u"add"_s << QStringList{u"sip:A@x"_s} << 0
                                           << QStringList{u"sip:a@x"_s, u"sip:b@x"_s, u"sip:A@x"_s} << 1;
        QTest::newRow("remove absent: nothing") << ab << u"remove"_s << QStringList{u"sip:c@x"_s} << 0 << ab << 0;
        QTest::newRow("remove by index") << ab << u"removeAt"_s << QStringList() << 0 << QStringList{u"sip:b@x"_s} << 1;
        // Index 2 in a list of two is the first one past the end, the usual off-by-one.
        QTest::newRow("remove out of range: intact") << ab << u"removeAt"_s << QStringList() << 2 << ab << 0;
        QTest::newRow("remove negative: intact") << ab << u"removeAt"_s << QStringList() << -1 << ab << 0;
        // Unlike the add and remove rows, which stay silent when nothing changes, clearing signals
        // even if the list was empty already.
        QTest::newRow("clear empty: still told") << QStringList() << u"clear"_s << QStringList() << 0 << QStringList()
                                                 << 1;
        // Reset replaces the list as given, without the duplicate check of addMany: two equal
        // texts give two entries, and one signal for both.
        QTest::newRow("reset keeps duplicates") << ab << u"reset"_s << QStringList{u"sip:a@x"_s, u"sip:a@x"_s} << 0
                                                << QStringList{u"sip:a@x"_s, u"sip:a@x"_s} << 1;
    }
    void participants() {
        QFETCH(QStringList, start);
        QFETCH(QString, operation);
        QFETCH(QStringList, texts);
        QFETCH(int, index);
        QFETCH(QStringList, result);
        QFETCH(int, notified);
        auto meeting = newMeeting();
        // Filled before the spy exists, so the signal of this reset isn't counted.
        meeting->resetParticipants(start);
        QSignalSpy changed(meeting.get(), &ConferenceInfoCore::participantsChanged);
        // As in links, the final branch is the fallback: an operation name not listed here runs a
        // reset.
        if (operation == u"addMany"_s)
            meeting->addParticipants(texts);
        else if (operation == u"add"_s)
            meeting->addParticipant(texts.first());
        else if (operation == u"remove"_s)
            meeting->removeParticipant(texts.first());
        else if (operation == u"removeAt"_s)
            meeting->removeParticipant(index);
        else if (operation == u"clear"_s)
            meeting->clearParticipants();
        else
            meeting->resetParticipants(texts);
        QCOMPARE(addressesOf(*meeting), result);
        QCOMPARE(changed.count(), notified);
        // Both edges, one before the first entry and one past the last, give an empty string. For
        // an empty list the second is index 0.
        QCOMPARE(meeting->getParticipantAddressAt(-1), QString());
        QCOMPARE(meeting->getParticipantAddressAt(meeting->getParticipantCount()), QString());
        // Whichever way a participant came in, its role starts as Listener.
        for (const QVariant &entry : meeting->getParticipants())
            QCOMPARE(entry.toMap().value(u"role"_s).toInt(), int(TavrelEnums::ParticipantRole::Listener));
    }

    // A meeting is all-day when it starts at 00:00 and ends at 23:59, however many days lie
    // between. Ending at midnight of the next day doesn't count, nor does starting a minute late.
    void allDayAndText_data() {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<bool>("allDay");
        QTest::addColumn<QString>("text");
        const QDate day(2025, 6, 3);
        // The end's date is left out when both fall on the same day, and shown again in the next
        // row, where they don't.
        QTest::newRow("00:00-23:59") << QDateTime(day, QTime(0, 0)) << QDateTime(day, QTime(23, 59)) << true
                                     << u"Tue 3 Jun - 00h - 23h"_s;
        QTest::newRow("00:00-23:59 two days later") << QDateTime(day, QTime(0, 0)) << QDateTime(day.addDays(2), QTime(23, 59))
                                                    << true << u"Tue 3 Jun - 00h - Thu 5 Jun - 23h"_s;
        QTest::newRow("to midnight next day") << QDateTime(day, QTime(0, 0)) << QDateTime(day.addDays(1), QTime(0, 0))
                                              << false << u"Tue 3 Jun - 00h - Wed 4 Jun - 00h"_s;
        QTest::newRow("from 00:01") << QDateTime(day, QTime(0, 1)) << QDateTime(day, QTime(23, 59)) << false
                                    << u"Tue 3 Jun - 00h - 23h"_s;
        // The text carries hours alone, cut and not rounded: 14:30 gives 14h and 15:30 gives 15h.
        QTest::newRow("hours only") << QDateTime(day, QTime(14, 30)) << QDateTime(day, QTime(15, 30)) << false
                                    << u"Tue 3 Jun - 14h - 15h"_s;
    }
    void allDayAndText() {
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        QFETCH(bool, allDay);
        QFETCH(QString, text);
        auto meeting = newMeeting();
        meeting->setDateTime(start);
        // The end is stored as whole minutes from the start, and these ends all fit: 00:00 to
        // 23:59 is 1439 minutes, so nothing is lost before the text is made.
        meeting->setEndDateTime(end);
        QCOMPARE(meeting->isAllDayConf(), allDay);
        QCOMPARE(meeting->getStartEndDateString(), text);
    }

    // Another zone is the meeting's own object; the times stay as typed; the same zone again
    // changes nothing.
    void timeZone() {
        auto meeting = newMeeting();
        const QDateTime start = meeting->getDateTimeSystem();
        QSignalSpy changed(meeting.get(), &ConferenceInfoCore::timeZoneModelChanged);
        // Another object with an equal zone: the meeting must compare the zones, not the pointers,
        // to stay silent here.
        TimeZoneModel same(QTimeZone::systemTimeZone());
        meeting->setTimeZoneModel(&same);
        QCOMPARE(changed.count(), 0);
        // The zone has to differ from the machine's, or the setter would see no change and the
        // signal would never come; hence the second choice for a machine already set to Kathmandu.
        const QTimeZone otherZone(QTimeZone::systemTimeZone().id() == "Asia/Kathmandu" ? "Europe/Berlin" : "Asia/Kathmandu");
        TimeZoneModel other(otherZone);
        meeting->setTimeZoneModel(&other);
        QCOMPARE(changed.count(), 1);
        // "other" lives on this function's stack, so a meeting that kept the pointer would be left
        // with a dead object.
        QVERIFY(meeting->getTimeZoneModelPointer() != &other);
        QCOMPARE(meeting->getTimeZoneModel()->getTimeZone(), otherZone);
        // A null model is ignored: the zone set before stays.
        meeting->setTimeZoneModel(nullptr);
        QCOMPARE(meeting->getTimeZoneModel()->getTimeZone(), otherZone);
        QCOMPARE(meeting->getDateTimeSystem(), start);
        QCOMPARE(meeting->getDuration(), 60);
    }

    // A stored meeting organised by someone else: the organizer listed last, the address kept,
    // its state; one without a valid address has none.
    void fromStoredMeeting_data() {
        QTest::addColumn<QString>("uri");
        QTest::addColumn<bool>("organizerListed");
        QTest::addColumn<QString>("shownUri");
        QTest::newRow("organizer missing from the list") << u"sip:conf-9@focus.example.org"_s << false
                                                        << u"sip:conf-9@focus.example.org"_s;
        QTest::newRow("organizer listed") << u"sip:conf-9@focus.example.org"_s << true << u"sip:conf-9@focus.example.org"_s;
        QTest::newRow("no address") << QString() << true << QString();
    }
    void fromStoredMeeting() {
        QFETCH(QString, uri);
        QFETCH(bool, organizerListed);
        QFETCH(QString, shownUri);
        // The info and its core are made on the SDK thread, yet the core must end up belonging to
        // the calling thread, as checked below; otherwise its signals and slots would run on the
        // wrong one.
        auto meeting = inSdk([&] {
            auto info = tavrel::ConferenceInfo::create();
            // With an empty address no URI is set at all, which is the "no address" row.
            if (!uri.isEmpty())
                info->setUri(tavrel::Address::parse(uri.toStdString()));
            info->setOrganizer(tavrel::Address::parse("sip:olga@example.com"));
            info->setDateTime(1900000000);
            info->setDuration(45);
            info->setSubject("Review");
            info->setState(tavrel::ConferenceInfo::State::Updated);
            std::list<std::shared_ptr<tavrel::ParticipantInfo>> people{
                tavrel::ParticipantInfo::create(tavrel::Address::parse("sip:alice@example.com"))};
            if (organizerListed)
                people.push_back(tavrel::ParticipantInfo::create(tavrel::Address::parse("sip:olga@example.com")));
            info->setParticipantInfos(people);
            return ConferenceInfoCore::create(info);
        });
        QCOMPARE(meeting->thread(), QThread::currentThread());
        QVERIFY(meeting->getHaveModel());
        QCOMPARE(meeting->getUri(), shownUri);
        QCOMPARE(meeting->getDateTimeUtc(), QDateTime::fromSecsSinceEpoch(1900000000, Qt::UTC));
        QCOMPARE(meeting->getDuration(), 45);
        QCOMPARE(meeting->getConferenceInfoState(), State::Updated);
        QCOMPARE(meeting->getOrganizerAddress(), u"sip:olga@example.com"_s);
        // The same result for all rows: an organizer missing from the stored list is appended, and
        // one listed already isn't added twice.
        QCOMPARE(addressesOf(*meeting), (QStringList{u"sip:alice@example.com"_s, u"sip:olga@example.com"_s}));
    }

    // Saved: the focus allocates the address, the meeting is stored and Ready; bob takes his
    // invitation, carol has no party: hers is told as failed. Editing and saving again updates
    // it; undo reads what is stored back and the zone becomes the system's.
    void createUpdateUndo() {
        // Asking for the party is what brings it into being, so the result can be dropped. It must
        // exist before the save for the invitation to have a receiver.
        inSdk([&] { tavrel::TestControl::party(m_core, "bob"); });
        auto meeting = newMeeting();
        meeting->setSubject(u"Planning"_s);
        meeting->addParticipants({u"sip:bob@example.com"_s, u"sip:carol@example.com"_s});
        QSignalSpy saved(meeting.get(), &ConferenceInfoCore::dataSaved);
        QSignalSpy failed(meeting.get(), &ConferenceInfoCore::invitationsFailed);
        QSignalSpy sent(meeting.get(), &ConferenceInfoCore::invitationsSent);
        QSignalSpy refused(meeting.get(), &ConferenceInfoCore::saveFailed);
        meeting->save();
        QVERIFY(saved.wait(10000));
        QVERIFY(meeting->getHaveModel());
        QTRY_COMPARE(meeting->getConferenceSchedulerState(), SchedulerState::Ready);
        QTRY_COMPARE(sent.count(), 1);
        // Compared without waiting: the failed invitations must have been told by the time
        // invitationsSent arrives.
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.first().first().toStringList(), QStringList{u"sip:carol@example.com"_s});
        QCOMPARE(messagesTo("bob"), 1);
        QCOMPARE(refused.count(), 0);
        QCOMPARE(meeting->getConferenceInfoState(), State::New);

        // Looked up by its exact subject, so the later edit has to come after this; from then on
        // the address identifies the meeting.
        const QString uri = inSdk([&] {
            const auto infos = m_core->getConferenceInformationList();
            for (const auto &info : infos)
                if (info->getSubject() == "Planning")
                    return QString::fromStdString(info->getUri()->asStringUriOnly());
            return QString();
        });
        QVERIFY(uri.startsWith(u"sip:conf-"_s));

        meeting->setSubject(u"Planning, revised"_s);
        meeting->save();
        // The spy already holds the first save's signal, but wait() looks for a new one, so this
        // is the second save's.
        QVERIFY(saved.wait(10000));
        QTRY_COMPARE(meeting->getConferenceInfoState(), State::Updated);
        // The new subject is found under the old address: the second save changed the stored
        // meeting instead of allocating another.
        QTRY_VERIFY(inSdk([&] {
            const auto info = m_core->findConferenceInformationFromUri(tavrel::Address::parse(uri.toStdString()));
            return info && info->getSubject() == "Planning, revised";
        }));

        meeting->setSubject(u"Not kept"_s);
        TimeZoneModel berlin{QTimeZone("Europe/Berlin")};
        TimeZoneModel kathmandu{QTimeZone("Asia/Kathmandu")};
        // Picks whichever zone isn't the system's, so that the return to the system zone after
        // undo() is a visible change.
        meeting->setTimeZoneModel(QTimeZone::systemTimeZone().id() == "Europe/Berlin" ? &kathmandu : &berlin);
        meeting->undo();
        QTRY_COMPARE(meeting->getSubject(), u"Planning, revised"_s);
        QTRY_COMPARE(meeting->getTimeZoneModel()->getTimeZone(), QTimeZone::systemTimeZone());
    }

    // The interface thread held up, as on a loaded machine, from the step that hands the new
    // meeting to the back end until the focus has allocated it (or a few seconds, for a client
    // that asks the focus only once it listens): every state of the allocation still reaches
    // the meeting, in order, and it ends Ready.
    void createdWhileInterfaceHeldUp() {
        // Runs on the SDK thread, so it can answer, and the allocation can go on, while the
        // interface thread is stuck in the loop below.
        const auto allocated = [&] {
            return inSdk([&] {
                for (const auto &info : m_core->getConferenceInformationList())
                    if (info->getSubject() == "Held up" && info->getUri())
                        return true;
                return false;
            });
        };
        auto meeting = newMeeting();
        meeting->setSubject(u"Held up"_s);
        QList<SchedulerState> states;
        // Reads the state at the moment of each signal. If two changes were folded into one, or a
        // signal came after the value had moved on, the list compared below would show it.
        connect(meeting.get(), &ConferenceInfoCore::conferenceSchedulerStateChanged, this,
                [&] { states << meeting->getConferenceSchedulerState(); });
        bool heldUp = false;
        connect(meeting.get(), &ConferenceInfoCore::haveModelChanged, this, [&] {
            // The signal may come again, or come for a model being dropped; the thread is held up
            // once, at the first model. The flag also proves at the end that the hold took place.
            if (heldUp || !meeting->getHaveModel())
                return;
            heldUp = true;
            // Queued: runs once the step that gave the meeting its model has returned.
            QMetaObject::invokeMethod(
                this,
                [&] {
                    // Sleeps without processing events, so whatever the SDK thread posts here
                    // piles up until the loop ends. The three seconds bound the hold if the
                    // allocation can't finish meanwhile.
                    const QDeadlineTimer deadline(3000);
                    while (!allocated() && !deadline.hasExpired())
                        QThread::msleep(10);
                },
                Qt::QueuedConnection);
        });
        meeting->save();
        QTRY_COMPARE_WITH_TIMEOUT(meeting->getConferenceSchedulerState(), SchedulerState::Ready, 15000);
        QVERIFY(heldUp);
        QCOMPARE(states, (QList<SchedulerState>{SchedulerState::AllocationPending, SchedulerState::Ready}));
        QVERIFY(allocated());
        // The lambdas hold references to locals that are destroyed before the meeting, while their
        // context, the test object, lives on. Without this a late signal could write to them.
        disconnect(meeting.get(), nullptr, this, nullptr);
    }

    void saveRefused_data() {
        QTest::addColumn<bool>("unscheduled");
        QTest::newRow("no start") << true;
        QTest::newRow("account not registered") << false;
    }
    void saveRefused() {
        QFETCH(bool, unscheduled);
        auto meeting = newMeeting();
        if (unscheduled)
            meeting->setDateTime(QDateTime());
        else
            setRegistered(false);
        // The account drops its registration some time after the call, and a save made before that
        // could still go through.
        if (!unscheduled)
            QTRY_VERIFY(defaultAccountState() != tavrel::RegistrationState::Ok);
        QSignalSpy refused(meeting.get(), &ConferenceInfoCore::saveFailed);
        QSignalSpy saved(meeting.get(), &ConferenceInfoCore::dataSaved);
        meeting->save();
        // A meeting without a start may be refused inside save() itself, and wait() would miss
        // that signal, so the count is looked at first.
        QVERIFY(refused.count() == 1 || refused.wait(10000));
        // First the SDK thread finishes, then its queued answers are delivered here. Checking for
        // zero signals without both steps would prove little.
        waitSdkIdle();
        QCoreApplication::processEvents();
        QCOMPARE(saved.count(), 0);
        QVERIFY(!meeting->getHaveModel());
        if (unscheduled)
            return;
        // Registered again, the same meeting is created.
        setRegistered(true);
        // Also restores the shared account for the tests that follow.
        QTRY_COMPARE(defaultAccountState(), tavrel::RegistrationState::Ok);
        meeting->save();
        QVERIFY(saved.wait(10000));
        QVERIFY(meeting->getHaveModel());
    }

    // Cancel then delete: the organizer's meeting is cancelled first, then gone; another's is
    // only deleted.
    void cancelThenDelete_data() {
        QTest::addColumn<bool>("mine");
        QTest::newRow("organised here") << true;
        QTest::newRow("organised by another") << false;
    }
    void cancelThenDelete() {
        QFETCH(bool, mine);
        QSharedPointer<ConferenceInfoCore> meeting;
        if (mine) {
            meeting = createdMeeting();
            QVERIFY(meeting);
        } else {
            meeting = inSdk([&] {
                auto info = tavrel::ConferenceInfo::create();
                info->setUri(tavrel::Address::parse("sip:conf-other@focus.example.org"));
                info->setOrganizer(tavrel::Address::parse("sip:olga@example.com"));
                info->setDateTime(1900000000);
                info->setDuration(30);
                // Stored directly in the profile and then read back by address, so the core is
                // built on what the SDK returns and not on the local info.
                tavrel::TestControl::storeMeetingInProfile(m_core, *info);
                return ConferenceInfoCore::create(m_core->findConferenceInformationFromUri(info->getUri()));
            });
        }
        // Taken now, as the lookup after the deletion still needs it.
        const QString uri = meeting->getUri();
        QVERIFY(stored(uri));
        QSignalSpy removed(meeting.get(), &ConferenceInfoCore::removed);
        QSignalSpy states(meeting.get(), &ConferenceInfoCore::conferenceInfoStateChanged);
        // Both requests go out back to back, without waiting for the cancellation. The meeting
        // itself has to keep them in order, or it would be gone before it could be cancelled.
        emit meeting->lCancelConferenceInfo();
        emit meeting->lDeleteConferenceInfo();
        QVERIFY(removed.wait(10000));
        // The signal hands over the meeting itself, so a listener can tell which one to drop.
        QCOMPARE(removed.first().first().value<ConferenceInfoCore *>(), meeting.get());
        QVERIFY(!stored(uri));
        waitSdkIdle();
        QCoreApplication::processEvents();
        // The organizer's object still learns that it was cancelled, although nothing is stored
        // any more. For someone else's meeting the state must not change even once.
        if (mine)
            QTRY_COMPARE(meeting->getConferenceInfoState(), State::Cancelled);
        else
            QCOMPARE(states.count(), 0);
    }

    // Called off before the model came: nothing made, no invitation. After the creation: the
    // meeting is deleted, and a second call-off does nothing.
    void cancelCreation_data() {
        QTest::addColumn<bool>("beforeModel");
        QTest::newRow("before the model came") << true;
        QTest::newRow("after the creation") << false;
    }
    void cancelCreation() {
        QFETCH(bool, beforeModel);
        // Dave needs a party before anything is sent, or an invitation would have nowhere to be
        // counted and the unchanged count would mean nothing.
        inSdk([&] { tavrel::TestControl::party(m_core, "dave"); });
        const int before = messagesTo("dave");
        const int meetingsBefore = inSdk([&] { return int(m_core->getConferenceInformationList().size()); });
        if (beforeModel) {
            auto meeting = newMeeting();
            meeting->setSubject(u"Called off"_s);
            meeting->addParticipant(u"sip:dave@example.com"_s);
            QSignalSpy saved(meeting.get(), &ConferenceInfoCore::dataSaved);
            meeting->save();
            // No events are processed between the save and this, so the model can't have reached
            // the meeting yet.
            emit meeting->lCancelCreation();
            waitSdkIdle();
            // Runs the event loop for a while, so that a creation still under way would have its
            // chance to appear; the second wait covers work that this loop hands to the SDK.
            QTest::qWait(200);
            waitSdkIdle();
            QCOMPARE(saved.count(), 0);
            QVERIFY(!meeting->getHaveModel());
            QCOMPARE(meeting->getConferenceSchedulerState(), SchedulerState::Idle);
        } else {
            auto meeting = createdMeeting({u"sip:dave@example.com"_s});
            QVERIFY(meeting);
            QTRY_COMPARE(messagesTo("dave"), before + 1);
            const QString uri = meeting->getUri();
            QVERIFY(stored(uri));
            QSignalSpy removed(meeting.get(), &ConferenceInfoCore::removed);
            emit meeting->lCancelCreation();
            QVERIFY(removed.wait(10000));
            QVERIFY(!stored(uri));
            // The meeting is gone already; the count of 1 below shows that the second request
            // didn't announce a removal again.
            emit meeting->lCancelCreation();
            waitSdkIdle();
            QCoreApplication::processEvents();
            QCOMPARE(removed.count(), 1);
        }
        // Left out for the other row, where dave did get his invitation.
        if (beforeModel) {
            QCOMPARE(messagesTo("dave"), before);
            QCOMPARE(inSdk([&] { return int(m_core->getConferenceInformationList().size()); }), meetingsBefore);
        }
    }

    // The meeting's values reach the calendar file, read back by Python's icalendar, and only
    // a written file is opened; a meeting without start writes and opens nothing.
    void exportToCalendar() {
        // From here on file URLs go to m_opener, so the export is recorded instead of starting a
        // desktop program.
        QDesktopServices::setUrlHandler(u"file"_s, &m_opener, "open");
        auto meeting = newMeeting();
        // Berlin is still on winter time on this date, UTC+1: 10:00 there is 09:00 UTC, and 90
        // minutes later it is 10:30, the two values expected below.
        meeting->setDateTime(QDateTime(QDate(2027, 3, 15), QTime(10, 0), QTimeZone("Europe/Berlin")));
        meeting->setDuration(90);
        // Semicolon, comma and line break have a meaning of their own in iCalendar text, and the
        // umlaut takes more than one byte. They come back unchanged only if the writer escapes and
        // encodes them.
        meeting->setSubject(u"Plan; Q3, \"all\" größer"_s);
        meeting->setDescription(u"Line one\nline two"_s);
        // The empty address must be left out of the file: one attendee is expected, not two.
        meeting->addParticipants({u"sip:bob@example.com"_s, QString()});
        // The organizer arrives a moment after construction; an export before that would be
        // written without it.
        QTRY_VERIFY(!meeting->getOrganizerAddress().isEmpty());
        meeting->exportConferenceToICS();
        QTRY_COMPARE(m_opener.opened.size(), 1);
        const QString path = m_opener.opened.first().toLocalFile();
        QVERIFY(path.endsWith(u"/conference.ics"_s));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject read = readWithPythonIcalendar(file.readAll());
        file.close();
        QCOMPARE(read.value("events").toInt(), 1);
        QCOMPARE(read.value("summary").toString(), u"Plan; Q3, \"all\" größer"_s);
        QCOMPARE(read.value("description").toString(), u"Line one\nline two"_s);
        QCOMPARE(read.value("start").toString(), u"2027-03-15T09:00:00+0000"_s);
        QCOMPARE(read.value("end").toString(), u"2027-03-15T10:30:00+0000"_s);
        QCOMPARE(read.value("attendees").toArray().size(), 1);
        QVERIFY(read.value("organizer").toString().startsWith(u"sip:alice@"_s));

        auto noStart = newMeeting();
        noStart->setDateTime(QDateTime());
        noStart->setSubject(u"Nothing"_s);
        noStart->exportConferenceToICS();
        // Two rounds, because an export may pass from this thread to the SDK's and back before it
        // would open anything.
        waitSdkIdle();
        QCoreApplication::processEvents();
        waitSdkIdle();
        QCoreApplication::processEvents();
        QCOMPARE(m_opener.opened.size(), 1);
        // Reads the first export's file again: the subject "Nothing" in it would mean that the
        // refused export had overwritten it.
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains("Nothing"));
    }

    // reset takes every value through the setters; a copy carries them and links nothing.
    void copyAndReset() {
        auto source = newMeeting();
        source->setDateTime(QDateTime(QDate(2027, 5, 4), QTime(10, 0)));
        source->setDuration(25);
        source->setSubject(u"Copied"_s);
        source->setDescription(u"Notes"_s);
        source->resetParticipants(QStringList{u"sip:a@x"_s});
        ConferenceInfoCore copy(*source);
        copy.setDuration(5); // no link on a copy: the end does not move
        // The copy's end is its start plus its own new duration, 10:05.
        QCOMPARE(copy.getEndDateTime(), source->getDateTimeSystem().addSecs(5 * 60));
        auto target = newMeeting();
        QSignalSpy participants(target.get(), &ConferenceInfoCore::participantsChanged);
        target->reset(*source);
        // 10:00 plus 25 minutes: the 5 minutes set on the copy have not reached the source.
        QCOMPARE(target->getEndDateTime(), QDateTime(QDate(2027, 5, 4), QTime(10, 25)));
        QCOMPARE(target->getSubject(), u"Copied"_s);
        QCOMPARE(target->getDescription(), u"Notes"_s);
        // All the participants come over in a single change, not one signal for each.
        QCOMPARE(participants.count(), 1);
        QVERIFY(!target->getHaveModel());
        QCOMPARE(target->getConferenceSchedulerState(), SchedulerState::Idle);
    }
};

int main(int argc, char *argv[]) {
    return runWithApp<TestConferenceInfoCore>(argc, argv);
}

#include "tst_ConferenceInfoCore.moc"
