// The update controller against the simulated update server (HTTPS on 127.0.0.1) with a manual
// clock: the notify-only offer of this build, the call policy that never goes down, the rollback
// and freshness refusals, the check timing, the channel, the install decision with an installer
// that can install (countdown, calls, tonight, postpone, verification at launch) and the report
// of an earlier attempt that did not arrive.
#include "core/update/HttpUpdateFetcher.h"
#include "core/update/NotifyOnlyInstaller.h"
#include "core/update/UpdateCore.h"
#include "core/update/UpdateSigningKey.h"
#include "core/update/UpdateStateFile.h"
#include "sim/PlatformSim.h"
#include "tests/core/update/ManualClock.h"
#include "tool/predial/PreDialContext.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// The state file, counting the saves the controller asks for.
class CountingStore : public IUpdateStateStore {
public:
    // The counter and the failure flag are shared pointers because make() hands the store over and
    // keeps no pointer to it; the test reads and sets them from outside while the controller
    // works.
    CountingStore(const QString &dir, std::shared_ptr<int> saves, std::shared_ptr<bool> failSaves)
        : m_file(dir), m_saves(std::move(saves)), m_failSaves(std::move(failSaves)) {}
    UpdateState load() override { return m_file.load(); }
    // Counts the request before looking at the failure flag, so a refused save is counted too.
    // While the flag is set the real file is left untouched, and the caller sees only false.
    bool save(const UpdateState &state) override {
        ++*m_saves;
        return !*m_failSaves && m_file.save(state);
    }
    QJsonObject lastInstallResult() override { return m_file.lastInstallResult(); }

private:
    UpdateStateFile m_file;
    std::shared_ptr<int> m_saves;
    std::shared_ptr<bool> m_failSaves;
};

// What the installer was asked; shared with the test.
struct InstallerLog {
    // The installer reads these flags at the moment of the call, so a test may change them before
    // or after make().
    bool canAutoInstall = true;
    bool needsConsent = false;
    bool launchSucceeds = true;
    QStringList launches;  // "path version sha"
};

// An installer that can install by itself: it only records the launch.
class RecordingInstaller : public IUpdateInstaller {
public:
    explicit RecordingInstaller(std::shared_ptr<InstallerLog> log) : m_log(std::move(log)) {}
    bool canAutoInstall() const override { return m_log->canAutoInstall; }
    bool needsUserConsent() const override { return m_log->needsConsent; }
    // Records the launch before deciding the outcome, so a refused launch also appears in the log.
    // The file itself is not run. The reason is written only on failure and only if the caller
    // passed a pointer for it.
    bool launch(const QString &path, const QString &version, const QByteArray &sha, QString *error) override {
        m_log->launches << path + u' ' + version + u' ' + QString::fromLatin1(sha);
        if (!m_log->launchSucceeds && error)
            *error = u"no elevation"_s;
        return m_log->launchSucceeds;
    }

private:
    std::shared_ptr<InstallerLog> m_log;
};
} // namespace

// One simulated server serves the whole class, while init() gives each test function and each data
// row its own folder, clock, counters and release. Controllers made within one test share that
// folder, so building a second one with make() plays the part of the next program start.
class TestUpdateCore : public QObject {
    Q_OBJECT

    sim::PlatformSim m_sim;
    QTemporaryDir m_dir;
    // Only the path is set by init(); the helpers that write files create the folder themselves
    // with mkpath().
    QString m_updateDir;
    int m_row = 0;
    // Held jointly by the test, the controllers' clocks and the server's clock function, so moving
    // the time here moves it for both sides unless a test gives the server another clock.
    std::shared_ptr<ManualClockTime> m_time;
    std::shared_ptr<int> m_saves;
    std::shared_ptr<bool> m_failSaves;
    std::shared_ptr<InstallerLog> m_installer;

    // The running version 6.3.0 lies just below the 6.4.0 that init() publishes, so the default
    // setup has something to offer. With a first delay of 0 start() checks at once, and a step of
    // 1 ms lets a countdown of 3 finish in a few milliseconds.
    UpdateCore::Options options(const QString &platform = u"linux-deb"_s) const {
        UpdateCore::Options o;
        o.currentVersion = u"6.3.0"_s;
        o.buildChannel = u"beta"_s;
        o.platform = platform;
        o.updateDir = m_updateDir;
        o.baseUrl = m_sim.updateBaseUrl().toString();
        o.firstCheckDelayMs = 0;
        o.tickMs = 3600000;  // ticks are driven by hand
        o.countdownStepMs = 1;
        return o;
    }
    // Builds a controller over the current folder. It reads the stored state while it is being
    // built, so state files must be written, and the signing key swapped, before this call.
    std::unique_ptr<UpdateCore> make(UpdateCore::Options o, bool canInstall = false) {
        HttpUpdateFetcher::Options fetch;
        // The simulated server speaks HTTPS with a certificate from its own authority, which the
        // fetcher has to be given.
        fetch.extraCaCertificates = m_sim.caCertificates();
        IUpdateInstaller *installer = nullptr;
        if (canInstall)
            installer = new RecordingInstaller(m_installer);
        else
            installer = new NotifyOnlyInstaller();
        return std::make_unique<UpdateCore>(std::move(o), new HttpUpdateFetcher(fetch), installer,
                                            new CountingStore(m_updateDir, m_saves, m_failSaves),
                                            new ManualClock(m_time));
    }
    // Checks and waits until the check has settled (state left Checking and Downloading).
    static bool settle(UpdateCore &core) {
        core.checkNow();
        // Relies on checkNow() having left the old state before it returns; otherwise the
        // condition would hold at once. True means only that the check has ended, with an offer or
        // an error alike, so callers compare the state afterwards. After 20 seconds it gives up
        // and returns false.
        return QTest::qWaitFor([&core] {
            return core.state() != UpdateCore::Checking && core.state() != UpdateCore::Downloading;
        }, 20000);
    }
    // Rebuilds the expected name from the beta package: the first 16 hex digits of its SHA-256,
    // which are its first 8 bytes. The suffix is .exe for the linux-deb options too;
    // installerFiles() covers the .dmg case.
    QString installerFile() const {
        const QByteArray sha = QCryptographicHash::hash(m_sim.updatePackage(u"beta"_s), QCryptographicHash::Sha256).toHex();
        return m_updateDir + u"/RururarEzov-update-"_s + QString::fromLatin1(sha.left(16)) + u".exe"_s;
    }
    // Reads the disk anew on each call, so it shows what was really saved and not what the
    // controller holds in memory. A missing or unparsable file gives an empty object, whose
    // lookups yield empty strings and zeros.
    QJsonObject stateFile() const {
        QFile file(m_updateDir + u"/state.json"_s);
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
    }
    // Call it before make(), since a controller that already exists has read its state. QVERIFY
    // returns only from this helper: a failed open marks the test as failed, but the calling
    // function runs on.
    void writeStateFile(const QByteArray &json) {
        QDir().mkpath(m_updateDir);
        QFile file(m_updateDir + u"/state.json"_s);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(json);
    }
    // Leaves the record of an earlier installer run for the next controller. Like the state file
    // it has to be in place before make(), because the error text is already there when the
    // constructor returns.
    void writeLastInstall(const QJsonObject &object) {
        QDir().mkpath(m_updateDir);
        QFile file(m_updateDir + u"/last-install.json"_s);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(object).toJson());
    }
    // Returns a reference into the server's world, so a change made between two checks shows in
    // the next manifest. It relies on init() having inserted the beta release.
    sim::PlatformWorld::Release &release() { return m_sim.world().releases[u"beta"_s]; }

private slots:
    // Runs once before the tests; if it fails, Qt Test runs none of them, which spares a long row
    // of timeouts against a server that did not start.
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        QVERIFY2(m_sim.start(), qPrintable(m_sim.errorString()));
    }
    // Qt Test calls this before each test function and again before each data row, so nothing a
    // row changes here carries over to the next.
    void init() {
        // The rising number gives updates1, updates2 and so on in one temporary folder, so no row
        // finds the state or installer files of another.
        m_updateDir = m_dir.filePath(u"updates%1"_s.arg(++m_row));
        m_time = std::make_shared<ManualClockTime>();
        m_time->now = QDateTime::currentDateTimeUtc();
        // The function captures the shared pointer by value and so follows later changes of the
        // time. It must be set again for each row, because the line above made a new clock object
        // and some tests install a fixed one.
        m_sim.setClock([time = m_time] { return time->now; });
        m_saves = std::make_shared<int>(0);
        m_failSaves = std::make_shared<bool>(false);
        m_installer = std::make_shared<InstallerLog>();
        m_sim.world().releases.clear();
        // Sequence 3 is the baseline of the sequence tests: 2 counts as a rollback, 3 again is
        // accepted without being saved, and 4 is newer.
        m_sim.world().releases.insert(u"beta"_s, sim::PlatformWorld::Release{u"6.4.0"_s, {}, 3, false, u"notes"_s, 5000, 24});
        m_sim.script().clear();
        m_sim.clearRequests();
        // The key is set for the whole process, so this also undoes the swaps made by
        // disabledRuns() and refusals().
        UpdateSigningKey::setForTests(m_sim.signingPublicKey());
    }

    void disabledRuns_data() {
        QTest::addColumn<bool>("disabled");
        QTest::addColumn<bool>("placeholderKey");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("text");
        QTest::newRow("turned off") << true << false << u"linux-deb"_s
                                    << u"Automatic updates are turned off for this run."_s;
        QTest::newRow("placeholder key") << false << true << u"linux-deb"_s
                                         << u"Automatic updates are not configured in this build."_s;
        QTest::newRow("no platform") << false << false << QString()
                                     << u"Automatic updates are not available on this platform yet."_s;
    }
    void disabledRuns() {
        QFETCH(bool, disabled);
        QFETCH(bool, placeholderKey);
        QFETCH(QString, platform);
        QFETCH(QString, text);
        // Swapped before make(), because the disabled state and its text are checked as soon as
        // the controller exists.
        if (placeholderKey)
            UpdateSigningKey::setForTests(QByteArray(32, '\0'));
        UpdateCore::Options o = options(platform);
        o.disabled = disabled;
        const auto core = make(o);
        QCOMPARE(core->state(), UpdateCore::Disabled);
        QCOMPARE(core->statusText(), text);
        // The five calls after this must all be without effect: no signal, no saved state and no
        // request to the server.
        QSignalSpy states(core.get(), &UpdateCore::stateChanged);
        core->start();
        core->checkNow();
        core->installNow();
        core->restartNow();
        core->onTick();
        QCOMPARE(states.count(), 0);
        QCOMPARE(core->state(), UpdateCore::Disabled);
        QCOMPARE(*m_saves, 0);
        QVERIFY(m_sim.requests().isEmpty());
    }

    void notifyOnlyOffer() {
        const auto core = make(options());
        QCOMPARE(core->channel(), u"beta"_s);
        // The manifest address is the base URL, the channel and latest.json. The server sees this
        // same address as the path /phone/beta/latest.json, which the request checks in this class
        // use.
        QCOMPARE(core->manifestUrl(), m_sim.updateBaseUrl().toString() + u"/beta/latest.json"_s);
        QVERIFY(core->lastCheck().isEmpty());
        QSignalSpy states(core.get(), &UpdateCore::stateChanged);
        core->start();  // the first check after 0 ms
        // The retrying compare runs the event loop, which the delayed first check and its network
        // answer need.
        QTRY_COMPARE_WITH_TIMEOUT(core->state(), UpdateCore::NotifyOnly, 20000);
        QCOMPARE(core->statusText(), u"Version 6.4.0 is available."_s);
        QCOMPARE(core->availableVersion(), u"6.4.0"_s);
        QCOMPARE(core->releaseNotes(), u"notes"_s);
        QUrl package = m_sim.httpsUrl();
        package.setPath(m_sim.updatePackagePath(u"beta"_s));
        // The offer carries the address of the package so that it can be shown to the user; the
        // checks below prove that the controller did not fetch it.
        QCOMPARE(core->downloadUrl(), package.toString());
        QCOMPARE(core->progress(), 0.0);
        QVERIFY(!core->canInstall());
        // Written as every other day and time of the program (the pre-dial card's last call).
        QCOMPARE(core->lastCheck(), PreDialFields::shortStamp(m_time->now));
        QVERIFY(!core->newCallsBlocked());
        QCOMPARE(states.count(), 2);  // Checking, NotifyOnly
        // Nothing downloaded: no package request, no installer file.
        QVERIFY(m_sim.requestsTo(m_sim.updatePackagePath(u"beta"_s)).isEmpty());
        QVERIFY(QDir(m_updateDir).entryList({u"RururarEzov-update-*"_s}, QDir::Files).isEmpty());
        // The accepted sequence is stored per channel, as an object keyed by channel name.
        QCOMPARE(stateFile().value(u"highestSequence"_s).toObject().value(u"beta"_s).toInt(), 3);
        // installNow without a ready installer checks again.
        m_sim.clearRequests();
        core->installNow();
        // Waits for the request first and for the state second. The state was NotifyOnly before
        // installNow() as well, so the state alone would not prove that a new check took place.
        QTRY_COMPARE(m_sim.requestsTo(u"/phone/beta/latest.json"_s).size(), 1);
        QTRY_COMPARE(core->state(), UpdateCore::NotifyOnly);
    }

    void upToDate_data() {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("text");
        // Here the version stays at 6.4.0, newer than the running one, so the result can come only
        // from the missing platform entry.
        QTest::newRow("no entry") << u"solaris"_s << u"6.4.0"_s << u"No update for this platform on the beta channel."_s;
        QTest::newRow("same version") << u"linux-deb"_s << u"6.3.0"_s << u"RururarEzov is up to date."_s;
        QTest::newRow("older version") << u"linux-deb"_s << u"6.2.9"_s << u"RururarEzov is up to date."_s;
    }
    void upToDate() {
        QFETCH(QString, platform);
        QFETCH(QString, version);
        QFETCH(QString, text);
        const auto core = make(options());
        QVERIFY(settle(*core));
        QCOMPARE(core->availableVersion(), u"6.4.0"_s);
        // The next manifest offers nothing for this program: the offer goes.
        const auto other = make(options(platform));
        release().version = version;
        // The second controller was built after the first had saved sequence 3, so the changed
        // manifest comes with 4; a number below 3 would be refused as a rollback before its
        // content counted.
        release().sequence = 4;
        QVERIFY(settle(*other));
        QCOMPARE(other->state(), UpdateCore::UpToDate);
        QCOMPARE(other->statusText(), text);
        QVERIFY(other->availableVersion().isEmpty());
        QVERIFY(other->downloadUrl().isEmpty());
    }

    // The stored minimum only rises: 6.3.0 or nothing offered against a stored 6.4.0 leaves 6.4.0,
    // while 6.5.0 replaces it. Calls are blocked when the running 6.3.0 is below the result, so a
    // minimum of 6.3.0 itself does not block. The signal follows a change of the minimum, not of
    // the blocking: the row with 6.0.0 expects one signal although nothing becomes blocked.
    void minimumVersion_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("offered");
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("policySignals");
        QTest::addColumn<bool>("blocked");
        QTest::newRow("none") << QString() << QString() << QString() << 0 << false;
        QTest::newRow("first minimum, older than running") << QString() << u"6.0.0"_s << u"6.0.0"_s << 1 << false;
        QTest::newRow("lower keeps the stored") << u"6.4.0"_s << u"6.3.0"_s << u"6.4.0"_s << 0 << true;
        QTest::newRow("absent keeps the stored") << u"6.4.0"_s << QString() << u"6.4.0"_s << 0 << true;
        QTest::newRow("higher replaces") << u"6.4.0"_s << u"6.5.0"_s << u"6.5.0"_s << 1 << true;
        QTest::newRow("equal to running") << QString() << u"6.3.0"_s << u"6.3.0"_s << 1 << false;
    }
    void minimumVersion() {
        QFETCH(QString, stored);
        QFETCH(QString, offered);
        QFETCH(QString, result);
        QFETCH(int, policySignals);
        QFETCH(bool, blocked);
        if (!stored.isEmpty())
            writeStateFile("{\"minimumVersion\":\"" + stored.toLatin1() + "\"}");
        release().minimumVersion = offered;
        const auto core = make(options());
        // The stored minimum in these rows is 6.4.0, above the running 6.3.0, so the block must
        // hold from construction on, before any contact with the server.
        QCOMPARE(core->newCallsBlocked(), !stored.isEmpty());
        QSignalSpy policy(core.get(), &UpdateCore::callPolicyChanged);
        QVERIFY(settle(*core));
        QCOMPARE(core->state(), UpdateCore::NotifyOnly);
        QCOMPARE(core->minimumVersion(), result);
        QCOMPARE(policy.count(), policySignals);
        QCOMPARE(core->newCallsBlocked(), blocked);
        // The minimum must reach the disk as well, or a restart would lift the block.
        QCOMPARE(stateFile().value(u"minimumVersion"_s).toString(), result);
    }

    // A running version that cannot be compared is treated as too old once a minimum is known.
    // Without a stored minimum even such a version may place calls.
    void unreadableRunningVersionBlocks() {
        writeStateFile("{\"minimumVersion\":\"6.0.0\"}");
        UpdateCore::Options o = options();
        o.currentVersion = u"dev"_s;
        QVERIFY(make(o)->newCallsBlocked());
        o.currentVersion = u"6.0.0"_s;
        QVERIFY(!make(o)->newCallsBlocked());
        // Removing the folder removes the stored minimum, so the last controller starts with no
        // policy at all.
        QDir(m_updateDir).removeRecursively();
        o.currentVersion = u"dev"_s;
        QVERIFY(!make(o)->newCallsBlocked());
    }

    void sequenceSavesOnlyWhenNewer() {
        const auto core = make(options());
        QVERIFY(settle(*core));
        QCOMPARE(*m_saves, 2);  // the check time, then the new sequence
        QVERIFY(settle(*core));
        QCOMPARE(*m_saves, 3);  // the check time only: the same sequence again
        release().sequence = 4;
        QVERIFY(settle(*core));
        // Counts on from 3: one save for the check time and one for sequence 4.
        QCOMPARE(*m_saves, 5);
        QCOMPARE(stateFile().value(u"highestSequence"_s).toObject().value(u"beta"_s).toInt(), 4);
    }

    void refusals_data() {
        QTest::addColumn<int>("kind");  // 0 rollback, 1 wrong key, 2 server error, 3 expired, 4 unsaved
        QTest::addColumn<QString>("prefix");
        QTest::newRow("rollback") << 0
                                  << u"The update information was rejected: manifest sequence 2 is older than the "
                                     "accepted sequence 3 (rollback)"_s;
        QTest::newRow("wrong key") << 1
                                   << u"The update information was rejected: signature verification failed "
                                      "(tampered or wrong key)"_s;
        // The tail of this text and of the expiry text varies, so only the beginning is compared.
        // A failed request is worded as a failed check, not as rejected information, because no
        // manifest arrived that could be rejected.
        QTest::newRow("server error") << 2 << u"Could not check for updates: "_s;
        QTest::newRow("expired") << 3 << u"The update information was rejected: manifest expired at "_s;
        QTest::newRow("state file not writable")
            << 4
            << u"The update information could not be saved, so it was not used. Check that the update folder is "
               "writable."_s;
    }
    void refusals() {
        QFETCH(int, kind);
        QFETCH(QString, prefix);
        const auto core = make(options());
        // The first check must succeed: it leaves an offer of 6.4.0 and the accepted sequence 3,
        // against which the second check is judged.
        QVERIFY(settle(*core));
        QCOMPARE(core->state(), UpdateCore::NotifyOnly);
        // The other kinds get sequence 4, so that a rollback cannot be the reason for their
        // refusal.
        release().sequence = kind == 0 ? 2 : 4;
        // The server goes on signing with its own key while the controller now expects that of a
        // fresh signer. The swap works on an existing controller, so the key is looked up again
        // for the check.
        if (kind == 1)
            UpdateSigningKey::setForTests(sim::SimSigner().publicKey());
        if (kind == 2)
            m_sim.script().next("GET", u"/phone/beta/latest.json"_s, sim::SimAnswer::error(503, u"busy"_s));
        if (kind == 3)
            m_time->now = m_time->now.addDays(3);  // the server signed yesterday's manifest
        // With T as the starting time, the controller now stands at T plus 3 days and the server
        // at T plus 1 day, so the manifest is signed two days before the controller's present. The
        // fixed value replaces the shared clock, which would have moved the server along.
        if (kind == 3)
            m_sim.setClock([now = m_time->now.addDays(-2)] { return now; });
        // Set only now, because the first check had to save its state normally.
        if (kind == 4)
            *m_failSaves = true;
        QVERIFY(settle(*core));
        QCOMPARE(core->state(), UpdateCore::Error);
        QVERIFY2(core->statusText().startsWith(prefix), qPrintable(core->statusText()));
        // A refused or failed check keeps the offer; an unsaved one drops it.
        QCOMPARE(core->availableVersion(), kind == 4 ? QString() : u"6.4.0"_s);
        if (kind != 4)
            QCOMPARE(stateFile().value(u"highestSequence"_s).toObject().value(u"beta"_s).toInt(), 3);
    }

    // The interval is 21600 seconds, six hours, and the limit itself counts as reached. With age
    // -1 the clock goes back one second, which puts the last check in the future; that makes a
    // check due at once instead of holding it back until the clock catches up.
    void tickTiming_data() {
        QTest::addColumn<qint64>("age");
        QTest::addColumn<bool>("checks");
        QTest::newRow("interval reached") << qint64(21600) << true;
        QTest::newRow("one second early") << qint64(21599) << false;
        QTest::newRow("last check in the future") << qint64(-1) << true;
    }
    void tickTiming() {
        QFETCH(qint64, age);
        QFETCH(bool, checks);
        UpdateCore::Options o = options();
        // The delay of an hour keeps the check that start() plans out of this test, so the
        // requests counted at the end come from onTick() alone.
        o.firstCheckDelayMs = 3600000;
        const auto core = make(o);
        core->onTick();  // not started: nothing
        QVERIFY(m_sim.requests().isEmpty());
        core->start();
        QVERIFY(settle(*core));
        m_sim.clearRequests();
        m_time->now = m_time->now.addSecs(age);
        core->onTick();
        if (checks) {
            // Compared without running the event loop, so onTick() must have begun the check
            // before it returned.
            QCOMPARE(core->state(), UpdateCore::Checking);
            QTRY_COMPARE(core->state(), UpdateCore::NotifyOnly);
        } else {
            QCOMPARE(core->state(), UpdateCore::NotifyOnly);
        }
        QCOMPARE(m_sim.requestsTo(u"/phone/beta/latest.json"_s).size(), checks ? 1 : 0);
    }

    void channel() {
        // The stable release has sequence 1, below the 3 already accepted on beta. It is still
        // offered later in this test, because sequences are compared within a channel only.
        m_sim.world().releases.insert(u"stable"_s, sim::PlatformWorld::Release{u"6.3.5"_s, {}, 1, false, {}, 5000, 24});
        const auto core = make(options());
        core->start();
        QTRY_COMPARE_WITH_TIMEOUT(core->state(), UpdateCore::NotifyOnly, 20000);
        QSignalSpy channels(core.get(), &UpdateCore::channelChanged);
        // None of these three calls may change anything: the first differs from a known channel in
        // case, the second names no known channel and the third is the channel already in use.
        core->setChannel(u"Stable"_s);
        core->setChannel(u"alpha"_s);
        core->setChannel(u"beta"_s);
        QCOMPARE(channels.count(), 0);
        QCOMPARE(core->availableVersion(), u"6.4.0"_s);
        core->setChannel(u"stable"_s);
        QCOMPARE(channels.count(), 1);
        QCOMPARE(core->channel(), u"stable"_s);
        QCOMPARE(core->state(), UpdateCore::Checking);  // started: at once
        QVERIFY(core->availableVersion().isEmpty());
        // The choice is on disk while the new check is still running, so it does not depend on the
        // server's answer.
        QCOMPARE(stateFile().value(u"channel"_s).toString(), u"stable"_s);
        QTRY_COMPARE(core->state(), UpdateCore::NotifyOnly);
        QCOMPARE(core->availableVersion(), u"6.3.5"_s);
        // The stored channel wins over the build's at the next start.
        QCOMPARE(make(options())->channel(), u"stable"_s);
    }

    void supersededCheckIsIgnored() {
        m_sim.world().releases.insert(u"stable"_s, sim::PlatformWorld::Release{u"6.3.5"_s, {}, 1, false, {}, 5000, 24});
        // The delay of 1500 ms is shorter than the wait of 2000 ms near the end, so a late beta
        // answer would fall inside the time observed.
        m_sim.script().delay("GET", u"/phone/beta/latest.json"_s, 1500);
        const auto core = make(options());
        core->checkNow();
        // The channel is changed only after the request has reached the server; otherwise there
        // might be no running check to supersede.
        QTRY_COMPARE(m_sim.requestsTo(u"/phone/beta/latest.json"_s).size(), 1);
        core->setChannel(u"stable"_s);  // not started: no check of its own
        QCOMPARE(core->state(), UpdateCore::Idle);
        QVERIFY(settle(*core));
        QCOMPARE(core->availableVersion(), u"6.3.5"_s);
        // However long the beta answer takes, it changes nothing (the fetch was cancelled).
        QTest::qWait(2000);
        QCOMPARE(core->availableVersion(), u"6.3.5"_s);
        QCOMPARE(core->state(), UpdateCore::NotifyOnly);
    }

    void installWithCountdown() {
        UpdateCore::Options o = options();
        o.countdownSeconds = 3;
        const auto core = make(o, true);
        // Needed because a new controller assumes a call until told otherwise; without this line
        // the check would end in WaitingForCall.
        core->setCallActive(false);
        QVERIFY(settle(*core));
        QCOMPARE(core->state(), UpdateCore::ReadyToInstall);
        QCOMPARE(core->statusText(), u"Version 6.4.0 is ready."_s);
        QCOMPARE(core->progress(), 1.0);
        QVERIFY(core->canInstall());
        QVERIFY(QFile::exists(installerFile()));

        // A call during the countdown stops it; its end starts it again from the full length.
        QList<int> steps;
        // Reads the value inside the handler, so the list holds the countdown as it was at each
        // signal.
        connect(core.get(), &UpdateCore::countdownChanged, this, [&steps, &core] { steps << core->countdown(); });
        QSignalSpy quit(core.get(), &UpdateCore::quitRequested);
        core->installNow();
        // No event loop runs between here and the wait for quit, so the 1 ms steps cannot move the
        // countdown during these compares.
        QCOMPARE(core->countdown(), 3);
        core->setCallActive(true);
        QCOMPARE(core->countdown(), -1);
        QCOMPARE(core->state(), UpdateCore::WaitingForCall);
        QCOMPARE(core->statusText(), u"Version 6.4.0 is ready. It will install after the call."_s);
        core->setCallActive(false);
        QCOMPARE(core->countdown(), 3);
        QCOMPARE(core->statusText(), u"Version 6.4.0 is ready. RururarEzov will restart to install it."_s);
        QVERIFY(quit.wait(20000));
        QCOMPARE(core->state(), UpdateCore::Installing);
        // 3 is the start by installNow(), -1 the stop by the call and the second 3 the fresh start
        // after it; then 2, 1 and 0 run down, and -1 marks that no countdown is running any more
        // once the launch begins.
        QCOMPARE(steps, (QList<int>{3, -1, 3, 2, 1, 0, -1}));
        QCOMPARE(m_installer->launches.size(), 1);
        QVERIFY(m_installer->launches.first().startsWith(installerFile() + u" 6.4.0 "_s));
        const QJsonObject state = stateFile();
        // The attempt is written before the program quits, so the next start can compare it with
        // its own version and tell whether the update arrived.
        QCOMPARE(state.value(u"attemptedVersion"_s).toString(), u"6.4.0"_s);
        QVERIFY(!state.value(u"attemptedAtUtc"_s).toString().isEmpty());
    }

    // What the end of a call does with an offer waiting for it, and what the controller says of
    // it: an offer that reached a call unasked is only offered when the call ends, and nothing
    // promises an install; asked for (Install now before or during the call) or critical, it
    // installs after the call, and says so.
    void waitingForCallNamesTheChoice_data() {
        QTest::addColumn<bool>("critical");
        QTest::addColumn<bool>("callAtOffer");
        QTest::addColumn<bool>("installNow");
        QTest::addColumn<bool>("installs");
        QTest::newRow("offered during a call, unasked") << false << true << false << false;
        QTest::newRow("Install now during the call") << false << true << true << true;
        QTest::newRow("Install now, then a call") << false << false << true << true;
        QTest::newRow("critical, during a call") << true << true << false << true;
    }
    void waitingForCallNamesTheChoice() {
        QFETCH(bool, critical);
        QFETCH(bool, callAtOffer);
        QFETCH(bool, installNow);
        QFETCH(bool, installs);
        release().critical = critical;
        UpdateCore::Options o = options();
        o.countdownSeconds = 3;
        o.countdownStepMs = 60000;  // the countdown is seen, not run out
        const auto core = make(o, true);
        // Decides whether the offer arrives during a call or in quiet.
        core->setCallActive(callAtOffer);
        QVERIFY(settle(*core));
        // In the row without a call this starts the countdown, which the next call then
        // interrupts; in the row with a call it only records the wish to install.
        if (installNow)
            core->installNow();
        // Where a call was already active this repeats the same value, so the four rows meet here
        // in the same state.
        core->setCallActive(true);
        QCOMPARE(core->state(), UpdateCore::WaitingForCall);
        QCOMPARE(core->installsAfterCall(), installs);
        QCOMPARE(core->statusText(), installs ? u"Version 6.4.0 is ready. It will install after the call."_s
                                              : u"Version 6.4.0 is ready. You can install it after the call."_s);

        core->setCallActive(false);
        // The promise holds only while waiting. When the call ends it is used up: either the
        // countdown has taken over or the offer simply stands.
        QVERIFY(!core->installsAfterCall());
        QCOMPARE(core->state(), UpdateCore::ReadyToInstall);
        QCOMPARE(core->countdown(), installs ? 3 : -1);
        if (!installs)
            QCOMPARE(core->statusText(), u"Version 6.4.0 is ready."_s);
        QVERIFY(m_installer->launches.isEmpty());
    }

    void restartNowLaunchesAtOnce() {
        const auto core = make(options(), true);
        core->setCallActive(false);
        QVERIFY(settle(*core));
        QSignalSpy quit(core.get(), &UpdateCore::quitRequested);
        // Skips the countdown: when the call returns the installer has been launched and the quit
        // signal sent, so nothing is waited for here.
        core->restartNow();
        QCOMPARE(core->state(), UpdateCore::Installing);
        QCOMPARE(core->countdown(), -1);
        QCOMPARE(quit.count(), 1);
    }

    void launchChecksTheFileAgain() {
        const auto core = make(options(), true);
        core->setCallActive(false);
        QVERIFY(settle(*core));
        {
            // The inner block closes the file, so the new content is on disk before the controller
            // reads it.
            QFile file(installerFile());
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("replaced");
        }
        core->restartNow();
        QCOMPARE(core->state(), UpdateCore::Error);
        QCOMPARE(core->statusText(), u"The downloaded update failed verification and was deleted."_s);
        QVERIFY(!QFile::exists(installerFile()));
        QVERIFY(m_installer->launches.isEmpty());
        // The check of the file comes before the attempt is recorded. Otherwise the next start
        // would report a failed install that never began.
        QVERIFY(stateFile().value(u"attemptedVersion"_s).toString().isEmpty());
    }

    void refusedLaunchForgetsTheAttempt() {
        m_installer->launchSucceeds = false;
        const auto core = make(options(), true);
        core->setCallActive(false);
        QVERIFY(settle(*core));
        core->restartNow();
        QCOMPARE(core->state(), UpdateCore::Error);
        QCOMPARE(core->statusText(), u"Could not start the installer: no elevation"_s);
        // The stored attempt must be gone after a refused launch, or the next start would report
        // version 6.4.0 as not installed.
        QVERIFY(stateFile().value(u"attemptedVersion"_s).toString().isEmpty());
        QVERIFY(QFile::exists(installerFile()));  // kept for a later try
    }

    void existingInstallerIsUsed() {
        const auto first = make(options(), true);
        QVERIFY(settle(*first));  // a call counts until told otherwise: waits
        QCOMPARE(first->state(), UpdateCore::WaitingForCall);
        // Drops the first controller's download from the list, so a package request found later
        // could come only from the second. The file lies in the folder both share, under a name
        // taken from its digest.
        m_sim.clearRequests();
        const auto second = make(options(), true);
        second->setCallActive(false);
        QVERIFY(settle(*second));
        QCOMPARE(second->state(), UpdateCore::ReadyToInstall);
        QVERIFY(m_sim.requestsTo(m_sim.updatePackagePath(u"beta"_s)).isEmpty());
    }

    void adminInstallerWaitsForTheUser() {
        m_installer->needsConsent = true;
        const auto core = make(options(), true);
        core->setCallActive(false);
        QVERIFY(core->needsAdmin());
        QVERIFY(settle(*core));
        QCOMPARE(core->statusText(), u"Version 6.4.0 is ready. Installing it needs administrator approval."_s);
        // Being ready must not bring up the approval on its own; only the user's restartNow()
        // below leads to the launch.
        QVERIFY(m_installer->launches.isEmpty());
        core->restartNow();
        QCOMPARE(m_installer->launches.size(), 1);
    }

    void postponeAndReturn() {
        const auto core = make(options(), true);
        core->setCallActive(false);
        // Ticks do nothing before start(), and this test needs them to bring the offer back.
        core->start();
        QTRY_COMPARE_WITH_TIMEOUT(core->state(), UpdateCore::ReadyToInstall, 20000);
        core->postpone();
        QCOMPARE(core->state(), UpdateCore::Deferred);
        QCOMPARE(core->statusText(), u"Version 6.4.0 will be offered again at the next check."_s);
        // One second short of the interval of 21600 seconds; the single second added later
        // completes it.
        m_time->now = m_time->now.addSecs(21599);
        core->onTick();
        QCOMPARE(core->state(), UpdateCore::Deferred);
        m_time->now = m_time->now.addSecs(1);
        core->onTick();
        // Compared right after onTick(), without waiting for the server, so the offer returns from
        // what the controller already holds.
        QCOMPARE(core->state(), UpdateCore::ReadyToInstall);
        QCOMPARE(core->statusText(), u"Version 6.4.0 is ready."_s);
        // Waiting for a call, postponing does nothing.
        core->setCallActive(true);
        core->installNow();
        QCOMPARE(core->state(), UpdateCore::WaitingForCall);
        core->postpone();
        QCOMPARE(core->state(), UpdateCore::WaitingForCall);
    }

    void tonight() {
        // A fixed zone makes the 22:00 limit independent of the zone of the machine that runs the
        // test.
        m_time->zone = QTimeZone("Europe/Berlin");
        // 21:59:30 in Berlin (winter: UTC+1).
        m_time->now = QDateTime(QDate(2025, 1, 31), QTime(20, 59, 30), Qt::UTC);
        // The server signs at 20:00 UTC, just under an hour before the controller's time. With the
        // real date the manifest would not fit the clock set above.
        m_sim.setClock([] { return QDateTime(QDate(2025, 1, 31), QTime(20, 0), Qt::UTC); });
        const auto core = make(options(), true);
        core->setCallActive(false);
        QVERIFY(settle(*core));
        QCOMPARE(core->state(), UpdateCore::ReadyToInstall);
        core->scheduleTonight();
        QVERIFY(core->tonightScheduled());
        QCOMPARE(core->statusText(), u"Version 6.4.0 will install tonight after 22:00."_s);
        // The deadline passes during a call.
        core->setCallActive(true);
        // 21:59:30 plus 31 seconds is 22:00:01 in Berlin, one second past the limit.
        m_time->now = m_time->now.addSecs(31);
        core->checkTonightDeadline();
        // The plan is used up once the deadline has passed and turns into waiting for the call;
        // the status text still differs from that of a plain Install now.
        QVERIFY(!core->tonightScheduled());
        QCOMPARE(core->state(), UpdateCore::WaitingForCall);
        QCOMPARE(core->statusText(), u"Version 6.4.0 will install after your call."_s);
        QSignalSpy quit(core.get(), &UpdateCore::quitRequested);
        core->setCallActive(false);
        // These options leave the countdown length at its default, so only its being under way is
        // checked, not its value.
        QVERIFY(core->countdown() > 0);
        QVERIFY(quit.wait(20000));
    }

    void failedAttempt_data() {
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QString>("attemptedAt");
        QTest::addColumn<QString>("text");
        const QString at = u"2025-01-31T08:00:00Z"_s;
        const QString unknown = u"the update did not complete and no installer result was recorded"_s;
        // Builds a finished record for 6.5.0, dated one minute after the attempt. Keys in extra
        // replace those of the base record, so a row names only what differs. The time has seven
        // decimal digits, which the reader must cope with.
        const auto done = [](const QJsonObject &extra) {
            QJsonObject record{{u"version"_s, u"6.5.0"_s}, {u"phase"_s, u"done"_s},
                               {u"at"_s, u"2025-01-31T08:01:00.1234567Z"_s}};
            for (auto it = extra.begin(); it != extra.end(); ++it)
                record.insert(it.key(), it.value());
            return record;
        };
        QTest::newRow("empty") << QJsonObject() << at << unknown;
        // The record is an hour older than the attempt, so it belongs to an earlier run, and its
        // outcome must not be used to explain this one.
        QTest::newRow("older record") << done({{u"at"_s, u"2025-01-31T07:00:00Z"_s}, {u"outcome"_s, u"installed"_s}})
                                      << at << unknown;
        QTest::newRow("other version") << done({{u"version"_s, u"6.4.0"_s}}) << at << unknown;
        // Without an attempt time there is nothing to compare the record's age with, so even a
        // record from 2020 is used as long as the version matches.
        QTest::newRow("no attempt time") << done({{u"at"_s, u"2020-01-01T00:00:00Z"_s}, {u"outcome"_s, u"installed"_s}})
                                         << QString()
                                         << u"the installer reported success, but this build still reports an older version"_s;
        QTest::newRow("waiting") << done({{u"phase"_s, u"waiting"_s}}) << at
                                 << u"the install helper stopped while waiting for RururarEzov to close, so the "
                                    "installer did not run"_s;
        QTest::newRow("started") << done({{u"phase"_s, u"started"_s}}) << at
                                 << u"the installer may have run, but no installer result was recorded"_s;
        QTest::newRow("other phase") << done({{u"phase"_s, u""_s}}) << at << unknown;
        QTest::newRow("not installed, codes")
            << done({{u"outcome"_s, u"not-installed"_s}, {u"note"_s, u""_s},
                     {u"attempts"_s, QJsonArray{QJsonObject{{u"exitCode"_s, 1603}}, QJsonObject{{u"exitCode"_s, 0}}}}})
            << at
            << u"the installer made no changes; another RururarEzov window may have been open; installer exit codes: "
               "1603, 0"_s;
        // An exit code that is a string, or is absent, is shown as a question mark; the number 2.5
        // is not a whole number and comes out as 0. That gives "?, ?, 0", followed by the note.
        QTest::newRow("odd codes and a note")
            << done({{u"outcome"_s, u"installer-timeout"_s}, {u"note"_s, u"left running"_s},
                     {u"attempts"_s, QJsonArray{QJsonObject{{u"exitCode"_s, u"1"_s}}, QJsonObject(),
                                                QJsonObject{{u"exitCode"_s, 2.5}}}}})
            << at
            << u"the installer did not finish in time and may still be running; its copy was kept, so let it finish "
               "before installing again; installer exit codes: ?, ?, 0; left running"_s;
        // A value that is not an array is passed over, so the text ends without a list of exit
        // codes.
        QTest::newRow("attempts not an array") << done({{u"outcome"_s, u"elevation-declined"_s}, {u"attempts"_s, 5}})
                                               << at << u"administrator approval was declined"_s;
        // Outcome words are matched with their case, so this one is not recognised and is shown as
        // it stands.
        QTest::newRow("capital word") << done({{u"outcome"_s, u"Installed"_s}}) << at
                                      << u"installer result: Installed"_s;
        // The record bears exactly the time of the attempt. Only an older record is ignored, so an
        // equal time, possible when times are kept in whole seconds, still counts.
        QTest::newRow("no outcome, whole seconds") << done({{u"at"_s, u"2025-01-31T08:00:00Z"_s}}) << at
                                                   << u"installer result: unknown"_s;
    }
    void failedAttempt() {
        QFETCH(QJsonObject, record);
        QFETCH(QString, attemptedAt);
        QFETCH(QString, text);
        writeStateFile("{\"attemptedVersion\":\"6.5.0\",\"attemptedAtUtc\":\"" + attemptedAt.toLatin1() + "\"}");
        // For the empty row no file is written at all, so that row also covers a missing record.
        if (!record.isEmpty())
            writeLastInstall(record);
        const auto core = make(options(), true);
        // The failure is reported straight from construction, before start() or any check.
        QCOMPARE(core->state(), UpdateCore::Error);
        QCOMPARE(core->statusText(),
                 u"Version 6.5.0 did not install (%1). It will not be retried automatically."_s.arg(text));
        // The description alone must match the part in brackets of the status text above.
        QCOMPARE(core->describeFailedAttempt(record), text);
        // The attempt stays for the next start.
        QCOMPARE(stateFile().value(u"attemptedVersion"_s).toString(), u"6.5.0"_s);
    }

    // The attempted version equals the running 6.3.0, so the update has arrived: building the
    // controller clears the attempt and deletes the leftover installer, and no error is shown.
    void arrivedAttemptIsForgotten() {
        writeStateFile("{\"attemptedVersion\":\"6.3.0\",\"attemptedAtUtc\":\"2025-01-31T08:00:00Z\"}");
        QDir().mkpath(m_updateDir);
        QFile stale(m_updateDir + u"/RururarEzov-update-0123456789abcdef.exe"_s);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.close();
        const auto core = make(options(), true);
        QCOMPARE(core->state(), UpdateCore::Idle);
        QVERIFY(!stateFile().contains(u"attemptedVersion"_s));
        QVERIFY(!QFile::exists(stale.fileName()));
    }

    void failedVersionOfferedAgain() {
        release().version = u"6.5.0"_s;
        writeStateFile("{\"attemptedVersion\":\"6.5.0\",\"attemptedAtUtc\":\"2025-01-31T08:00:00Z\"}");
        UpdateCore::Options o = options();
        // With a length of 0 installNow() launches before it returns, which lets the last two
        // compares do without waiting.
        o.countdownSeconds = 0;
        const auto core = make(o, true);
        core->setCallActive(false);
        QVERIFY(settle(*core));
        // The check succeeded and found the same version again, yet the earlier failure stays on
        // show and nothing starts by itself, which prevents an endless round of failing installs.
        QCOMPARE(core->state(), UpdateCore::Error);
        QVERIFY(core->statusText().startsWith(u"Version 6.5.0 did not install ("_s));
        QVERIFY(m_installer->launches.isEmpty());
        QSignalSpy quit(core.get(), &UpdateCore::quitRequested);
        core->installNow();  // the user asks: installs (no countdown here)
        QCOMPARE(m_installer->launches.size(), 1);
        QCOMPARE(quit.count(), 1);
    }

    void installerFiles() {
        const auto core = make(options());
        // 16 plus 48 characters make the 64 hex digits of a SHA-256; only the first 16 may appear
        // in the file name.
        const QByteArray digest = "0123456789abcdef" + QByteArray(48, 'e');
        QCOMPARE(core->installerPathFor(digest), m_updateDir + u"/RururarEzov-update-0123456789abcdef.exe"_s);
        UpdateCore::Options mac = options(u"macos-universal"_s);
        QCOMPARE(make(mac)->installerPathFor(digest), m_updateDir + u"/RururarEzov-update-0123456789abcdef.dmg"_s);
        QDir().mkpath(m_updateDir);
        const QString path = m_updateDir + u"/file"_s;
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("abc");
        // Closed before hashing, so that the three bytes are on disk and not in the buffer.
        file.close();
        const QByteArray sha = QCryptographicHash::hash("abc", QCryptographicHash::Sha256).toHex();
        QVERIFY(core->verifyFileHash(path, sha));
        // The hex digits are compared without regard to case.
        QVERIFY(core->verifyFileHash(path, sha.toUpper()));
        // A missing digest must count as a mismatch, and so must a file that does not exist, as
        // the next line checks.
        QVERIFY(!core->verifyFileHash(path, QByteArray()));
        QVERIFY(!core->verifyFileHash(path + u"x"_s, sha));
    }
};

// Supplies main() and runs the private slots. The class with Q_OBJECT lives in this source file,
// so the generated moc code has to be included after it.
QTEST_MAIN(TestUpdateCore)
#include "tst_UpdateCore.moc"
