// Every dial road that reaches the real SIP engine through the pre-dial gate, against what the
// platform may answer: the core owner with its own policy (TLS line at kamailio, mandatory
// SRTP), the platform the simulator over HTTPS. INVITEs (REFERs for a transfer) are counted
// where they arrive, at kamailio, by Call-ID: a challenged INVITE sent again is one call.
#include "app/App.h"
#include "core/call/CallList.h"
#include "core/predial/DialGuard.h"
#include "core/predial/HttpPreDialFetcher.h"
#include "core/predial/PreDialCore.h"
#include "model/call/CallModel.h"
#include "model/tool/ToolModel.h"
#include "sdk/Account.h"
#include "sdk/Core.h"
#include "sim/PlatformSim.h"
#include "tests/support/CoreModelFixture.h"
#include "tests/support/RealLineWorld.h"
#include "tests/support/SippPeer.h"
#include "tests/sdk/engine/libre/SippMediaPeer.h"
#include "tool/Utils.h"
#include "tool/predial/PreDialGate.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// Picks which call placeBelow makes and which SIP method the row counts: INVITE for Dialer, REFER
// for Transfer.
enum class Path { Dialer, Transfer };
// The state each row sets up before asking. CachedAllow, Dnc and HoursConfirm write a ready answer
// into the gate's cache. UncachedUp leaves the cache empty for the number and gives the simulator
// its context. Stopped takes the simulator down.
enum class Platform { CachedAllow, Dnc, HoursConfirm, UncachedUp, Stopped };

// The real client, rebuilt when the simulator restarts with a new certificate authority.
class RealEngineSimFetcher : public IPreDialFetcher {
public:
    // Null until startPlatform has succeeded, and fetch dereferences it unchecked. PreDialCore
    // keeps the address of the surrounding object, so a restart can swap the client without
    // rebuilding PreDialCore.
    std::unique_ptr<HttpPreDialFetcher> client;
    void fetch(const QString &number, const QString &etag, Callback callback) override {
        client->fetch(number, etag, std::move(callback));
    }
};
} // namespace

Q_DECLARE_METATYPE(Path)
Q_DECLARE_METATYPE(Platform)

class TestPreDialDialPathsInterop : public QObject, private CoreModelFixture {
    Q_OBJECT

    QTemporaryDir m_dir;
    RealLineWorld m_world;
    sim::PlatformSim m_platform;
    quint16 m_port = 0;
    QByteArray m_token;
    RealEngineSimFetcher m_fetcher;
    std::shared_ptr<PreDialGate> m_gate;
    std::unique_ptr<PreDialCore> m_preDial;
    DialGuard m_guard;
    QSharedPointer<CallList> m_calls;
    int m_serial = 0;

    // Serves the first start and the restart in the Stopped rows. m_port is 0 the first time and
    // then holds the port the simulator reported, so a restart asks for the same one. The token is
    // read anew after each start, and the client's lambda picks up the current m_token whenever it
    // is called.
    bool startPlatform() {
        sim::PlatformSim::Options options;
        options.httpsPort = m_port;
        if (!m_platform.start(options))
            return false;
        m_port = m_platform.httpsPort();
        m_token = m_platform.sessionTokenFor(u"agent1"_s);
        m_fetcher.client = std::make_unique<HttpPreDialFetcher>(
            m_platform.httpsUrl(), [this] { return m_token; },
            HttpPreDialFetcher::Options{m_platform.caCertificates(), 5000});
        return true;
    }

    // The distinct calls (Call-IDs) of that method kamailio received whose request names text.
    int arrived(const QString &method, const QString &text) {
        QSet<QString> calls;
        for (const QString &line : m_world.kamailio().received()) {
            // Field 1 of a received line is the method and field 4 the Call-ID; lines with fewer
            // than six fields are passed over. An empty text is contained in every line, so
            // arrived("REFER", QString()) counts the REFERs of the whole run.
            const QStringList fields = line.split(u' ');
            if (fields.size() >= 6 && fields.at(1) == method && line.contains(text))
                calls.insert(fields.at(4));
        }
        return int(calls.size());
    }

    // What the calls-tab dispatch does with a verdict: dial on "dial", wait for the decision on
    // "wait", say "Call anyway" on "confirm" when told to. The final verdict.
    QVariantMap guarded(const QString &target, bool callAnyway, const std::function<void()> &place) {
        // The spy has to exist before checkNumber is called, or a decision emitted early would be
        // missed and the wait below would time out.
        QSignalSpy decided(&m_guard, &DialGuard::decided);
        QVariantMap v = m_guard.checkNumber(target);
        if (v.value(u"action"_s) == u"wait"_s) {
            // QTRY_VERIFY leaves its function with a plain return, which does not fit one that
            // returns a map, hence the lambda. After a timeout the test is already marked failed,
            // and the empty map returned next carries no action, so nothing is placed.
            [&] { QTRY_VERIFY_WITH_TIMEOUT(!decided.isEmpty(), 30000); }();
            if (decided.isEmpty())
                return {};
            v = decided.at(0).at(1).toMap();
        }
        // The second check carries the override and its verdict replaces the first one, so the
        // caller sees "dial" where the first answer was "confirm".
        if (v.value(u"action"_s) == u"confirm"_s && callAnyway)
            v = m_guard.checkNumber(target, true);
        if (v.value(u"action"_s) == u"dial"_s)
            place();
        return v;
    }

    // Places the call without asking m_guard, so what stops it here is the gate beneath the
    // screens. Transfer needs a non-null transferring whose call is up. Events are processed and
    // the SDK is left idle before returning, because callers read placed() right afterwards to
    // show that nothing went out.
    void placeBelow(Path path, const QString &number, const std::shared_ptr<CallModel> &transferring) {
        if (path == Path::Dialer)
            Utils::createCall(number);
        else
            inSdk([&] { transferring->transferTo(ToolModel::interpretUrl(number)); });
        QCoreApplication::processEvents();
        waitSdkIdle();
    }

    // A local window [start, end) that excludes the destination's time now, New York.
    QByteArray hoursOutsideNow() const {
        // At 14:37 in New York the window is 16:00 to 17:00. QTime wraps at midnight, so 22:10
        // gives 00:00 to 01:00.
        const QTime local = QDateTime::currentDateTimeUtc().toTimeZone(QTimeZone("America/New_York")).time();
        const QTime start = QTime(local.hour(), 0).addSecs(2 * 3600);
        const QTime end = start.addSecs(3600);
        return QJsonDocument(QJsonObject{{u"callingHours"_s, QJsonObject{{u"start"_s, start.toString(u"HH:mm"_s)},
                                                                        {u"end"_s, end.toString(u"HH:mm"_s)}}}})
            .toJson(QJsonDocument::Compact);
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        QVERIFY2(m_world.start(m_dir.path()), qPrintable(m_world.error()));
        QVERIFY(startCoreModel(u"rurupredialpathsinterop"_s, RealLineWorld::tavrelrc()));
        QVERIFY(inSdk([&] { return m_world.addLine(*m_core) != nullptr; }));
        // The rows dial through kamailio, so the line must be registered before the first one
        // runs.
        QTRY_COMPARE_WITH_TIMEOUT(defaultAccountState(), tavrel::RegistrationState::Ok, 30000);
        m_calls = CallList::create();
        App::getInstance()->setCallList(m_calls);
        m_platform.loadDemo();
        QVERIFY2(startPlatform(), qPrintable(m_platform.errorString()));
        m_gate = App::getInstance()->preDialGate();
        // The rows fill the cache through m_gate while the dial road looks the gate up for itself;
        // both must be the same object or the cached answers would not reach it.
        QCOMPARE(PreDialGate::shared(), m_gate);
        m_preDial = std::make_unique<PreDialCore>(m_gate, &m_fetcher);
        m_guard.setPreDial(m_preDial.get());
    }

    void cleanupTestCase() {
        App::getInstance()->setCallList(nullptr);
        m_calls.reset();
        // The guard holds a raw pointer to m_preDial, so it is cleared before the object is
        // destroyed. m_core is checked further down because this also runs after a setup that
        // stopped early.
        m_guard.setPreDial(nullptr);
        m_preDial.reset();
        m_platform.stop();
        if (m_core)
            inSdk([&] { m_core->terminateAllCalls(); });
        stopCoreModel();
        m_world.stop();
    }

    void cleanup() {
        // Runs after each row, failed ones included, so a call left up does not carry over into
        // the next row.
        inSdk([&] { m_core->terminateAllCalls(); });
        QTRY_VERIFY_WITH_TIMEOUT(inSdk([&] { return m_core->getCalls().empty(); }), 30000);
        waitSdkIdle();
        if (QTest::currentTestFailed())
            qWarning().noquote() << m_world.kamailio().received().join(u'\n');
    }

    void paths_data() {
        QTest::addColumn<Path>("path");
        QTest::addColumn<Platform>("platform");
        const QList<std::pair<const char *, Path>> paths = {{"dialer", Path::Dialer}, {"transfer target", Path::Transfer}};
        const QList<std::pair<const char *, Platform>> platforms = {
            {"cached allow", Platform::CachedAllow},
            {"do-not-call", Platform::Dnc},
            {"hours, call anyway", Platform::HoursConfirm},
            {"uncached, platform up", Platform::UncachedUp},
            {"platform stopped", Platform::Stopped}};
        for (const auto &[pathName, path] : paths)
            for (const auto &[platformName, platform] : platforms)
                QTest::addRow("%s, %s", pathName, platformName) << path << platform;
    }
    void paths() {
        QFETCH(Path, path);
        QFETCH(Platform, platform);
        // A number of its own per row: nothing cached by an earlier row decides this one.
        const QString number = u"+1212556%1"_s.arg(1000 + m_serial++);

        // A transfer needs a call in progress: to a far party's SIP address, which passes unasked.
        std::shared_ptr<CallModel> transferring;
        std::unique_ptr<SippPeer> transferee;
        if (path == Path::Transfer) {
            // m_serial was already raised for the number: the sixth row, the first transfer, dials
            // +12125561005 and uses the folder transferee-6.
            const QString folder = m_dir.filePath(u"transferee-%1"_s.arg(m_serial));
            QVERIFY(QDir().mkpath(folder));
            transferee = std::make_unique<SippPeer>();
            QVERIFY2(transferee->start(folder, RealLineWorld::answeringScenario(), {}, rtpEchoArguments(freeUdpPort())),
                     qPrintable(transferee->error()));
            const std::string address = RealLineWorld::farAddress(transferee->port()).toStdString();
            const auto call = inSdk([&] { return m_core->inviteAddress(m_core->interpretUrl(address, false)); });
            QVERIFY(call);
            QTRY_VERIFY_WITH_TIMEOUT(stateOf(call) == tavrel::Call::State::StreamsRunning, 30000);
            transferring = inSdk([&] { return Utils::makeQObject_ptr<CallModel>(call); });
        }
        // A REFER is counted whatever its target, so earlier rows' transfers have to be
        // subtracted: with two before this row and three now, placed() gives 1. INVITEs need no
        // baseline, as the number is unique to the row.
        const auto sent = [&] { return path == Path::Transfer ? arrived(u"REFER"_s, QString()) : arrived(u"INVITE"_s, number); };
        const auto place = [&] { placeBelow(path, number, transferring); };
        const int refersBefore = arrived(u"REFER"_s, QString());
        const auto placed = [&] { return sent() - (path == Path::Transfer ? refersBefore : 0); };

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
            // m_port outlives the stop, which lets startPlatform bring the simulator back at the
            // same port later in the row.
            m_platform.stop();
            break;
        }

        const QVariantMap verdict = guarded(number, true, place);
        const QString action = verdict.value(u"action"_s).toString();
        switch (platform) {
        case Platform::CachedAllow:
        case Platform::UncachedUp:
            QCOMPARE(action, u"dial"_s);
            QTRY_COMPARE_WITH_TIMEOUT(placed(), 1, 30000);
            break;
        case Platform::HoursConfirm:
            QCOMPARE(action, u"dial"_s);
            // The verdict after the override still names the answer that led to it: action "dial",
            // answer "confirm".
            QCOMPARE(verdict.value(u"answer"_s).toString(), u"confirm"_s);
            QTRY_COMPARE_WITH_TIMEOUT(placed(), 1, 30000);
            // The override was for that one call: the next one, not asked about, goes nowhere.
            if (path != Path::Transfer)
                inSdk([&] { m_core->terminateAllCalls(); });
            // A second call would carry a new Call-ID and raise the count to 2. In a transfer row
            // the call stays up, since transferTo needs it.
            place();
            QCOMPARE(placed(), 1);
            break;
        case Platform::Dnc:
            QCOMPARE(action, u"refuse"_s);
            QCOMPARE(verdict.value(u"answer"_s).toString(), u"block-dnc"_s);
            break;
        case Platform::Stopped:
            QCOMPARE(action, u"refuse"_s);
            QCOMPARE(verdict.value(u"answer"_s).toString(), u"block-unverified"_s);
            QCOMPARE(verdict.value(u"retry"_s).toBool(), true);
            break;
        }
        if (action == u"refuse"_s) {
            // Nothing was dialled, and the road below the screens refuses it as well.
            QCOMPARE(placed(), 0);
            // Goes round m_guard on purpose: the refusal must also hold for a caller that never
            // asked for a verdict.
            place();
            QCOMPARE(placed(), 0);
        }
        if (platform == Platform::Stopped) {
            // Retry once the platform is back: checked, then dialled.
            QVERIFY2(startPlatform(), qPrintable(m_platform.errorString()));
            m_platform.world().contexts.insert(number, QJsonObject{{u"dnc"_s, false}});
            // Without the override, "dial" can come only from a fresh check of the number, not
            // from "Call anyway".
            const QVariantMap retried = guarded(number, false, place);
            QCOMPARE(retried.value(u"action"_s).toString(), u"dial"_s);
            QTRY_COMPARE_WITH_TIMEOUT(placed(), 1, 30000);
        }
        // The CallModel was made on the SDK side, so its last reference is dropped there too.
        if (transferring)
            inSdk([&] { transferring.reset(); });
    }
};

int main(int argc, char *argv[]) {
    // App comes first because the test's slots reach it through App::getInstance(), and it is
    // destroyed after the test object.
    App app(argc, argv);
    TestPreDialDialPathsInterop test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_PreDialDialPathsInterop.moc"
