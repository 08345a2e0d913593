#include "app/App.h"
#include "app/Notifier.h"
#include "model/auth/OIDCModel.h"
#include "model/core/CoreModel.h"
#include "model/history/SipStore.h"
#include "tests/support/TestSupport.h"

#include "sdk/TestControl.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using State = tavrel::Call::State;

namespace {

// Everything the application would be told, in the SDK thread.
class RecordingNotifier : public Notifier {
public:
    void notifyReceivedCall(const std::shared_ptr<tavrel::Call> &) override { ++calls; }
    std::atomic<int> calls{0};
};

// A second core listener, registered after the core owner: it hears every callback in the
// order the core delivers them, which is the order the owner's signals must follow.
class ProbeListener : public tavrel::CoreListener {
public:
    QMutex *mutex = nullptr;
    QStringList *names = nullptr;
    void add(const char *name) {
        QMutexLocker lock(mutex);
        names->append(QString::fromLatin1(name));
    }
    void onGlobalStateChanged(const std::shared_ptr<tavrel::Core> &, tavrel::GlobalState, const std::string &) override { add("globalStateChanged"); }
    void onConfiguringStatus(const std::shared_ptr<tavrel::Core> &, tavrel::ConfiguringState, const std::string &) override { add("configuringStatus"); }
    void onAccountAdded(const std::shared_ptr<tavrel::Core> &, const std::shared_ptr<tavrel::Account> &) override { add("accountAdded"); }
    void onAccountRemoved(const std::shared_ptr<tavrel::Core> &, const std::shared_ptr<tavrel::Account> &) override { add("accountRemoved"); }
    void onAccountRegistrationStateChanged(const std::shared_ptr<tavrel::Core> &, const std::shared_ptr<tavrel::Account> &,
                                           tavrel::RegistrationState, const std::string &) override { add("accountRegistrationStateChanged"); }
    void onDefaultAccountChanged(const std::shared_ptr<tavrel::Core> &, const std::shared_ptr<tavrel::Account> &) override { add("defaultAccountChanged"); }
    void onAuthenticationRequested(const std::shared_ptr<tavrel::Core> &, const std::shared_ptr<tavrel::AuthInfo> &, tavrel::AuthMethod) override { add("authenticationRequested"); }
    void onCallCreated(const std::shared_ptr<tavrel::Core> &, const std::shared_ptr<tavrel::Call> &) override { add("callCreated"); }
    void onCallStateChanged(const std::shared_ptr<tavrel::Core> &, const std::shared_ptr<tavrel::Call> &, State, const std::string &) override { add("callStateChanged"); }
    void onCallLogUpdated(const std::shared_ptr<tavrel::Core> &, const std::shared_ptr<tavrel::CallLog> &) override { add("callLogUpdated"); }
    void onCallEncryptionChanged(const std::shared_ptr<tavrel::Core> &, const std::shared_ptr<tavrel::Call> &, bool, const std::string &) override { add("callEncryptionChanged"); }
    void onCallStatsUpdated(const std::shared_ptr<tavrel::Core> &, const std::shared_ptr<tavrel::Call> &, const std::shared_ptr<const tavrel::CallStats> &) override { add("callStatsUpdated"); }
    void onDtmfReceived(const std::shared_ptr<tavrel::Core> &, const std::shared_ptr<tavrel::Call> &, int) override { add("dtmfReceived"); }
    void onTransferStateChanged(const std::shared_ptr<tavrel::Core> &, const std::shared_ptr<tavrel::Call> &, State) override { add("transferStateChanged"); }
    void onFirstCallStarted(const std::shared_ptr<tavrel::Core> &) override { add("firstCallStarted"); }
    void onLastCallEnded(const std::shared_ptr<tavrel::Core> &) override { add("lastCallEnded"); }
    void onConferenceStateChanged(const std::shared_ptr<tavrel::Core> &, const std::shared_ptr<tavrel::Conference> &, tavrel::Conference::State) override { add("conferenceStateChanged"); }
    void onAudioDevicesListUpdated(const std::shared_ptr<tavrel::Core> &) override { add("audioDevicesListUpdated"); }
    void onAudioDeviceChanged(const std::shared_ptr<tavrel::Core> &, const std::shared_ptr<tavrel::AudioDevice> &) override { add("audioDeviceChanged"); }
    void onEcCalibrationResult(const std::shared_ptr<tavrel::Core> &, int, int) override { add("ecCalibrationResult"); }
    void onLogCollectionUploadStateChanged(const std::shared_ptr<tavrel::Core> &, tavrel::LogCollectionUploadState,
                                           const std::string &) override { add("logCollectionUploadStateChanged"); }
};

} // namespace

// The core owner's fan-out over the real SDK thread and the simulated network: every core
// callback becomes its signal in the SDK thread and in the core's order; outgoing outcomes
// are stored; blocked incoming calls are declined a turn later; auto-answer; bearer requests.
class TestCoreModelEvents : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_root;
    std::shared_ptr<CoreModel> m_model;
    std::shared_ptr<tavrel::Core> m_core;
    std::shared_ptr<ProbeListener> m_probe = std::make_shared<ProbeListener>();
    RecordingNotifier m_notifier;

    QMutex m_mutex;
    QStringList m_callbacks;             // as the probe heard them
    QStringList m_signals;               // as the model emitted them
    std::atomic<int> m_offThread{0};     // signals emitted outside the SDK thread
    std::atomic<bool> m_declinedBeforeSignal{false};

    template <typename F>
    void inSdk(F &&callable) {
        App::getInstance()->postModelSync(std::forward<F>(callable));
    }
    void record(const QString &name) {
        if (QThread::currentThread() != App::getTavrelThread())
            ++m_offThread;
        QMutexLocker lock(&m_mutex);
        m_signals.append(name);
    }
    void clearRecords() {
        QMutexLocker lock(&m_mutex);
        m_callbacks.clear();
        m_signals.clear();
    }
    QStringList callbacks() {
        QMutexLocker lock(&m_mutex);
        return m_callbacks;
    }
    QStringList emitted() {
        QMutexLocker lock(&m_mutex);
        return m_signals;
    }
    // Waits until the core has nothing live and both records agree.
    void settle() {
        QTRY_VERIFY(callsNb() == 0);
        QTRY_COMPARE(emitted(), callbacks());
    }
    int callsNb() {
        int n = -1;
        inSdk([&] { n = m_core->getCallsNb(); });
        return n;
    }
    std::shared_ptr<tavrel::SimulatedCallParty> party(const std::string &user) {
        std::shared_ptr<tavrel::SimulatedCallParty> p;
        inSdk([&] { p = tavrel::TestControl::party(m_core, user, "example.com"); });
        return p;
    }
    std::shared_ptr<tavrel::Call> dial(const std::string &user) {
        std::shared_ptr<tavrel::Call> call;
        inSdk([&] { call = m_core->inviteAddress(m_core->interpretUrl("sip:" + user + "@example.com", false)); });
        return call;
    }
    State stateOf(const std::shared_ptr<tavrel::Call> &call) {
        State s = State::Idle;
        inSdk([&] { s = call->getState(); });
        return s;
    }
    QString outcomePath(const std::shared_ptr<tavrel::Call> &call) {
        QString path;
        inSdk([&] {
            const auto log = call->getCallLog();
            path = m_model->getSipStore()->rootDirectory() + u'/' +
                   CallHistory::SipStore::key(QString::fromStdString(log->getLocalAddress()->asStringUriOnly()),
                                              QString::fromStdString(log->getCallId())) +
                   u".json"_s;
        });
        return path;
    }
    void setUiInt(const char *key, int value) {
        inSdk([&] { m_core->getConfig()->setInt("ui", key, value); });
    }

    template <typename... Args>
    void watch(void (CoreModel::*signal)(Args...), const QString &name) {
        connect(m_model.get(), signal, m_model.get(), [this, name](Args...) { record(name); }, Qt::DirectConnection);
    }

private slots:
    void initTestCase() {
        QVERIFY(m_root.isValid());
        qputenv("XDG_DATA_HOME", (m_root.path() + u"/data"_s).toUtf8());
        qputenv("XDG_CONFIG_HOME", (m_root.path() + u"/config"_s).toUtf8());
        QCoreApplication::setOrganizationName(u"ruruorg"_s);
        QCoreApplication::setApplicationName(u"ruruevents"_s);
        const QString rc = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + u"/tavrelrc"_s;
        QVERIFY(QDir().mkpath(QFileInfo(rc).path()));
        QFile file(rc);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[proxy_0]\nreg_identity=sip:alice@example.com\n"
                   "reg_proxy=sip:example.com;transport=tls\nreg_sendregister=1\n[ui]\nrc_version=10\n");
        file.close();

        App::getInstance()->init();
        App::getInstance()->setNotifier(&m_notifier);
        m_model = CoreModel::create(QString(), App::getTavrelThread());
        m_probe->mutex = &m_mutex;
        m_probe->names = &m_callbacks;
        watch(&CoreModel::globalStateChanged, u"globalStateChanged"_s);
        watch(&CoreModel::configuringStatus, u"configuringStatus"_s);
        watch(&CoreModel::accountAdded, u"accountAdded"_s);
        watch(&CoreModel::accountRemoved, u"accountRemoved"_s);
        watch(&CoreModel::accountRegistrationStateChanged, u"accountRegistrationStateChanged"_s);
        watch(&CoreModel::defaultAccountChanged, u"defaultAccountChanged"_s);
        watch(&CoreModel::authenticationRequested, u"authenticationRequested"_s);
        watch(&CoreModel::callCreated, u"callCreated"_s);
        watch(&CoreModel::callStateChanged, u"callStateChanged"_s);
        watch(&CoreModel::callLogUpdated, u"callLogUpdated"_s);
        watch(&CoreModel::callEncryptionChanged, u"callEncryptionChanged"_s);
        watch(&CoreModel::callStatsUpdated, u"callStatsUpdated"_s);
        watch(&CoreModel::dtmfReceived, u"dtmfReceived"_s);
        watch(&CoreModel::transferStateChanged, u"transferStateChanged"_s);
        watch(&CoreModel::firstCallStarted, u"firstCallStarted"_s);
        watch(&CoreModel::lastCallEnded, u"lastCallEnded"_s);
        watch(&CoreModel::conferenceStateChanged, u"conferenceStateChanged"_s);
        watch(&CoreModel::audioDevicesListUpdated, u"audioDevicesListUpdated"_s);
        watch(&CoreModel::audioDeviceChanged, u"audioDeviceChanged"_s);
        watch(&CoreModel::ecCalibrationResult, u"ecCalibrationResult"_s);
        watch(&CoreModel::logCollectionUploadStateChanged, u"logCollectionUploadStateChanged"_s);
        // Whether a blocked call is still ringing when its arrival is announced.
        connect(
            m_model.get(), &CoreModel::callStateChanged, m_model.get(),
            [this](const auto &, const std::shared_ptr<tavrel::Call> &call, State state, const auto &) {
                if (state == State::IncomingReceived && call->getState() != State::IncomingReceived)
                    m_declinedBeforeSignal = true;
            },
            Qt::DirectConnection);

        bool started = false;
        inSdk([&] {
            started = m_model->start();
            m_core = m_model->getCore();
            // Same job as start(): no event has been delivered yet.
            m_core->addListener(m_probe);
        });
        QVERIFY(started);
        QTRY_VERIFY(emitted().contains(u"accountRegistrationStateChanged"_s));
    }

    void cleanupTestCase() {
        inSdk([&] { m_core->removeListener(m_probe); });
        App::getInstance()->setNotifier(nullptr);
        m_core.reset();
        m_model.reset();
    }

    void init() {
        m_notifier.calls = 0;
        setUiInt("auto_answer", 0);
        App::getInstance()->getUpdateCallPolicy()->newCallsBlocked = false;
    }

    // The start itself: the global state and the registration arrive as signals, in order.
    void startEventsAreForwardedInOrder() {
        QTRY_COMPARE(emitted(), callbacks());
        QVERIFY(emitted().contains(u"globalStateChanged"_s));
        QCOMPARE(m_offThread.load(), 0);
    }

    // A call with every call-level event: each callback gives its signal, in the SDK thread
    // and in the core's order.
    void callEventsAreForwardedInOrder() {
        clearRecords();
        auto bob = party("bob");
        auto call = dial("bob");
        QVERIFY(call);
        QTRY_COMPARE(stateOf(call), State::OutgoingRinging);
        inSdk([&] { bob->answer(); });
        QTRY_COMPARE(stateOf(call), State::StreamsRunning);
        inSdk([&] {
            tavrel::TestControl::fireStatsUpdated(call, 64, 64, 0, 2, 0.05f);
            tavrel::TestControl::fireEncryptionChanged(call, tavrel::MediaEncryption::SRTP, "", {}, "", false);
            bob->sendDtmf('5', true);
            m_core->startEchoCancellerCalibration();
            m_core->reloadSoundDevices();
        });
        QTRY_VERIFY(emitted().contains(u"dtmfReceived"_s));
        inSdk([&] { call->terminate(); });
        settle();

        const QStringList seen = emitted();
        for (const QString &name : {u"callCreated"_s, u"firstCallStarted"_s, u"callStateChanged"_s, u"callStatsUpdated"_s,
                                    u"callEncryptionChanged"_s, u"dtmfReceived"_s, u"ecCalibrationResult"_s,
                                    u"audioDevicesListUpdated"_s, u"callLogUpdated"_s, u"lastCallEnded"_s})
            QVERIFY2(seen.contains(name), qPrintable(name));
        QCOMPARE(m_offThread.load(), 0);
    }

    // An upload report keeps its state and text.
    void logUploadStateIsForwarded() {
        clearRecords();
        std::atomic<int> state{-1};
        QString info;
        QMutex infoMutex;
        auto connection = connect(
            m_model.get(), &CoreModel::logCollectionUploadStateChanged, m_model.get(),
            [&](const auto &, tavrel::LogCollectionUploadState s, const std::string &text) {
                QMutexLocker lock(&infoMutex);
                info = QString::fromStdString(text);
                state = int(s);
            },
            Qt::DirectConnection);
        inSdk([&] {
            tavrel::TestControl::injectLogCollectionUploadState(m_core, tavrel::LogCollectionUploadState::Delivered,
                                                                "https://logs.example.com/1");
        });
        QTRY_COMPARE(state.load(), int(tavrel::LogCollectionUploadState::Delivered));
        disconnect(connection);
        {
            QMutexLocker lock(&infoMutex);
            QCOMPARE(info, u"https://logs.example.com/1"_s);
        }
        QTRY_COMPARE(emitted(), callbacks());
        QCOMPARE(m_offThread.load(), 0);
    }

    // The first remaining account becomes the default before accountRemoved is emitted.
    void removingTheDefaultAccountPicksAnother() {
        clearRecords();
        std::shared_ptr<tavrel::Account> defaultAfter, second;
        inSdk([&] {
            auto params = m_core->createAccountParams();
            params->setIdentityAddress(m_core->interpretUrl("sip:carol@example.com", false));
            params->setServerAddress(m_core->interpretUrl("sip:example.com;transport=tls", false));
            second = m_core->createAccount(params);
            QCOMPARE(m_core->addAccount(second), 0);
        });
        QTRY_VERIFY(emitted().contains(u"accountAdded"_s));
        std::shared_ptr<tavrel::Account> first;
        inSdk([&] {
            first = m_core->getDefaultAccount();
            m_core->removeAccount(first);
        });
        QTRY_VERIFY(emitted().contains(u"accountRemoved"_s));
        inSdk([&] { defaultAfter = m_core->getDefaultAccount(); });
        QCOMPARE(defaultAfter, second);
        QTRY_COMPARE(emitted(), callbacks());
        // Back to one account, alice, the default.
        inSdk([&] {
            QCOMPARE(m_core->addAccount(m_core->createAccount(first->getParams()->clone())), 0);
            m_core->removeAccount(second);
        });
        QTRY_VERIFY(emitted().count(u"accountRemoved"_s) == 2);
        settle();
    }

    void outgoingOutcomeIsStored_data() {
        QTest::addColumn<int>("refuseCode"); // 0: answered, then hung up by us
        QTest::addColumn<int>("storedCode");
        QTest::addColumn<bool>("connected");
        QTest::newRow("busy") << 486 << 486 << false;
        QTest::newRow("declined") << 603 << 603 << false;
        QTest::newRow("answered") << 0 << 0 << true;
    }
    void outgoingOutcomeIsStored() {
        QFETCH(int, refuseCode);
        QFETCH(int, storedCode);
        QFETCH(bool, connected);
        auto dave = party("dave");
        auto call = dial("dave");
        QVERIFY(call);
        QTRY_COMPARE(stateOf(call), State::OutgoingRinging);
        if (refuseCode) {
            inSdk([&] { dave->refuse(refuseCode); });
        } else {
            inSdk([&] { dave->answer(); });
            QTRY_COMPARE(stateOf(call), State::StreamsRunning);
            inSdk([&] { call->terminate(); });
        }
        settle();
        QFile file(outcomePath(call));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        const QJsonObject entry = QJsonDocument::fromJson(file.readAll()).object();
        QCOMPARE(entry.value(u"code"_s).toInt(), storedCode);
        QCOMPARE(entry.value(u"connected"_s).toBool(), connected);
    }

    // The store keeps outgoing calls only.
    void incomingCallIsNotStored() {
        auto erin = party("erin");
        std::shared_ptr<tavrel::Call> call;
        inSdk([&] { erin->call("alice", "example.com"); });
        QTRY_VERIFY(callsNb() == 1);
        inSdk([&] {
            call = m_core->getCalls().front();
            call->decline(tavrel::Reason::Declined);
        });
        settle();
        QVERIFY(!QFile::exists(outcomePath(call)));
    }

    // While new calls are blocked, an incoming call is announced by callStateChanged, then
    // declined with 603 in a later turn; neither auto-answer nor the notifier sees it.
    void blockedIncomingCallIsDeclinedLater() {
        App::getInstance()->getUpdateCallPolicy()->newCallsBlocked = true;
        setUiInt("auto_answer", 1);
        m_declinedBeforeSignal = false;
        clearRecords();
        auto frank = party("frank");
        inSdk([&] { frank->call("alice", "example.com"); });
        QTRY_COMPARE(frank->lastFinalResponse(), 603);
        settle();
        QVERIFY(emitted().contains(u"callStateChanged"_s));
        QVERIFY(!m_declinedBeforeSignal);
        QCOMPARE(m_notifier.calls.load(), 0);
    }

    void autoAnswer_data() {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("notificationsAllowed");
        QTest::addColumn<bool>("otherCall");
        QTest::addColumn<bool>("answered");
        QTest::newRow("off") << false << true << false << false;
        QTest::newRow("on") << true << true << false << true;
        QTest::newRow("on, account notifications off") << true << false << false << false;
        QTest::newRow("on, another call running") << true << true << true << false;
    }
    void autoAnswer() {
        QFETCH(bool, enabled);
        QFETCH(bool, notificationsAllowed);
        QFETCH(bool, otherCall);
        QFETCH(bool, answered);
        setUiInt("auto_answer", enabled ? 1 : 0);
        inSdk([&] { m_core->getConfig()->setBool("ui_sip:alice@example.com", "notifications_allowed", notificationsAllowed); });
        LogCapture logs;
        std::shared_ptr<tavrel::Call> running;
        auto gina = party("gina");
        if (otherCall) {
            auto hank = party("hank");
            running = dial("hank");
            QTRY_COMPARE(stateOf(running), State::OutgoingRinging);
        }
        inSdk([&] { gina->call("alice", "example.com"); });
        QTRY_COMPARE(callsNb(), otherCall ? 2 : 1);
        std::shared_ptr<tavrel::Call> incoming;
        inSdk([&] { incoming = m_core->getCalls().back(); });
        if (answered) {
            QTRY_VERIFY(stateOf(incoming) == State::StreamsRunning);
            QCOMPARE(m_notifier.calls.load(), 0);
            QCOMPARE(logs.count(QtInfoMsg, u"Auto answer is enabled, accepting incoming call"_s), 1);
        } else {
            QTRY_COMPARE(m_notifier.calls.load(), 1);
            QCOMPARE(stateOf(incoming), State::IncomingReceived);
            QCOMPARE(logs.count(QtInfoMsg, u"accepting incoming call"_s), 0);
            if (otherCall)
                QCOMPARE(logs.count(QtInfoMsg, u"another call is running"_s), 1);
            if (!notificationsAllowed)
                QCOMPARE(logs.count(QtInfoMsg, u"notifications are disabled for the called account"_s), 1);
        }
        inSdk([&] { m_core->terminateAllCalls(); });
        settle();
        inSdk([&] { m_core->getConfig()->setBool("ui_sip:alice@example.com", "notifications_allowed", true); });
    }

    // Asked directly while calls are blocked: the acceptance is logged, the call is not taken.
    void autoAnswerRefusedWhileBlocked() {
        auto ivan = party("ivan");
        inSdk([&] { ivan->call("alice", "example.com"); });
        QTRY_VERIFY(m_notifier.calls.load() == 1);
        setUiInt("auto_answer", 1);
        App::getInstance()->getUpdateCallPolicy()->newCallsBlocked = true;
        LogCapture logs;
        bool result = true;
        inSdk([&] { result = m_model->autoAnswer(m_core->getCalls().front()); });
        QVERIFY(!result);
        QCOMPARE(logs.count(QtInfoMsg, u"Auto answer is enabled, accepting incoming call"_s), 1);
        QCOMPARE(stateOf(m_core->getCalls().front()), State::IncomingReceived);
        inSdk([&] { m_core->terminateAllCalls(); });
        settle();
    }

    void authenticationRequest_data() {
        QTest::addColumn<int>("method");
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("connection");
        QTest::newRow("digest") << int(tavrel::AuthMethod::HttpDigest) << u"https://id.example.com"_s << false;
        QTest::newRow("bearer without server") << int(tavrel::AuthMethod::Bearer) << QString() << false;
        QTest::newRow("bearer with server") << int(tavrel::AuthMethod::Bearer) << u"https://id.example.com"_s << true;
    }
    void authenticationRequest() {
        QFETCH(int, method);
        QFETCH(QString, server);
        QFETCH(bool, connection);
        QStringList order;
        const auto a = connect(m_model.get(), &CoreModel::timeoutTimerStarted, m_model.get(),
                               [&] { order << u"started"_s; }, Qt::DirectConnection);
        const auto b = connect(m_model.get(), &CoreModel::authenticationRequested, m_model.get(),
                               [&] { order << u"requested"_s; }, Qt::DirectConnection);
        int before = 0, after = 0;
        inSdk([&] {
            before = m_model->findChildren<OIDCModel *>().size();
            auto info = tavrel::AuthInfo::create("zoe", "", "", "", "realm", "example.com");
            info->setAuthorizationServer(server.toStdString());
            m_model->onAuthenticationRequested(m_core, info, tavrel::AuthMethod(method));
            after = m_model->findChildren<OIDCModel *>().size();
        });
        disconnect(a);
        disconnect(b);
        QCOMPARE(after - before, connection ? 1 : 0);
        const QStringList expected = connection ? QStringList{u"started"_s, u"requested"_s} : QStringList{u"requested"_s};
        QCOMPARE(order, expected);
    }

    // Running connections report their remaining milliseconds; a failure relays the error
    // and times the connection out; forceOidcTimeout stops every running one.
    void oidcRelay() {
        QList<int> remaining;
        QStringList failures;
        QSignalSpy stopped(m_model.get(), &CoreModel::timeoutTimerStopped);
        QVERIFY(stopped.isValid());
        const auto a = connect(m_model.get(), &CoreModel::oidcRemainingTimeBeforeTimeoutChanged, m_model.get(),
                               [&](int ms) { remaining << ms; }, Qt::DirectConnection);
        const auto b = connect(m_model.get(), &CoreModel::oidcRequestFailed, m_model.get(),
                               [&](const QString &e) { failures << e; }, Qt::DirectConnection);
        LogCapture logs;
        inSdk([&] {
            m_model->forceOidcTimeout(); // earlier tests' connections
            auto info = tavrel::AuthInfo::create("yan", "", "", "", "realm", "example.com");
            info->setAuthorizationServer("https://id.example.com");
            m_model->onAuthenticationRequested(m_core, info, tavrel::AuthMethod::Bearer);
            auto other = info->clone();
            other->setUsername("xia");
            m_model->onAuthenticationRequested(m_core, other, tavrel::AuthMethod::Bearer);
        });
        const int stoppedBefore = stopped.size();
        inSdk([&] { m_model->refreshOidcRemainingTime(); });
        QCOMPARE(remaining.size(), 2);
        for (int ms : remaining)
            QVERIFY2(ms > 0 && ms <= OIDCModel::TimeoutMs, qPrintable(QString::number(ms)));

        inSdk([&] {
            for (OIDCModel *model : m_model->findChildren<OIDCModel *>()) {
                if (model->isTimerRunning()) {
                    emit model->requestFailed(u"E-broken"_s);
                    break;
                }
            }
        });
        QCOMPARE(failures, QStringList{u"E-broken"_s});
        QTRY_COMPARE(stopped.size(), stoppedBefore + 1);
        QCOMPARE(logs.count(QtWarningMsg, u"E-broken"_s), 1);
        remaining.clear();
        inSdk([&] { m_model->refreshOidcRemainingTime(); });
        QCOMPARE(remaining.size(), 1);

        inSdk([&] { emit m_model->forceOidcTimeout(); });
        QTRY_COMPARE(stopped.size(), stoppedBefore + 2);
        remaining.clear();
        inSdk([&] { m_model->refreshOidcRemainingTime(); });
        QVERIFY(remaining.isEmpty());
        disconnect(a);
        disconnect(b);
    }
};

int main(int argc, char *argv[]) {
    App app(argc, argv);
    TestCoreModelEvents test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_CoreModelEvents.moc"
