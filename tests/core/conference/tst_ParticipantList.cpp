// The participant list and its proxy over a conference hosted here (merged calls to simulated
// parties) and one of the simulated focus: the rows follow the conference, invitations reach
// the party and fail visibly when refused, blocked or not answered, removal ends the party's
// call, admin rights only where a focus offers them, and a list moved to another conference
// keeps none of the first one's rows.
#include "app/App.h"
#include "core/conference/ConferenceCore.h"
#include "core/conference/ParticipantGui.h"
#include "core/conference/ParticipantList.h"
#include "core/conference/ParticipantProxy.h"
#include "sdk/Call.h"
#include "sdk/Conference.h"
#include "sdk/ConferenceParams.h"
#include "sdk/TestControl.h"
#include "sdk/conference/FocusSession.h"
#include "tests/core/conference/FocusDocuments.h"
#include "tests/support/AppProgram.h"
#include "tests/support/CoreModelFixture.h"
#include "tool/predial/PreDialGate.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace FocusDocuments;
using OnInvite = tavrel::SimulatedCallParty::OnInvite;

namespace {
const QByteArray Tavrelrc = "[proxy_0]\nreg_identity=sip:alice@example.com\n"
                            "reg_proxy=sip:example.com;transport=tls\nreg_sendregister=1\n[ui]\nrc_version=10\n";
const std::string Me = "sip:alice@example.com";
} // namespace

class TestParticipantList : public QObject, private CoreModelFixture {
    Q_OBJECT

    std::list<std::shared_ptr<tavrel::Conference>> m_conferences;

    std::shared_ptr<tavrel::SimulatedCallParty> party(const std::string &user, OnInvite onInvite) {
        return inSdk([&] {
            auto p = tavrel::TestControl::party(m_core, user, "example.com");
            tavrel::SimulatedCallParty::Script script;
            script.onInvite = onInvite;
            p->setScript(script);
            return p;
        });
    }
    int invitesAt(const std::shared_ptr<tavrel::SimulatedCallParty> &p) {
        return inSdk([&] { return int(p->invites().size()); });
    }
    // A conference hosted here with the parties' answered calls merged into it, and its core.
    QSharedPointer<ConferenceCore> localConference(const QList<std::string> &users) {
        std::list<std::shared_ptr<tavrel::Call>> calls;
        for (const auto &user : users) {
            party(user, OnInvite::Answer);
            auto call = connectedCall(user);
            if (!call)
                return nullptr;
            calls.push_back(call);
        }
        return inSdk([&] {
            auto conference = m_core->createConferenceWithParams(m_core->createConferenceParams(nullptr));
            for (const auto &call : calls)
                conference->addParticipant(call);
            m_conferences.push_back(conference);
            return ConferenceCore::create(conference);
        });
    }
    QSharedPointer<ConferenceCore> focusConference(const std::string &users) {
        return inSdk([&] {
            auto conference = tavrel::Conference::createForFocus(
                m_core, nullptr, tavrel::Address::parse("sip:conf-1@focus.example.org;isfocus"), nullptr);
            conference->focus()->applyNotification(document(1, "full", users));
            m_conferences.push_back(conference);
            return ConferenceCore::create(conference);
        });
    }
    static QStringList addresses(const QAbstractItemModel *model) {
        QStringList out;
        for (int row = 0; row < model->rowCount(); ++row) {
            auto *gui = model->data(model->index(row, 0)).value<ParticipantGui *>();
            out << (gui && gui->getCore() ? gui->getCore()->getSipAddress() : QString());
            delete gui;
        }
        return out;
    }
    static ParticipantCore *coreAt(ParticipantProxy &proxy, int row) {
        auto *gui = proxy.data(proxy.index(row, 0)).value<ParticipantGui *>();
        ParticipantCore *core = gui ? gui->getCore() : nullptr;
        delete gui; // the list keeps the core
        return core;
    }
    static void watch(QAbstractItemModel *model) {
        new QAbstractItemModelTester(model, QAbstractItemModelTester::FailureReportingMode::Warning, model);
    }

private slots:
    void initTestCase() {
        QVERIFY(startCoreModel(u"ruruparticipantlist"_s, Tavrelrc));
        QTRY_COMPARE(defaultAccountState(), tavrel::RegistrationState::Ok);
    }
    void cleanup() {
        App::getInstance()->getUpdateCallPolicy()->newCallsBlocked.store(false);
        inSdk([&] {
            for (const auto &conference : m_conferences)
                conference->terminate();
            m_conferences.clear();
            m_core->terminateAllCalls();
        });
        QTRY_COMPARE(callsNb(), 0);
        waitSdkIdle();
    }
    void cleanupTestCase() { stopCoreModel(); }

    // Every participant, the local one included: the proxy shows the latest to join first and
    // the local participant last, and a participant who leaves goes from the rows.
    void rowsFollowTheConference() {
        const auto conference = localConference({"frank", "grace"});
        QVERIFY(conference);
        ParticipantProxy proxy;
        watch(&proxy);
        watch(proxy.getList());
        proxy.getList()->setConferenceCore(conference);
        QTRY_COMPARE(proxy.getCount(), 3);
        QCOMPARE(addresses(&proxy).last(), QString::fromStdString(Me));
        QVERIFY(coreAt(proxy, 2)->isMe());
        const QStringList rows = addresses(&proxy);
        QCOMPARE(QSet<QString>(rows.cbegin(), rows.cend()),
                 (QSet<QString>{u"sip:frank@example.com"_s, u"sip:grace@example.com"_s, QString::fromStdString(Me)}));
        // A conference hosted here has no admin rights to give.
        QVERIFY(!proxy.adminRightsOffered());

        // Removing grace ends her call; her row goes once the conference reports it.
        auto grace = party("grace", OnInvite::Answer);
        proxy.removeParticipant(coreAt(proxy, addresses(&proxy).indexOf(u"sip:grace@example.com"_s)));
        QTRY_VERIFY(!inSdk([&] { return grace->inCall(); }));
        QTRY_COMPARE(addresses(&proxy), (QStringList{u"sip:frank@example.com"_s, QString::fromStdString(Me)}));
        // A participant no row lists: nothing is asked.
        ParticipantCore stranger(nullptr);
        stranger.setSipAddress(u"sip:zed@example.com"_s);
        proxy.removeParticipant(&stranger);
        proxy.removeParticipant(nullptr);
        waitSdkIdle();
        QCOMPARE(proxy.getCount(), 2);
    }

    // An invitation into a running conference: a row at once, then the party's own row once it
    // joins; a refusal by the party, the pre-dial gate (none set: a number is refused) or the
    // update policy is told by the conference, once, with the reason the user reads, and leaves
    // no row, and a refused one rings nobody.
    void invitations_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("onInvite");
        QTest::addColumn<bool>("blocked");
        QTest::addColumn<bool>("joins");
        QTest::addColumn<int>("invites");
        QTest::addColumn<QString>("reason");
        QTest::newRow("answered: joins") << u"sip:dave@example.com"_s << int(OnInvite::Answer) << false << true << 1
                                         << QString();
        QTest::newRow("refused by the party") << u"sip:dave@example.com"_s << int(OnInvite::Refuse) << false << false
                                              << 1 << u"Busy"_s;
        QTest::newRow("a number the gate refuses")
            << u"sip:+33612345678@example.com"_s << int(OnInvite::Answer) << false << false << 0
            << PreDialGate::unreachableReason();
        QTest::newRow("new calls blocked by the update policy")
            << u"sip:dave@example.com"_s << int(OnInvite::Answer) << true << false << 0
            << u"This version is no longer supported, update to continue"_s;
    }
    void invitations() {
        QFETCH(QString, address);
        QFETCH(int, onInvite);
        QFETCH(bool, blocked);
        QFETCH(bool, joins);
        QFETCH(int, invites);
        QFETCH(QString, reason);
        const auto conference = localConference({"frank"});
        QVERIFY(conference);
        const std::string user = address.section(u':', 1).section(u'@', 0, 0).toStdString();
        auto invitee = party(user, OnInvite(onInvite));
        // The party lives on from row to row: its invitations are counted from here.
        const int invitesBefore = invitesAt(invitee);
        ParticipantProxy proxy;
        watch(&proxy);
        QSignalSpy failed(conference.data(), &ConferenceCore::invitationFailed);
        QVERIFY(failed.isValid());
        proxy.getList()->setConferenceCore(conference);
        QTRY_COMPARE(proxy.getCount(), 2);
        App::getInstance()->getUpdateCallPolicy()->newCallsBlocked.store(blocked);
        // The same text twice: one row, one invitation.
        proxy.addAddresses({address, address});
        if (joins) {
            QTRY_VERIFY(addresses(&proxy).contains(address));
            QTRY_VERIFY(inSdk([&] { return invitee->inCall(); }));
            QTRY_COMPARE(proxy.getCount(), 3);
            waitSdkIdle();
            QCOMPARE(addresses(&proxy).count(address), 1);
            QCOMPARE(failed.count(), 0);
            // The row is now the party's own: it has its creation time.
            const int row = addresses(&proxy).indexOf(address);
            QVERIFY(coreAt(proxy, row)->getCreationTime().isValid());
        } else {
            QTRY_COMPARE(failed.count(), 1);
            QCOMPARE(failed.first().first().toString(), address);
            QCOMPARE(failed.first().at(1).toString(), reason);
            QTRY_VERIFY(!addresses(&proxy).contains(address));
            waitSdkIdle();
            QCOMPARE(proxy.getCount(), 2);
            QCOMPARE(failed.count(), 1);
        }
        QCOMPARE(invitesAt(invitee) - invitesBefore, invites);
        // An address listed already is not invited again.
        const int before = invitesAt(invitee);
        proxy.addAddress(u"sip:frank@example.com"_s);
        waitSdkIdle();
        QCOMPARE(addresses(&proxy).count(u"sip:frank@example.com"_s), 1);
        QCOMPARE(invitesAt(invitee), before);
    }

    // Nobody answers within the invitation's 30 s: only the row goes, with the list's
    // invitationFailed; the call itself is left to the conference.
    void unansweredInvitation() {
        const auto conference = localConference({"frank"});
        QVERIFY(conference);
        auto invitee = party("dave", OnInvite::Ring);
        const int invitesBefore = invitesAt(invitee);
        ParticipantProxy proxy;
        QSignalSpy failed(&proxy, &ParticipantProxy::invitationFailed);
        proxy.getList()->setConferenceCore(conference);
        QTRY_COMPARE(proxy.getCount(), 2);
        proxy.addAddress(u"sip:dave@example.com"_s);
        QTRY_COMPARE(proxy.getCount(), 3);
        QTRY_COMPARE(invitesAt(invitee) - invitesBefore, 1);
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, (ParticipantList::InvitationSeconds + 10) * 1000);
        QCOMPARE(failed.first().at(1).toString(), u"No answer"_s);
        QCOMPARE(proxy.getCount(), 2);
        QVERIFY(!addresses(&proxy).contains(u"sip:dave@example.com"_s));
    }

    // A focus offers admin rights: the switch is offered; its request goes to the conference,
    // which answers through its notifications only (this SDK's focus refuses), so the rows keep
    // the focus's flags. A placeholder or our own row has no participant to change.
    void adminRightsOfAFocus() {
        const auto conference = focusConference(user(Me, admin() + endpoint("sip:alice@desk.example.com")) +
                                                person("bob") + person("carol", {}, admin()));
        ParticipantProxy proxy;
        watch(&proxy);
        proxy.getList()->setConferenceCore(conference);
        QTRY_COMPARE(proxy.getCount(), 3);
        QTRY_VERIFY(proxy.adminRightsOffered());
        const int bob = addresses(&proxy).indexOf(u"sip:bob@example.com"_s);
        QVERIFY(bob >= 0);
        QVERIFY(!coreAt(proxy, bob)->isAdmin());
        QVERIFY(coreAt(proxy, addresses(&proxy).indexOf(u"sip:carol@example.com"_s))->isAdmin());
        proxy.setParticipantAdminStatus(coreAt(proxy, bob), true);
        proxy.setParticipantAdminStatus(nullptr, true);
        waitSdkIdle();
        QVERIFY(!coreAt(proxy, addresses(&proxy).indexOf(u"sip:bob@example.com"_s))->isAdmin());
        // The focus gives bob the rights: the rows follow its word.
        inSdk([&] {
            m_conferences.back()->focus()->applyNotification(
                document(2, "full", user(Me, admin() + endpoint("sip:alice@desk.example.com")) +
                                        person("bob", {}, admin()) + person("carol", {}, admin())));
        });
        QTRY_VERIFY(coreAt(proxy, addresses(&proxy).indexOf(u"sip:bob@example.com"_s))->isAdmin());
        // Invitations need the wire to the focus: without it they are refused, and said so.
        QSignalSpy failed(conference.data(), &ConferenceCore::invitationFailed);
        proxy.addAddress(u"sip:dave@example.com"_s);
        QTRY_COMPARE(failed.count(), 1);
        QCOMPARE(failed.first().first().toString(), u"sip:dave@example.com"_s);
        waitSdkIdle();
        QCOMPARE(proxy.getCount(), 3);
    }

    // Moved to another conference before the first one's rows came back: those rows never
    // show, and the first conference's events no longer reach the list; no conference at all
    // lists nothing and keeps an added address as a row without inviting it.
    void movedBetweenConferences() {
        const auto first = localConference({"frank"});
        const auto second = focusConference(user(Me, endpoint("sip:alice@desk.example.com")) + person("bob") +
                                            person("carol"));
        QVERIFY(first && second);
        ParticipantProxy proxy;
        watch(&proxy);
        watch(proxy.getList());
        proxy.getList()->setConferenceCore(first);
        proxy.getList()->setConferenceCore(second);
        QCOMPARE(proxy.getCount(), 0);
        QTRY_COMPARE(proxy.getCount(), 3);
        waitSdkIdle();
        QVERIFY(!addresses(&proxy).contains(u"sip:frank@example.com"_s));
        // A participant event of the first conference: nothing changes here.
        emit first->participantAdded();
        waitSdkIdle();
        QVERIFY(!addresses(&proxy).contains(u"sip:frank@example.com"_s));
        QCOMPARE(proxy.getCount(), 3);

        proxy.getList()->setConferenceCore(nullptr);
        QCOMPARE(proxy.getCount(), 0);
        auto dave = party("dave", OnInvite::Answer);
        const int invitesBefore = invitesAt(dave);
        proxy.addAddress(u"sip:dave@example.com"_s);
        QTRY_COMPARE(proxy.getCount(), 1);
        waitSdkIdle();
        QCOMPARE(invitesAt(dave), invitesBefore);
        // The row holds the text as given and no participant yet.
        QCOMPARE(coreAt(proxy, 0)->getSipAddress(), u"sip:dave@example.com"_s);
        QVERIFY(!coreAt(proxy, 0)->getCreationTime().isValid());
    }
};

int main(int argc, char *argv[]) {
    return runWithApp<TestParticipantList>(argc, argv);
}

#include "tst_ParticipantList.moc"
