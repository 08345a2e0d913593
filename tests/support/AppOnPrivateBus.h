// The main function of a test program that needs the application object: the keychain and the
// single-instance name live on a private session bus of the program's own, its files in home
// and XDG folders of its own, and the application object exists around the whole test run.
#pragma once

#include "app/App.h"
#include "core/agent/AgentStatsCore.h"
#include "core/agent/LineDetailsCore.h"
#include "core/voicemail/HttpVoicemailApi.h"
#include "core/voicemail/VoicemailInboxCore.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/ProgramFolders.h"
#include "tool/network/PlatformHttpClient.h"

#include <QtTest>

#include <optional>

// The requests the application object's own platform clients (the line's details, its
// statistics, its voicemail list) still have in flight.
inline int pendingPlatformRequests(App &app) {
    int pending = 0;
    if (app.lineDetails())
        if (const auto *details = dynamic_cast<PlatformHttpClient *>(app.lineDetails()->source()))
            pending += details->pendingRequests();
    if (app.agentStats())
        if (const auto *stats = dynamic_cast<PlatformHttpClient *>(app.agentStats()->source()))
            pending += stats->pendingRequests();
    if (app.voicemailInbox())
        if (const auto *inbox = dynamic_cast<VoicemailInbox::HttpVoicemailApi *>(app.voicemailInbox()->api()))
            pending += inbox->pendingRequests();
    return pending;
}

template <typename Test>
int runWithAppOnPrivateBus(int argc, char *argv[], bool withKeyring = true) {
    // Unless the program made its own already, to put files there first.
    std::optional<ProgramFolders> folders;
    if (!ProgramFolders::made() && !folders.emplace().make())
        return 1;
    PrivateSessionBus bus;
    if (!bus.start() || (withKeyring && !bus.startKeyring()))
        return 1;
    bus.exportAddress();
    int result = 1;
    {
        App app(argc, argv);
        Test test;
        result = QTest::qExec(&test, argc, argv);
        // A session change of the test starts requests of the application's own clients; they
        // end before the application object goes. A transfer still running then is aborted, and
        // Qt's network thread, busy with its TLS handshake, is not waited for past five seconds:
        // the thread, its socket and the calls queued to it stay allocated to the end, a leak
        // report at exit.
        if (!QTest::qWaitFor([&] { return pendingPlatformRequests(app) == 0; }, 60000)) {
            qWarning("the application's platform requests did not end");
            result = 1;
        }
    }
    bus.stop();
    return result;
}
