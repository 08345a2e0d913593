// Every dial road, from the screens' guard down to the SDK, against each thing the platform may
// answer, over either SIP engine; the platform is the simulator over HTTPS. Nothing reaches an
// outside number without a verdict, "Call anyway" lets exactly one call through, and a check that
// cannot be made refuses with a reason and a retry that dials once the platform is back. One
// program per engine (the core owner is one per process):
// - simulated: every road and platform answer; INVITEs (REFERs for a transfer) counted at the
//   far party of the simulated network;
// - real (built with RURU_REAL_ENGINE, labelled interop): the dialer and transfer roads on the
//   core owner with its own policy (TLS line at kamailio, mandatory SRTP), INVITEs (REFERs)
//   counted where they arrive, at kamailio, by Call-ID: a challenged INVITE sent again is one call.
#include "app/App.h"
#include "app/ClickToCallCheck.h"
#include "core/call/CallList.h"
#include "core/predial/DialGuard.h"
#include "core/predial/HttpPreDialFetcher.h"
#include "core/predial/PreDialCore.h"
#include "model/call/CallModel.h"
#include "model/tool/ToolModel.h"
#include "sim/PlatformSim.h"
#include "tests/support/AppProgram.h"
#include "tests/support/CoreModelFixture.h"
#ifdef RURU_REAL_ENGINE
#include "tests/sdk/engine/libre/SippMediaPeer.h"
#include "tests/support/RealLineWorld.h"
#include "tests/support/SippPeer.h"
#endif
#include "tool/Utils.h"
#include "tool/predial/PreDialGate.h"

#include "sdk/Account.h"
#include "sdk/AccountParams.h"
#include "sdk/TestControl.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
enum class Path { Dialer, HistoryCallBack, Redial, Transfer, ConferenceAdd };
enum class Platform { CachedAllow, Dnc, HoursConfirm, UncachedUp, Stopped, Unavailable503, Delayed6s, NoSession };

// The real client, rebuilt when the simulator restarts with a new certificate authority.
class SimFetcher : public IPreDialFetcher {
public:
    std::unique_ptr<HttpPreDialFetcher> client;
    void fetch(const QString &number, const QString &etag, Callback callback) override {
        client->fetch(number, etag, std::move(callback));
    }
};
} // namespace

Q_DECLARE_METATYPE(Path)
Q_DECLARE_METATYPE(Platform)

class TestPreDialDialPaths : public QObject, private CoreModelFixture {
    Q_OBJECT

    sim::PlatformSim m_platform;
    quint16 m_port = 0;
    QByteArray m_token;
    bool m_session = true;
    SimFetcher m_fetcher;
    std::shared_ptr<PreDialGate> m_gate;
    std::unique_ptr<PreDialCore> m_preDial;
    DialGuard m_guard;
    QSharedPointer<CallList> m_calls;
    int m_serial = 0;
#ifdef RURU_REAL_ENGINE
    QTemporaryDir m_dir;
    RealLineWorld m_world;

    // The distinct calls (Call-IDs) of that method kamailio received whose request names text.
    int arrived(const QString &method, const QString &text) {
        QSet<QString> calls;
        for (const QString &line : m_world.kamailio().received()) {
            const QStringList fields = line.split(u' ');
            if (fields.size() >= 6 && fields.at(1) == method && line.contains(text))
                calls.insert(fields.at(4));
        }
        return int(calls.size());
    }
#endif

    bool startPlatform() {
        sim::PlatformSim::Options options;
        options.httpsPort = m_port;
        if (!m_platform.start(options))
            return false;
        m_port = m_platform.httpsPort();
        m_token = m_platform.sessionTokenFor(u"agent1"_s);
        m_fetcher.client = std::make_unique<HttpPreDialFetcher>(
            m_platform.httpsUrl(), [this] { return m_session ? m_token : QByteArray(); },
            HttpPreDialFetcher::Options{m_platform.caCertificates(), 5000});
        return true;
    }

    std::shared_ptr<tavrel::SimulatedCallParty> party(const QString &user) {
        return inSdk([&] {
            auto p = tavrel::TestControl::party(m_core, user.toStdString(), "example.org");
            tavrel::SimulatedCallParty::Script script;
            script.onInvite = tavrel::SimulatedCallParty::OnInvite::Ring;
            p->setScript(script);
            return p;
        });
    }
    int invites(const std::shared_ptr<tavrel::SimulatedCallParty> &p) {
        return inSdk([&] { return int(p->invites().size()); });
    }
    int refers(const std::shared_ptr<tavrel::SimulatedCallParty> &p) {
        return inSdk([&] { return int(p->referTargets().size()); });
    }
    int contextRequests() { return int(m_platform.requestsTo(u"/api/phone/v1/context"_s).size()); }

    // What the calls-tab dispatch does with a verdict: dial on "dial", wait for the decision on
    // "wait", say "Call anyway" on "confirm" when told to. The final verdict.
    QVariantMap guarded(const QString &target, bool isAddress, bool callAnyway, const std::function<void()> &place) {
        QSignalSpy decided(&m_guard, &DialGuard::decided);
        QVariantMap v = isAddress ? m_guard.checkAddress(target) : m_guard.checkNumber(target);
        if (v.value(u"action"_s) == u"wait"_s) {
            [&] { QTRY_VERIFY_WITH_TIMEOUT(!decided.isEmpty(), 30000); }();
            if (decided.isEmpty())
                return {};
            [&] { QCOMPARE(decided.at(0).at(0).toString(), m_guard.numberOf(target, isAddress)); }();
            v = decided.at(0).at(1).toMap();
        }
        if (v.value(u"action"_s) == u"confirm"_s && callAnyway)
            v = isAddress ? m_guard.checkAddress(target, true) : m_guard.checkNumber(target, true);
        if (v.value(u"action"_s) == u"dial"_s)
            place();
        return v;
    }

    // The road below the screens for one path; waits until the SDK thread has run it.
    void placeBelow(Path path, const QString &number, const std::shared_ptr<CallModel> &transferring) {
#ifdef RURU_REAL_ENGINE
        const QString address = number; // the line's own domain completes it
#else
        const QString address = u"sip:%1@example.org"_s.arg(number);
#endif
        switch (path) {
        case Path::Dialer:
            Utils::createCall(number);
            break;
        case Path::HistoryCallBack:
        case Path::Redial:
            Utils::createCall(address);
            break;
        case Path::ConferenceAdd:
            Utils::createGroupCall(u"Team"_s, {address});
            break;
        case Path::Transfer:
            inSdk([&] { transferring->transferTo(ToolModel::interpretUrl(address)); });
            break;
        }
        QCoreApplication::processEvents();
        waitSdkIdle();
    }

    // A local window [start, end) that excludes the destination's time now, New York.
    QByteArray hoursOutsideNow() const {
        const QTime local = QDateTime::currentDateTimeUtc().toTimeZone(QTimeZone("America/New_York")).time();
        const QTime start = QTime(local.hour(), 0).addSecs(2 * 3600);
        const QTime end = start.addSecs(3600);
        return QJsonDocument(QJsonObject{{u"callingHours"_s, QJsonObject{{u"start"_s, start.toString(u"HH:mm"_s)},
                                                                        {u"end"_s, end.toString(u"HH:mm"_s)}}}})
            .toJson(QJsonDocument::Compact);
    }

private slots:
    void initTestCase() {
#ifdef RURU_REAL_ENGINE
        QVERIFY(m_dir.isValid());
        QVERIFY2(m_world.start(m_dir.path()), qPrintable(m_world.error()));
        QVERIFY(startCoreModel(u"rurupredialpathsinterop"_s, RealLineWorld::tavrelrc()));
        QVERIFY(inSdk([&] { return m_world.addLine(*m_core) != nullptr; }));
#else
        QVERIFY(startCoreModel(u"rurupredialpaths"_s, "[sip]\ndefault_proxy=0\n"
                                                      "[proxy_0]\nreg_identity=sip:alice@example.org\n"
                                                      "reg_proxy=sip:example.org;transport=tls\nreg_sendregister=1\n"
                                                      "[ui]\nrc_version=10\n"));
#endif
        QTRY_COMPARE_WITH_TIMEOUT(defaultAccountState(), tavrel::RegistrationState::Ok, 30000);
        m_calls = CallList::create();
        App::getInstance()->setCallList(m_calls);
        m_platform.loadDemo();
        QVERIFY2(startPlatform(), qPrintable(m_platform.errorString()));
        // The application's gate is the one the SDK thread asks.
        m_gate = App::getInstance()->preDialGate();
        QCOMPARE(PreDialGate::shared(), m_gate);
        m_preDial = std::make_unique<PreDialCore>(m_gate, &m_fetcher);
        m_guard.setPreDial(m_preDial.get());
    }

    void cleanupTestCase() {
        App::getInstance()->setCallList(nullptr);
        m_calls.reset();
        m_guard.setPreDial(nullptr);
        m_preDial.reset();
        m_platform.stop();
        if (m_core)
            inSdk([&] { m_core->terminateAllCalls(); });
        stopCoreModel();
#ifdef RURU_REAL_ENGINE
        m_world.stop();
#endif
    }

    void cleanup() {
        m_session = true;
        m_platform.script().clear();
        inSdk([&] { m_core->terminateAllCalls(); });
        QTRY_VERIFY_WITH_TIMEOUT(inSdk([&] { return m_core->getCalls().empty(); }), 30000);
        waitSdkIdle();
#ifdef RURU_REAL_ENGINE
        if (QTest::currentTestFailed())
            qWarning().noquote() << m_world.kamailio().report();
#endif
    }

    void paths_data() {
        QTest::addColumn<Path>("path");
        QTest::addColumn<Platform>("platform");
#ifdef RURU_REAL_ENGINE
        // The roads that reach the SIP engine differently; the platform's answers that decide.
        const QList<std::pair<const char *, Path>> paths = {{"dialer", Path::Dialer}, {"transfer target", Path::Transfer}};
        const QList<std::pair<const char *, Platform>> platforms = {
            {"cached allow", Platform::CachedAllow},        {"do-not-call", Platform::Dnc},
            {"hours, call anyway", Platform::HoursConfirm}, {"uncached, platform up", Platform::UncachedUp},
            {"platform stopped", Platform::Stopped}};
#else
        const QList<std::pair<const char *, Path>> paths = {{"dialer", Path::Dialer},
                                                            {"history call-back", Path::HistoryCallBack},
                                                            {"redial", Path::Redial},
                                                            {"transfer target", Path::Transfer},
                                                            {"conference add", Path::ConferenceAdd}};
        const QList<std::pair<const char *, Platform>> platforms = {
            {"cached allow", Platform::CachedAllow},     {"do-not-call", Platform::Dnc},
            {"hours, call anyway", Platform::HoursConfirm}, {"uncached, platform up", Platform::UncachedUp},
            {"platform stopped", Platform::Stopped},     {"503", Platform::Unavailable503},
            {"6 s delay", Platform::Delayed6s},          {"no session", Platform::NoSession}};
#endif
        for (const auto &[pathName, path] : paths)
            for (const auto &[platformName, platform] : platforms)
                QTest::addRow("%s, %s", pathName, platformName) << path << platform;
    }
    void paths() {
        QFETCH(Path, path);
        QFETCH(Platform, platform);
        // A number of its own per row: nothing cached by an earlier row decides this one.
        const QString number = u"+1212555%1"_s.arg(1000 + m_serial++);
        // A transfer needs a call in progress to transfer: to a SIP name, which passes unasked.
        std::shared_ptr<CallModel> transferring;
#ifdef RURU_REAL_ENGINE
        const bool isAddress = false; // both roads name the number, which the line completes
        const QString target = number;
        std::unique_ptr<SippPeer> transferee;
        if (path == Path::Transfer) {
            const QString folder = m_dir.filePath(u"transferee-%1"_s.arg(m_serial));
            QVERIFY(QDir().mkpath(folder));
            transferee = std::make_unique<SippPeer>();
            QVERIFY2(transferee->start(folder, RealLineWorld::answeringScenario(), {}, rtpEchoArguments(freeSippMediaPorts())),
                     qPrintable(transferee->error()));
            const std::string far = RealLineWorld::farAddress(transferee->port()).toStdString();
            const auto call = inSdk([&] { return m_core->inviteAddress(m_core->interpretUrl(far, false)); });
            QVERIFY(call);
            QTRY_VERIFY_WITH_TIMEOUT(stateOf(call) == tavrel::Call::State::StreamsRunning, 30000);
            transferring = inSdk([&] { return Utils::makeQObject_ptr<CallModel>(call); });
        }
        const int refersBefore = arrived(u"REFER"_s, QString());
        const auto sent = [&] {
            return path == Path::Transfer ? arrived(u"REFER"_s, QString()) - refersBefore : arrived(u"INVITE"_s, number);
        };
#else
        const QString address = u"sip:%1@example.org"_s.arg(number);
        const bool isAddress = path != Path::Dialer;
        const QString target = isAddress ? address : number;
        const auto far = party(number);
        std::shared_ptr<tavrel::SimulatedCallParty> transferee;
        if (path == Path::Transfer) {
            transferee = inSdk([&] {
                auto p = tavrel::TestControl::party(m_core, "erin" + std::to_string(m_serial), "example.org");
                tavrel::SimulatedCallParty::Script script;
                script.onInvite = tavrel::SimulatedCallParty::OnInvite::Answer;
                p->setScript(script);
                return p;
            });
            const auto call = connectedCall("erin" + std::to_string(m_serial), "example.org");
            QVERIFY(call);
            transferring = inSdk([&] { return Utils::makeQObject_ptr<CallModel>(call); });
        }
        const auto sent = [&] { return path == Path::Transfer ? refers(transferee) : invites(far); };
#endif
        const auto place = [&] { placeBelow(path, number, transferring); };

        switch (platform) {
        case Platform::CachedAllow:
            m_gate->cache()->store(number, "{\"dnc\":false}", {});
            break;
        case Platform::Dnc:
            m_gate->cache()->store(number, "{\"dnc\":true}", {});
            break;
        case Platform::HoursConfirm:
            m_gate->cache()->store(number, hoursOutsideNow(), {});
            break;
        case Platform::UncachedUp:
            m_platform.world().contexts.insert(number, QJsonObject{{u"dnc"_s, false}});
            break;
        case Platform::Stopped:
            m_platform.stop();
            break;
        case Platform::Unavailable503:
            m_platform.script().always("GET", u"/api/phone/v1/context"_s, sim::SimAnswer::error(503, u"down"_s));
            break;
        case Platform::Delayed6s:
            m_platform.script().delay("GET", u"/api/phone/v1/context"_s, 6000, -1);
            break;
        case Platform::NoSession:
            m_session = false;
            break;
        }

        const QVariantMap verdict = guarded(target, isAddress, true, place);
        const QString action = verdict.value(u"action"_s).toString();
        switch (platform) {
        case Platform::CachedAllow:
        case Platform::UncachedUp:
            QCOMPARE(action, u"dial"_s);
            QTRY_COMPARE_WITH_TIMEOUT(sent(), 1, 30000);
            break;
        case Platform::HoursConfirm:
            QCOMPARE(action, u"dial"_s);
            QCOMPARE(verdict.value(u"answer"_s).toString(), u"confirm"_s);
            QTRY_COMPARE_WITH_TIMEOUT(sent(), 1, 30000);
            // The override was for that one call: the next one, not asked about, goes nowhere.
            if (path != Path::Transfer)
                inSdk([&] { m_core->terminateAllCalls(); });
            place();
            QCOMPARE(sent(), 1);
            break;
        case Platform::Dnc:
            QCOMPARE(action, u"refuse"_s);
            QCOMPARE(verdict.value(u"answer"_s).toString(), u"block-dnc"_s);
            break;
        case Platform::Stopped:
        case Platform::Unavailable503:
        case Platform::Delayed6s:
        case Platform::NoSession:
            QCOMPARE(action, u"refuse"_s);
            QCOMPARE(verdict.value(u"answer"_s).toString(), u"block-unverified"_s);
            QCOMPARE(verdict.value(u"text"_s).toString(),
                     u"The number could not be checked against the do-not-call list: the platform is unreachable."_s);
            QCOMPARE(verdict.value(u"retry"_s).toBool(), true);
            break;
        }
        if (action == u"refuse"_s) {
            // Nothing was dialled, and the road below the screens refuses it as well.
            QCOMPARE(sent(), 0);
            place();
            QCOMPARE(sent(), 0);
            QCOMPARE(inSdk([&] { return int(m_core->getCallsNb()); }), path == Path::Transfer ? 1 : 0);
        }
        if (platform == Platform::Stopped) {
            // Retry once the platform is back: checked, then dialled.
            QVERIFY2(startPlatform(), qPrintable(m_platform.errorString()));
            m_platform.world().contexts.insert(number, QJsonObject{{u"dnc"_s, false}});
            const QVariantMap retried = guarded(target, isAddress, false, place);
            QCOMPARE(retried.value(u"action"_s).toString(), u"dial"_s);
            QTRY_COMPARE_WITH_TIMEOUT(sent(), 1, 30000);
        }
        if (transferring)
            inSdk([&] { transferring.reset(); });
    }

#ifndef RURU_REAL_ENGINE
    // The click-to-call link parked for a check goes on once the platform has answered, and
    // only then: the gate then finds the fetched context. A number decided from the cache goes on
    // at the next turn of the loop; a request the interpreter dropped never does.
    void clickToCallCheckWaitsForVerdict() {
        QList<int> done;
        ClickToCallCheck checks(m_preDial.get(), [&done](int id) { done << id; });
        const QString number = u"+12125558001"_s;
        m_platform.world().contexts.insert(number, QJsonObject{{u"dnc"_s, true}});
        m_platform.script().delay("GET", u"/api/phone/v1/context"_s, 300);
        checks.start(1, number);
        QVERIFY(done.isEmpty());
        QCOMPARE(checks.pending(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(done, QList<int>{1}, 20000);
        QCOMPARE(m_gate->decide(number), PreDialGate::Decision::BlockDnc);

        checks.start(2, number); // cached now
        QVERIFY(done.size() == 1);
        QTRY_COMPARE(done, (QList<int>{1, 2}));

        const QString other = u"+12125558002"_s;
        m_platform.world().contexts.insert(other, QJsonObject{{u"dnc"_s, false}});
        checks.start(3, other);
        checks.drop(3);
        QTRY_COMPARE_WITH_TIMEOUT(m_gate->decide(other), PreDialGate::Decision::Allow, 20000);
        QCoreApplication::processEvents();
        QCOMPARE(done, (QList<int>{1, 2}));
        QCOMPARE(checks.pending(), 0);
    }

    // The line's own voicemail box is internal: dialled at once, no context asked for.
    void voicemailBoxDialledUnchecked() {
        const QString box = u"+12125559999"_s;
        const auto far = party(box);
        inSdk([&] {
            const auto account = m_core->getDefaultAccount();
            auto params = account->getParams()->clone();
            params->setVoicemailAddress(m_core->interpretUrl("sip:" + box.toStdString() + "@example.org", false));
            account->setParams(params);
        });
        m_platform.clearRequests();
        Utils::createCall(u"sip:%1@example.org"_s.arg(box));
        QTRY_COMPARE_WITH_TIMEOUT(invites(far), 1, 20000);
        QCOMPARE(contextRequests(), 0);
        // Another number at the same line still needs its verdict.
        const auto other = party(u"+12125559998"_s);
        Utils::createCall(u"sip:+12125559998@example.org"_s);
        QCoreApplication::processEvents();
        waitSdkIdle();
        QCOMPARE(invites(other), 0);
    }
#endif
};

int main(int argc, char *argv[]) {
    return runWithApp<TestPreDialDialPaths>(argc, argv);
}

#include "tst_PreDialDialPaths.moc"
