/*
 * Runs the voicemail service on a simulated call engine and plain files, and judges it by the
 * state maps it publishes, the journals on disk and the state of the calls. init() builds a new
 * engine and service for each test, and the sink copies each map into m_state, from which the
 * helpers take the scope key and selected message for their next request. Two clocks matter: the
 * engine's, advanced through TestControl, moves playback and recorded length, while the service's
 * own, replaceable with setClockForTest(), moves deadlines and elapsed time. turn() is the usual
 * step: engine, queued Qt events, then one service tick.
 */
#include "WavFixture.h"
#include "tests/support/SimulatedCallBench.h"

#include "model/voicemail/Service.h"

#include "sdk/AccountParams.h"
#include "sdk/Address.h"
#include "sdk/CallLog.h"
#include "sdk/Config.h"
#include "sdk/TestControl.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using Voicemail::Service;

namespace {
// Plain-file hooks: the service's own rules are under test, not the encryption.
struct ServiceHooks {
    bool refuseJournal = false;
    bool refuseWrites = false;   // every write fails
    bool unreadableRecordings = false; // staging files of recordings cannot be read back
    // A negative value sets no limit. With 2, the first two journal writes pass and later ones
    // fail until a test puts -1 back; writes outside the outcomes folder do not count.
    int journalWritesLeft = -1; // refuse journal writes once this reaches 0
    // The lambdas read the fields at each call through this, so a test can switch a failure on or
    // off while the service is running.
    Voicemail::StorageIo io() {
        return {[this](const QString &path) {
                    // The failure comes as an exception, unlike a missing file, which reads as an
                    // empty array. The service has to turn both into a refusal.
                    if (unreadableRecordings && path.endsWith(u".recording.wav"_s))
                        throw std::runtime_error("unreadable");
                    QFile file(path);
                    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
                },
                [this](const QString &path, const QByteArray &bytes) {
                    if (refuseWrites)
                        return false;
                    // Tested before the counter goes down: with 1 left this write still passes and
                    // the next is refused. In the opposite order the last permitted write would
                    // fail.
                    if (path.contains(u"/outcomes/"_s) && (refuseJournal || journalWritesLeft == 0))
                        return false;
                    if (path.contains(u"/outcomes/"_s) && journalWritesLeft > 0)
                        --journalWritesLeft;
                    QFile file(path);
                    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
                },
                [] { return true; }};
    }
};
const QString kOrg = u"org-7"_s;
} // namespace

class TestVoicemailService : public QObject {
    Q_OBJECT
    QTemporaryDir m_tmp;
    // Declared before the service and so destroyed after it, because the service's storage hooks
    // point into this object.
    ServiceHooks m_hooks;
    std::unique_ptr<SimulatedCallBench> m_bench;
    std::unique_ptr<Service> m_service;
    // The last map the service published. It stays as it was when the service falls silent, so a
    // test that expects silence clears it first.
    QVariantMap m_state;
    // One entry per status callback, the busy flag as 1 or 0 and then the text, for example "1
    // Playing voicemail".
    QStringList m_observed;
    QList<bool> m_previewFlags; // "previewing" of every published map, in order
    // Not reset by init(), so it is only meaningful as a difference between two readings within
    // one test.
    int m_publishes = 0;

    QString root() const { return m_tmp.path() + u"/voicemail"_s; }
    // Changes the configuration and nothing else. The service has to be made to look, by
    // setRole(), a command, a tick or a provisioning event, before the map follows.
    void configure(const QString &management = u"agents"_s, const char *campaigns = "a,b") {
        auto config = m_bench->core->getConfig();
        config->setBool("voicemail_drop", "enabled", true);
        config->setString("voicemail_drop", "organization_id", kOrg.toStdString());
        config->setString("voicemail_drop", "campaign_ids", campaigns);
        config->setString("voicemail_drop", "management", management.toStdString());
    }
    QString aliceKey() const { return Service::identityKey(u"alice"_s, u"example.org"_s); }
    // A campaign with one 1-second message selected.
    void readyToDrop(int seconds = 1) {
        // The order counts: the role opens the account, the campaign command picks the scope, and
        // only then does the map hold the scope key that the import must present. An agent may
        // import here because configure() sets management to "agents".
        configure();
        m_service->setRole(aliceKey(), u"agent"_s, true);
        m_service->command(u"campaign"_s, u"b"_s, 0);
        // Stores the tone in slot 2. It is the first message of the campaign and becomes the
        // selected one, which drop() relies on.
        m_service->command(u"importBytes"_s,
                           QVariantMap{{u"wav"_s, WavFixture::wav(1, 16000, WavFixture::tone(1, 16000, 16000 * seconds, 400))},
                                       {u"scopeKey"_s, m_state.value(u"scopeKey"_s)}},
                           2);
        // A QCOMPARE that fails inside a helper leaves only the helper; the calling test is marked
        // as failed but runs on.
        QCOMPARE(m_state.value(u"error"_s).toString(), QString());
        QCOMPARE(m_state.value(u"recordings"_s).toList().size(), 1);
    }
    std::shared_ptr<tavrel::Call> liveCall(const std::string &user = "bob") {
        // The answering party has to exist before the call is placed. The loop is bounded, so a
        // call that does not reach StreamsRunning is returned as it is and fails the caller's
        // checks rather than hanging the test.
        m_bench->answeringParty(user);
        auto call = m_bench->callTo(user);
        for (int i = 0; i < 5 && call->getState() != tavrel::Call::State::StreamsRunning; ++i)
            m_bench->core->iterate();
        return call;
    }
    // Asks for a drop with the scope key and selection of the latest map, as a user interface
    // would. The function ok lets the caller refuse; the "caller refuses" row of refusedRequests()
    // returns false from it.
    bool drop(const std::shared_ptr<tavrel::Call> &call, const QString &ref, std::function<bool()> ok = [] { return true; }) {
        return m_service->request(call, ref, m_state.value(u"scopeKey"_s).toString(),
                                  m_state.value(u"selected"_s).toString(), ok);
    }
    // An empty map means that the service holds no entry for this reference, either because none
    // was made or because it has been cleared.
    QVariantMap callState(const QString &ref) const {
        return m_state.value(u"calls"_s).toMap().value(ref).toMap();
    }
    // The engine runs first, so that it can raise the end of a file or call. The queued events
    // then reach the service's side, and the tick comes last and sees both.
    void turn(int64_t ms = 0) {
        if (ms)
            tavrel::TestControl::advanceClock(m_bench->core, ms);
        m_bench->core->iterate();
        QCoreApplication::processEvents(); // the port's queued events
        m_service->tickForTest();
    }
    // Another line of the core, not the default; it does not register.
    std::shared_ptr<tavrel::Account> addLine(const std::string &user) {
        auto params = m_bench->core->createAccountParams();
        params->setIdentityAddress(tavrel::Address::parse("sip:" + user + "@example.org"));
        params->enableRegister(false);
        auto account = m_bench->core->createAccount(params);
        m_bench->core->addAccount(account);
        return account;
    }
    // Provisioning loaded the configuration again; its event reaches the listeners in the turn.
    void provisioned() {
        tavrel::TestControl::injectConfiguringStatus(m_bench->core, tavrel::ConfiguringState::Successful, "");
        m_bench->core->iterate();
    }
    QString previewFile() const { return root() + u"/preview.wav"_s; }
    QByteArray halfSecondTone() const { return WavFixture::wav(1, 16000, WavFixture::tone(1, 16000, 8000, 400)); }
    // The staging files of recordings anywhere under the voicemail folder.
    QStringList stagingFiles() const {
        QStringList out;
        // The star at the end also catches names with something appended to the recording suffix,
        // so an interrupted write would be noticed too.
        QDirIterator it(root(), {u"*.recording.wav*"_s}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            out << it.next();
        return out;
    }
    QVariantMap recordingInSlot(int slot) const {
        for (const QVariant &r : m_state.value(u"recordings"_s).toList())
            if (r.toMap().value(u"slot"_s).toInt() == slot)
                return r.toMap();
        return {};
    }
    // Records for the given engine time into the slot and stops; the map after the stop.
    void recordFor(int slot, int64_t ms) {
        m_service->command(u"record"_s, QVariant(), slot);
        QCOMPARE(m_state.value(u"error"_s).toString(), QString());
        QVERIFY(m_state.value(u"recording"_s).toBool());
        tavrel::TestControl::advanceClock(m_bench->core, ms);
        m_bench->core->iterate();
        m_service->command(u"stop"_s, QVariant(), 0);
    }
    // Tokens are random, so the order of the list says nothing about time. Tests that read
    // value(0) get an empty object when no journal exists, and the comparison fails instead of
    // reading past the end.
    QList<QJsonObject> journals() const {
        QList<QJsonObject> out;
        const QDir dir(root() + u"/outcomes"_s);
        for (const QString &name : dir.entryList({u"*.json"_s}, QDir::Files)) {
            QFile f(dir.filePath(name));
            if (f.open(QIODevice::ReadOnly))
                out << QJsonDocument::fromJson(f.readAll()).object();
        }
        return out;
    }

private slots:
    // The temporary folder is shared by all tests of the class, so the voicemail folder is emptied
    // before the new service can read what an earlier test stored.
    void init() {
        m_hooks = ServiceHooks();
        m_state.clear();
        m_observed.clear();
        QDir(root()).removeRecursively();
        m_bench = std::make_unique<SimulatedCallBench>();
        m_service = std::make_unique<Service>(m_bench->core, root(), m_hooks.io());
        m_service->setCallStatusCallback([this](const std::shared_ptr<tavrel::Call> &, bool busy, const QString &status) {
            m_observed << u"%1 %2"_s.arg(busy).arg(status);
        });
        // The service sends the current map as soon as a sink is set, so m_state is already filled
        // when a test begins.
        m_service->setSink([this](const QVariantMap &state) {
            m_state = state;
            m_previewFlags << state.value(u"previewing"_s).toBool();
            ++m_publishes;
        });
        // Drops the flag of that first map, so a test sees only what its own steps publish.
        m_previewFlags.clear();
    }
    void cleanup() {
        // The service goes first, while the engine it was built on still exists.
        m_service.reset();
        m_bench.reset();
    }

    void keys() {
        // The host is compared without regard to case but the user name is not, so Alice and alice
        // are two identities.
        QCOMPARE(Service::identityKey(u"alice"_s, u"Example.ORG"_s), aliceKey());
        QVERIFY(Service::identityKey(u"Alice"_s, u"example.org"_s) != aliceKey());
        QCOMPARE(aliceKey(), QString::fromLatin1(QCryptographicHash::hash("alice@example.org", QCryptographicHash::Sha256).toHex()));
        // An empty identity still has a key, whereas a missing account gives an empty one.
        QVERIFY(!Service::identityKey(QString(), QString()).isEmpty());
        QCOMPARE(Service::accountKey(nullptr), QString());
        QCOMPARE(Service::accountKey(m_bench->core->getDefaultAccount()), aliceKey());
    }

    // The state map follows the configuration and the role: campaigns always, messages only when allowed.
    void publishedState() {
        // Even before anything is configured the map carries its full set of 14 entries, so
        // receivers need not test for missing keys.
        QCOMPARE(m_state.size(), 14);
        configure(u"managers"_s, " a, ,b,,");
        m_service->setRole(aliceKey(), u"agent"_s, true);
        // Pieces that are completely empty are skipped before trimming, so the two after "b"
        // vanish. The piece that is a single space survives and is trimmed to an empty entry.
        QCOMPARE(m_state.value(u"campaigns"_s).toStringList(), (QStringList{u"a"_s, QString(), u"b"_s}));
        m_service->command(u"campaign"_s, u"b"_s, 0);
        QCOMPARE(m_state.value(u"campaign"_s).toString(), u"b"_s);
        // An empty campaign entry refuses every campaign.
        QCOMPARE(m_state.value(u"enabled"_s).toBool(), false);
        // No event announces this change; the next command reads the configuration again.
        m_bench->core->getConfig()->setString("voicemail_drop", "campaign_ids", "a,b");
        // "b c" is not in the list, so the campaign stays at b. The same command still notices the
        // corrected list, which is why "enabled" turns true below.
        m_service->command(u"campaign"_s, u"b c"_s, 0);
        QCOMPARE(m_state.value(u"error"_s).toString(), u"Select a provisioned campaign."_s);
        QCOMPARE(m_state.value(u"campaign"_s).toString(), u"b"_s);
        QCOMPARE(m_state.value(u"enabled"_s).toBool(), true);
        QCOMPARE(m_state.value(u"canManage"_s).toBool(), false); // agents may not manage here
        m_service->command(u"importBytes"_s, QVariantMap{{u"wav"_s, WavFixture::wav(1, 8000, WavFixture::silence(800))},
                                                         {u"scopeKey"_s, m_state.value(u"scopeKey"_s)}}, 1);
        QCOMPARE(m_state.value(u"error"_s).toString(), u"Voicemail permission or campaign is unavailable. Confirm your role and campaign."_s);
        m_service->setRole(aliceKey(), u"team_lead"_s, true);
        // The key is taken under campaign b and presented after the switch to a. The refusal keeps
        // a file that was chosen for one campaign out of another.
        const QString oldKey = m_state.value(u"scopeKey"_s).toString();
        m_service->command(u"campaign"_s, u"a"_s, 0);
        m_service->command(u"importBytes"_s, QVariantMap{{u"wav"_s, WavFixture::wav(1, 8000, WavFixture::silence(800))},
                                                         {u"scopeKey"_s, oldKey}}, 1);
        QCOMPARE(m_state.value(u"error"_s).toString(), u"The campaign changed. Try again."_s);
        // Only a local file can be imported. A web address gets the same answer as an unsuitable
        // file.
        m_service->command(u"import"_s, QUrl(u"https://example.org/x.wav"_s), 1);
        QCOMPARE(m_state.value(u"error"_s).toString(), u"Upload a PCM WAV of at most 60 seconds and 8 MiB."_s);
        const QString file = m_tmp.path() + u"/m.wav"_s;
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(WavFixture::wav(1, 8000, WavFixture::silence(1600)));
        f.close();
        m_service->command(u"import"_s, QUrl::fromLocalFile(file), 3);
        QCOMPARE(m_state.value(u"error"_s).toString(), QString());
        const QVariantList recordings = m_state.value(u"recordings"_s).toList();
        QCOMPARE(recordings.size(), 1);
        QCOMPARE(recordings[0].toMap().value(u"label"_s).toString(), u"Message 3"_s);
        // 1600 bytes are 800 samples, which last 100 ms at 8 kHz.
        QCOMPARE(recordings[0].toMap().value(u"durationMs"_s).toInt(), 100);
        QCOMPARE(m_state.value(u"selected"_s), recordings[0].toMap().value(u"id"_s));
        // Another account's role, or no session, keeps everything closed.
        m_service->setRole(Service::identityKey(u"carol"_s, u"example.org"_s), u"team_lead"_s, true);
        // The default account is still alice, so a role confirmed for carol opens nothing and the
        // messages disappear from the map.
        QCOMPARE(m_state.value(u"enabled"_s).toBool(), false);
        QVERIFY(m_state.value(u"recordings"_s).toList().isEmpty());
        m_service->setRole(aliceKey(), u"team_lead"_s, false);
        QCOMPARE(m_state.value(u"enabled"_s).toBool(), false);
    }

    // A whole drop on the simulated engine: mute, play, end of file, hang-up, completed in the journal.
    void dropRunsToCompletion() {
        readyToDrop();
        auto call = liveCall();
        // Starting from 0 makes both steps visible: the drop sets the mode to 1 and puts back 0
        // when it ends.
        m_bench->core->setMediaResourceMode(0);
        QVERIFY(drop(call, u"ref-1"_s));
        QVERIFY(m_service->dropping(call));
        QVERIFY(call->getMicrophoneMuted());
        QCOMPARE(m_bench->core->getMediaResourceMode(), 1);
        QCOMPARE(callState(u"ref-1"_s).value(u"status"_s).toString(), u"Playing voicemail"_s);
        QVERIFY(!drop(call, u"ref-1"_s)); // one drop per call
        QCOMPARE(m_state.value(u"error"_s).toString(), u"This call or voicemail selection is no longer eligible."_s);
        // The message lasts 1000 ms, so this turn brings it to its end. The two that follow let
        // the hang-up and the end of the call come through.
        turn(1000);
        turn();
        turn();
        QVERIFY(tavrel::TestControl::party(m_bench->core, "bob"));
        QVERIFY(call->getState() == tavrel::Call::State::End || call->getState() == tavrel::Call::State::Released);
        QVERIFY(!m_service->dropping(call));
        QCOMPARE(m_bench->core->getMediaResourceMode(), 0);
        QVERIFY(m_observed.contains(u"1 Playing voicemail"_s));
        const auto list = journals();
        QCOMPARE(list.size(), 1);
        QCOMPARE(list[0].value(u"outcome"_s).toString(), u"voicemail_dropped"_s);
        // The complete chain from Requested to Completed, in the numbering that the outcome
        // store's own test spells out.
        QCOMPARE(list[0].value(u"events"_s).toArray(), (QJsonArray{0, 1, 2, 3, 4, 5}));
        // The journal is tied to the call by the digest of the Call-ID from the call log, the same
        // value that reconcile() compares with the history.
        QCOMPARE(list[0].value(u"call"_s).toString(),
                 Voicemail::OutcomeStore::callKey(QString::fromStdString(call->getCallLog()->getCallId())));
        // A finished drop appears in one more map before it goes, so receivers can see its final
        // status.
        turn();
        QVERIFY(m_state.value(u"calls"_s).toMap().isEmpty()); // the finished entry is gone
    }

    void hangUpDuringPlayback() {
        // Three seconds, so that the hang-up falls into the middle of the message rather than
        // after its end.
        readyToDrop(3);
        auto call = liveCall();
        QVERIFY(drop(call, u"ref"_s));
        call->terminate();
        turn();
        turn();
        QCOMPARE(journals().value(0).value(u"outcome"_s).toString(), u"interrupted"_s);
    }

    // A journal that cannot even open leaves the call untouched.
    void journalRefusalLeavesTheCall() {
        readyToDrop();
        auto call = liveCall();
        // Set only after the message is stored and the call is up, so the journal is the one thing
        // that can refuse the drop.
        m_hooks.refuseJournal = true;
        QVERIFY(!drop(call, u"ref"_s));
        QCOMPARE(m_state.value(u"error"_s).toString(), u"Voicemail logging is unavailable. The call was not changed."_s);
        QVERIFY(!call->getMicrophoneMuted());
        QCOMPARE(call->getState(), tavrel::Call::State::StreamsRunning);
        QVERIFY(m_state.value(u"calls"_s).toMap().isEmpty());
    }

    void refusedRequests_data() {
        QTest::addColumn<QString>("what");
        QTest::newRow("caller refuses") << u"callback"_s;
        QTest::newRow("selection changed") << u"selected"_s;
        QTest::newRow("paused call") << u"paused"_s;
        QTest::newRow("after campaign change") << u"campaign"_s;
        QTest::newRow("after shutdown") << u"shutdown"_s;
        QTest::newRow("while recording") << u"recording"_s; // a call came before its notice
    }
    // Each row spoils one condition of an otherwise good request. The refusal must leave the call
    // as it was: not muted, not held as a drop and not ended.
    void refusedRequests() {
        QFETCH(QString, what);
        readyToDrop();
        if (what == u"recording"_s) {
            // The recording starts while no call exists, since record is refused otherwise.
            // callActivity() is not called afterwards, so the request itself has to notice the
            // recording.
            m_service->command(u"record"_s, QVariant(), 3);
            QVERIFY(m_service->recording());
        }
        auto call = liveCall();
        QString selected = m_state.value(u"selected"_s).toString();
        // Read before the situation is created. In the campaign row the request therefore carries
        // the key of b while the service has moved on to a.
        const QString scopeKey = m_state.value(u"scopeKey"_s).toString();
        if (what == u"selected"_s)
            selected = QUuid::createUuid().toString(QUuid::WithoutBraces);
        if (what == u"paused"_s) {
            // The pause needs some engine steps to take effect; only then is the call out of
            // StreamsRunning when the request comes.
            call->pause();
            for (int i = 0; i < 5; ++i)
                m_bench->core->iterate();
        }
        if (what == u"campaign"_s)
            m_service->command(u"campaign"_s, u"a"_s, 0);
        if (what == u"shutdown"_s)
            m_service->shutdown();
        QVERIFY(!m_service->request(call, u"ref"_s, scopeKey, selected, [&] { return what != u"callback"_s; }));
        QVERIFY(!call->getMicrophoneMuted());
        QVERIFY(!m_service->dropping(call));
        QVERIFY(call->getState() != tavrel::Call::State::End);
    }

    // The deadline (length plus 5 s) on the service's clock cancels a drop whose call never ends.
    void deadlineCancels() {
        qint64 now = 1000;
        // Installed before the drop, because the deadline is counted from the time this clock
        // shows when the drop starts.
        m_service->setClockForTest([&] { return now; });
        readyToDrop(1);
        auto call = liveCall();
        QVERIFY(drop(call, u"ref"_s));
        // For a message of 1000 ms the deadline lies 6000 ms after the start, so 5999 keeps the
        // drop and one more millisecond cancels it. The engine's clock stands still, so the
        // message cannot end on its own.
        now += 5999;
        m_service->tickForTest();
        QVERIFY(m_service->dropping(call));
        now += 1;
        m_service->tickForTest();
        QVERIFY(!m_service->dropping(call));
        QCOMPARE(journals().value(0).value(u"outcome"_s).toString(), u"unknown"_s);
        // A cancelled drop gives the media mode back just as a completed one does.
        QCOMPARE(m_bench->core->getMediaResourceMode(), 0);
    }

    // A journal that refuses after the drop began: the drop goes on, the status says so, and the
    // entry stays until the journal accepts every event.
    void journalRefusesThenAccepts() {
        readyToDrop(1);
        auto call = liveCall();
        m_hooks.journalWritesLeft = 2; // the journal and Requested
        QVERIFY(drop(call, u"ref"_s));
        // The first refused write is the one for Started. The message plays on, because by then
        // the call has already been changed.
        QCOMPARE(callState(u"ref"_s).value(u"status"_s).toString(), u"Playing voicemail \u2014 logging failed; retrying"_s);
        QVERIFY(callState(u"ref"_s).value(u"loggingFailed"_s).toBool());
        turn(1000);
        turn();
        turn();
        QVERIFY(call->getState() == tavrel::Call::State::End || call->getState() == tavrel::Call::State::Released);
        QVERIFY(m_state.value(u"calls"_s).toMap().contains(u"ref"_s)); // kept while events wait
        m_hooks.journalWritesLeft = -1;
        // With writes allowed again the waiting events go in, in their order, and the journal ends
        // up the same as if nothing had failed.
        turn();
        turn();
        QCOMPARE(journals().value(0).value(u"outcome"_s).toString(), u"voicemail_dropped"_s);
        QVERIFY(!m_state.value(u"calls"_s).toMap().contains(u"ref"_s));
    }

    // A finished drop whose journal still waits has its scope recovered on every tick: the
    // recording that runs meanwhile in that scope keeps its staging file and is saved.
    void recoveryKeepsTheRunningRecording() {
        readyToDrop(1);
        auto call = liveCall();
        m_hooks.journalWritesLeft = 2;
        QVERIFY(drop(call, u"ref"_s));
        turn(1000);
        turn();
        turn();
        // A recording can start only without calls, so the finished drop may leave behind its
        // journal but not its call.
        QCOMPARE(m_bench->core->getCallsNb(), 0);
        QVERIFY(m_state.value(u"calls"_s).toMap().contains(u"ref"_s)); // still waiting for its journal
        m_service->command(u"record"_s, QVariant(), 4);
        QVERIFY(m_state.value(u"recording"_s).toBool());
        // Two separate turns give two ticks, and with them two recoveries of the scope, while the
        // recording is open.
        turn(500);
        turn(500);
        QCOMPARE(stagingFiles().size(), 1);
        m_service->command(u"stop"_s, QVariant(), 0);
        QCOMPARE(m_state.value(u"error"_s).toString(), QString());
        // The engine advanced 1000 ms in all; the lower bound leaves room for audio lost at the
        // start or the stop.
        QVERIFY(recordingInSlot(4).value(u"durationMs"_s).toInt() >= 900);
        m_hooks.journalWritesLeft = -1;
        turn();
        turn(); // the entry goes at the tick after the one whose map showed it done
        QVERIFY(!m_state.value(u"calls"_s).toMap().contains(u"ref"_s));
    }

    void twoOverlappingDropsRestoreTheModeOnce() {
        readyToDrop(1);
        auto first = liveCall("bob");
        auto second = liveCall("dave");
        // Were each drop to restore the mode it found, the end of the first would set 0 while the
        // second still plays. The mode must come back only with the last one.
        m_bench->core->setMediaResourceMode(0);
        QVERIFY(drop(first, u"1"_s));
        QVERIFY(drop(second, u"2"_s));
        first->terminate();
        turn();
        turn();
        QCOMPARE(m_bench->core->getMediaResourceMode(), 1); // the second still plays
        // Plays the second message to its end, which is the moment the original mode has to
        // return.
        turn(1000);
        turn();
        turn();
        QCOMPARE(m_bench->core->getMediaResourceMode(), 0);
    }

    void shutdownCancelsAndStopsPublishing() {
        readyToDrop(3);
        auto call = liveCall();
        QVERIFY(drop(call, u"ref"_s));
        m_service->shutdown();
        // Checked right after shutdown() without a turn, so the journal has to be closed inside
        // the call itself.
        QCOMPARE(journals().value(0).value(u"outcome"_s).toString(), u"unknown"_s);
        // Cleared so that a map published by the command or the tick below would show up.
        m_state.clear();
        m_service->command(u"campaign"_s, u"a"_s, 0);
        m_service->tickForTest();
        QVERIFY(m_state.isEmpty());
        // Shutting down a second time must be accepted as well.
        m_service->shutdown();
    }

    // No file under the voicemail folder carries the number or the name of the far end.
    void filesCarryNoNumberOrName() {
        readyToDrop();
        // Digits that appear nowhere else in the test data, so a hit in a file can only stem from
        // the far end.
        auto call = liveCall("5551234");
        QVERIFY(drop(call, u"ref"_s));
        turn(1000);
        turn();
        // Hidden files are included, since a temporary file could carry the data too.
        QDirIterator it(root(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        int files = 0;
        while (it.hasNext()) {
            QFile f(it.next());
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray bytes = f.readAll();
            // The line's own user name, alice, is searched for as well, not just the far end.
            QVERIFY2(!bytes.contains("5551234") && !bytes.contains("alice"), qPrintable(it.filePath()));
            QVERIFY(!it.filePath().contains(u"5551234"_s));
            ++files;
        }
        // Guards against an empty walk, which would pass without having looked at anything.
        QVERIFY(files >= 3);
    }

    void reconcileKeepsJournalsOfCallsInHistory() {
        readyToDrop();
        auto call = liveCall();
        QVERIFY(drop(call, u"ref"_s));
        turn(1000);
        turn();
        turn();
        QCOMPARE(journals().size(), 1);
        // With a limit of 0 the engine lists no call logs. If the service took that for an empty
        // history, it would delete the journal of a call that is still there.
        m_bench->core->setMaxCallLogs(0);
        QVERIFY(m_service->reconcile());
        QCOMPARE(journals().size(), 1); // seen although the limit hides every log
        // Whatever reconcile() does to see the logs, the user's limit must be the same afterwards.
        QCOMPARE(m_bench->core->getMaxCallLogs(), 0);
        // Takes the Call-ID in the clear; the journal itself holds only its digest.
        m_service->removeOutcome(QString::fromStdString(call->getCallLog()->getCallId()));
        QCOMPARE(journals().size(), 0);
    }

    // Preview refusals: the call test comes before the bytes are looked at, and a failure leaves no file.
    void previewRefused_data() {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<bool>("validWav");
        QTest::addColumn<QString>("message");
        QTest::newRow("call, bytes no WAV") << u"call"_s << false << u"End all calls before playing a preview."_s;
        QTest::newRow("bytes no WAV") << QString() << false << u"Preview could not be played."_s;
        QTest::newRow("storage refuses") << u"refuseWrites"_s << true
                                         << u"Preview could not be played. Check the speaker and try again."_s;
        QTest::newRow("while recording") << u"recording"_s << true
                                         << u"Stop the current recording before playing a preview."_s;
        QTest::newRow("after shutdown") << u"shutdown"_s << true << u"Preview could not be played."_s;
    }
    // Each row sets up one obstacle and then asks for a preview. The message must arrive both
    // through previewError() and, while the service still publishes, through the map.
    void previewRefused() {
        QFETCH(QString, situation);
        QFETCH(bool, validWav);
        QFETCH(QString, message);
        if (situation == u"call"_s)
            liveCall();
        if (situation == u"refuseWrites"_s)
            m_hooks.refuseWrites = true;
        if (situation == u"recording"_s) {
            readyToDrop();
            m_service->setRole(aliceKey(), u"team_lead"_s, true);
            m_service->command(u"record"_s, QVariant(), 1);
            QVERIFY(m_state.value(u"recording"_s).toBool());
        }
        if (situation == u"shutdown"_s)
            m_service->shutdown();
        QVERIFY(!m_service->preview(validWav ? halfSecondTone() : QByteArray("RIFF not a wave at all, but long enough....")));
        QCOMPARE(m_service->previewError(), message);
        // After shutdown no map is published, so previewError() is the only way to learn the
        // reason.
        if (situation != u"shutdown"_s) {
            QCOMPARE(m_state.value(u"previewError"_s).toString(), message);
            QCOMPARE(m_state.value(u"previewing"_s).toBool(), false);
        }
        QVERIFY(!QFileInfo::exists(previewFile()));
    }

    // A preview plays to its end; a second one first stops the first; the file lives only while playing.
    void previewPlaysAndIsReplaced() {
        // No role or campaign has been set in this test, so a preview needs neither.
        QVERIFY(m_service->preview(halfSecondTone()));
        QVERIFY(QFileInfo::exists(previewFile()));
        QCOMPARE(m_state.value(u"previewing"_s).toBool(), true);
        QCOMPARE(m_state.value(u"previewError"_s).toString(), QString());
        m_previewFlags.clear();
        QVERIFY(m_service->preview(halfSecondTone()));
        // The change shows up as two maps, first the old preview ending and then the new one
        // starting, so a receiver does not mistake the second for the first going on.
        QCOMPARE(m_previewFlags, (QList<bool>{false, true}));
        // 8000 samples at 16 kHz last 500 ms, counted from the start of the second preview: at 499
        // it still plays and one more millisecond ends it.
        turn(499);
        QCOMPARE(m_state.value(u"previewing"_s).toBool(), true);
        turn(1);
        // Keeps the event loop running while it waits, as the end of the file may need more queued
        // events than one turn delivers.
        QTRY_COMPARE(m_state.value(u"previewing"_s).toBool(), false);
        QCOMPARE(m_state.value(u"previewError"_s).toString(), QString());
        QVERIFY(!QFileInfo::exists(previewFile()));
        // An explicit stop ends a playing preview the same way.
        QVERIFY(m_service->preview(halfSecondTone()));
        m_service->stopPreview();
        QCOMPARE(m_state.value(u"previewing"_s).toBool(), false);
        QVERIFY(!QFileInfo::exists(previewFile()));
    }

    // A call stops a preview, through the call notice or, without one, through the next tick.
    void callStopsPreview_data() {
        QTest::addColumn<bool>("notice");
        QTest::newRow("call notice") << true;
        QTest::newRow("tick") << false;
    }
    void callStopsPreview() {
        QFETCH(bool, notice);
        QVERIFY(m_service->preview(halfSecondTone()));
        auto party = m_bench->party("carol");
        // The test itself does not answer this call; that it exists is enough to stop the preview.
        m_bench->callFrom(party);
        if (notice)
            m_service->callActivity();
        else
            m_service->tickForTest();
        QCOMPARE(m_state.value(u"previewing"_s).toBool(), false);
        QCOMPARE(m_state.value(u"previewError"_s).toString(), u"Preview stopped because a call started."_s);
        QVERIFY(!QFileInfo::exists(previewFile()));
    }

    // A recording from the microphone becomes the slot's message, replacing what the slot held.
    void recordingIsSaved() {
        readyToDrop(); // a 1-second message in slot 2
        m_service->setRole(aliceKey(), u"team_lead"_s, true);
        // The id in slot 2 before the recording. It must change, because the new recording is a
        // new message and not the old one with other bytes.
        const QString before = recordingInSlot(2).value(u"id"_s).toString();
        QVERIFY(m_service->preview(halfSecondTone())); // recording does not stop a preview
        m_service->command(u"record"_s, QVariant(), 2);
        QVERIFY(m_state.value(u"recording"_s).toBool());
        QCOMPARE(m_state.value(u"previewing"_s).toBool(), true);
        QCOMPARE(stagingFiles().size(), 1);
        m_service->command(u"select"_s, before, 0);
        // Selecting is refused while a recording runs, and the recording is not disturbed by the
        // attempt.
        QCOMPARE(m_state.value(u"error"_s).toString(), u"Stop the current recording before changing messages."_s);
        tavrel::TestControl::advanceClock(m_bench->core, 2500);
        m_bench->core->iterate();
        m_service->command(u"stop"_s, QVariant(), 0);
        QCOMPARE(m_state.value(u"error"_s).toString(), QString());
        QCOMPARE(m_state.value(u"recording"_s).toBool(), false);
        QCOMPARE(m_state.value(u"elapsedMs"_s).toLongLong(), 0);
        const QVariantMap saved = recordingInSlot(2);
        QVERIFY(!saved.isEmpty());
        QVERIFY(saved.value(u"id"_s).toString() != before);
        // The length comes from the engine's clock, which moved 2500 ms; 40 ms either way are
        // allowed for audio lost at the edges.
        QVERIFY2(qAbs(saved.value(u"durationMs"_s).toInt() - 2500) <= 40, qPrintable(saved.value(u"durationMs"_s).toString()));
        // Still one message: the recording took the place of the one in slot 2 instead of joining
        // it.
        QCOMPARE(m_state.value(u"recordings"_s).toList().size(), 1);
        QVERIFY(stagingFiles().isEmpty());
        // "stop" without a recording changes nothing.
        m_service->command(u"stop"_s, QVariant(), 0);
        QCOMPARE(m_state.value(u"error"_s).toString(), QString());
        QCOMPARE(recordingInSlot(2), saved);
    }

    // The first tick past 59999 ms on the service clock saves the recording.
    void recordingSavedAtSixtySeconds() {
        qint64 now = 1000;
        m_service->setClockForTest([&] { return now; });
        readyToDrop();
        m_service->setRole(aliceKey(), u"team_lead"_s, true);
        m_service->command(u"record"_s, QVariant(), 4);
        QVERIFY(m_state.value(u"recording"_s).toBool());
        // The engine gets all 60 seconds of audio at once, while the service's clock moves in
        // steps below. This separates the two: the service's clock decides when to save, and the
        // audio decides the stored length.
        tavrel::TestControl::advanceClock(m_bench->core, 60000);
        now += 30000;
        m_service->tickForTest();
        QCOMPARE(m_state.value(u"elapsedMs"_s).toLongLong(), 30000);
        // Brings the elapsed time to 59999 ms, one short of the limit, so this tick must leave the
        // recording running.
        now += 29999;
        m_service->tickForTest();
        QVERIFY(m_state.value(u"recording"_s).toBool());
        now += 1;
        m_service->tickForTest();
        QVERIFY(!m_state.value(u"recording"_s).toBool());
        QCOMPARE(recordingInSlot(4).value(u"durationMs"_s).toInt(), 60000);
        QVERIFY(stagingFiles().isEmpty());
    }

    // The tick says only what changed: nothing while the line is idle, the elapsed time while
    // recording; a command's answer is said even when the state is the one said before, and a
    // new receiver hears the state at once.
    void tickSaysOnlyWhatChanged() {
        qint64 now = 1000;
        m_service->setClockForTest([&] { return now; });
        readyToDrop();
        m_service->setRole(aliceKey(), u"team_lead"_s, true);
        QList<QVariantMap> heard;
        // From here on the test reads heard instead of m_state. The sink gets one map at once, so
        // the counts below start from 1.
        m_service->setSink([&](const QVariantMap &state) { heard << state; });
        QCOMPARE(heard.size(), 1);
        for (int i = 0; i < 3; ++i)
            m_service->tickForTest();
        QCOMPARE(heard.size(), 1);
        m_service->command(u"campaign"_s, u"b"_s, 0); // the campaign it has
        QCOMPARE(heard.size(), 2);
        // The answer to the command equals the first map in every entry. It is sent all the same,
        // so whoever gave the command knows it was handled.
        QCOMPARE(heard.last(), heard.first());
        m_service->command(u"record"_s, QVariant(), 4);
        QCOMPARE(heard.size(), 3);
        // Only the service's clock moves, and that alone is enough to change the elapsed time and
        // make the tick publish.
        now += 250;
        m_service->tickForTest();
        QCOMPARE(heard.size(), 4);
        QCOMPARE(heard.last().value(u"elapsedMs"_s).toLongLong(), 250);
        m_service->command(u"stop"_s, QVariant(), 0);
        // Read after the stop instead of being given as a number, since only the silence of the
        // next tick matters here.
        const qsizetype afterStop = heard.size();
        m_service->tickForTest();
        QCOMPARE(heard.size(), afterStop);
    }

    // Whatever ends a recording early saves nothing and leaves no staging file.
    void recordingDiscarded_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("message");
        QTest::newRow("call notice") << u"callNotice"_s
                                     << u"Recording cancelled because a call started. Record again after ending all calls."_s;
        QTest::newRow("call seen by tick") << u"callTick"_s << QString();
        QTest::newRow("campaign chosen") << u"campaign"_s << QString();
        // Choosing a campaign ends the recording even if the choice is then refused; the current
        // campaign stays but the recording is gone.
        QTest::newRow("refused campaign") << u"badCampaign"_s << u"Select a provisioned campaign."_s;
        QTest::newRow("right lost") << u"role"_s << QString();
        QTest::newRow("right lost, tick") << u"config"_s << QString();
        QTest::newRow("right lost, provisioned") << u"provisioned"_s << QString();
        QTest::newRow("default line changed") << u"line"_s << QString();
        QTest::newRow("staging file unreadable") << u"unreadable"_s << u"Recording could not be saved. Try recording again."_s;
        QTest::newRow("shutdown") << u"shutdown"_s << QString();
    }
    void recordingDiscarded() {
        QFETCH(QString, how);
        QFETCH(QString, message);
        readyToDrop();
        m_service->setRole(aliceKey(), u"team_lead"_s, true);
        const QVariantMap before = recordingInSlot(2);
        // Slot 3 is empty at this point, so anything found there at the end would be the discarded
        // recording.
        m_service->command(u"record"_s, QVariant(), 3);
        QVERIFY(m_state.value(u"recording"_s).toBool());
        tavrel::TestControl::advanceClock(m_bench->core, 1000);
        if (how.startsWith(u"call"_s)) {
            auto party = m_bench->party("carol");
            m_bench->callFrom(party);
            if (how == u"callNotice"_s)
                m_service->callActivity();
            // Runs in both call rows. After a notice it also shows that a later tick does not wipe
            // the message explaining the cancellation.
            m_service->tickForTest();
        } else if (how == u"campaign"_s) {
            m_service->command(u"campaign"_s, u"a"_s, 0);
        } else if (how == u"badCampaign"_s) {
            m_service->command(u"campaign"_s, u"zz"_s, 0);
        } else if (how == u"role"_s) {
            m_service->setRole(aliceKey(), u"team_lead"_s, false); // the platform session is gone
        } else if (how == u"config"_s) {
            // Takes campaign b, the current one, off the list and lets a tick notice. It is put
            // back afterwards so that the slots of b can be inspected below.
            m_bench->core->getConfig()->setString("voicemail_drop", "campaign_ids", "a");
            m_service->tickForTest();
            m_bench->core->getConfig()->setString("voicemail_drop", "campaign_ids", "a,b");
        } else if (how == u"provisioned"_s) {
            // Put back before anything looks again: only the provisioning's event can have ended it.
            m_bench->core->getConfig()->setString("voicemail_drop", "campaign_ids", "a");
            provisioned();
            m_bench->core->getConfig()->setString("voicemail_drop", "campaign_ids", "a,b");
        } else if (how == u"line"_s) {
            const auto alice = m_bench->core->getDefaultAccount();
            // Moves the default line to carol and back again. The first change already ends the
            // recording, and the return to alice must not revive it.
            m_bench->core->setDefaultAccount(addLine("carol"));
            m_bench->core->iterate();
            m_bench->core->setDefaultAccount(alice);
            m_bench->core->iterate();
        } else if (how == u"unreadable"_s) {
            // The audio was recorded, but the staging file cannot be read at the stop, so nothing
            // can be saved and the file still has to go.
            m_hooks.unreadableRecordings = true;
            m_service->command(u"stop"_s, QVariant(), 0);
        } else if (how == u"shutdown"_s) {
            m_service->shutdown();
        }
        QVERIFY(!m_service->recording());
        QVERIFY(stagingFiles().isEmpty());
        // The service publishes no further maps after shutdown, so the checks below would only
        // read an old one.
        if (how == u"shutdown"_s)
            return;
        QCOMPARE(m_state.value(u"recording"_s).toBool(), false);
        QCOMPARE(m_state.value(u"error"_s).toString(), message);
        // Some rows have taken away the role or the campaign. Both are restored first, or the
        // empty slot 3 would prove nothing.
        m_service->setRole(aliceKey(), u"team_lead"_s, true);
        m_service->command(u"campaign"_s, u"b"_s, 0);
        QVERIFY(recordingInSlot(3).isEmpty());
        QCOMPARE(recordingInSlot(2), before);
        // Campaign a is checked too: a recording begun under b must not end up in the campaign
        // that was chosen while it ran.
        m_service->command(u"campaign"_s, u"a"_s, 0);
        QVERIFY(m_state.value(u"recordings"_s).toList().isEmpty());
    }

    // An idle line has no tick: every input of the map tells the service when it changes, and the
    // map it publishes then is the one a tick would have found.
    void inputChangesPublishAtOnce_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("campaigns provisioned") << u"campaigns"_s << u"campaigns"_s
                                               << QVariant(QStringList{u"a"_s, u"b"_s, u"c"_s});
        QTest::newRow("drops withdrawn") << u"disabled"_s << u"enabled"_s << QVariant(false);
        QTest::newRow("default line changed") << u"line"_s << u"enabled"_s << QVariant(false);
        QTest::newRow("default line removed") << u"lineRemoved"_s << u"scopeKey"_s << QVariant(QString());
        QTest::newRow("call started") << u"callStarted"_s << u"canRecord"_s << QVariant(false);
        QTest::newRow("last call ended") << u"callEnded"_s << u"canRecord"_s << QVariant(true);
        // The new message's id cannot be known in advance, so an invalid QVariant stands for "must
        // differ from before".
        QTest::newRow("message stored") << u"stored"_s << u"recordings"_s << QVariant(); // its id is new
    }
    void inputChangesPublishAtOnce() {
        QFETCH(QString, change);
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        readyToDrop();
        m_service->setRole(aliceKey(), u"team_lead"_s, true);
        std::shared_ptr<tavrel::Call> call;
        // This row needs its call before the starting value is read, because the change under test
        // is its end.
        if (change == u"callEnded"_s) {
            call = liveCall();
            QCOMPARE(m_state.value(u"canRecord"_s).toBool(), false);
        }
        // With no tick running, a new map can only come from the service being told of the change.
        QVERIFY(!m_service->tickRunningForTest());
        const QVariant before = m_state.value(key);
        // Makes sure that the expected value is not there already; otherwise the final comparison
        // would pass without any change.
        if (value.isValid())
            QVERIFY(before != value);
        auto config = m_bench->core->getConfig();
        if (change == u"campaigns"_s) {
            config->setString("voicemail_drop", "campaign_ids", "a,b,c");
            provisioned();
        } else if (change == u"disabled"_s) {
            config->setBool("voicemail_drop", "enabled", false);
            // The event of a finished provisioning is what tells the service; writing the
            // configuration alone would not.
            provisioned();
            QVERIFY(m_state.value(u"recordings"_s).toList().isEmpty());
        } else if (change == u"line"_s) {
            m_bench->core->setDefaultAccount(addLine("carol"));
            m_bench->core->iterate();
            QVERIFY(m_state.value(u"scopeKey"_s).toString() != before.toString());
        } else if (change == u"lineRemoved"_s) {
            m_bench->core->removeAccount(m_bench->core->getDefaultAccount());
            m_bench->core->iterate();
            QCOMPARE(m_state.value(u"enabled"_s).toBool(), false);
        } else if (change == u"callStarted"_s) {
            // Only the engine is stepped here. Neither callActivity() nor a tick is called, so the
            // service has to learn of the call by itself.
            liveCall();
        } else if (change == u"callEnded"_s) {
            call->terminate();
            for (int i = 0; i < 5 && m_bench->core->getCallsNb() > 0; ++i)
                m_bench->core->iterate();
            QCOMPARE(m_bench->core->getCallsNb(), 0);
        } else if (change == u"stored"_s) {
            m_service->command(u"importBytes"_s,
                               QVariantMap{{u"wav"_s, WavFixture::wav(1, 8000, WavFixture::silence(800))},
                                           {u"scopeKey"_s, m_state.value(u"scopeKey"_s)}},
                               4);
            QVERIFY(!recordingInSlot(4).isEmpty());
        }
        if (value.isValid())
            QCOMPARE(m_state.value(key), value);
        else
            QVERIFY(m_state.value(key) != before);
        QVERIFY(!m_service->tickRunningForTest());
        // A tick now finds nothing the service has not said already.
        const int heard = m_publishes;
        m_service->tickForTest();
        QCOMPARE(m_publishes, heard);
    }

    // The tick runs while work needs time and stops when the last work ended.
    void tickRunsOnlyWhileWorkNeedsTime_data() {
        QTest::addColumn<QString>("work");
        QTest::newRow("recording saved") << u"recordingSaved"_s;
        QTest::newRow("recording ended by a call") << u"recordingCall"_s;
        QTest::newRow("preview to its end") << u"previewEnd"_s;
        QTest::newRow("preview stopped") << u"previewStop"_s;
        QTest::newRow("drop to its end") << u"drop"_s;
        QTest::newRow("drop whose journal waits") << u"dropJournal"_s;
    }
    void tickRunsOnlyWhileWorkNeedsTime() {
        QFETCH(QString, work);
        readyToDrop();
        m_service->setRole(aliceKey(), u"team_lead"_s, true);
        // The state of rest that each kind of work must return to at the end of the test.
        QVERIFY(!m_service->tickRunningForTest()); // signed in, messages stored: nothing due
        if (work.startsWith(u"recording"_s)) {
            // Starting the recording also starts the tick, which the elapsed time and the
            // 60-second limit depend on.
            m_service->command(u"record"_s, QVariant(), 3);
            QVERIFY(m_service->recording());
            QVERIFY(m_service->tickRunningForTest());
            tavrel::TestControl::advanceClock(m_bench->core, 1000);
            m_bench->core->iterate();
            if (work == u"recordingSaved"_s) {
                m_service->command(u"stop"_s, QVariant(), 0);
                QVERIFY(!recordingInSlot(3).isEmpty());
            } else {
                m_bench->callFrom(m_bench->party("carol"));
                m_service->callActivity();
            }
            QVERIFY(!m_service->recording());
        } else if (work.startsWith(u"preview"_s)) {
            QVERIFY(m_service->preview(halfSecondTone()));
            QVERIFY(m_service->tickRunningForTest());
            if (work == u"previewEnd"_s) {
                turn(500);
                QTRY_COMPARE(m_state.value(u"previewing"_s).toBool(), false);
            } else {
                m_service->stopPreview();
            }
        } else {
            // Set before the drop begins, so that the write after these two is already refused.
            if (work == u"dropJournal"_s)
                m_hooks.journalWritesLeft = 2; // the journal and Requested
            auto call = liveCall();
            QVERIFY(drop(call, u"ref"_s));
            QVERIFY(m_service->tickRunningForTest());
            turn(1000); // the end of the message: the drop hangs up
            // Bounded like the other loops, so a call that does not end fails the next check
            // instead of hanging the test.
            for (int i = 0; i < 5 && m_bench->core->getCallsNb() > 0; ++i)
                turn();
            QCOMPARE(m_bench->core->getCallsNb(), 0);
            if (work == u"dropJournal"_s) {
                // One more turn with the call already gone: the entry has to survive it, since its
                // events are not on disk yet.
                turn();
                QVERIFY(m_state.value(u"calls"_s).toMap().contains(u"ref"_s));
                QVERIFY(m_service->tickRunningForTest()); // the journal's retries need it
                m_hooks.journalWritesLeft = -1;
            }
            // The entry goes one tick after the map that showed it done, so the tick needs a few
            // more turns before it stops.
            for (int i = 0; i < 5 && m_service->tickRunningForTest(); ++i)
                turn();
            // The last map, said as the tick stopped, is without the finished drop.
            QVERIFY(m_state.value(u"calls"_s).toMap().isEmpty());
            QCOMPARE(journals().value(0).value(u"outcome"_s).toString(), u"voicemail_dropped"_s);
        }
        QVERIFY(!m_service->tickRunningForTest());
    }

    void recordRefused_data() {
        QTest::addColumn<int>("slot");
        QTest::addColumn<bool>("call");
        QTest::addColumn<QString>("message");
        // A slot out of range gets the same message as an existing call. The other tests record
        // into slots 1 to 4.
        QTest::newRow("slot 0") << 0 << false << u"End all calls before recording a voicemail message."_s;
        QTest::newRow("slot 6") << 6 << false << u"End all calls before recording a voicemail message."_s;
        QTest::newRow("call exists") << 1 << true << u"End all calls before recording a voicemail message."_s;
    }
    void recordRefused() {
        QFETCH(int, slot);
        QFETCH(bool, call);
        QFETCH(QString, message);
        readyToDrop();
        m_service->setRole(aliceKey(), u"team_lead"_s, true);
        // This row uses a valid slot, so the refusal can only come from the call.
        if (call)
            liveCall();
        m_service->command(u"record"_s, QVariant(), slot);
        QCOMPARE(m_state.value(u"error"_s).toString(), message);
        QCOMPARE(m_state.value(u"recording"_s).toBool(), false);
        // The refusal comes before any file is created, so there is nothing to clean up.
        QVERIFY(stagingFiles().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestVoicemailService)
#include "tst_VoicemailService.moc"
