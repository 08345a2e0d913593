// A meeting's information model and its scheduler over the simulated focus: the record read and
// written in Qt's types, a meeting allocated at the account's factory with its states followed
// and its invitations sent once ready, an update, a cancellation and the deletion when the
// scheduler is let go.
#include "app/App.h"
#include "model/conference/ConferenceInfoModel.h"
#include "model/conference/ConferenceSchedulerModel.h"
#include "sdk/Account.h"
#include "sdk/AccountParams.h"
#include "sdk/Core.h"
#include "sdk/TestControl.h"
#include "tests/support/AppProgram.h"
#include "tests/support/CoreModelFixture.h"
#include "tool/Utils.h"

#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;
using SchedulerState = tavrel::ConferenceScheduler::State;

Q_DECLARE_METATYPE(tavrel::ConferenceScheduler::State)

namespace {
const QByteArray Tavrelrc = "[proxy_0]\nreg_identity=sip:alice@example.com\n"
                            "reg_proxy=sip:example.com;transport=tls\nreg_sendregister=1\n"
                            "conference_factory_uri=sip:conference-factory@focus.example.org\n[ui]\nrc_version=10\n";
} // namespace

class TestConferenceInfoModel : public QObject, private CoreModelFixture {
    Q_OBJECT

    // Each made in the SDK thread and left there; the test reads them through inSdk.
    std::shared_ptr<ConferenceInfoModel> m_info;
    QList<int> m_states;
    QList<QStringList> m_failed;
    int m_deleted = 0;
    int m_canceled = 0;

    void makeMeeting(const std::shared_ptr<tavrel::ConferenceInfo> &record) {
        inSdk([&] {
            m_info = Utils::makeQObject_ptr<ConferenceInfoModel>(record);
            // Recorded in the SDK thread, where the model emits; read there too.
            connect(m_info.get(), &ConferenceInfoModel::schedulerStateChanged, m_info.get(),
                    [this](SchedulerState state) { m_states << int(state); }, Qt::DirectConnection);
            connect(m_info.get(), &ConferenceInfoModel::invitationsSent, m_info.get(),
                    [this](std::list<std::shared_ptr<tavrel::Address>> failed) {
                        QStringList users;
                        for (const auto &address : failed)
                            users << QString::fromStdString(address->getUsername());
                        m_failed << users;
                    },
                    Qt::DirectConnection);
            connect(m_info.get(), &ConferenceInfoModel::conferenceInfoDeleted, m_info.get(), [this] { ++m_deleted; },
                    Qt::DirectConnection);
            connect(m_info.get(), &ConferenceInfoModel::conferenceInfoCanceled, m_info.get(), [this] { ++m_canceled; },
                    Qt::DirectConnection);
        });
    }
    QList<int> states() {
        return inSdk([&] { return m_states; });
    }
    void attachScheduler() {
        inSdk([&] {
            auto scheduler = Utils::makeQObject_ptr<ConferenceSchedulerModel>(m_core->createConferenceScheduler());
            m_info->setConferenceScheduler(scheduler);
        });
    }

private slots:
    void initTestCase() {
        QVERIFY(startCoreModel(u"rurumeetings"_s, Tavrelrc));
        QTRY_COMPARE(defaultAccountState(), tavrel::RegistrationState::Ok);
    }
    void cleanup() {
        inSdk([&] {
            m_info.reset();
            m_states.clear();
            m_failed.clear();
            m_deleted = m_canceled = 0;
        });
        waitSdkIdle();
    }
    void cleanupTestCase() { stopCoreModel(); }

    // Starts as written and read back: the instant without its milliseconds in local time, no
    // start for an invalid date-time (never 1969), the duration in minutes, texts in UTF-8, an
    // organizer only when the text reads as an address.
    void recordValues_data() {
        QTest::addColumn<QDateTime>("written");
        QTest::addColumn<QDateTime>("read");
        QTest::newRow("an instant in UTC")
            << QDateTime(QDate(2027, 3, 4), QTime(9, 30, 15, 600), Qt::UTC)
            << QDateTime(QDate(2027, 3, 4), QTime(9, 30, 15), Qt::UTC).toLocalTime();
        QTest::newRow("another time zone, same instant")
            << QDateTime(QDate(2027, 3, 4), QTime(11, 30, 15), QTimeZone(7200))
            << QDateTime(QDate(2027, 3, 4), QTime(9, 30, 15), Qt::UTC).toLocalTime();
        QTest::newRow("no start") << QDateTime() << QDateTime();
    }
    void recordValues() {
        QFETCH(QDateTime, written);
        QFETCH(QDateTime, read);
        makeMeeting(tavrel::ConferenceInfo::create());
        const auto [start, minutes, subject, organizer, name, stored] = inSdk([&] {
            m_info->setDateTime(written);
            m_info->setDuration(45);
            m_info->setSubject(u"Réunion d'équipe"_s);
            m_info->setOrganizer(u"sip:alice@example.com"_s);
            m_info->setOrganizer(u""_s); // reads as nothing: the organizer stays
            return std::make_tuple(m_info->getDateTime(), m_info->getDuration(), m_info->getSubject(),
                                   m_info->getOrganizerAddress(), m_info->getOrganizerName(),
                                   qint64(m_info->getConferenceInfo()->getDateTime()));
        });
        QCOMPARE(start.isValid(), read.isValid());
        if (read.isValid()) {
            QCOMPARE(start, read);
            QCOMPARE(start.timeSpec(), Qt::LocalTime);
            QCOMPARE(stored, read.toSecsSinceEpoch());
        } else {
            QCOMPARE(stored, qint64(-1));
        }
        QCOMPARE(minutes, 45);
        QCOMPARE(subject, u"Réunion d'équipe"_s);
        QCOMPARE(organizer, u"sip:alice@example.com"_s);
        QVERIFY(!name.isEmpty());
    }

    // A meeting without address is allocated by the factory: pending, then ready with the
    // focus's address; ready sends the invitations (bob has no party on the simulated network,
    // so his is reported failed),
    // the record becomes the scheduler's copy. Without invitations nothing is sent.
    void allocatedAndInvited_data() {
        QTest::addColumn<bool>("invite");
        QTest::newRow("invitations on") << true;
        QTest::newRow("invitations off") << false;
    }
    void allocatedAndInvited() {
        QFETCH(bool, invite);
        auto record = tavrel::ConferenceInfo::create();
        record->setSubject("Planning");
        record->setDateTime(1900000000);
        record->setDuration(30);
        record->setParticipantInfos({tavrel::ParticipantInfo::create(tavrel::Address::parse("sip:bob@example.com"))});
        makeMeeting(record);
        attachScheduler();
        inSdk([&] {
            m_info->enableInvite(invite);
            m_info->updateConferenceInfo();
        });
        QTRY_COMPARE(states(), (QList<int>{int(SchedulerState::AllocationPending), int(SchedulerState::Ready)}));
        const auto [uri, sameRecord, subject] = inSdk([&] {
            return std::make_tuple(m_info->getConferenceScheduler()->getUri(), m_info->getConferenceInfo() == record,
                                   m_info->getSubject());
        });
        QVERIFY(uri.contains(u"@focus.example.org"_s));
        QVERIFY(!sameRecord);
        QCOMPARE(subject, u"Planning"_s);
        if (invite)
            QTRY_COMPARE(inSdk([&] { return m_failed; }), (QList<QStringList>{{u"bob"_s}}));
        waitSdkIdle();
        if (!invite)
            QCOMPARE(inSdk([&] { return m_failed.size(); }), 0);
    }

    // A meeting with an address is updated (updating, then ready) and cancelled; the
    // cancellation is told at once. Letting the scheduler go deletes the stored meeting.
    void updatedCancelledDeleted() {
        auto record = tavrel::ConferenceInfo::create();
        record->setUri(tavrel::Address::parse("sip:conf-old@focus.example.org"));
        record->setSubject("Review");
        inSdk([&] { tavrel::TestControl::storeConferenceInformation(m_core, record); });
        makeMeeting(record);
        inSdk([&] {
            m_info->cancelConference(); // no scheduler yet: nothing
        });
        QCOMPARE(inSdk([&] { return m_canceled; }), 0);
        attachScheduler();
        inSdk([&] { m_info->updateConferenceInfo(); });
        QTRY_COMPARE(states(), (QList<int>{int(SchedulerState::Updating), int(SchedulerState::Ready)}));
        inSdk([&] { m_info->cancelConference(); });
        QCOMPARE(inSdk([&] { return m_canceled; }), 1);
        QTRY_COMPARE(inSdk([&] { return int(m_info->getState()); }), int(tavrel::ConferenceInfo::State::Cancelled));
        const auto address = tavrel::Address::parse("sip:conf-old@focus.example.org");
        QVERIFY(inSdk([&] { return m_core->findConferenceInformationFromUri(address) != nullptr; }));
        inSdk([&] { m_info->setConferenceScheduler(nullptr); });
        QCOMPARE(inSdk([&] { return m_deleted; }), 1);
        QVERIFY(inSdk([&] { return m_core->findConferenceInformationFromUri(address) == nullptr; }));
        // Detached: the scheduler's later reports no longer reach the meeting.
        const int seen = int(states().size());
        waitSdkIdle();
        QCOMPARE(int(states().size()), seen);
        inSdk([&] { m_info->setConferenceScheduler(nullptr); }); // none attached: nothing
        QCOMPARE(inSdk([&] { return m_deleted; }), 1);
    }
};

int main(int argc, char *argv[]) {
    return runWithApp<TestConferenceInfoModel>(argc, argv);
}

#include "tst_ConferenceInfoModel.moc"
