// Starts the real core owner over a throw-away profile, in the App's SDK thread or the test's own; test thread.
#pragma once

#include "app/App.h"
#include "model/core/CoreModel.h"

class CallCore;
class CallList;

#include <QByteArray>
#include <QSharedPointer>
#include <QString>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>

// A test class derives from it next to QObject, calls startCoreModel from initTestCase and
// stopCoreModel from cleanupTestCase. The App must exist already (tests make it in main()),
// and the core owner is a process-wide singleton: one start per test executable.
//
// Tests of the owner's own start and end use a thread of their own instead of the App's
// (createInOwnThread, startInOwnThread, stopOwnThread): a fresh owner per test, which goes
// when its thread ends. They need no App, and inSdk then runs in that thread.
class CoreModelFixture {
protected:
    // Points the XDG data and configuration folders at a fresh, empty folder (the previous one
    // is removed) and names the application. False, with a warning, when there is no folder.
    bool makeProfile(const QString &applicationName);
    // The above, and the text written as the profile's tavrelrc.
    bool makeProfile(const QString &applicationName, const QByteArray &tavrelrc) {
        return makeProfile(applicationName) && writeTavrelrc(tavrelrc);
    }
    // Where the core reads its configuration in the current profile.
    static QString tavrelrcPath();
    // Replaces the profile's tavrelrc with the text. False, with a warning, when it failed.
    static bool writeTavrelrc(const QByteArray &tavrelrc);

    // Makes the profile, starts the SDK thread and makes the core owner (not started: a test
    // may connect to it first). False, with a warning, when the profile could not be written.
    bool createCoreModel(const QString &applicationName, const QByteArray &tavrelrc);
    // Runs the owner's start in the SDK thread; inStartJob runs in that same job right after
    // it, before the core has delivered any event. False, with a warning, when it failed.
    bool startCoreModel(const std::function<void()> &inStartJob = {});
    // Both of the above.
    bool startCoreModel(const QString &applicationName, const QByteArray &tavrelrc,
                        const std::function<void()> &inStartJob = {}) {
        return createCoreModel(applicationName, tavrelrc) && startCoreModel(inStartJob);
    }
    // Waits until the SDK thread has run every job queued to it so far, then serves in this
    // thread what those jobs sent back. Test functions that watch SDK-thread objects call it
    // before they end (from cleanup()), so that nothing is still emitting into their locals.
    void waitSdkIdle();
    // Waits for the SDK thread to go idle, then drops the test's references; the owner itself
    // goes when the SDK thread ends.
    void stopCoreModel();

    // Pairs the application object with its core owner as the program does: the owner made and
    // started by initCore, m_model and m_core set, then setSelf. False, with a warning, when no
    // owner was made.
    bool pairApp(const QSharedPointer<App> &app);
    // Ends every call and waits until none is left, then stopCoreModel, and cleans the
    // application object up and releases the test's reference. False when calls were still up
    // (everything else is done all the same).
    bool releaseApp(QSharedPointer<App> &app);

    // Starts a fresh thread and makes the owner there (configuration file: the owner's default
    // when empty). Only m_ownModel, a weak reference, stays with the test.
    std::shared_ptr<CoreModel> createInOwnThread(const QString &configPath = QString());
    // The above and the owner's start in its thread; m_core is set even when the start failed.
    bool startInOwnThread();
    // Ends the own thread, which releases the owner there, and waits for it. True when there
    // is no such thread; false, with a warning, when it did not end in time.
    bool stopOwnThread();
    // For cases that stop the core as the application does when it quits: a fresh profile
    // (what an earlier case left goes first: a failed init skips cleanup) and the owner started
    // in a thread of its own that stands as the SDK thread meanwhile, as the application's does.
    // endOwnSdkThread ends that thread and gives the SDK thread's place back to the application's.
    bool startOwnSdkThread(const QString &applicationName);
    bool endOwnSdkThread();

    // Runs the callable in the SDK thread (the own thread when there is one), waits for it, and
    // returns what it returns. With an own thread whose owner is gone it fails the test.
    template <typename F>
    auto inSdk(F &&callable) {
        using Result = std::invoke_result_t<F &>;
        if constexpr (std::is_void_v<Result>) {
            runInSdk(callable);
        } else {
            Result result{};
            runInSdk([&] { result = callable(); });
            return result;
        }
    }

    // The default account's registration state, read in the SDK thread: tests wait with
    // QTRY_COMPARE(defaultAccountState(), tavrel::RegistrationState::Ok).
    tavrel::RegistrationState defaultAccountState();
    int callsNb();
    // Each call of the core (direction, state number, remote address), for a failure's message.
    QString callsSummary();
    tavrel::Call::State stateOf(const std::shared_ptr<tavrel::Call> &call);
    // Whether the core's history holds a call of that id.
    bool inHistory(const std::string &callId);
    // An outgoing call to a simulated party that answers, waited for until its streams run;
    // null when it could not be placed. Callers check its state: the test macros cannot return
    // a value from here.
    std::shared_ptr<tavrel::Call> connectedCall(const std::string &user, const std::string &domain = "example.com");
    // The same call as the GUI side holds it: its core in the list, waited for until the core
    // too sees the streams run; null when it never does (the caller's first use fails).
    QSharedPointer<CallCore> answeredCallCore(const CallList &list, const std::string &user,
                                              const std::string &domain = "example.com");

    std::shared_ptr<CoreModel> m_model;
    std::shared_ptr<tavrel::Core> m_core;
    std::weak_ptr<CoreModel> m_ownModel;
    std::unique_ptr<QThread> m_ownThread;

private:
    void runInSdk(const std::function<void()> &job);
    // Scripts the simulated party to answer and invites it; the SDK's call, null when refused.
    std::shared_ptr<tavrel::Call> inviteAnsweringParty(const std::string &user, const std::string &domain);

    std::unique_ptr<QTemporaryDir> m_root;
};
