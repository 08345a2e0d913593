/*
 * Gives a test a real core owner over a temporary profile and lets the test thread work on it by
 * handing jobs to the SDK thread. The owner runs in the App's thread (createCoreModel then
 * startCoreModel, or pairApp for a whole application object) or in a thread made by
 * createInOwnThread. Reads of the core go through inSdk to runInSdk, where m_ownThread decides
 * which thread runs the job. The call helpers at the end need m_core, so one of the start paths
 * has to come first.
 */
#include "CoreModelFixture.h"

#include "core/call/CallCore.h"
#include "core/call/CallList.h"
#include "sdk/TestControl.h"
#include "tool/thread/Thread.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>

using namespace Qt::StringLiterals;

bool CoreModelFixture::makeProfile(const QString &applicationName) {
    m_root.reset(); // the previous profile goes first, with whatever a test left in it
    m_root = std::make_unique<QTemporaryDir>();
    if (!m_root->isValid()) {
        qWarning().noquote() << u"[CoreModelFixture] no temporary folder: %1"_s.arg(m_root->errorString());
        return false;
    }
    // QStandardPaths looks these variables up on every query, so they take effect at once. With
    // the names set below, an application called calls gets its tavrelrc at
    // config/ruruorg/calls/tavrelrc under the temporary folder.
    qputenv("XDG_DATA_HOME", (m_root->path() + u"/data"_s).toUtf8());
    qputenv("XDG_CONFIG_HOME", (m_root->path() + u"/config"_s).toUtf8());
    QCoreApplication::setOrganizationName(u"ruruorg"_s);
    QCoreApplication::setApplicationName(applicationName);
    return true;
}

QString CoreModelFixture::tavrelrcPath() {
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + u"/tavrelrc"_s;
}

bool CoreModelFixture::writeTavrelrc(const QByteArray &tavrelrc) {
    const QString rc = tavrelrcPath();
    QFile file(rc);
    // QFile::open makes no folders and a fresh profile has none, so mkpath runs first. A short
    // write counts as a failure, as does the -1 that write returns on an error.
    if (!QDir().mkpath(QFileInfo(rc).path()) || !file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(tavrelrc) != tavrelrc.size()) {
        qWarning().noquote() << u"[CoreModelFixture] cannot write %1"_s.arg(rc);
        return false;
    }
    return true;
}

bool CoreModelFixture::createCoreModel(const QString &applicationName, const QByteArray &tavrelrc) {
    if (!makeProfile(applicationName, tavrelrc))
        return false;
    App::getInstance()->init();
    m_model = CoreModel::create(QString(), App::getTavrelThread());
    return true;
}

bool CoreModelFixture::startCoreModel(const std::function<void()> &inStartJob) {
    if (!m_model) {
        qWarning().noquote() << u"[CoreModelFixture] start without createCoreModel"_s;
        return false;
    }
    bool started = false;
    inSdk([&] {
        started = m_model->start();
        // Set whatever start returned, so m_core can be looked at after a failure too; the
        // caller's job runs only after a successful start.
        m_core = m_model->getCore();
        if (started && inStartJob)
            inStartJob();
    });
    if (!started)
        qWarning().noquote() << u"[CoreModelFixture] the core owner did not start"_s;
    return started;
}

void CoreModelFixture::waitSdkIdle() {
    // With an own thread, a live owner is the sign that a job can run: runInSdk fails the test
    // once the owner is gone, which a mere wait must not do.
    const bool running = m_ownThread ? !m_ownModel.expired() : App::getInstance() && App::getTavrelThread() &&
                                                                   App::getTavrelThread()->isRunning();
    if (!running)
        return;
    inSdk([] {});
    QCoreApplication::sendPostedEvents();
}

void CoreModelFixture::stopCoreModel() {
    waitSdkIdle();
    m_core.reset();
    m_model.reset();
}

bool CoreModelFixture::pairApp(const QSharedPointer<App> &app) {
    // initCore has to run first, because the owner is looked up here rather than made. When none
    // is found, setSelf is not reached and m_core keeps its earlier value.
    app->initCore();
    m_model = CoreModel::getInstance();
    if (!m_model) {
        qWarning() << "the application object made no core owner";
        return false;
    }
    m_core = inSdk([&] { return m_model->getCore(); });
    app->setSelf(app);
    return true;
}

bool CoreModelFixture::releaseApp(QSharedPointer<App> &app) {
    bool ended = true;
    if (m_core) {
        inSdk([&] { m_core->terminateAllCalls(); });
        // The wait stays in this thread and asks callsNb() anew each time, which leaves the SDK
        // thread free between polls to end the calls. It needs m_core, so stopCoreModel can only
        // follow it.
        ended = QTest::qWaitFor([&] { return callsNb() == 0; }, 30000);
    }
    stopCoreModel();
    app->clean();
    app.clear();
    return ended;
}

// An earlier own thread must have ended before this call: the assignment below destroys its
// QThread, and Qt aborts the process when a running QThread is destroyed.
std::shared_ptr<CoreModel> CoreModelFixture::createInOwnThread(const QString &configPath) {
    // The owner connects to its thread's signals: made before the thread starts, so no
    // connection is added while the new thread emits started().
    m_ownThread = std::make_unique<QThread>();
    auto model = CoreModel::create(configPath, m_ownThread.get());
    m_ownThread->start();
    m_ownModel = model;
    return model;
}

bool CoreModelFixture::startInOwnThread() {
    // The only strong reference ends with this function, so the owner dies in its thread.
    auto model = createInOwnThread();
    bool started = false;
    inSdk([&] {
        started = model->start();
        m_core = model->getCore();
    });
    return started;
}

bool CoreModelFixture::startOwnSdkThread(const QString &applicationName) {
    // An old thread that does not end stops the case here, before makeProfile removes the folder
    // its owner may still be using.
    if (!stopOwnThread() || !makeProfile(applicationName, "[ui]\nrc_version=10\n"))
        return false;
    // The owner's thread is the SDK thread from the owner's start on; the only strong reference
    // ends with this function, so the owner goes with its thread.
    auto model = createInOwnThread();
    Thread::registerApplication(m_ownThread.get());
    bool started = false;
    inSdk([&] {
        started = model->start();
        m_core = model->getCore();
    });
    return started;
}

bool CoreModelFixture::endOwnSdkThread() {
    const bool ended = stopOwnThread();
    // This and the next step run even when the thread did not end in time, so the App's thread is
    // registered again in either case.
    m_core.reset();
    Thread::registerApplication(App::getTavrelThread());
    return ended;
}

bool CoreModelFixture::stopOwnThread() {
    if (!m_ownThread)
        return true;
    m_ownThread->quit();
    // After a time-out of ten seconds m_ownThread is kept, so inSdk still targets that thread and
    // a later call can wait again. Once it is reset, inSdk goes back to the App's thread.
    if (!m_ownThread->wait(10000)) {
        qWarning().noquote() << u"[CoreModelFixture] the core owner's thread did not end"_s;
        return false;
    }
    m_ownThread.reset();
    return true;
}

void CoreModelFixture::runInSdk(const std::function<void()> &job) {
    if (!m_ownThread) {
        if (!App::getInstance()) {
            // qFail records the failure but does not leave the test function, so inSdk goes on and
            // returns a default value, such as 0 from callsNb().
            QTest::qFail("no SDK thread: neither an App nor a thread of the test's own", __FILE__, __LINE__);
            return;
        }
        App::getInstance()->postModelSync(job);
        return;
    }
    const auto model = m_ownModel.lock();
    if (!model) {
        QTest::qFail("the core owner of the test's thread is gone", __FILE__, __LINE__);
        return;
    }
    // The locked reference keeps the owner alive until the job is done. Calling this from the
    // owner's own thread would deadlock, as a blocking queued call waits for the very thread it is
    // made in.
    QMetaObject::invokeMethod(model.get(), job, Qt::BlockingQueuedConnection);
}

tavrel::RegistrationState CoreModelFixture::defaultAccountState() {
    return inSdk([&] { return m_core->getDefaultAccount()->getState(); });
}

int CoreModelFixture::callsNb() {
    return inSdk([&] { return m_core->getCallsNb(); });
}

QString CoreModelFixture::callsSummary() {
    // Built in a single job, so the list cannot change between two entries of one summary. Entries
    // are joined by a semicolon, and a call without a remote address reads "with nobody".
    return inSdk([&] {
        QStringList calls;
        for (const auto &call : m_core->getCalls()) {
            const auto remote = call->getRemoteAddress();
            calls << QStringLiteral("%1 call in state %2 with %3")
                         .arg(call->getDir() == tavrel::Call::Dir::Incoming ? QStringLiteral("an incoming")
                                                                            : QStringLiteral("an outgoing"))
                         .arg(int(call->getState()))
                         .arg(remote ? QString::fromStdString(remote->asStringUriOnly()) : QStringLiteral("nobody"));
        }
        return calls.isEmpty() ? QStringLiteral("no calls") : calls.join(QStringLiteral("; "));
    });
}

tavrel::Call::State CoreModelFixture::stateOf(const std::shared_ptr<tavrel::Call> &call) {
    return inSdk([&] { return call->getState(); });
}

bool CoreModelFixture::inHistory(const std::string &callId) {
    return inSdk([&] {
        bool found = false;
        for (const auto &log : m_core->getCallLogs())
            found = found || log->getCallId() == callId;
        return found;
    });
}

std::shared_ptr<tavrel::Call> CoreModelFixture::inviteAnsweringParty(const std::string &user,
                                                                     const std::string &domain) {
    return inSdk([&] {
        auto party = tavrel::TestControl::party(m_core, user, domain);
        tavrel::SimulatedCallParty::Script script;
        script.onInvite = tavrel::SimulatedCallParty::OnInvite::Answer;
        party->setScript(script);
        return m_core->inviteAddress(m_core->interpretUrl("sip:" + user + "@" + domain, false));
    });
}

std::shared_ptr<tavrel::Call> CoreModelFixture::connectedCall(const std::string &user, const std::string &domain) {
    // A null call is returned at once, without a wait or a failure. When the streams do not run in
    // time the test is marked as failed, yet the call is still returned.
    const auto call = inviteAnsweringParty(user, domain);
    if (call)
        if (!QTest::qWaitFor([&] { return stateOf(call) == tavrel::Call::State::StreamsRunning; }))
            QTest::qFail("the answered call never ran its streams", __FILE__, __LINE__);
    return call;
}

QSharedPointer<CallCore> CoreModelFixture::answeredCallCore(const CallList &list, const std::string &user,
                                                            const std::string &domain) {
    if (!inviteAnsweringParty(user, domain))
        return {};
    const QString remote = QString::fromStdString(user);
    QSharedPointer<CallCore> found;
    // The core follows the SDK's call a few hops later, through the list's own events.
    (void)QTest::qWaitFor(
        [&] {
            // The user is matched as a substring and the last match wins: bob also fits the
            // address of bobby, so parties in one test need names that do not contain each other.
            for (const auto &call : list.getSharedList<CallCore>())
                if (call && call->getRemoteAddress().contains(remote) &&
                    call->getState() == TavrelEnums::CallState::StreamsRunning)
                    found = call;
            return !found.isNull();
        },
        20000);
    return found;
}
