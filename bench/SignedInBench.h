// What the screen benchmarks share: the application signed in on the simulated engine (the
// tests' own fixture), a connected call to a simulated party, and the program's main under a
// private session bus with a keyring, on the X platform. Header-only: each benchmark is its
// own program.
#pragma once

#include "app/App.h"
#include "app/SceneGraphChoice.h"
#include "core/call/CallCore.h"
#include "core/call/CallList.h"
#include "sdk/TestControl.h"
#include "tests/support/CoreModelFixture.h"
#include "tests/support/PrivateSessionBus.h"

#include <QEventLoop>
#include <QSharedPointer>
#include <QTest>
#include <QTimer>

#include <benchmark/benchmark.h>

// Serves the event loop for the time, asleep until something comes. QTest::qWait wakes every 10 ms
// to look: a hundred wake-ups a second of the bench's own, on the GUI thread, in every figure of
// an idle or a calling window.
inline void serveEventsFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

class SignedInBench : protected CoreModelFixture {
protected:
    // The application over a fresh profile of a line on the simulated engine, its core started.
    bool startApp(const QString &profile) {
        if (!makeProfile(profile, "[sip]\ndefault_proxy=0\n[proxy_0]\nreg_identity=sip:alice@example.org\n"
                                  "reg_proxy=sip:example.org;transport=tls\nreg_sendregister=1\n"
                                  "[ui]\nrc_version=10\n"))
            return false;
        m_app = QSharedPointer<App>(App::getInstance(), [](App *) {});
        return pairApp(m_app) && QTest::qWaitFor([&] { return m_app->getCoreStarted() && m_app->getCallList(); }, 60000);
    }
    // A call to a simulated party that answers, once its streams run; null when it does not.
    QSharedPointer<CallCore> connectedCall() {
        inSdk([&] {
            auto party = tavrel::TestControl::party(m_core, "bob", "example.org");
            tavrel::SimulatedCallParty::Script script;
            script.onInvite = tavrel::SimulatedCallParty::OnInvite::Answer;
            party->setScript(script);
            m_core->inviteAddress(m_core->interpretUrl("sip:bob@example.org", false));
        });
        if (!QTest::qWaitFor([&] { return m_app->getCallList()->rowCount() == 1; }, 10000))
            return nullptr;
        const auto call = m_app->getCallList()->getSharedList<CallCore>().first();
        if (!QTest::qWaitFor([&] { return call->getState() == TavrelEnums::CallState::StreamsRunning; }, 10000))
            return nullptr;
        return call;
    }
    void stopApp() { releaseApp(m_app); }

    QSharedPointer<App> m_app;
};

// The main of a screen benchmark.
inline int runSignedInBenchmarks(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    PrivateSessionBus bus;
    if (!bus.start() || !bus.startKeyring())
        return 1;
    bus.exportAddress();
    // The benchmark's own flags (--benchmark_filter=...) are taken out before the application
    // reads the command line, which refuses options it does not know.
    benchmark::Initialize(&argc, argv);
    App app(argc, argv);
    // As the program's main does: where the X server's OpenGL draws in software, the software
    // scene graph (QT_QUICK_BACKEND or QSG_RHI_BACKEND set keeps Qt's own choice).
    SceneGraphChoice::apply();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
