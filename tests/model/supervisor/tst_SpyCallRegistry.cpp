// The supervision call registry over calls of the real SDK core and its simulated parties:
// binding by the remote address of the call's log (weak equality), the dialled-address test that
// also covers a second call to the target, forgetting from the end, and null arguments.
#include "app/App.h"
#include "model/supervisor/SpyCallRegistry.h"
#include "sdk/CallLog.h"
#include "sdk/Factory.h"
#include "sdk/TestControl.h"
#include "tests/support/AppProgram.h"
#include "tests/support/CoreModelFixture.h"

#include <QtTest>

using namespace Qt::StringLiterals;

class TestSpyCallRegistry : public QObject, private CoreModelFixture {
    Q_OBJECT

    std::shared_ptr<const tavrel::Address> address(const char *text) {
        return inSdk([&] { return std::shared_ptr<const tavrel::Address>(tavrel::Factory::get()->createAddress(text)); });
    }
    // A call that rings at the party (no answer needed for its log's remote address).
    std::shared_ptr<tavrel::Call> callTo(const std::string &user) {
        return inSdk([&] {
            auto party = tavrel::TestControl::party(m_core, user, "example.org");
            tavrel::SimulatedCallParty::Script script;
            script.onInvite = tavrel::SimulatedCallParty::OnInvite::Ring;
            party->setScript(script);
            return m_core->inviteAddress(m_core->interpretUrl("sip:" + user + "@example.org", false));
        });
    }
    void endAll() {
        inSdk([&] { m_core->terminateAllCalls(); });
        QTRY_COMPARE(callsNb(), 0);
    }

private slots:
    void initTestCase() {
        QVERIFY(startCoreModel(u"ruruspyregistry"_s,
                               "[proxy_0]\nreg_identity=sip:sup@example.org\n"
                               "reg_proxy=sip:example.org;transport=tls\nreg_sendregister=1\n[ui]\nrc_version=10\n"));
        QTRY_COMPARE(defaultAccountState(), tavrel::RegistrationState::Ok);
    }
    void cleanupTestCase() { stopCoreModel(); }
    void cleanup() { endAll(); }

    // The dial binds the call made to the same address written differently (weak equality: a
    // display name and a parameter do not count); the call's name replaces the dial's.
    void dialBindsItsCall() {
        const auto dialled = address("\"Target\" <sip:spy-1@EXAMPLE.org;x=1>");
        const auto call = callTo("spy-1");
        QVERIFY(call);
        const auto facts = inSdk([&] {
            SpyCallRegistry::markDial(dialled, u"Ana"_s);
            SpyCallRegistry::markCall(call, u"Ana B."_s);
            return std::make_tuple(SpyCallRegistry::isSpyCall(call), SpyCallRegistry::agentDisplayName(call),
                                   SpyCallRegistry::isDialled(dialled));
        });
        QVERIFY(std::get<0>(facts));
        QCOMPARE(std::get<1>(facts), u"Ana B."_s);
        QVERIFY(!std::get<2>(facts)); // bound: no longer waiting
        // forgetDial never removes a bound entry; forget removes it.
        QVERIFY(inSdk([&] {
            SpyCallRegistry::forgetDial(dialled);
            return SpyCallRegistry::isSpyCall(call);
        }));
        QVERIFY(!inSdk([&] {
            SpyCallRegistry::forget(call);
            return SpyCallRegistry::isSpyCall(call);
        }));
    }

    // A second, unrelated call to the target is a supervision call too while the entry lives,
    // by the address test; forget of either removes the entry, scanning from the end.
    void secondCallToTheTarget() {
        const auto dialled = address("sip:spy-2@example.org");
        const auto first = callTo("spy-2");
        const auto facts = inSdk([&] {
            SpyCallRegistry::markDial(dialled, u"Ben"_s);
            SpyCallRegistry::markCall(first, u"Ben"_s);
            return 0;
        });
        Q_UNUSED(facts)
        const auto second = callTo("spy-2");
        QVERIFY(second);
        QVERIFY(inSdk([&] { return SpyCallRegistry::isSpyCall(second); }));
        QCOMPARE(inSdk([&] { return SpyCallRegistry::agentDisplayName(second); }), u"Ben"_s);
        const auto other = callTo("someone-else");
        QVERIFY(!inSdk([&] { return SpyCallRegistry::isSpyCall(other); }));
        inSdk([&] { SpyCallRegistry::forget(second); });
        QVERIFY(!inSdk([&] { return SpyCallRegistry::isSpyCall(first); }));
    }

    // A call never dialled through the registry is recorded on its own and found by identity.
    void callWithoutDial() {
        const auto call = callTo("spy-3");
        const auto other = callTo("spy-3");
        inSdk([&] { SpyCallRegistry::markCall(call, u"Cleo"_s); });
        QVERIFY(inSdk([&] { return SpyCallRegistry::isSpyCall(call); }));
        QVERIFY(!inSdk([&] { return SpyCallRegistry::isSpyCall(other); }));
        inSdk([&] { SpyCallRegistry::forget(call); });
        QVERIFY(!inSdk([&] { return SpyCallRegistry::isSpyCall(call); }));
    }

    // A dial without its call is forgotten; two dials of one address are two entries, both
    // forgotten; null arguments change nothing.
    void dialsAndNulls() {
        const auto dialled = address("sip:spy-4@example.org");
        inSdk([&] {
            SpyCallRegistry::markDial(dialled, u"Dee"_s);
            SpyCallRegistry::markDial(dialled, u"Dee"_s);
            SpyCallRegistry::markDial(nullptr, u"x"_s);
            SpyCallRegistry::markCall(nullptr, u"x"_s);
            SpyCallRegistry::forget(nullptr);
            SpyCallRegistry::forgetDial(nullptr);
        });
        QVERIFY(inSdk([&] { return SpyCallRegistry::isDialled(dialled); }));
        inSdk([&] { SpyCallRegistry::forgetDial(dialled); });
        QVERIFY(!inSdk([&] { return SpyCallRegistry::isDialled(dialled); }));
        const auto call = callTo("spy-4");
        QVERIFY(!inSdk([&] { return SpyCallRegistry::isSpyCall(call); }));
        QVERIFY(!inSdk([&] { return SpyCallRegistry::isSpyCall(nullptr); }));
        QVERIFY(inSdk([&] { return SpyCallRegistry::agentDisplayName(nullptr); }).isEmpty());
    }
};

int main(int argc, char *argv[]) {
    return runWithApp<TestSpyCallRegistry>(argc, argv);
}

#include "tst_SpyCallRegistry.moc"
