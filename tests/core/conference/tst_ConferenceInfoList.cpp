// The meetings list and its filter on the simulated engine, with the application's one list:
// the today row, who is listed, today's meeting, requests merged into one reload, the list
// emptied when the account loses its registration; the filter's search (participants' names
// too), order, today row and paging.
#include "app/App.h"
#include "core/conference/ConferenceInfoList.h"
#include "core/conference/ConferenceInfoProxy.h"
#include "sdk/Account.h"
#include "sdk/AccountParams.h"
#include "sdk/ConferenceInfo.h"
#include "sdk/Core.h"
#include "sdk/TestControl.h"
#include "tests/support/AppProgram.h"
#include "tests/support/CoreModelFixture.h"

#include <QAbstractItemModelTester>
#include <QIdentityProxyModel>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
const QByteArray Tavrelrc = "[proxy_0]\nreg_identity=sip:alice@example.com\n"
                            "reg_proxy=sip:example.com;transport=tls\nreg_sendregister=1\n"
                            "[ui]\nrc_version=10\ndisable_chat_feature=0\ndisable_meetings_feature=0\n";

struct Stored {
    std::string uri;
    std::string subject;
    QDateTime start;
    int minutes;
    std::string organizer;
    std::vector<std::string> participants;
    bool cancelled = false;
};

QString subjectOf(const QVariant &handle) {
    auto *gui = handle.value<ConferenceInfoGui *>();
    const QString subject = gui && gui->getCore() ? gui->getCore()->getSubject() : u"(today)"_s;
    delete gui; // the QML engine would own it
    return subject;
}

QStringList shown(const QAbstractItemModel &model) {
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row)
        out << subjectOf(model.data(model.index(row, 0)));
    return out;
}
// The filter's rows with their subjects for text, so that the model tester, which wants text
// in the display role where the filter holds a handle, checks the filter's row changes only.
class SubjectView : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex &index, int role) const override {
        const QVariant value = QIdentityProxyModel::data(index, role);
        return role == Qt::DisplayRole ? QVariant(subjectOf(value)) : value;
    }
};
} // namespace

class TestConferenceInfoList : public QObject, private CoreModelFixture {
    Q_OBJECT

    QSharedPointer<ConferenceInfoList> m_list;
    std::unique_ptr<ConferenceInfoProxy> m_proxy;

    void store(const std::vector<Stored> &meetings) {
        inSdk([&] {
            for (const auto &m : meetings) {
                auto info = tavrel::ConferenceInfo::create();
                info->setUri(tavrel::Address::parse(m.uri));
                info->setSubject(m.subject);
                info->setDateTime(m.start.toSecsSinceEpoch());
                info->setDuration(m.minutes);
                info->setOrganizer(tavrel::Address::parse(m.organizer));
                std::list<std::shared_ptr<tavrel::ParticipantInfo>> people;
                for (const auto &p : m.participants)
                    people.push_back(tavrel::ParticipantInfo::create(tavrel::Address::parse(p)));
                info->setParticipantInfos(people);
                if (m.cancelled)
                    info->setState(tavrel::ConferenceInfo::State::Cancelled);
                tavrel::TestControl::storeMeetingInProfile(m_core, *info);
            }
        });
    }
    void removeAll() {
        inSdk([&] {
            for (const auto &info : m_core->getConferenceInformationList())
                m_core->deleteConferenceInformation(info);
        });
    }
    void setRegistered(bool registered) {
        inSdk([&] {
            auto account = m_core->getDefaultAccount();
            auto params = account->getParams()->clone();
            params->enableRegister(registered);
            account->setParams(params);
        });
    }
    // Until nothing is on its way between the threads: no reload runs any more.
    void settle() {
        for (int i = 0; i < 4; ++i) {
            waitSdkIdle();
            QTest::qWait(50);
        }
    }
    // Waits until the list went through a reload that began after now.
    bool reloaded() {
        QSignalSpy reset(m_list.get(), &QAbstractItemModel::modelReset);
        emit m_list->lUpdate();
        return reset.wait(10000) || reset.count() > 0;
    }

private slots:
    void initTestCase() {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        QVERIFY(startCoreModel(u"ruruconferenceinfolist"_s, Tavrelrc));
        QTRY_COMPARE(defaultAccountState(), tavrel::RegistrationState::Ok);
        // The first filter makes the application's list; a second one shares it.
        m_proxy = std::make_unique<ConferenceInfoProxy>();
        m_list = App::getInstance()->getConferenceInfoList();
        QVERIFY(m_list);
        ConferenceInfoProxy second;
        QCOMPARE(App::getInstance()->getConferenceInfoList(), m_list);
        QTRY_VERIFY(m_list->getAccountConnected());
    }
    void cleanup() {
        removeAll();
        QVERIFY(reloaded());
        m_proxy->setFilterText(QString());
        m_proxy->setFilterType(ConferenceInfoProxy::None);
        m_proxy->setMaxDisplayItems(-1);
        waitSdkIdle();
    }
    void cleanupTestCase() {
        m_proxy.reset();
        m_list.reset();
        waitSdkIdle();
        stopCoreModel();
    }

    // No meeting: the today row alone, with this month's and this week's texts.
    void onlyToday() {
        QVERIFY(reloaded());
        QCOMPARE(m_list->rowCount(), 1);
        QVERIFY(!m_list->haveCurrentDate());
        QCOMPARE(m_list->getCurrentDateIndex(), 0);
        QVERIFY(!m_list->getCurrentDateConfInfo(false));
        const QModelIndex row = m_list->index(0, 0);
        QCOMPARE(subjectOf(m_list->data(row, 0)), u"(today)"_s);
        QCOMPARE(m_list->data(row, 1).toString(), QLocale().toString(QDateTime::currentDateTimeUtc(), u"MMMM"_s));
        QCOMPARE(m_list->data(row, 2).toString(), ConferenceInfoList::weekText(QDate::currentDate()));
        QVERIFY(!m_list->data(row, 3).isValid());
        QVERIFY(!m_list->data(m_list->index(1, 0), 0).isValid());
        QCOMPARE(shown(*m_proxy), QStringList{u"(today)"_s});
        QVERIFY(!m_proxy->getCurrentDateConfInfo());
    }

    // Listed: what alice organises or attends, the meetings she scheduled here included (their
    // organizer is the account's contact address, not its identity); today's meeting found, a
    // cancelled one only on request; the month section names the year of another year's meeting.
    void membershipAndToday() {
        const QDateTime now = QDateTime::currentDateTime();
        const QDateTime todayLater = now.addSecs(60);
        const std::string contact = inSdk([&] { return m_core->getDefaultAccount()->getContactAddress()->asStringUriOnly(); });
        QVERIFY(!contact.empty());
        store({{"sip:conf-6@focus.example.org", "Scheduled here", now.addDays(4), 30, contact, {}},
               {"sip:conf-1@focus.example.org", "Mine today, cancelled", todayLater, 30, "sip:alice@example.com", {}, true},
               {"sip:conf-2@focus.example.org", "Invited", now.addDays(3), 30, "sip:olga@example.com",
                {"sip:bob@example.com", "sip:alice@example.com"}},
               {"sip:conf-3@focus.example.org", "Not mine", now.addDays(3), 30, "sip:olga@example.com",
                {"sip:bob@example.com"}},
               {"sip:conf-4@focus.example.org", "Next year", now.addYears(1), 30, "sip:alice@example.com", {}}});
        QVERIFY(reloaded());
        QStringList listed;
        for (int row = 0; row < m_list->rowCount(); ++row)
            listed << subjectOf(m_list->data(m_list->index(row, 0)));
        listed.sort();
        QCOMPARE(listed, (QStringList{u"(today)"_s, u"Invited"_s, u"Mine today, cancelled"_s, u"Next year"_s,
                                      u"Scheduled here"_s}));
        // The day starts the list over at midnight: nothing to check a minute before it.
        if (todayLater.date() != now.date())
            QSKIP("too close to midnight");
        QVERIFY(m_list->haveCurrentDate());
        QVERIFY(!m_list->getCurrentDateConfInfo(false));
        const auto cancelled = m_list->getCurrentDateConfInfo(true);
        QVERIFY(cancelled);
        QCOMPARE(cancelled->getSubject(), u"Mine today, cancelled"_s);
        int row = -1;
        m_list->get(cancelled.get(), &row);
        QCOMPARE(m_list->getCurrentDateIndex(), row);
        for (int r = 0; r < m_list->rowCount(); ++r)
            if (subjectOf(m_list->data(m_list->index(r, 0))) == u"Next year"_s)
                QCOMPARE(m_list->data(m_list->index(r, 0), 1).toString(),
                         QLocale().toString(now.addYears(1), u"MMMM yyyy"_s));
    }

    // Three requests while a reload runs give exactly one more reload.
    void requestsMerge() {
        settle();
        QSignalSpy reset(m_list.get(), &QAbstractItemModel::modelReset);
        QSignalSpy updating(m_list.get(), &ListProxy::isUpdatingChanged);
        emit m_list->lUpdate();
        QCOMPARE(updating.count(), 1); // the reload runs
        emit m_list->lUpdate();
        emit m_list->lUpdate();
        emit m_list->lUpdate();
        QTRY_COMPARE(reset.count(), 2);
        waitSdkIdle();
        QTest::qWait(100);
        QCoreApplication::processEvents();
        QCOMPARE(reset.count(), 2);
        QCOMPARE(updating.count(), 4);
    }

    // A meeting saved or deleted elsewhere reaches the list through the account; losing the
    // registration empties it and says so, keeping whether today had a meeting.
    void registrationLoss() {
        store({{"sip:conf-5@focus.example.org", "Soon", QDateTime::currentDateTime().addDays(1), 30,
                "sip:alice@example.com", {}}});
        QTRY_COMPARE(m_list->rowCount(), 2);
        QSignalSpy connected(m_list.get(), &ConferenceInfoList::accountConnectedChanged);
        QSignalSpy proxyConnected(m_proxy.get(), &ConferenceInfoProxy::accountConnectedChanged);
        const bool today = m_list->haveCurrentDate();
        setRegistered(false);
        QTRY_COMPARE(m_list->rowCount(), 0);
        QTRY_COMPARE(connected.count(), 1);
        QCOMPARE(connected.first().first().toBool(), false);
        QCOMPARE(proxyConnected.count(), 1);
        QVERIFY(!m_proxy->getAccountConnected());
        QCOMPARE(m_list->haveCurrentDate(), today);
        setRegistered(true);
        QTRY_COMPARE(defaultAccountState(), tavrel::RegistrationState::Ok);
        QTRY_COMPARE(m_list->rowCount(), 2);
        QVERIFY(m_list->getAccountConnected());
    }

    // Subject or a participant's name, ignoring case; ascending by start; a meeting of no
    // length never; the today row only while nothing is searched.
    void filterAndSort_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("everything, sorted") << QString() << int(ConferenceInfoProxy::None)
                                            << QStringList{u"(today)"_s, u"Budget"_s, u"Design review"_s, u"Retro"_s,
                                                           u"Unknown guest"_s};
        QTest::newRow("subject, any case") << u"DESIGN"_s << int(ConferenceInfoProxy::None)
                                           << QStringList{u"Design review"_s};
        // The contact's name matches; the same name signalled by a stranger does not.
        QTest::newRow("participant's name") << u"quinn"_s << int(ConferenceInfoProxy::None) << QStringList{u"Retro"_s};
        QTest::newRow("no match") << u"zz"_s << int(ConferenceInfoProxy::None) << QStringList();
        QTest::newRow("future") << QString() << int(ConferenceInfoProxy::Future)
                                << QStringList{u"(today)"_s, u"Budget"_s, u"Design review"_s, u"Retro"_s,
                                               u"Unknown guest"_s};
    }
    void filterAndSort() {
        QFETCH(QString, text);
        QFETCH(int, type);
        QFETCH(QStringList, rows);
        const QDateTime now = QDateTime::currentDateTime();
        // Zoe is a contact: her name is the book's. The name an invitation signals names nobody.
        inSdk([&] {
            if (m_core->getDefaultFriendList()->findFriendByAddress(tavrel::Address::parse("sip:zoe@example.com")))
                return;
            auto zoe = m_core->createFriend();
            zoe->setName("Zoe Quinn");
            zoe->addAddress(tavrel::Address::parse("sip:zoe@example.com"));
            m_core->getDefaultFriendList()->addFriend(zoe);
        });
        store({{"sip:conf-a@focus.example.org", "Retro", now.addDays(9), 30, "sip:alice@example.com",
                {"sip:zoe@example.com"}},
               {"sip:conf-e@focus.example.org", "Unknown guest", now.addDays(12), 30, "sip:alice@example.com",
                {"\"Quinn Impostor\" <sip:mallory@example.com>"}},
               {"sip:conf-b@focus.example.org", "Budget", now.addDays(2), 30, "sip:alice@example.com", {}},
               {"sip:conf-c@focus.example.org", "Design review", now.addDays(5), 45, "sip:alice@example.com", {}},
               {"sip:conf-d@focus.example.org", "No length", now.addDays(4), 0, "sip:alice@example.com", {}}});
        QTRY_COMPARE(m_list->rowCount(), 6);
        m_proxy->setFilterText(text);
        m_proxy->setFilterType(type);
        QTRY_COMPARE(shown(*m_proxy), rows);
    }

    // The display limit grows to show the meeting asked for; a handle over another object is
    // not in the list.
    void paging() {
        const QDateTime now = QDateTime::currentDateTime();
        std::vector<Stored> meetings;
        for (int i = 1; i <= 4; ++i)
            meetings.push_back({"sip:conf-p" + std::to_string(i) + "@focus.example.org", "Day " + std::to_string(i),
                                now.addDays(i), 30, "sip:alice@example.com", {}});
        store(meetings);
        QTRY_COMPARE(m_list->rowCount(), 5);
        QTRY_COMPARE(m_proxy->rowCount(), 5);
        m_proxy->setDisplayItemsStep(2);
        m_proxy->setMaxDisplayItems(2);
        QCOMPARE(m_proxy->rowCount(), 2);
        QSharedPointer<ConferenceInfoCore> last;
        for (const auto &meeting : m_list->getSharedList<ConferenceInfoCore>())
            if (meeting && meeting->getSubject() == u"Day 4"_s)
                last = meeting;
        QVERIFY(last);
        ConferenceInfoGui handle(last);
        QCOMPARE(m_proxy->loadUntil(&handle), 4);
        QCOMPARE(m_proxy->getMaxDisplayItems(), 6);
        QCOMPARE(m_proxy->rowCount(), 5);
        // Already shown: the limit stays.
        QCOMPARE(m_proxy->loadUntil(&handle), 4);
        QCOMPARE(m_proxy->getMaxDisplayItems(), 6);
        // Today's row for no meeting.
        QCOMPARE(m_proxy->loadUntil(static_cast<ConferenceInfoGui *>(nullptr)), 0);
        ConferenceInfoGui stranger; // a new meeting, not listed
        QCOMPARE(m_proxy->loadUntil(&stranger), -1);
    }

    // A search typed and cleared over a window smaller than the list: every change the filter
    // announces is one a view can follow, and the window shows the first meetings again, in order.
    void searchTypedAndCleared() {
        const QDateTime now = QDateTime::currentDateTime();
        std::vector<Stored> meetings;
        for (int i = 1; i <= 5; ++i)
            meetings.push_back({"sip:conf-s" + std::to_string(i) + "@focus.example.org", "Day " + std::to_string(i),
                                now.addDays(i), 30, "sip:alice@example.com", {}});
        store(meetings);
        QTRY_COMPARE(m_list->rowCount(), 6);
        QTRY_COMPARE(m_proxy->rowCount(), 6);
        m_proxy->setMaxDisplayItems(4);
        SubjectView view;
        view.setSourceModel(m_proxy.get());
        QAbstractItemModelTester tester(&view, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QStringList first = shown(*m_proxy);
        QCOMPARE(first.size(), 4);
        m_proxy->setFilterText(u"day 5"_s);
        QTRY_COMPARE(shown(*m_proxy), QStringList{u"Day 5"_s});
        m_proxy->setFilterText(u"day"_s);
        QTRY_COMPARE(shown(*m_proxy), (QStringList{u"Day 1"_s, u"Day 2"_s, u"Day 3"_s, u"Day 4"_s}));
        m_proxy->setFilterText(QString());
        QTRY_COMPARE(shown(*m_proxy), first);
        QCOMPARE(m_proxy->getMaxDisplayItems(), 4);
    }

    // Each reload makes new objects for the meetings: a handle taken before it still finds its
    // meeting, by address, where the view selects it again.
    void handleOutlivesReload() {
        const QDateTime now = QDateTime::currentDateTime();
        store({{"sip:conf-r1@focus.example.org", "Earlier", now.addDays(2), 30, "sip:alice@example.com", {}},
               {"sip:conf-r2@focus.example.org", "Later", now.addDays(3), 30, "sip:alice@example.com", {}}});
        QTRY_COMPARE(m_list->rowCount(), 3);
        QSharedPointer<ConferenceInfoCore> later;
        for (const auto &meeting : m_list->getSharedList<ConferenceInfoCore>())
            if (meeting && meeting->getSubject() == u"Later"_s)
                later = meeting;
        QVERIFY(later);
        ConferenceInfoGui handle(later);
        const int before = m_proxy->loadUntil(&handle);
        QVERIFY(before > 0);
        // A meeting sorted in front of it: the same meeting sits one row lower.
        store({{"sip:conf-r0@focus.example.org", "First", now.addDays(1), 30, "sip:alice@example.com", {}}});
        QTRY_COMPARE(m_list->rowCount(), 4);
        QVERIFY(reloaded());
        int row = -1;
        QVERIFY(!m_list->get(later.get(), &row));
        QCOMPARE(m_list->findByUri(later->getUri())->getSubject(), u"Later"_s);
        QCOMPARE(m_proxy->loadUntil(&handle), before + 1);
        QCOMPARE(subjectOf(m_proxy->getAt(before + 1)), u"Later"_s);
        QVERIFY(!m_list->findByUri(QString()));
    }
};

int main(int argc, char *argv[]) {
    return runWithApp<TestConferenceInfoList>(argc, argv);
}

#include "tst_ConferenceInfoList.moc"
