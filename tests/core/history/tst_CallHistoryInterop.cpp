// History rows written by real calls over the real SIP engine: the core owner registered over
// TLS at kamailio, sipp far parties refusing, answering or ringing until we hang up, and the
// history list built from the logs and outcomes those calls left.
#include "app/App.h"
#include "core/history/CallHistoryCore.h"
#include "core/history/CallHistoryList.h"
#include "model/history/SipStore.h"
#include "sdk/Account.h"
#include "sdk/Core.h"
#include "tests/sdk/engine/libre/SippMediaPeer.h"
#include "tests/support/AppProgram.h"
#include "tests/support/CoreModelFixture.h"
#include "tests/support/RealLineWorld.h"
#include "tests/support/SippPeer.h"

#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// A far party that rings and then refuses with the code, or, with code 487, rings until the
// caller cancels, answers the CANCEL and ends the INVITE with 487.
QString refusingScenario(int code) {
    const QString head = uR"(<?xml version="1.0" encoding="ISO-8859-1" ?>
<scenario name="refuse">
  <recv request="INVITE" crlf="true"/>
  <send><![CDATA[
SIP/2.0 180 Ringing
[last_Via:]
[last_From:]
[last_To:];tag=[pid]SIPpTag01[call_number]
[last_Call-ID:]
[last_CSeq:]
Contact: <sip:far@[local_ip]:[local_port]>
Content-Length: 0

]]></send>
)"_s;
    const QString final = uR"(  <send><![CDATA[
SIP/2.0 %1
[last_Via:]
[last_From:]
[last_To:];tag=[pid]SIPpTag01[call_number]
[last_Call-ID:]
CSeq: [$cseq] INVITE
Content-Length: 0

]]></send>
  <recv request="ACK"/>
</scenario>
)"_s;
    const QHash<int, QString> phrases{{404, u"404 Not Found"_s}, {480, u"480 Temporarily Unavailable"_s},
                                      {484, u"484 Address Incomplete"_s}, {486, u"486 Busy Here"_s},
                                      {487, u"487 Request Terminated"_s}, {502, u"502 Bad Gateway"_s},
                                      {603, u"603 Decline"_s}};
    QString scenario = head;
    if (code == 487) {
        scenario += uR"(  <recv request="CANCEL"/>
  <send><![CDATA[
SIP/2.0 200 OK
[last_Via:]
[last_From:]
[last_To:];tag=[pid]SIPpTag01[call_number]
[last_Call-ID:]
[last_CSeq:]
Content-Length: 0

]]></send>
)"_s;
    }
    scenario += final.arg(phrases.value(code));
    // The INVITE's own CSeq number, for the final answer after a CANCEL.
    return scenario.replace(u"<recv request=\"INVITE\" crlf=\"true\"/>"_s,
                            u"<recv request=\"INVITE\" crlf=\"true\"><action><ereg regexp=\"([0-9]+) INVITE\" "
                            u"search_in=\"hdr\" header=\"CSeq:\" check_it=\"true\" assign_to=\"whole,cseq\"/></action></recv>\n"
                            u"  <Reference variables=\"whole\"/>"_s);
}
} // namespace

class TestCallHistoryInterop : public QObject, private CoreModelFixture {
    Q_OBJECT

    QTemporaryDir m_dir;
    RealLineWorld m_world;
    QSharedPointer<CallHistoryList> m_list;
    int m_peers = 0;

    std::unique_ptr<SippPeer> farParty(int code) {
        const QString folder = m_dir.filePath(u"party-%1"_s.arg(++m_peers));
        auto party = std::make_unique<SippPeer>();
        const QString scenario = code == 200 ? RealLineWorld::answeringScenario() : refusingScenario(code);
        if (!QDir().mkpath(folder) ||
            !party->start(folder, scenario, {}, code == 200 ? rtpEchoArguments(freeSippMediaPorts()) : QStringList())) {
            qWarning().noquote() << party->error();
            return nullptr;
        }
        return party;
    }
    QSharedPointer<CallHistoryCore> entryOf(const QString &callId) const {
        for (int row = 0; row < m_list->rowCount(); ++row)
            if (const auto entry = m_list->entryAt(row); entry && entry->callId() == callId)
                return entry;
        return nullptr;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        QVERIFY2(m_world.start(m_dir.path()), qPrintable(m_world.error()));
        QVERIFY(startCoreModel(u"rurucallhistoryinterop"_s, RealLineWorld::tavrelrc()));
        QVERIFY(inSdk([&] { return m_world.addLine(*m_core) != nullptr; }));
        QTRY_COMPARE_WITH_TIMEOUT(defaultAccountState(), tavrel::RegistrationState::Ok, 30000);
        m_list = CallHistoryList::create();
        App::getInstance()->setCallHistoryList(m_list);
    }
    void cleanupTestCase() {
        App::getInstance()->setCallHistoryList(nullptr);
        m_list.reset();
        if (m_core)
            inSdk([&] { m_core->terminateAllCalls(); });
        waitSdkIdle();
        stopCoreModel();
        m_world.stop();
    }
    void cleanup() {
        waitSdkIdle();
        if (QTest::currentTestFailed())
            qWarning().noquote() << m_world.kamailio().output();
    }

    // Each far answer gives its row: the reason and its words, the number shown, and the outcome
    // kept in the store, so that a rebuild reads the same; two refusals of one number count two
    // attempts, and the day's count of failed calls is what the "Not connected" list shows.
    void rowsOfRealCalls_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("notConnected");
        QTest::addColumn<bool>("invalidNumber");
        QTest::addColumn<int>("reason");
        QTest::addColumn<QString>("words");
        QTest::newRow("486") << 486 << true << false << 2 << u"Busy"_s;
        // A well-formed number nobody answers to: not found, not an invalid number.
        QTest::newRow("404") << 404 << true << false << 5 << u"Not found"_s;
        QTest::newRow("484") << 484 << false << true << 0 << u"Invalid number"_s;
        QTest::newRow("480") << 480 << true << false << 1 << u"No answer"_s;
        QTest::newRow("502") << 502 << true << false << 6 << u"Unreachable"_s;
        QTest::newRow("603") << 603 << true << false << 3 << u"Rejected"_s;
        // Hung up by us while it rang: the engine ends the call at once as aborted, before the
        // far end's 487 comes, so nobody answered.
        QTest::newRow("cancelled by us") << 487 << true << false << 1 << u"No answer"_s;
        QTest::newRow("answered") << 200 << false << false << 0 << QString();
    }
    void rowsOfRealCalls() {
        QFETCH(int, code);
        QFETCH(bool, notConnected);
        QFETCH(bool, invalidNumber);
        QFETCH(int, reason);
        QFETCH(QString, words);
        const QString number = u"55501%1"_s.arg(code);
        QStringList ids;
        for (int attempt = 0; attempt < (notConnected ? 2 : 1); ++attempt) {
            const auto party = farParty(code);
            QVERIFY(party);
            const std::string address =
                u"sip:%1@127.0.0.1:%2;transport=udp"_s.arg(number).arg(party->port()).toStdString();
            const auto call = inSdk([&] { return m_core->inviteAddress(m_core->interpretUrl(address, false)); });
            QVERIFY(call);
            const std::string id = inSdk([&] { return call->getCallLog()->getCallId(); });
            if (code == 487) {
                QTRY_COMPARE_WITH_TIMEOUT(stateOf(call), tavrel::Call::State::OutgoingRinging, 30000);
                inSdk([&] { call->terminate(); });
            } else if (code == 200) {
                QTRY_COMPARE_WITH_TIMEOUT(stateOf(call), tavrel::Call::State::StreamsRunning, 30000);
                inSdk([&] { call->terminate(); });
            }
            QTRY_VERIFY_WITH_TIMEOUT(inHistory(id) && callsNb() == 0, 30000);
            QVERIFY2(party->finishedWithSuccess(),
                     qPrintable(party->error() + u'\n' + party->output() + u'\n' + party->messages().right(3000)));
            ids << QString::fromStdString(id);
        }

        for (int pass = 0; pass < 2; ++pass) {
            QSignalSpy reset(m_list.data(), &QAbstractItemModel::modelReset);
            emit m_list->lUpdate(false);
            QVERIFY(reset.wait(10000));
            for (const QString &id : std::as_const(ids)) {
                const auto entry = entryOf(id);
                QVERIFY2(entry, qPrintable(id));
                QCOMPARE(entry->isNotConnected(), notConnected);
                QCOMPARE(entry->invalidNumber(), invalidNumber);
                QCOMPARE(entry->outcomeReason(), reason);
                QCOMPARE(entry->outcomeText(), words);
                QCOMPARE(entry->attemptCount(), notConnected ? 2 : 0);
                if (notConnected || invalidNumber)
                    QCOMPARE(entry->displayName(), number);
            }
        }
        // Every failed call of today is counted by the tab that lists it.
        int failedToday = 0;
        for (int row = 0; row < m_list->rowCount(); ++row)
            if (const auto entry = m_list->entryAt(row);
                entry && entry->isOutcomeRow() && entry->date().toLocalTime().date() == QDate::currentDate())
                ++failedToday;
        QCOMPARE(m_list->notConnectedTodayCount(), failedToday);
        // The final code and the connected flag were kept for the call, under its key only.
        const auto stored = inSdk([&] {
            const auto log = m_core->findCallLogFromCallId(ids.first().toStdString());
            return m_model->getSipStore()->get(QString::fromStdString(log->getLocalAddress()->asStringUriOnly()),
                                               ids.first());
        });
        QCOMPARE(stored.connected, code == 200);
        if (code != 200 && code != 487)
            QCOMPARE(stored.code, code);
    }
};

int main(int argc, char *argv[]) {
    return runWithApp<TestCallHistoryInterop>(argc, argv);
}

#include "tst_CallHistoryInterop.moc"
