#include "app/App.h"
#include "core/account/AccountCore.h"
#include "core/account/AccountList.h"
#include "model/core/CoreModel.h"
#include "model/tool/ToolModel.h"
#include "tests/support/AppProgram.h"
#include "tests/support/CoreModelFixture.h"
#include "tests/support/TestSupport.h"

#include "sdk/Factory.h"
#include "sdk/MessageWaitingIndicationSummary.h"
#include "sdk/TestControl.h"

#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;
using Reg = tavrel::RegistrationState;
using Presence = TavrelEnums::Presence;

namespace {
const QByteArray Profile = "[proxy_0]\n"
                           "reg_identity=\"Alice Agent\" <sip:alice@example.com>\n"
                           "reg_proxy=sip:example.com;transport=tls\n"
                           "reg_sendregister=1\n"
                           "publish=1\n"
                           "reg_expires=3600\n"
                           "[ui]\nrc_version=10\n";
}

// The account object on the GUI thread, paired with its model in the real SDK thread over the
// simulated registrar: reports that reach it, requests that reach the model, save and undo read
// back from the configuration, and what happens once either end is gone.
class TestAccountCore : public QObject, private CoreModelFixture {
    Q_OBJECT

    QSharedPointer<AccountCore> m_account;

    std::shared_ptr<tavrel::Account> sdkAccount() {
        return inSdk([&] { return m_core->getAccountList().front(); });
    }
    QSharedPointer<AccountCore> makeAccount() {
        return inSdk([&] { return AccountCore::create(m_core->getAccountList().front()); });
    }
    std::string config(const char *key) {
        return inSdk([&] { return m_core->getConfig()->getString("proxy_0", key, "<absent>"); });
    }
    void setRegistrar(tavrel::SimulatedNetwork::Answer answer) {
        inSdk([&] {
            tavrel::SimulatedNetwork::RegistrarScript script;
            script.answer = answer;
            tavrel::TestControl::network(m_core)->setScript("alice", script);
            m_core->getAccountList().front()->refreshRegister();
        });
    }

private slots:
    void initTestCase() {
        QVERIFY(startCoreModel(u"ruruaccountcore"_s, Profile));
        QTRY_COMPARE(defaultAccountState(), Reg::Ok);
        m_account = makeAccount();
        QCOMPARE(m_account->thread(), QCoreApplication::instance()->thread());
    }
    void cleanupTestCase() {
        m_account.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        waitSdkIdle();
        stopCoreModel();
    }
    void cleanup() {
        waitSdkIdle();
    }

    // The values copied at construction.
    void construction() {
        QCOMPARE(m_account->getIdentityAddress(), u"sip:alice@example.com"_s);
        QCOMPARE(int(m_account->getRegistrationState()), int(TavrelEnums::RegistrationState::Ok));
        QVERIFY(m_account->getIsDefaultAccount());
        QCOMPARE(m_account->getTransport(), u"TLS"_s);
        QCOMPARE(m_account->getTransports(), QStringList{u"TLS"_s});
        QCOMPARE(m_account->getExpire(), 3600);
        QVERIFY(m_account->getPublishEnabled());
        QCOMPARE(m_account->getMaxPresenceNoteSize(), 140);
        QCOMPARE(int(m_account->getExplicitPresence()), int(Presence::Undefined));
        QVERIFY(m_account->isSaved());
        // The blank entry first, then one per SDK dial plan.
        const int plans = inSdk([] { return int(tavrel::Factory::get()->getDialPlans().size()); });
        QCOMPARE(m_account->getDialPlans().size(), plans + 1);
        QCOMPARE(m_account->getDialPlans().first().toMap().value(u"text"_s).toString(), u" "_s);
        QCOMPARE(m_account->getDialPlan(), m_account->getDialPlans().first().toMap());
    }

    // Every registration report of the SDK reaches the object, also one that repeats the state.
    void registrationStates() {
        QSignalSpy states(m_account.data(), &AccountCore::registrationStateChanged);
        QVERIFY(states.isValid());
        setRegistrar(tavrel::SimulatedNetwork::Answer::Forbidden);
        QTRY_COMPARE(int(m_account->getRegistrationState()), int(TavrelEnums::RegistrationState::Failed));
        QCOMPARE(m_account->getHumanReadableRegistrationState(), u"Error"_s);
        QCOMPARE(m_account->getHumanReadableRegistrationStateExplained(), u"Connection error, check your settings."_s);
        setRegistrar(tavrel::SimulatedNetwork::Answer::Accept);
        QTRY_COMPARE(int(m_account->getRegistrationState()), int(TavrelEnums::RegistrationState::Ok));
        const int afterFirstOk = int(states.count());
        inSdk([&] { sdkAccount()->refreshRegister(); });
        QTRY_VERIFY(states.count() > afterFirstOk + 1); // Refreshing, then Ok again
        QCOMPARE(int(m_account->getRegistrationState()), int(TavrelEnums::RegistrationState::Ok));
        QCOMPARE(m_account->getHumanReadableRegistrationState(), u"Connected"_s);
    }

    // The texts of each state; an unknown state gives blanks and an invalid colour.
    void registrationTexts_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("explained");
        const QString cleared = u"Account disabled, you will not receive calls or messages."_s;
        QTest::newRow("none") << 0 << u"Disabled"_s << cleared;
        QTest::newRow("progress") << 1 << u"Connecting…"_s << u" "_s;
        QTest::newRow("ok") << 2 << u"Connected"_s << u"You are online and reachable."_s;
        QTest::newRow("cleared") << 3 << u"Disabled"_s << cleared;
        QTest::newRow("failed") << 4 << u"Error"_s << u"Connection error, check your settings."_s;
        QTest::newRow("refreshing") << 5 << u"Refreshing…"_s << u" "_s;
        QTest::newRow("unknown") << 9 << u" "_s << u" "_s;
    }
    void registrationTexts() {
        QFETCH(int, state);
        QFETCH(QString, text);
        QFETCH(QString, explained);
        AccountCore copy(*m_account);
        QSignalSpy spy(&copy, &AccountCore::registrationStateChanged);
        copy.onRegistrationStateChanged(nullptr, Reg(state), "why");
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), u"why"_s);
        QCOMPARE(copy.getHumanReadableRegistrationState(), text);
        QCOMPARE(copy.getHumanReadableRegistrationStateExplained(), explained);
        if (state == 9) {
            QVERIFY(!copy.getRegistrationColor().isValid());
            QCOMPARE(copy.getRegistrationIcon(), QUrl());
        }
    }

    // Message waiting and unread counts arrive from the SDK thread.
    void counts() {
        inSdk([&] {
            using Summary = tavrel::MessageWaitingIndicationSummary;
            tavrel::TestControl::injectMessageWaiting(
                sdkAccount(), tavrel::MessageWaitingIndication::create(
                                  true, {Summary::create(Summary::ContextClass::Voice, 3, 0, 0, 0)}));
            tavrel::TestControl::setMissedCallsCount(sdkAccount(), 2);
            tavrel::TestControl::addChatRoom(sdkAccount(), tavrel::TestControl::createChatRoom(nullptr, nullptr), 4);
        });
        QTRY_COMPARE(m_account->getVoicemailCount(), 3);
        // Announced after the count, in a crossing of its own that may come a moment later.
        QTRY_VERIFY(m_account->getShowMwi());
        QSignalSpy calls(m_account.data(), &AccountCore::unreadCallNotificationsChanged);
        emit m_account->lRefreshNotifications();
        QTRY_COMPARE(m_account->getUnreadNotifications(), 6);
        QCOMPARE(m_account->getUnreadCallNotifications(), 2);
        QCOMPARE(m_account->getUnreadMessageNotifications(), 4);
        QCOMPARE(calls.count(), 1);
        QCOMPARE(calls.at(0).at(0).toInt(), 2);
        emit m_account->lResetUnreadMessages();
        emit m_account->lResetMissedCalls();
        QTRY_COMPARE(m_account->getUnreadNotifications(), 0);
        QCOMPARE(m_account->getUnreadMessageNotifications(), 0);
    }

    // Writing a request property stores nothing; the value follows the model's report.
    void presenceWrites() {
        QVERIFY(m_account->setProperty("presence", QVariant::fromValue(Presence::Away)));
        QCOMPARE(m_account->getPresence() == Presence::Away, false);
        QTRY_COMPARE(int(m_account->getPresence()), int(Presence::Away));
        QCOMPARE(int(m_account->getExplicitPresence()), int(Presence::Away));
        QCOMPARE(config("explicit_presence"), std::string("Away"));
        // A new note publishes the same presence again, as the user's choice it was.
        QSignalSpy requests(m_account.data(), &AccountCore::lSetPresence);
        m_account->setPresenceNote(u"back at 3"_s);
        m_account->setPresenceNote(u"back at 3"_s);
        QCOMPARE(requests.count(), 1);
        QCOMPARE(int(requests.at(0).at(0).value<Presence>()), int(Presence::Away));
        QCOMPARE(requests.at(0).at(1).toBool(), true);
        QTRY_COMPARE(config("presence_note"), std::string("back at 3"));
        // Back to automatic: Online without a call, and no explicit presence any more.
        m_account->resetToAutomaticPresence();
        QTRY_COMPARE(int(m_account->getExplicitPresence()), int(Presence::Undefined));
        QCOMPARE(int(m_account->getPresence()), int(Presence::Online));
        QCOMPARE(config("explicit_presence"), std::string("<absent>"));
    }

    // The presence follows the calls through the application's list: Busy while a call is up.
    void presenceFollowsCalls() {
        // As the application's start wires it.
        connect(CoreModel::getInstance().get(), &CoreModel::accountsPresenceRequested, App::getInstance(),
                &App::setAccountsPresence, Qt::UniqueConnection);
        auto list = AccountList::create();
        App::getInstance()->setAccountList(list);
        QTRY_COMPARE(list->rowCount(), 1);
        const auto row = list->getSharedList<AccountCore>().first();
        const auto call = connectedCall("otto");
        QVERIFY(call);
        QTRY_COMPARE(int(row->getPresence()), int(Presence::Busy));
        inSdk([&] { m_core->terminateAllCalls(); });
        QTRY_COMPARE(callsNb(), 0);
        QTRY_COMPARE(int(row->getPresence()), int(Presence::Online));
        App::getInstance()->setAccountList(nullptr);
        waitSdkIdle();
    }

    // Editing marks the object unsaved; save writes into the configuration and reads back;
    // undo takes the model's values again without touching the flag.
    void saveAndUndo() {
        QSignalSpy saved(m_account.data(), &AccountCore::isSavedChanged);
        m_account->setExpire(3600); // unchanged: nothing
        QCOMPARE(saved.count(), 0);
        m_account->setExpire(1800);
        m_account->setTransport(u"UDP"_s);
        m_account->setVoicemailAddress(u"sip:vm@example.com"_s);
        QVERIFY(!m_account->isSaved());
        QCOMPARE(saved.count(), 1);
        QCOMPARE(m_account->getTransport(), u"TLS"_s);
        m_account->save();
        QTRY_VERIFY(m_account->isSaved());
        QCOMPARE(config("reg_expires"), std::string("1800"));
        QCOMPARE(config("voicemail_uri"), std::string("sip:vm@example.com"));
        QVERIFY(QString::fromStdString(config("reg_proxy")).contains(u"transport=tls"_s));

        m_account->setExpire(99);
        m_account->undo();
        QTRY_COMPARE(m_account->getExpire(), 1800);
        QVERIFY(!m_account->isSaved());
        m_account->setIsSaved(true);

        // The model refuses a STUN server: the object ends with the model's empty one.
        m_account->setStunServer(u"stun.example.com"_s);
        m_account->save();
        QTRY_COMPARE(m_account->getStunServer(), QString());
        waitSdkIdle();
        m_account->setIsSaved(true);
        QTRY_COMPARE(defaultAccountState(), Reg::Ok);
    }

    // An address that does not parse comes back as the model's failure text, unchanged.
    void saveFailure() {
        QSignalSpy failed(m_account.data(), &AccountCore::setValueFailed);
        m_account->setConferenceFactoryAddress(u"sip:"_s);
        m_account->save();
        QTRY_COMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(0).toString(),
                 u"Unable to set the conversation server address, failed creating address from sip:"_s);
        QTRY_VERIFY(m_account->isSaved());
        // The model's own (empty) value comes back in a later turn than the failure.
        QTRY_COMPARE(m_account->getConferenceFactoryAddress(), QString());
    }

    // Dial plans cross as positions shifted by one: the blank entry is no plan at all.
    void dialPlans() {
        const QVariantMap third = m_account->getDialPlans().at(3).toMap();
        QVERIFY(m_account->setProperty("dialPlan", third));
        QTRY_COMPARE(m_account->getDialPlan(), third);
        const auto plan = inSdk([] { return *std::next(tavrel::Factory::get()->getDialPlans().begin(), 2); });
        QCOMPARE(config("dial_prefix"), plan->getCountryCallingCode());
        QVERIFY(m_account->setProperty("dialPlan", m_account->getDialPlans().first()));
        QTRY_COMPARE(m_account->getDialPlan(), m_account->getDialPlans().first().toMap());
        const std::string cleared = config("dial_prefix");
        QVERIFY(cleared.empty() || cleared == "<absent>");
        QCOMPARE(m_account->getDialPlanIndex({{u"flag"_s, u"?"_s}, {u"text"_s, u"nowhere"_s}}), -1);
    }

    // The display name is a request; the object follows the default-account round trip.
    void displayName() {
        QSignalSpy spy(m_account.data(), &AccountCore::displayNameChanged);
        QVERIFY(m_account->setProperty("displayName", u"Alice Lead"_s));
        QTRY_COMPARE(spy.count(), 1);
        QCOMPARE(m_account->getDisplayName(), u"Alice Lead"_s);
        QVERIFY(QString::fromStdString(config("reg_identity")).contains(u"Alice Lead"_s));
    }

    // Once the object is gone, its model's reports are dropped: the model still reports and
    // applies the change, and no report in flight holds the model for the gone object (the
    // test's reference is the last). Whether a dropped report reached the freed object only the
    // address sanitizer tells.
    void reportAfterObjectGone() {
        auto account = makeAccount();
        const std::shared_ptr<AccountModel> model = account->getModel();
        account.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QObject receiver;
        QList<int> reported;
        connect(model.get(), &AccountModel::expireChanged, &receiver, [&reported](int expire) { reported << expire; },
                Qt::QueuedConnection);
        inSdk([&] {
            model->setExpire(77);
            model->setRegisterEnabled(true);
        });
        waitSdkIdle();
        QTRY_COMPARE(reported, QList<int>{77});
        QCOMPARE(config("reg_expires"), std::string("77"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(model.use_count(), 1L);
        inSdk([&] { model->setExpire(3600); });
    }
};

int main(int argc, char *argv[]) {
    return runWithApp<TestAccountCore>(argc, argv);
}

#include "tst_AccountCore.moc"
