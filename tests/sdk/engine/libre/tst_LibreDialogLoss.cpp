// A call's dialog lost at the far end, and a transfer asked by the far end, against sipp on
// loopback: through kamailio over UDP, TCP and TLS (kamailio relays to sipp over UDP, as sipp
// speaks no TLS here), and straight to sipp over UDP and TCP where no answer at all must come
// (kamailio would answer 408 itself). A hold, a digit sent as INFO or a transfer answered 481
// or 408, or not answered, ends the call with a BYE whose Reason names that code (RFC 3261
// section 12.2.1.2, RFC 3326); a hold refused 488 keeps the call. A REFER from the far end is
// answered 405 with an Allow that, like our INVITE's, does not list REFER, within a call or
// outside one. sipp checks what arrives: a request or an answer it did not expect fails its
// scenario.
#include "sdk/Account.h"
#include "sdk/Factory.h"
#include "tests/sdk/engine/libre/SippMediaPeer.h"
#include "tests/support/EngineJournal.h"
#include "tests/support/KamailioServer.h"
#include "tests/support/SippPeer.h"
#include "tests/support/TestCertificates.h"

#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace tavrel;
using namespace Qt::StringLiterals;

namespace {

// sipp's answer to the request it received last, with the extra header lines given.
QString echoed(const QString &status, const QString &extra = {}) {
    return u"  <send><![CDATA[\nSIP/2.0 "_s + status + u"\n[last_Via:]\n[last_From:]\n[last_To:]\n[last_Call-ID:]\n[last_CSeq:]\n"_s +
           extra + u"Content-Length: 0\n\n]]></send>\n"_s;
}

QString statusLine(int code) {
    switch (code) {
    case 408: return u"408 Request Timeout"_s;
    case 481: return u"481 Call/Transaction Does Not Exist"_s;
    case 488: return u"488 Not Acceptable Here"_s;
    default: return QString::number(code) + u" Error"_s;
    }
}

// The callee's first part: takes the INVITE (capturing what a request of its own in the dialog
// needs: our Contact, From and To, and kamailio's Record-Route), answers it and takes the ACK.
QString answeredCall(bool proxied, const QString &inviteChecks = {}, bool captures = false) {
    const QString media = u"m=audio [media_port] RTP/AVP 0\na=rtpmap:0 PCMU/8000\na=sendrecv"_s;
    QString ok = okWithDescription(loopbackDescription(u"sipp"_s, 1, media), /*makesDialog=*/true);
    if (proxied)
        // The dialog's requests go through kamailio: its Record-Route comes back in the 2xx.
        ok.replace(u"[last_CSeq:]\n"_s, u"[last_CSeq:]\n[last_Record-Route:]\n"_s);
    QString actions;
    if (captures)
        actions += uR"(      <ereg regexp="sip:[^&gt;]*" search_in="hdr" header="Contact:" check_it="true" assign_to="target"/>
      <ereg regexp="&lt;.*" search_in="hdr" header="From:" check_it="true" assign_to="caller"/>
      <ereg regexp="&lt;[^&gt;]*&gt;" search_in="hdr" header="To:" check_it="true" assign_to="callee"/>
      <ereg regexp="&lt;.*" search_in="hdr" header="Record-Route:" check_it="true" assign_to="routes"/>
)"_s;
    // After the captures: a failed check ends the action list.
    actions += inviteChecks;
    return (actions.isEmpty() ? u"  <recv request=\"INVITE\" crlf=\"true\">\n"_s
                              : u"  <recv request=\"INVITE\" crlf=\"true\">\n    <action>\n"_s + actions +
                                    u"    </action>\n"_s) +
           uR"(  </recv>
  <send retrans="500"><![CDATA[
)"_s + ok + uR"(]]></send>
  <recv request="ACK"/>
)"_s;
}

// The callee: answers the call, then answers the request of ours in its dialog with code (0:
// never), and wants the BYE that follows to give that code (408 when unanswered) as its Reason.
// A 488 keeps the call: its BYE comes when the test hangs up, without a Reason.
QString lostDialogScenario(bool proxied, const QString &method, int code) {
    QString scenario = u"<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n<scenario name=\"lost dialog\">\n"_s +
                       answeredCall(proxied) + u"  <recv request=\""_s + method + u"\"/>\n"_s;
    if (code != 0) {
        scenario += echoed(statusLine(code));
        if (method == u"INVITE"_s)
            scenario += u"  <recv request=\"ACK\"/>\n"_s;
    }
    if (code == 488) {
        scenario += uR"(  <recv request="BYE">
    <action>
      <ereg regexp="cause" search_in="hdr" header="Reason:" check_it_inverse="true" assign_to="reason"/>
    </action>
  </recv>
)"_s;
    } else {
        const QString cause = QString::number(code == 0 ? 408 : code);
        scenario += u"  <recv request=\"BYE\">\n    <action>\n      <ereg regexp=\"SIP *;cause="_s + cause +
                    u"\" search_in=\"hdr\" header=\"Reason:\" check_it=\"true\" assign_to=\"reason\"/>\n    </action>\n  </recv>\n"_s;
    }
    return scenario + echoed(u"200 OK"_s) + u"  <Reference variables=\"reason\"/>\n</scenario>\n"_s;
}

// The callee asks us, within the call, to call another party (a blind transfer, RFC 3515): it
// wants 405 with an Allow without REFER, then hangs up when we do. Our INVITE's Allow must not
// list REFER either.
QString farEndReferScenario() {
    const QString noRefer =
        u"      <ereg regexp=\"INVITE\" search_in=\"hdr\" header=\"Allow:\" check_it=\"true\" assign_to=\"allow\"/>\n"
        u"      <ereg regexp=\"REFER\" search_in=\"hdr\" header=\"Allow:\" check_it_inverse=\"true\" assign_to=\"refer\"/>\n"_s;
    return u"<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n<scenario name=\"transfer asked by the callee\">\n"_s +
           answeredCall(/*proxied=*/true, noRefer, /*captures=*/true) + uR"(  <pause milliseconds="200"/>
  <send retrans="500"><![CDATA[
REFER [$target] SIP/2.0
Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]
Route: [$routes]
From: [$callee];tag=[pid]SIPpTag01[call_number]
To: [$caller]
Call-ID: [call_id]
CSeq: 1 REFER
Contact: <sip:sipp@[local_ip]:[local_port]>
Max-Forwards: 70
Refer-To: <sip:carol@127.0.0.1>
Referred-By: <sip:sipp@[local_ip]:[local_port]>
Content-Length: 0

]]></send>
  <recv response="405">
    <action>
)"_s + noRefer +
           uR"(    </action>
  </recv>
  <recv request="BYE"/>
)"_s + echoed(u"200 OK"_s) +
           u"  <Reference variables=\"allow,refer\"/>\n</scenario>\n"_s;
}

// A REFER outside any dialog, through kamailio to our line: it wants 405 with an Allow without
// REFER.
QString referOutsideScenario(quint16 proxyPort) {
    return uR"(<?xml version="1.0" encoding="ISO-8859-1" ?>
<scenario name="transfer asked outside a call">
  <send retrans="500"><![CDATA[
REFER sip:alice@127.0.0.1:)"_s + QString::number(proxyPort) + uR"( SIP/2.0
Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]
From: <sip:sipp@sipp.example>;tag=[pid]SIPpTag00[call_number]
To: <sip:alice@127.0.0.1>
Call-ID: [call_id]
CSeq: 1 REFER
Contact: <sip:sipp@[local_ip]:[local_port]>
Max-Forwards: 70
Refer-To: <sip:carol@127.0.0.1>
Content-Length: 0

]]></send>
  <recv response="405">
    <action>
      <ereg regexp="INVITE" search_in="hdr" header="Allow:" check_it="true" assign_to="allow"/>
      <ereg regexp="REFER" search_in="hdr" header="Allow:" check_it_inverse="true" assign_to="refer"/>
    </action>
  </recv>
  <Reference variables="allow,refer"/>
</scenario>
)"_s;
}

} // namespace

class TestLibreDialogLoss : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void requestInDialogLost_data();
    void requestInDialogLost();
    void transferAskedByTheFarEnd_data();
    void transferAskedByTheFarEnd();
    void transferAskedOutsideACall_data();
    void transferAskedOutsideACall();

private:
    // A core with the line: through kamailio over the transport, or for a direct call one that
    // does not register.
    bool startLine(const QString &transport, bool direct);
    bool iterateUntil(const std::function<bool()> &condition, int ms);

    QTemporaryDir m_folder;
    TestCertificates m_certificates;
    KamailioServer m_kamailio;
    std::shared_ptr<EngineJournal> m_journal;
    std::shared_ptr<Core> m_core;
};

void TestLibreDialogLoss::initTestCase() {
    QVERIFY(m_folder.isValid());
    QVERIFY2(m_certificates.make(m_folder.path()), qPrintable(m_certificates.error()));
    const QString folder = m_folder.path() + u"/kamailio"_s;
    QVERIFY(QDir().mkpath(folder));
    QVERIFY2(m_kamailio.start(folder, {{u"alice"_s, u"alicepw1"_s}}, m_certificates.serverChain(),
                              m_certificates.serverKey()),
             qPrintable(m_kamailio.error()));
}

void TestLibreDialogLoss::cleanupTestCase() {
    m_kamailio.stop();
}

void TestLibreDialogLoss::init() {
    m_journal = std::make_shared<EngineJournal>();
    m_journal->startListening();
}

void TestLibreDialogLoss::cleanup() {
    if (QTest::currentTestFailed())
        qWarning().noquote() << m_kamailio.report();
    m_journal->stop(m_core);
    m_journal.reset();
}

bool TestLibreDialogLoss::iterateUntil(const std::function<bool()> &condition, int ms) {
    return QTest::qWaitFor(
        [&] {
            m_core->iterate();
            return condition();
        },
        ms);
}

bool TestLibreDialogLoss::startLine(const QString &transport, bool direct) {
    m_core = m_journal->startedCore(m_certificates.caFile());
    if (!m_core)
        return false;
    if (direct) {
        auto params = m_core->createAccountParams();
        params->setIdentityAddress(Address::parse("sip:alice@127.0.0.1"));
        params->enableRegister(false);
        auto account = m_core->createAccount(params);
        if (m_core->addAccount(account) != 0)
            return false;
        m_core->setDefaultAccount(account);
        return true;
    }
    auto account = m_kamailio.addLine(*m_core, transport, 300, u"alicepw1"_s, {}, /*proxyRoute=*/true);
    if (!account)
        return false;
    m_core->setDefaultAccount(account);
    return iterateUntil([&] { return account->getState() == RegistrationState::Ok; }, 30000);
}

void TestLibreDialogLoss::requestInDialogLost_data() {
    QTest::addColumn<QString>("transport");
    QTest::addColumn<bool>("direct");
    QTest::addColumn<QString>("method");
    QTest::addColumn<int>("code");
    for (const QString &transport : {u"udp"_s, u"tcp"_s, u"tls"_s}) {
        const QByteArray over = ' ' + transport.toLatin1();
        QTest::newRow("hold answered 481" + over) << transport << false << u"INVITE"_s << 481;
        QTest::newRow("hold answered 408" + over) << transport << false << u"INVITE"_s << 408;
        QTest::newRow("digit answered 481" + over) << transport << false << u"INFO"_s << 481;
        QTest::newRow("transfer answered 408" + over) << transport << false << u"REFER"_s << 408;
        QTest::newRow("hold refused 488, the call kept" + over) << transport << false << u"INVITE"_s << 488;
    }
    // Timer B: 32 s each.
    QTest::newRow("hold unanswered udp") << u"udp"_s << true << u"INVITE"_s << 0;
    QTest::newRow("hold unanswered tcp") << u"tcp"_s << true << u"INVITE"_s << 0;
}

void TestLibreDialogLoss::requestInDialogLost() {
    QFETCH(QString, transport);
    QFETCH(bool, direct);
    QFETCH(QString, method);
    QFETCH(int, code);
    QVERIFY(startLine(transport, direct));
    const QString folder = m_folder.path() + u'/' + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
    QVERIFY(QDir().mkpath(folder));
    SippPeer sipp;
    QVERIFY2(sipp.start(folder, lostDialogScenario(!direct, method, code), {},
                        direct && transport == u"tcp"_s ? QStringList{u"-t"_s, u"t1"_s} : QStringList{}),
             qPrintable(sipp.error()));
    m_core->setUseRfc2833ForDtmf(false);
    m_core->setUseInfoForDtmf(true);

    std::string callee = "sip:bob@127.0.0.1:" + std::to_string(sipp.port());
    if (direct && transport == u"tcp"_s)
        callee += ";transport=tcp";
    auto call = m_core->inviteAddress(Address::parse(callee));
    QVERIFY(call);
    QVERIFY2(iterateUntil([&] { return call->getState() == Call::State::StreamsRunning || call->isEnded(); }, 30000),
             qPrintable(sipp.lastMessages()));
    QCOMPARE(call->getState(), Call::State::StreamsRunning);
    if (method == u"INVITE"_s)
        QCOMPARE(call->pause(), 0);
    else if (method == u"INFO"_s)
        QCOMPARE(call->sendDtmf('5'), 0);
    else
        QCOMPARE(call->transferTo(Address::parse("sip:carol@127.0.0.1")), 0);

    if (code == 488) {
        // Refused, the session as it was: the call goes on until we hang up.
        QVERIFY2(iterateUntil([&] { return m_journal->seen(Call::State::Pausing) &&
                                           call->getState() == Call::State::StreamsRunning; }, 30000),
                 qPrintable(sipp.lastMessages()));
        QVERIFY(!call->isEnded());
        QCOMPARE(call->terminate(), 0);
    } else {
        QVERIFY2(iterateUntil([&] { return call->isEnded(); }, code == 0 ? 60000 : 15000),
                 qPrintable(sipp.lastMessages()));
        QCOMPARE(m_journal->endMessage, u"The call no longer exists on the far side"_s);
        QVERIFY(call->getErrorInfo());
        const int shown = code == 0 ? 408 : code;
        QCOMPARE(call->getErrorInfo()->getProtocolCode(), shown);
        QCOMPARE(call->getReason(), shown == 408 ? Reason::NoResponse : Reason::Unknown);
        if (method == u"REFER"_s)
            QCOMPARE(call->getTransferState(), Call::State::Error);
    }
    // sipp ends at the 200 to the BYE it wanted, or at the first message it did not expect.
    QVERIFY2(iterateUntil([&] { return !sipp.isRunning(); }, 30000), qPrintable(sipp.lastMessages()));
    QVERIFY2(sipp.finishedWithSuccess(), qPrintable(sipp.output() + sipp.lastMessages()));
    QVERIFY(iterateUntil([&] { return m_journal->seen(Call::State::Released); }, 10000));
    QCOMPARE(m_core->getCallsNb(), 0);
}

void TestLibreDialogLoss::transferAskedByTheFarEnd_data() {
    QTest::addColumn<QString>("transport");
    QTest::newRow("udp") << u"udp"_s;
    QTest::newRow("tcp") << u"tcp"_s;
    QTest::newRow("tls") << u"tls"_s;
}

// The transfer is not followed: no second call, the call itself goes on.
void TestLibreDialogLoss::transferAskedByTheFarEnd() {
    QFETCH(QString, transport);
    QVERIFY(startLine(transport, false));
    const QString folder = m_folder.path() + u"/refer-"_s + transport;
    QVERIFY(QDir().mkpath(folder));
    SippPeer sipp;
    QVERIFY2(sipp.start(folder, farEndReferScenario()), qPrintable(sipp.error()));
    auto call = m_core->inviteAddress(Address::parse("sip:bob@127.0.0.1:" + std::to_string(sipp.port())));
    QVERIFY(call);
    QVERIFY2(iterateUntil([&] { return call->getState() == Call::State::StreamsRunning || call->isEnded(); }, 30000),
             qPrintable(sipp.lastMessages()));
    QVERIFY2(iterateUntil([&] { return sipp.messages().contains(u"SIP/2.0 405"_s) || !sipp.isRunning(); }, 30000),
             qPrintable(sipp.lastMessages()));
    QVERIFY2(sipp.isRunning(), qPrintable(sipp.output() + sipp.lastMessages()));
    for (int i = 0; i < 10; ++i) {
        m_core->iterate();
        QTest::qWait(20);
    }
    QCOMPARE(call->getState(), Call::State::StreamsRunning);
    QCOMPARE(m_core->getCallsNb(), 1);
    QCOMPARE(call->terminate(), 0);
    QVERIFY2(iterateUntil([&] { return !sipp.isRunning(); }, 30000), qPrintable(sipp.lastMessages()));
    QVERIFY2(sipp.finishedWithSuccess(), qPrintable(sipp.output() + sipp.lastMessages()));
    // What kamailio saw: sipp's one REFER, and no call of ours to carol.
    const QStringList in = m_kamailio.received();
    const QString callId = QString::fromStdString(call->callId());
    QVERIFY2(in.filter(u"IN REFER udp"_s).filter(callId).size() == 1, qPrintable(in.join(u'\n')));
    QVERIFY2(in.filter(u"carol"_s).isEmpty(), qPrintable(in.join(u'\n')));
}

void TestLibreDialogLoss::transferAskedOutsideACall_data() {
    transferAskedByTheFarEnd_data();
}

void TestLibreDialogLoss::transferAskedOutsideACall() {
    QFETCH(QString, transport);
    QVERIFY(startLine(transport, false));
    const QString folder = m_folder.path() + u"/refer-outside-"_s + transport;
    QVERIFY(QDir().mkpath(folder));
    SippPeer sipp;
    QVERIFY2(sipp.start(folder, referOutsideScenario(m_kamailio.port()), u"127.0.0.1:"_s + QString::number(m_kamailio.port())),
             qPrintable(sipp.error()));
    QVERIFY2(iterateUntil([&] { return !sipp.isRunning(); }, 30000), qPrintable(sipp.lastMessages()));
    QVERIFY2(sipp.finishedWithSuccess(), qPrintable(sipp.output() + sipp.lastMessages()));
    QCOMPARE(m_core->getCallsNb(), 0);
}

QTEST_GUILESS_MAIN(TestLibreDialogLoss)
#include "tst_LibreDialogLoss.moc"
