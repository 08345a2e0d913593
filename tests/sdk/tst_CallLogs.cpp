// The call test's history cases: call logs on file, their limit, pruning and an unreadable file.
#include "tst_Call.h"

#include "sdk/CallLogStore.h"
#include "sdk/CoreListener.h"
#include "sdk/LoggingService.h"
#include "sdk/LoggingServiceListener.h"
#include "sdk/vfs/EncryptedSqliteVfs.h"
#include "sdk/vfs/VfsEncryption.h"
#include "sdk/vfs/VxktFile.h"

#include <sqlite3.h>

namespace {
// The moves of a history aside the core tells of.
class MovedAsideListener : public tavrel::CoreListener {
public:
    void onHistoryMovedAside(const std::shared_ptr<tavrel::Core> &, const std::string &label,
                             const std::string &aside) override {
        told << QString::fromStdString(label + " " + aside);
    }
    QStringList told;
};

// The SDK's error lines written while it is listening.
class ErrorLines : public tavrel::LoggingServiceListener {
public:
    void onLogMessageWritten(const std::shared_ptr<tavrel::LoggingService> &, const std::string &, tavrel::LogLevel level,
                             const std::string &message) override {
        if (level == tavrel::LogLevel::Error)
            lines << QString::fromStdString(message);
    }
    QStringList lines;
};

// The toolbox's encrypted file system in force with a test key while it lives, as in a profile
// whose files are encrypted: the history then works on its file.
struct EncryptedProfile {
    EncryptedProfile() {
        vexkit::VfsEncryption::openCallbackSet([](vexkit::VfsEncryption &file) {
            static const std::vector<uint8_t> key(32, 0x5a);
            file.encryptionSuiteSet(vexkit::SuiteChunkedAead);
            file.secretMaterialSet(key.data(), key.size());
        });
        vxkt_vfs_set_default(vexkit::vxEncryptedVfs);
    }
    ~EncryptedProfile() {
        vxkt_vfs_set_default(nullptr);
        vexkit::VfsEncryption::openCallbackSet({});
    }
};
} // namespace

void TestCall::callLogsPersistAndRemove() {
    const std::string file = (m_dir.path() + "/history.db").toStdString();
    {
        Bench bench(file);
        bench.answeringParty("bob");
        auto call = bench.callTo("bob");
        bench.advance(5000);
        call->terminate();
        bench.core->iterate();
        QCOMPARE(call->getDuration(), 5);
        Script busy;
        busy.onInvite = OnInvite::Refuse;
        busy.refuseCode = 486;
        bench.party("carol", busy);
        bench.callTo("carol");
        bench.core->iterate();
    }
    Bench reopened(file);
    auto logs = reopened.core->getCallLogs();
    QCOMPARE(logs.size(), size_t(2));
    // Newest first.
    QCOMPARE(logs.front()->getRemoteAddress()->getUsername(), std::string("carol"));
    QCOMPARE(logs.front()->getErrorInfo()->getReason(), Reason::Busy);
    QCOMPARE(logs.back()->getDuration(), 5);
    QCOMPARE(logs.back()->getStatus(), Call::Status::Success);
    QCOMPARE(reopened.core->getLastOutgoingCallLog()->getCallId(), logs.front()->getCallId());
    QCOMPARE(reopened.core->findCallLogFromCallId(logs.back()->getCallId())->getDuration(), 5);
    reopened.core->removeCallLog(logs.front());
    QCOMPARE(reopened.core->getCallLogs().size(), size_t(1));
    reopened.core->clearCallLogs();
    QVERIFY(reopened.core->getCallLogs().empty());
}

void TestCall::maxCallLogs() {
    Bench bench;
    Script busy;
    busy.onInvite = OnInvite::Refuse;
    bench.party("bob", busy);
    for (int i = 0; i < 3; ++i)
        bench.callTo("bob");
    QCOMPARE(bench.core->getMaxCallLogs(), -1);
    QCOMPARE(bench.core->getCallLogs().size(), size_t(3));
    bench.core->setMaxCallLogs(2);
    QCOMPARE(bench.core->getMaxCallLogs(), 2);
    QCOMPARE(bench.core->getCallLogs().size(), size_t(2));
    bench.core->setMaxCallLogs(-1);
    QCOMPARE(bench.core->getCallLogs().size(), size_t(3));
}

void TestCall::maxCallLogsPrunesTheFile() {
    // The limit used to hide old logs from the list while the file kept growing.
    const QString folder = m_dir.path() + "/prune";
    QVERIFY(QDir().mkpath(folder));
    const std::string file = (folder + "/history.db").toStdString();
    std::vector<std::string> kept;
    {
        Bench bench(file);
        bench.core->setMaxCallLogs(2);
        Script busy;
        busy.onInvite = OnInvite::Refuse;
        bench.party("bob", busy);
        for (int i = 0; i < 4; ++i) {
            bench.callTo("bob");
            bench.advance(1000);
        }
        for (const auto &log : bench.core->getCallLogs())
            kept.push_back(log->getCallId());
    }
    Bench reopened(file);
    reopened.core->setMaxCallLogs(-1);
    std::vector<std::string> stored;
    for (const auto &log : reopened.core->getCallLogs())
        stored.push_back(log->getCallId());
    QCOMPARE(stored, kept);
    // Every write went through a temporary that is gone again.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"history.db"});
}

void TestCall::refKeyOfStoredLogIsSaved() {
    const std::string file = (m_dir.path() + "/refkey.db").toStdString();
    {
        Bench bench(file);
        auto bob = bench.party("bob");
        auto call = bench.callFrom(bob);
        QCOMPARE(call->decline(Reason::Busy), 0);
        bench.core->iterate();
        QCOMPARE(bob->lastFinalResponse(), 486);
        bench.core->getCallLogs().front()->setRefKey("dnd-marker");
    }
    Bench reopened(file);
    QCOMPARE(reopened.core->getCallLogs().front()->getRefKey(), std::string("dnd-marker"));
}

void TestCall::callCutShortIsInTheNextHistory_data() {
    QTest::addColumn<bool>("incoming");
    QTest::addColumn<bool>("answered");
    QTest::addColumn<int>("status");
    QTest::newRow("outgoing, answered") << false << true << int(Call::Status::Success);
    QTest::newRow("outgoing, ringing") << false << false << int(Call::Status::Aborted);
    QTest::newRow("incoming, ringing") << true << false << int(Call::Status::Missed);
    QTest::newRow("incoming, answered") << true << true << int(Call::Status::Success);
}

// The program ends during a call (a crash, a power cut: nothing of the core runs after it): the
// next run's history has the call, with what it had reached and why it has no proper end.
void TestCall::callCutShortIsInTheNextHistory() {
    QFETCH(bool, incoming);
    QFETCH(bool, answered);
    QFETCH(int, status);
    const std::string file = (m_dir.path() + "/cut-short-" + QTest::currentDataTag() + ".db").toStdString();
    Bench bench(file);
    Script script;
    script.onInvite = answered ? OnInvite::Answer : OnInvite::Ring;
    auto bob = bench.party("bob", script);
    auto call = incoming ? bench.callFrom(bob) : bench.callTo("bob");
    QVERIFY(call);
    if (incoming && answered)
        QCOMPARE(call->accept(), 0);
    bench.advance(3000);
    QCOMPARE(call->getState(), answered ? Call::State::StreamsRunning
                               : incoming ? Call::State::IncomingReceived
                                          : Call::State::OutgoingRinging);
    // A call going on is not in the history's list yet.
    QVERIFY(bench.core->getCallLogs().empty());

    // The next run opens the file as this one left it.
    Bench next(file);
    const auto logs = next.core->getCallLogs();
    QCOMPARE(logs.size(), size_t(1));
    const auto log = logs.front();
    QCOMPARE(log->getCallId(), call->getCallLog()->getCallId());
    QCOMPARE(log->getDir(), incoming ? Call::Dir::Incoming : Call::Dir::Outgoing);
    QCOMPARE(log->getRemoteAddress()->getUsername(), std::string("bob"));
    QCOMPARE(int(log->getStatus()), status);
    QVERIFY(log->getErrorInfo());
    QCOMPARE(log->getErrorInfo()->getPhrase(), std::string(CallLogStore::kCutShortPhrase));
    QCOMPARE(log->getStartDate(), call->getCallLog()->getStartDate());
}

// Clearing the history while a call goes on takes its stored start with it: its end is stored
// all the same, once.
void TestCall::historyClearedDuringACallKeepsIt() {
    const std::string file = (m_dir.path() + "/cleared.db").toStdString();
    {
        Bench bench(file);
        bench.answeringParty("bob");
        auto call = bench.callTo("bob");
        bench.advance(2000);
        bench.core->clearCallLogs();
        call->terminate();
        bench.core->iterate();
        QCOMPARE(bench.core->getCallLogs().size(), size_t(1));
    }
    Bench reopened(file);
    const auto logs = reopened.core->getCallLogs();
    QCOMPARE(logs.size(), size_t(1));
    QCOMPARE(logs.front()->getStatus(), Call::Status::Success);
    QVERIFY(!logs.front()->getErrorInfo() || logs.front()->getErrorInfo()->getPhrase() != CallLogStore::kCutShortPhrase);
}

void TestCall::unreadableHistoryStartsEmpty() {
    const QString path = m_dir.path() + "/garbage.db";
    QFile garbage(path);
    QVERIFY(garbage.open(QIODevice::WriteOnly));
    garbage.write("this is not a database");
    garbage.close();
    Bench bench(path.toStdString());
    const auto told = std::make_shared<MovedAsideListener>();
    bench.core->addListener(told);
    QVERIFY(bench.core->getCallLogs().empty());
    Script busy;
    busy.onInvite = OnInvite::Refuse;
    bench.party("bob", busy);
    bench.callTo("bob");
    QCOMPARE(bench.core->getCallLogs().size(), size_t(1));
    // The damaged file is kept aside for whoever can mend it, and the call is in a fresh
    // history on the path.
    const QStringList aside = QDir(m_dir.path()).entryList({"garbage.db.refused-*"}, QDir::Files);
    QCOMPARE(aside.size(), 1);
    QFile kept(m_dir.path() + "/" + aside.first());
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("this is not a database"));
    QVERIFY(garbage.open(QIODevice::ReadOnly));
    QVERIFY(garbage.readAll().startsWith("SQLite format 3"));
    // The user is told once where the old history went.
    QCOMPARE(told->told, QStringList{QStringLiteral("Call history ") + m_dir.path() + "/" + aside.first()});
}

// A call that ends while its history's file refuses changes (another connection holds its
// write lock) is in the history at once, and reaches the file once the lock is gone: after a
// restart it is there once, finished. The refusal is logged with its step and cause.
void TestCall::callEndRefusedByTheHistoryIsStoredLater() {
    const EncryptedProfile profile;
    const std::string file = (m_dir.path() + "/refused.db").toStdString();
    const auto errors = std::make_shared<ErrorLines>();
    std::string callId;
    {
        Bench bench(file);
        bench.answeringParty("bob");
        auto call = bench.callTo("bob");
        bench.advance(2000);
        callId = call->callId();
        sqlite3 *other = nullptr;
        QCOMPARE(sqlite3_open_v2(file.c_str(), &other, SQLITE_OPEN_READWRITE, vexkit::EncryptedSqliteVfs::name()), SQLITE_OK);
        QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        tavrel::LoggingService::get()->addListener(errors);
        call->terminate();
        bench.core->iterate();
        tavrel::LoggingService::get()->removeListener(errors);
        QCOMPARE(bench.core->getCallLogs().size(), size_t(1));
        QVERIFY(bench.core->findCallLogFromCallId(callId));
        QCOMPARE(bench.events->logs.size(), size_t(1));
        QCOMPARE(errors->lines.size(), 1);
        QVERIFY2(errors->lines.front().contains(QStringLiteral("at its end (update: SQLITE_BUSY")), qPrintable(errors->lines.front()));
        QCOMPARE(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(other);
        bench.advance(3000); // the core writes it again within a few seconds
        QCOMPARE(bench.core->getCallLogs().size(), size_t(1));
        {
            const auto reader = CallLogStore::open(file); // a second reader sees the file's rows only
            QVERIFY(reader);
            QCOMPARE(reader->list(-1).size(), size_t(1));
        }
    }
    Bench reopened(file);
    const auto logs = reopened.core->getCallLogs();
    QCOMPARE(logs.size(), size_t(1));
    QCOMPARE(logs.front()->getCallId(), callId);
    QCOMPARE(logs.front()->getStatus(), Call::Status::Success);
    QVERIFY(!logs.front()->getErrorInfo() || logs.front()->getErrorInfo()->getPhrase() != CallLogStore::kCutShortPhrase);
}
