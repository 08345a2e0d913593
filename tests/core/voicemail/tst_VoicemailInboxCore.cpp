// The voicemail inbox object with the real REST client against the simulated platform over
// HTTPS and the real cache over file hooks: the silent first page, announcements of one and of
// several new messages (masked in privacy mode, none under do-not-disturb), heard and delete
// marks applied at once, kept across a restart while the platform refuses them and delivered
// later, replies of a previous line dropped, polling stopped by a missing session, and no
// caller number, name, transcript or token in the log.
#include "core/voicemail/HttpVoicemailApi.h"
#include "core/voicemail/VoicemailInboxCore.h"
#include "sim/PlatformSim.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace VoicemailInbox;

namespace {
struct Shown {
    QString title;
    QString text;
};

class RecordingAlert : public IVoicemailAlert {
public:
    explicit RecordingAlert(QList<Shown> *shown, const bool *dnd) : m_shown(shown), m_dnd(dnd) {}
    bool dndEnabled() const override { return *m_dnd; }
    void show(const QString &title, const QString &text) override { m_shown->append({title, text}); }

private:
    QList<Shown> *m_shown;
    const bool *m_dnd;
};

// Answers later, like the application's look-up does.
class BookNames : public IContactNames {
public:
    explicit BookNames(QHash<QString, QString> book) : m_book(std::move(book)) {}
    void lookup(const QString &number, std::function<void(const QString &)> done) override {
        QTimer::singleShot(0, [done, name = m_book.value(number)] { done(name); });
    }

private:
    QHash<QString, QString> m_book;
};

// A player behind the port whose position the test moves: listening time is injected, never
// waited for.
class StubPlayer : public IVoicemailPlayer {
public:
    QStringList calls;
    bool available() const override { return true; }
    void load(const std::shared_ptr<AudioStream> &) override { calls << u"load"_s; }
    void play() override {
        calls << u"play"_s;
        emit playingChanged(true);
    }
    void pause() override {
        calls << u"pause"_s;
        emit playingChanged(false);
    }
    void stop() override {
        calls << u"stop"_s;
        emit playingChanged(false);
    }
    void seek(qint64 ms) override { calls << u"seek %1"_s.arg(ms); }
    void setRate(double rate) override { calls << u"rate %1"_s.arg(rate); }
};

QStringList *s_log = nullptr;
void keepLog(QtMsgType, const QMessageLogContext &, const QString &text) {
    if (s_log)
        s_log->append(text);
}
} // namespace

class TestVoicemailInboxCore : public QObject {
    Q_OBJECT

    sim::PlatformSim m_platform;
    QTemporaryDir m_dir;
    QByteArray m_token;
    QList<Shown> m_shown;
    bool m_dnd = false;
    QStringList m_log;
    QSet<QByteArray> m_tokens;
    QtMessageHandler m_previousHandler = nullptr;

    StubPlayer *m_stub = nullptr;

    std::unique_ptr<VoicemailInboxCore> inbox(QHash<QString, QString> book = {}, bool stubPlayer = false) {
        HttpVoicemailApi::Options options;
        options.caCertificates = m_platform.caCertificates();
        auto api = std::make_unique<HttpVoicemailApi>(m_platform.httpsUrl(), [this] { return m_token; }, options);
        CacheIo io;
        io.read = [](const QString &path) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                throw std::runtime_error("unreadable");
            return file.readAll();
        };
        io.write = [](const QString &path, const QByteArray &bytes) {
            QFile file(path);
            return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
        };
        auto cache = std::make_unique<Cache>(m_dir.filePath(u"voicemail-inbox"_s), io);
        auto core = std::make_unique<VoicemailInboxCore>(std::move(api), std::move(cache),
                                                         std::make_unique<RecordingAlert>(&m_shown, &m_dnd),
                                                         std::make_unique<BookNames>(std::move(book)),
                                                         VoicemailInboxCore::PlayerFactory());
        if (stubPlayer) {
            core = std::make_unique<VoicemailInboxCore>(
                std::make_unique<HttpVoicemailApi>(m_platform.httpsUrl(), [this] { return m_token; }, options), nullptr,
                nullptr, nullptr, [this]() -> std::unique_ptr<IVoicemailPlayer> {
                    auto player = std::make_unique<StubPlayer>();
                    m_stub = player.get();
                    return player;
                });
        }
        VoicemailInboxCore::Timings timings;
        timings.pollMs = 3600000; // never during a test: refreshes are asked for
        core->setTimings(timings);
        return core;
    }
    // One refresh, to its answer.
    void refreshed(VoicemailInboxCore &core) {
        core.refresh();
        QTRY_VERIFY(!core.refreshing());
    }
    void addMessage(const QString &id, const QString &caller) {
        sim::PlatformWorld::Voicemail message;
        message.id = id;
        message.caller = caller;
        message.receivedAt = QDateTime::currentDateTimeUtc();
        message.durationSeconds = 3;
        message.transcript = u"Please ring me about invoice 4471"_s;
        m_platform.world().findUser(u"agent1"_s)->voicemails.prepend(message);
    }
    std::unique_ptr<VoicemailInboxCore> readyWithPlayer() {
        auto core = inbox({}, true);
        core->setSession(u"line-a"_s);
        [&] { QTRY_COMPARE(core->state(), u"ready"_s); }();
        return core;
    }
    int requestsTo(const QByteArray &method, const QString &path) const {
        int n = 0;
        for (const sim::SimRequest &r : m_platform.requestsTo(path))
            n += r.method == method;
        return n;
    }

private slots:
    void initTestCase() {
        m_platform.loadDemo();
        QVERIFY2(m_platform.start(), qPrintable(m_platform.errorString()));
        s_log = &m_log;
        m_previousHandler = qInstallMessageHandler(keepLog);
    }
    void cleanupTestCase() {
        qInstallMessageHandler(m_previousHandler);
        s_log = nullptr;
        // What the inbox logged over every case: no caller, name, transcript or token.
        const QString all = m_log.join(u'\n');
        QStringList secrets{u"5550123"_s, u"555010"_s, u"Carol"_s, u"invoice"_s, u"call me back"_s};
        for (const QByteArray &token : std::as_const(m_tokens))
            secrets << QString::fromLatin1(token);
        for (const QString &secret : std::as_const(secrets))
            QVERIFY2(!all.contains(secret, Qt::CaseInsensitive), qPrintable(secret.left(8)));
    }
    void init() {
        m_platform.loadDemo();
        m_platform.script().clear();
        m_platform.clearRequests();
        m_token = m_platform.sessionTokenFor(u"agent1"_s);
        m_tokens << m_token;
        m_shown.clear();
        m_dnd = false;
        QDir(m_dir.filePath(u"voicemail-inbox"_s)).removeRecursively();
    }

    // The first page is taken silently; later pages announce what is new, newest named.
    void announcements_data() {
        QTest::addColumn<int>("added");
        QTest::addColumn<bool>("privacy");
        QTest::addColumn<bool>("dnd");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("one") << 1 << false << false << u"New voicemail"_s << u"From Carol Vane"_s;
        QTest::newRow("three") << 3 << false << false << u"3 new voicemails"_s << u"Latest from Carol Vane"_s;
        QTest::newRow("privacy") << 1 << true << false << u"New voicemail"_s << QString();
        QTest::newRow("do not disturb") << 2 << false << true << QString() << QString();
    }
    void announcements() {
        QFETCH(int, added);
        QFETCH(bool, privacy);
        QFETCH(bool, dnd);
        QFETCH(QString, title);
        QFETCH(QString, text);
        // The newest caller is one the first page already named.
        auto core = inbox({{u"+12125550101"_s, privacy ? QString() : u"Carol Vane"_s}});
        core->setPrivacyMode(privacy);
        core->setSession(u"line-a"_s);
        QTRY_COMPARE(core->state(), u"ready"_s);
        QCOMPARE(core->listModel()->rowCount(), 3);
        QCOMPARE(core->unreadCount(), 2);
        if (!privacy)
            QTRY_COMPARE(core->listModel()->data(core->listModel()->index(0), VoicemailListModel::DisplayTextRole).toString(),
                         u"Carol Vane"_s);
        QVERIFY(m_shown.isEmpty()); // the silent baseline
        for (int i = added; i >= 1; --i)
            addMessage(u"new-%1"_s.arg(i), i == 1 ? u"+12125550101"_s : u"+1555012309%1"_s.arg(i));
        m_dnd = dnd;
        refreshed(*core);
        QCOMPARE(core->listModel()->rowCount(), 3 + added);
        QCOMPARE(core->unreadCount(), 2 + added);
        if (title.isEmpty()) {
            QVERIFY(m_shown.isEmpty());
        } else {
            QCOMPARE(m_shown.size(), 1);
            QCOMPARE(m_shown.first().title, title);
            if (privacy) {
                QVERIFY(m_shown.first().text.startsWith(u"From "_s));
                QVERIFY(!m_shown.first().text.contains(u"5550101"_s));
                QVERIFY(m_shown.first().text.endsWith(u"101"_s));
            } else {
                QCOMPARE(m_shown.first().text, text);
            }
        }
        // Announced or not, they are known now: never announced later.
        m_dnd = false;
        refreshed(*core);
        QCOMPARE(m_shown.size(), title.isEmpty() ? 0 : 1);
    }

    // Marks made while the platform answers 503 show at once, survive a restart of the inbox
    // and reach the platform once it answers again.
    void marksSurviveRestart() {
        m_platform.script().always("POST", u"/api/phone/v1/voicemail/*/heard"_s, sim::SimAnswer::error(503, u"down"_s));
        m_platform.script().always("DELETE", u"/api/phone/v1/voicemail/*"_s, sim::SimAnswer::error(503, u"down"_s));
        {
            auto core = inbox();
            core->setSession(u"line-a"_s);
            QTRY_COMPARE(core->state(), u"ready"_s);
            core->markHeard(u"vm-1"_s);
            QCOMPARE(core->unreadCount(), 1);
            QVERIFY(core->listModel()->row(u"vm-1"_s)->heard);
            core->remove(u"vm-3"_s);
            QCOMPARE(core->listModel()->rowCount(), 2);
            QCOMPARE(core->unreadCount(), 0);
            QTRY_VERIFY(requestsTo("POST", u"/api/phone/v1/voicemail/vm-1/heard"_s) >= 1 &&
                        requestsTo("DELETE", u"/api/phone/v1/voicemail/vm-3"_s) >= 1);
            QTRY_VERIFY(core->inboxState().pendingHeard.contains(u"vm-1"_s));
            QVERIFY(core->inboxState().pendingDelete.contains(u"vm-3"_s));
        } // the cache's destruction waits for its writes
        m_platform.script().clear();
        m_platform.clearRequests();
        auto again = inbox();
        again->setSession(u"line-a"_s);
        // Shown from the cache as they were left, then delivered.
        QTRY_VERIFY(again->listModel()->row(u"vm-1"_s) && again->listModel()->row(u"vm-1"_s)->heard);
        QVERIFY(!again->listModel()->row(u"vm-3"_s));
        QTRY_COMPARE(requestsTo("POST", u"/api/phone/v1/voicemail/vm-1/heard"_s), 1);
        QTRY_COMPARE(requestsTo("DELETE", u"/api/phone/v1/voicemail/vm-3"_s), 1);
        QTRY_VERIFY(again->inboxState().pendingHeard.isEmpty() && again->inboxState().pendingDelete.isEmpty());
        QVERIFY(m_platform.world().findVoicemail(*m_platform.world().findUser(u"agent1"_s), u"vm-1"_s)->heard);
        QVERIFY(!m_platform.world().findVoicemail(*m_platform.world().findUser(u"agent1"_s), u"vm-3"_s));
        QTRY_COMPARE(again->state(), u"ready"_s);
        QCOMPARE(again->listModel()->rowCount(), 2);
        QCOMPARE(again->unreadCount(), 0);
        QVERIFY(m_shown.isEmpty());
    }

    // A refused deletion is never sent again but keeps the message hidden here.
    void refusedDeletionStaysHidden() {
        m_platform.script().always("DELETE", u"/api/phone/v1/voicemail/*"_s, sim::SimAnswer::error(403, u"no"_s));
        auto core = inbox();
        core->setSession(u"line-a"_s);
        QTRY_COMPARE(core->state(), u"ready"_s);
        core->remove(u"vm-2"_s);
        QTRY_VERIFY(core->inboxState().pendingDelete.isEmpty());
        refreshed(*core);
        QCOMPARE(requestsTo("DELETE", u"/api/phone/v1/voicemail/vm-2"_s), 1);
        QVERIFY(!core->listModel()->row(u"vm-2"_s));
        QVERIFY(core->inboxState().hidden.contains(u"vm-2"_s));
    }

    // A reply issued for the previous line changes nothing of the new one.
    void previousLineReplyDropped() {
        auto core = inbox();
        m_platform.script().delay("GET", u"/api/phone/v1/voicemail"_s, 400);
        core->setSession(u"line-a"_s);
        QTRY_COMPARE(m_platform.requestsTo(u"/api/phone/v1/voicemail"_s).size(), 1);
        m_token = m_platform.sessionTokenFor(u"agent2"_s);
        m_tokens << m_token;
        m_platform.script().delay("GET", u"/api/phone/v1/voicemail"_s, 1500);
        core->setSession(u"line-b"_s);
        QTest::qWait(700); // past the first line's answer, before the second's
        QCOMPARE(core->state(), u"loading"_s);
        QCOMPARE(core->listModel()->rowCount(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(core->state(), u"ready"_s, 10000);
        QCOMPARE(core->listModel()->rowCount(), 1);
        QVERIFY(core->listModel()->row(u"vm-21"_s));
    }

    // Two refreshes in a row ask once; the same key again only refreshes.
    void refreshesCoalesce() {
        auto core = inbox();
        core->setSession(u"line-a"_s);
        core->refresh();
        core->refresh();
        QTRY_COMPARE(core->state(), u"ready"_s);
        QCOMPARE(m_platform.requestsTo(u"/api/phone/v1/voicemail"_s).size(), 1);
        core->markHeard(u"vm-1"_s);
        core->select(u"vm-2"_s);
        core->setSession(u"line-a"_s);
        QTRY_COMPARE(m_platform.requestsTo(u"/api/phone/v1/voicemail"_s).size(), 2);
        QCOMPARE(core->selectedId(), u"vm-2"_s);
        core->markHeard(u"vm-1"_s); // shown heard: nothing more
        QTRY_VERIFY(!core->refreshing());
        // The first mark's request can still be on its way when the refresh has answered.
        QTRY_COMPARE(requestsTo("POST", u"/api/phone/v1/voicemail/vm-1/heard"_s), 1);
    }

    // No session token: polling stops and, without a known page, the inbox is unavailable;
    // the next refresh starts polling again. Sign-out empties everything.
    void missingSessionStopsPolling() {
        m_token.clear();
        auto core = inbox();
        core->setSession(u"line-a"_s);
        QVERIFY(core->polling());
        QTRY_COMPARE(core->state(), u"unavailable"_s);
        QVERIFY(!core->polling());
        QVERIFY(!core->refreshFailed());
        m_token = m_platform.sessionTokenFor(u"agent1"_s);
        m_tokens << m_token;
        core->refresh();
        QVERIFY(core->polling());
        QTRY_COMPARE(core->state(), u"ready"_s);
        m_platform.script().next("GET", u"/api/phone/v1/voicemail"_s, sim::SimAnswer::error(500, u"down"_s));
        refreshed(*core);
        QVERIFY(core->refreshFailed());
        QCOMPARE(core->state(), u"ready"_s); // the known page stays
        core->setSession(QString());
        QCOMPARE(core->state(), u"unavailable"_s);
        QCOMPARE(core->listModel()->rowCount(), 0);
        QCOMPARE(core->unreadCount(), 0);
        QVERIFY(!core->polling());
    }

    // A missed call asks again after each follow-up delay; focus at most once per interval.
    void followUpsAndFocus() {
        auto core = inbox();
        VoicemailInboxCore::Timings timings;
        timings.pollMs = 3600000;
        timings.followUpsMs = {50, 1500};
        timings.focusMs = 3600000;
        core->setTimings(timings);
        core->setSession(u"line-a"_s);
        QTRY_COMPARE(core->state(), u"ready"_s);
        core->onMissedCall();
        QTRY_COMPARE(m_platform.requestsTo(u"/api/phone/v1/voicemail"_s).size(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(m_platform.requestsTo(u"/api/phone/v1/voicemail"_s).size(), 3, 15000);
        // A focus while the follow-up's answer is still on its way joins that refresh.
        QTRY_VERIFY(!core->refreshing());
        core->onFocus();
        QTRY_COMPARE(m_platform.requestsTo(u"/api/phone/v1/voicemail"_s).size(), 4);
        QTRY_VERIFY(!core->refreshing());
        core->onFocus();
        QVERIFY(!core->refreshing());
    }

    // Selecting prefetches; play before the first block waits and starts on it; listening (not
    // jumping) for three seconds marks the message heard.
    void listeningMarksHeard() {
        auto core = readyWithPlayer();
        sim::SimAnswer late;
        late.bodyDelayMs = 400;
        m_platform.script().add("GET", u"/api/phone/v1/voicemail/*/audio"_s, late, 1, true);
        core->select(u"vm-1"_s);
        QCOMPARE(core->duration(), 6000);
        QCOMPARE(core->selected().value(u"id"_s).toString(), u"vm-1"_s);
        core->playPause();
        core->playPause(); // twice before the first block: one download
        QVERIFY(core->audioLoading());
        QTRY_VERIFY(core->playing());
        QVERIFY(!core->audioLoading());
        QCOMPARE(requestsTo("GET", u"/api/phone/v1/voicemail/vm-1/audio"_s), 1);
        QVERIFY(m_stub->calls.contains(u"load"_s));
        QVERIFY(m_stub->calls.contains(u"rate 1"_s));
        core->seek(10000); // beyond the duration: the end
        QCOMPARE(core->position(), 6000);
        core->seek(1000);
        for (qint64 ms = 1500; ms <= 3000; ms += 500)
            emit m_stub->positionChanged(ms); // two seconds heard
        QVERIFY(!core->listModel()->row(u"vm-1"_s)->heard);
        emit m_stub->positionChanged(6000); // a jump is not listening
        QVERIFY(!core->listModel()->row(u"vm-1"_s)->heard);
        emit m_stub->positionChanged(6500);
        emit m_stub->positionChanged(7000);
        QVERIFY(core->listModel()->row(u"vm-1"_s)->heard);
        QCOMPARE(core->unreadCount(), 1);
        // The end rewinds; the next play replays the loaded clip without a new download.
        emit m_stub->finished();
        QCOMPARE(core->position(), 0);
        QVERIFY(!core->playing());
        // A last position the player reports after its end does not undo the rewind.
        emit m_stub->positionChanged(5900);
        QCOMPARE(core->position(), 0);
        core->playPause();
        QVERIFY(core->playing());
        emit m_stub->positionChanged(500);
        QCOMPARE(core->position(), 500);
        QCOMPARE(requestsTo("GET", u"/api/phone/v1/voicemail/vm-1/audio"_s), 1);
    }

    void rates_data() {
        QTest::addColumn<double>("asked");
        QTest::addColumn<double>("rate");
        QTest::newRow("1.2") << 1.2 << 1.0;
        QTest::newRow("1.25") << 1.25 << 1.0;
        QTest::newRow("1.3") << 1.3 << 1.5;
        QTest::newRow("1.75") << 1.75 << 1.5;
        QTest::newRow("5") << 5.0 << 2.0;
        QTest::newRow("0") << 0.0 << 1.0;
        QTest::newRow("nan") << qQNaN() << 1.0;
    }
    void rates() {
        QFETCH(double, asked);
        QFETCH(double, rate);
        VoicemailInboxCore core(nullptr, nullptr, nullptr, nullptr, {});
        core.setRate(1.5);
        core.setRate(asked);
        QCOMPARE(core.rate(), rate);
    }

    // The last five downloads stay; the oldest goes first. Selected again, it is downloaded again
    // once its first download has ended; while that still runs (a user clicking quickly through
    // the list), it comes back as the newest clip with no second download. Either way it plays.
    void clipCacheEvictsOldest_data() {
        QTest::addColumn<bool>("firstEnded");
        QTest::newRow("evicted download ended") << true;
        QTest::newRow("evicted download running") << false;
    }
    void clipCacheEvictsOldest() {
        QFETCH(bool, firstEnded);
        auto *user = m_platform.world().findUser(u"agent1"_s);
        for (int i = 4; i <= 6; ++i) {
            addMessage(u"vm-%1"_s.arg(i), u"+1555012300%1"_s.arg(i));
            user->voicemails.first().audio = m_platform.world().findVoicemail(*user, u"vm-1"_s)->audio;
        }
        auto core = readyWithPlayer();
        core->select(u"vm-1"_s);
        const std::shared_ptr<AudioStream> first = core->clipStream(u"vm-1"_s);
        QVERIFY(first);
        for (const QString &id : {u"vm-2"_s, u"vm-3"_s, u"vm-4"_s, u"vm-5"_s, u"vm-6"_s})
            core->select(id);
        QCOMPARE(core->clipIds(), (QStringList{u"vm-6"_s, u"vm-5"_s, u"vm-4"_s, u"vm-3"_s, u"vm-2"_s}));
        if (firstEnded)
            QTRY_VERIFY(first->ended());
        // No event is served between these selections in the running case.
        core->select(u"vm-6"_s); // already selected
        core->select(u"vm-5"_s);
        core->select(u"vm-6"_s);
        core->select(u"vm-1"_s);
        QCOMPARE(core->clipIds(), (QStringList{u"vm-1"_s, u"vm-6"_s, u"vm-5"_s, u"vm-4"_s, u"vm-3"_s}));
        QCOMPARE(core->clipStream(u"vm-1"_s) == first, !firstEnded);
        core->playPause();
        QTRY_VERIFY(core->playing());
        QTRY_VERIFY(core->clipStream(u"vm-1"_s)->complete());
        QCOMPARE(core->clipStream(u"vm-1"_s) == first, !firstEnded);
        QCOMPARE(core->clipStream(u"vm-1"_s)->snapshot(), first->snapshot());
        // Every clip's download answered: a second one of any would have replaced its stream.
        const auto allEnded = [&] {
            const QStringList ids = core->clipIds();
            return std::all_of(ids.cbegin(), ids.cend(), [&](const QString &id) { return core->clipStream(id)->ended(); });
        };
        QTRY_VERIFY(allEnded());
        QCOMPARE(requestsTo("GET", u"/api/phone/v1/voicemail/vm-1/audio"_s), firstEnded ? 2 : 1);
        for (const QString &id : {u"vm-3"_s, u"vm-4"_s, u"vm-5"_s, u"vm-6"_s})
            QCOMPARE(requestsTo("GET", u"/api/phone/v1/voicemail/%1/audio"_s.arg(id)), 1);
        core->select(u"nobody"_s);
        QCOMPARE(core->selectedId(), u"vm-1"_s);
        core->select(QString());
        QCOMPARE(core->duration(), 0);
        QVERIFY(core->selected().isEmpty());
    }

    // A failed download tells the user only when they wait for that message; the text names
    // the cause.
    void downloadFailures_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::newRow("404") << 404 << u"Can't play this message."_s;
        QTest::newRow("503") << 503 << u"Can't play this message right now. Check your connection."_s;
        QTest::newRow("no session") << -1 << u"Voicemail isn't available for this line yet."_s;
    }
    void downloadFailures() {
        QFETCH(int, status);
        QFETCH(QString, error);
        auto core = readyWithPlayer();
        m_platform.script().next("GET", u"/api/phone/v1/voicemail/vm-2/audio"_s, sim::SimAnswer::error(404, u"gone"_s));
        core->select(u"vm-2"_s); // a prefetch that fails: nobody waits
        QTRY_COMPARE(requestsTo("GET", u"/api/phone/v1/voicemail/vm-2/audio"_s), 1);
        QTRY_VERIFY(core->clipIds().isEmpty());
        QVERIFY(core->audioError().isEmpty());
        if (status == -1)
            m_token.clear();
        else
            m_platform.script().next("GET", u"/api/phone/v1/voicemail/vm-2/audio"_s, sim::SimAnswer::error(status, u"x"_s));
        core->playPause();
        QVERIFY(core->audioLoading());
        QTRY_COMPARE(core->audioError(), error);
        QVERIFY(!core->audioLoading());
        QVERIFY(!core->playing());
        QVERIFY(core->clipIds().isEmpty());
        // A player error: the clip stays, the message says so.
        m_token = m_platform.sessionTokenFor(u"agent1"_s);
        m_tokens << m_token;
        core->playPause();
        QTRY_VERIFY(core->playing());
        emit m_stub->errorOccurred(u"invalid media"_s);
        QCOMPARE(core->audioError(), u"Can't play this message."_s);
        QCOMPARE(core->clipIds(), QStringList{u"vm-2"_s});
        core->select(u"vm-1"_s);
        QVERIFY(core->audioError().isEmpty());
    }

    // Without a player that can play: said at every press.
    void noPlayer() {
        auto core = inbox();
        core->setSession(u"line-a"_s);
        QTRY_COMPARE(core->state(), u"ready"_s);
        core->select(u"vm-1"_s);
        core->playPause();
        QCOMPARE(core->audioError(), u"Playback isn't available on this computer."_s);
    }
};

QTEST_GUILESS_MAIN(TestVoicemailInboxCore)
#include "tst_VoicemailInboxCore.moc"
