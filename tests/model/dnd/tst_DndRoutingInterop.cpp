// Do-not-disturb on the real SIP engine with sipp callers: strangers turned away with 486 after
// the state callback returned, favourites shown with the own ringtone heard on a test sound
// server and handed from one favourite to the next, a star from the history, and stars kept
// across a restart of the core.
#include "model/dnd/DndCallRouter.h"
#include "model/dnd/HistoryFavorite.h"

#include "sdk/CallLog.h"
#include "sdk/Factory.h"
#include "sdk/WavFile.h"
#include "tests/support/EngineJournal.h"
#include "tests/support/RealEngineConfig.h"
#include "tests/support/SignalAnalysis.h"
#include "tests/support/SippPeer.h"
#include "tests/support/SoundServer.h"
#include "tests/support/TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace Qt::StringLiterals;
using State = tavrel::Call::State;

namespace {
constexpr double kRingTone = 1000.0;
constexpr int kRingMs = 400;

QString callerSdp() {
    return u"v=0\r\no=sipp 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
           "m=audio [media_port] RTP/AVP 0\r\na=sendrecv\r\n"_s;
}

// A caller from the number: its INVITE, then what the client answers. pauseMs < 0: it waits
// for a 486 and acknowledges it; otherwise it cancels pauseMs after the 180 and expects 487.
QString callerScenario(const QString &number, int pauseMs) {
    QString scenario = uR"(<?xml version="1.0" encoding="ISO-8859-1" ?>
<scenario name="dnd caller">
  <send retrans="500"><![CDATA[
INVITE sip:alice@[remote_ip]:[remote_port] SIP/2.0
Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=z9hG4bK-dnd-[pid]-[call_number]
From: <sip:NUMBER@sipp.example>;tag=[pid]SIPpTag00[call_number]
To: <sip:alice@[remote_ip]:[remote_port]>
Call-ID: [call_id]
CSeq: 1 INVITE
Contact: <sip:NUMBER@[local_ip]:[local_port];transport=[transport]>
Max-Forwards: 70
Content-Type: application/sdp
Content-Length: [len]

)"_s + callerSdp() + uR"(]]></send>
  <recv response="100" optional="true"/>
)"_s;
    const QString ack = uR"(  <send><![CDATA[
ACK sip:alice@[remote_ip]:[remote_port] SIP/2.0
Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=z9hG4bK-dnd-[pid]-[call_number]
From: <sip:NUMBER@sipp.example>;tag=[pid]SIPpTag00[call_number]
[last_To:]
Call-ID: [call_id]
CSeq: 1 ACK
Max-Forwards: 70
Content-Length: 0

]]></send>
)"_s;
    if (pauseMs < 0) {
        scenario += u"  <recv response=\"180\" optional=\"true\"/>\n  <recv response=\"486\"/>\n"_s + ack;
    } else {
        scenario += u"  <recv response=\"180\"/>\n  <pause milliseconds=\"%1\"/>\n"_s.arg(pauseMs) + uR"(  <send><![CDATA[
CANCEL sip:alice@[remote_ip]:[remote_port] SIP/2.0
Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=z9hG4bK-dnd-[pid]-[call_number]
From: <sip:NUMBER@sipp.example>;tag=[pid]SIPpTag00[call_number]
To: <sip:alice@[remote_ip]:[remote_port]>
Call-ID: [call_id]
CSeq: 1 CANCEL
Max-Forwards: 70
Content-Length: 0

]]></send>
  <recv response="200"/>
  <recv response="487"/>
)"_s + ack;
    }
    scenario += u"</scenario>\n"_s;
    scenario.replace(u"NUMBER"_s, number);
    return scenario;
}

// Shows nothing: keeps the callers' users, in order.
class ShownCalls : public Dnd::IncomingCallNotifier {
public:
    void showIncomingCall(const std::shared_ptr<tavrel::Call> &call) override {
        shown << QString::fromStdString(call->getRemoteAddress()->getUsername());
    }
    QStringList shown;
};

// Hands the core's call states to the router, as the core owner does, and notes the state of
// each arriving call once the router has returned.
class RouterFeed : public tavrel::CoreListener {
public:
    void onCallStateChanged(const std::shared_ptr<tavrel::Core> &, const std::shared_ptr<tavrel::Call> &call,
                            State state, const std::string &) override {
        if (router)
            router->onCallStateChanged(call, state);
        const QString user = QString::fromStdString(call->getRemoteAddress()->getUsername());
        if (state == State::IncomingReceived)
            afterArrival[user] = call->getState();
        if (state == State::End || state == State::Error)
            ended << user;
    }
    Dnd::DndCallRouter *router = nullptr;
    QHash<QString, State> afterArrival;
    QStringList ended;
};

std::vector<int16_t> pcmSamples(const QByteArray &raw) {
    std::vector<int16_t> out(size_t(raw.size() / 2));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = int16_t(uint8_t(raw[qsizetype(2 * i)]) | (uint8_t(raw[qsizetype(2 * i + 1)]) << 8));
    return out;
}

// 20 ms windows of 8 kHz samples in which the tone is clearly heard.
int toneWindows(const std::vector<int16_t> &pcm) {
    int windows = 0;
    for (size_t at = 0; at + 160 <= pcm.size(); at += 160) {
        if (SignalAnalysis::tonePower(pcm.data() + at, 160, kRingTone, 8000) > 4e6)
            ++windows;
    }
    return windows;
}
} // namespace

class TestDndRoutingInterop : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;
    SoundServer m_sound;
    std::shared_ptr<EngineJournal> m_journal;
    std::shared_ptr<RouterFeed> m_feed;
    std::shared_ptr<tavrel::Core> m_core;
    std::unique_ptr<Dnd::DndCallRouter> m_router;
    ShownCalls m_shown;
    QString m_contact; // the client's UDP host:port
    int m_sipps = 0;

    QString friendsFile() const { return m_folder.filePath(u"friends.db"_s); }

    // A started core of the real engine with do-not-disturb on, its contacts kept in the test's
    // file, the short ringtone and the router on the road of its calls.
    bool startCore() {
        auto config = realEngineConfig(QString());
        config->setInt("ui", "do_not_disturb", 1);
        config->setString("storage", "friends_db_uri", friendsFile().toStdString());
        config->setString("sound", "local_ring", m_folder.filePath(u"ring.wav"_s).toStdString());
        m_core = tavrel::Factory::get()->createCoreWithConfig(config, nullptr);
        m_core->addListener(m_journal);
        m_core->addListener(m_feed);
        if (m_core->start() != 0)
            return false;
        m_feed->ended.clear();
        m_feed->afterArrival.clear();
        m_router = std::make_unique<Dnd::DndCallRouter>(m_core, m_shown, nullptr);
        m_feed->router = m_router.get();
        m_contact = QString::fromStdString(m_core->engine().contactHost("udp"));
        return true;
    }
    void stopCore() {
        m_feed->router = nullptr;
        m_router.reset();
        if (m_core)
            m_core->removeListener(m_feed);
        m_journal->stop(m_core);
    }
    bool startCaller(SippPeer &sipp, const QString &number, int pauseMs) {
        const QString folder = m_folder.filePath(u"sipp-%1"_s.arg(++m_sipps));
        return QDir().mkpath(folder) && sipp.start(folder, callerScenario(number, pauseMs), m_contact);
    }
    bool turn() {
        m_core->iterate();
        return true;
    }
    // Whether the own ringtone plays once the loop has had its turn: between the end of the
    // file and the restart queued for the next turn the player rests at its end.
    bool ringtonePlaying() {
        QCoreApplication::processEvents();
        return m_router->port().ringtonePlaying();
    }
    void star(const QString &number) {
        auto contact = m_core->createFriend();
        contact->setName("Favourite");
        contact->addPhoneNumber(number.toStdString());
        contact->setStarred(true);
        m_core->getDefaultFriendList()->addFriend(contact);
    }
    std::shared_ptr<tavrel::CallLog> logFrom(const QString &user) {
        for (const auto &log : m_core->getCallLogs()) {
            if (QString::fromStdString(log->getRemoteAddress()->getUsername()) == user)
                return log;
        }
        return nullptr;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_folder.isValid());
        QVERIFY2(m_sound.start(m_folder.filePath(u"pulse"_s), 300), qPrintable(m_sound.error()));
        qputenv("PULSE_SERVER", m_sound.address().toUtf8());
        std::string pcm;
        for (const int16_t sample : SignalAnalysis::sine(kRingTone, 8000, 8 * kRingMs, 8000)) {
            pcm += char(uint16_t(sample) & 0xFF);
            pcm += char(uint16_t(sample) >> 8);
        }
        QVERIFY(tavrel::WavFile::write(m_folder.filePath(u"ring.wav"_s).toStdString(), pcm, 8000, 1));
    }
    void init() {
        QFile::remove(friendsFile());
        m_shown.shown.clear();
        m_journal = std::make_shared<EngineJournal>();
        m_journal->startListening();
        m_feed = std::make_shared<RouterFeed>();
        QVERIFY(startCore());
        QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), m_core->getExtendedAudioDevices().size() >= 1), 10000);
    }
    void cleanup() {
        m_sound.stopRecording();
        stopCore();
    }
    void cleanupTestCase() { m_sound.stop(); }

    // A stranger gets 486 on a later turn of the loop, never inside the callback that brought
    // the call; its history entry carries the do-not-disturb key; nothing is shown.
    void strangerDeclinedAfterTheCallback() {
        LogCapture logs;
        star(u"020 7946 0001"_s);
        SippPeer sipp;
        QVERIFY2(startCaller(sipp, u"01614960009"_s, -1), qPrintable(sipp.error()));
        QTRY_VERIFY_WITH_TIMEOUT((turn(), m_feed->ended.contains(u"01614960009"_s)), 30000);
        QTRY_VERIFY2_WITH_TIMEOUT((turn(), !sipp.isRunning()), qPrintable(sipp.lastMessages()), 30000);
        QVERIFY2(sipp.finishedWithSuccess(), qPrintable(sipp.output() + sipp.messages()));
        QCOMPARE(m_feed->afterArrival.value(u"01614960009"_s), State::IncomingReceived);
        QVERIFY(sipp.messages().contains(u"SIP/2.0 486 Busy Here"_s));
        const auto log = logFrom(u"01614960009"_s);
        QVERIFY(log);
        QCOMPARE(QString::fromStdString(log->getRefKey()), QString::fromLatin1(Dnd::kDndRefKey));
        QCOMPARE(m_shown.shown, QStringList());
        QCOMPARE(logs.count(QtInfoMsg, u"[DND] caller is not a favorite, declining with 486 Busy Here"_s), 1);
    }

    // The caller hangs up before the loop comes round to the decline: no 486 goes out (sipp
    // takes only the 487 of its CANCEL) and the entry is no do-not-disturb decline.
    void noDeclineWhenTheCallerHangsUpFirst() {
        SippPeer sipp;
        QVERIFY2(startCaller(sipp, u"01614960008"_s, 0), qPrintable(sipp.error()));
        // The engine alone, no event of this thread: the queued decline waits meanwhile.
        QDeadlineTimer deadline(30000);
        while (!m_feed->ended.contains(u"01614960008"_s) && !deadline.hasExpired()) {
            m_core->iterate();
            QThread::yieldCurrentThread();
        }
        QVERIFY(m_feed->ended.contains(u"01614960008"_s));
        QCoreApplication::processEvents(); // the decline's turn: it finds the call gone
        QTRY_VERIFY2_WITH_TIMEOUT((turn(), !sipp.isRunning()), qPrintable(sipp.lastMessages()), 30000);
        QVERIFY2(sipp.finishedWithSuccess(), qPrintable(sipp.output() + sipp.messages()));
        QVERIFY(!sipp.messages().contains(u"SIP/2.0 486"_s));
        const auto log = logFrom(u"01614960008"_s);
        QVERIFY(log);
        QCOMPARE(QString::fromStdString(log->getRefKey()), QString());
    }

    // Two favourites ring one after the other: both are shown, the first one's ringtone is
    // heard for longer than its file (it restarts at its end), and when the first caller gives
    // up the ringtone goes on for the second, until it gives up too.
    void favouritesRingWithTheOwnRingtone() {
        star(u"020 7946 0001"_s);
        star(u"+44 20 7946 0002"_s);
        QVERIFY(m_sound.startRecording(u"speakers"_s, 8000));
        SippPeer first, second;
        QVERIFY2(startCaller(first, u"02079460001"_s, 8000), qPrintable(first.error()));
        QTRY_VERIFY_WITH_TIMEOUT((turn(), m_shown.shown.size() == 1), 30000);
        QVERIFY(ringtonePlaying());
        QVERIFY2(startCaller(second, u"02079460002"_s, 14000), qPrintable(second.error()));
        QTRY_VERIFY_WITH_TIMEOUT((turn(), m_shown.shown.size() == 2), 30000);
        QCOMPARE(m_shown.shown, (QStringList{u"02079460001"_s, u"02079460002"_s}));
        // Three file lengths of sound.
        const qint64 start = m_sound.recordedBytes();
        QTRY_VERIFY_WITH_TIMEOUT((turn(), m_sound.recordedBytes() >= start + 2 * 8 * 3 * kRingMs), 30000);
        QVERIFY(ringtonePlaying());
        QTRY_VERIFY_WITH_TIMEOUT((turn(), m_feed->ended.contains(u"02079460001"_s)), 30000);
        QVERIFY(!m_feed->ended.contains(u"02079460002"_s));
        QVERIFY(ringtonePlaying()); // now the second one's
        QTRY_VERIFY_WITH_TIMEOUT((turn(), m_feed->ended.contains(u"02079460002"_s)), 30000);
        QVERIFY(!ringtonePlaying());
        const auto heard = pcmSamples(m_sound.stopRecording());
        // The file holds 20 windows; a loaded machine lets the server run dry now and then.
        const int windows = toneWindows(heard);
        QVERIFY2(windows > 30, qPrintable(QString::number(windows)));
        QTRY_VERIFY2_WITH_TIMEOUT((turn(), !first.isRunning()), qPrintable(first.lastMessages()), 30000);
        QVERIFY2(first.finishedWithSuccess(), qPrintable(first.output() + first.messages()));
        QTRY_VERIFY2_WITH_TIMEOUT((turn(), !second.isRunning()), qPrintable(second.lastMessages()), 30000);
        QVERIFY2(second.finishedWithSuccess(), qPrintable(second.output() + second.messages()));
        QVERIFY(!first.messages().contains(u"SIP/2.0 486"_s) && !second.messages().contains(u"SIP/2.0 486"_s));
    }

    // A star given from a history entry makes a minimal starred contact in "app_friends"; the
    // caller then rings, and still does after the core was made anew from its files.
    void starFromHistorySurvivesRestart() {
        SippPeer declined;
        QVERIFY2(startCaller(declined, u"01614960007"_s, -1), qPrintable(declined.error()));
        QTRY_VERIFY_WITH_TIMEOUT((turn(), m_feed->ended.contains(u"01614960007"_s)), 30000);
        QTRY_VERIFY2_WITH_TIMEOUT((turn(), !declined.isRunning()), qPrintable(declined.lastMessages()), 30000);
        QVERIFY2(declined.finishedWithSuccess(), qPrintable(declined.output() + declined.messages()));
        const auto log = logFrom(u"01614960007"_s);
        QVERIFY(log);

        const Dnd::HistoryFavorite favorite(QString::fromStdString(log->getRemoteAddress()->asStringUriOnly()), QString());
        QVERIFY(!favorite.read(m_core, nullptr));
        QList<bool> announced;
        const auto appFriends = [this] {
            auto list = m_core->getFriendListByName("app_friends");
            if (!list) {
                list = m_core->createFriendList();
                list->setDisplayName("app_friends");
                m_core->addFriendList(list);
            }
            return list;
        };
        const auto result = favorite.write(m_core, appFriends, true,
                                           [&](const std::shared_ptr<tavrel::Friend> &, bool created) { announced << created; });
        QCOMPARE(int(result.status), int(FavoriteStar::StarStatus::CreatedContact));
        QVERIFY(result.starredAfter);
        QCOMPARE(announced, QList<bool>{true});
        QVERIFY(favorite.read(m_core, nullptr));
        const auto list = m_core->getFriendListByName("app_friends");
        QVERIFY(list);
        QCOMPARE(list->getFriends().size(), size_t(1));
        const auto contact = list->getFriends().front();
        QVERIFY(contact->getStarred());
        QCOMPARE(contact->getPhoneNumbers(), std::list<std::string>{"01614960007"});
        turn(); // the contacts are written on the loop's next turn
        QVERIFY(m_core->friendsSaveOk());

        stopCore();
        QVERIFY(startCore());
        SippPeer again;
        QVERIFY2(startCaller(again, u"01614960007"_s, 500), qPrintable(again.error()));
        QTRY_VERIFY_WITH_TIMEOUT((turn(), m_feed->ended.contains(u"01614960007"_s)), 30000);
        QTRY_VERIFY2_WITH_TIMEOUT((turn(), !again.isRunning()), qPrintable(again.lastMessages()), 30000);
        QVERIFY2(again.finishedWithSuccess(), qPrintable(again.output() + again.messages()));
        QCOMPARE(m_shown.shown, QStringList{u"01614960007"_s});
        QVERIFY(!again.messages().contains(u"SIP/2.0 486"_s));
    }
};

QTEST_GUILESS_MAIN(TestDndRoutingInterop)
#include "tst_DndRoutingInterop.moc"
