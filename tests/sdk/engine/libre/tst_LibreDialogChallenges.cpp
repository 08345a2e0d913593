// Requests of a call's dialog against sipp on loopback, which challenges them and checks the
// answers with its own digest code: a hold first refused with 491 goes again, its re-INVITE
// answers a 401 and its ACK carries the same credentials (RFC 3261 section 13.2.2.4), and the
// BYE answers a 407. Through kamailio over UDP, TCP and TLS, whose 407 the INVITE answered, the
// callee's 407s in the same realm are answered too: the nonce kamailio never saw, then that
// nonce again with the next count.
#include "sdk/Account.h"
#include "sdk/Factory.h"
#include "sdk/engine/libre/LibreEngineOptions.h"
#include "tests/sdk/engine/libre/SippMediaPeer.h"
#include "tests/support/EngineJournal.h"
#include "tests/support/KamailioServer.h"
#include "tests/support/RealEngineConfig.h"
#include "tests/support/SippPeer.h"
#include "tests/support/TestCertificates.h"

#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace tavrel;
using namespace Qt::StringLiterals;

namespace {
QString echoed(const QString &status, const QString &extra = {}) {
    return u"  <send><![CDATA[\nSIP/2.0 "_s + status + u"\n[last_Via:]\n[last_From:]\n[last_To:]\n[last_Call-ID:]\n[last_CSeq:]\n"_s +
           extra + u"Content-Length: 0\n\n]]></send>\n"_s;
}

QString answered(const QString &direction, bool makesDialog = false) {
    const QString sdp = uR"(v=0
o=user1 53655765 2353687637 IN IP[local_ip_type] [local_ip]
s=-
c=IN IP[media_ip_type] [media_ip]
t=0 0
m=audio [media_port] RTP/AVP 0
a=rtpmap:0 PCMU/8000
a=)"_s + direction + u'\n';
    return u"  <send retrans=\"500\"><![CDATA[\n"_s + okWithDescription(sdp, makesDialog) + u"]]></send>\n"_s;
}

// A call stops as failed unless the variable is true.
QString failUnless(const QString &variable) {
    return u"  <nop condexec=\""_s + variable +
           u"\" condexec_inverse=\"true\"><action><exec int_cmd=\"stop_call\"/></action></nop>\n"_s;
}

// The callee: answers, refuses the first re-INVITE with 491 (its own crossed it), challenges the
// second with 401 and accepts the answered one, wants that answer again in the ACK, challenges
// the BYE with 407 and accepts the answered one.
QString challengingScenario() {
    const QString challenge401 =
        u"WWW-Authenticate: Digest realm=\"sipp.example\", nonce=\"8f2bd1c7a0e3\", algorithm=MD5\n"_s;
    const QString challenge407 =
        u"Proxy-Authenticate: Digest realm=\"sipp.example\", nonce=\"33ac91f0d7b2\", algorithm=MD5\n"_s;
    return uR"(<?xml version="1.0" encoding="ISO-8859-1" ?>
<scenario name="challenging callee">
  <recv request="INVITE" crlf="true"/>
)"_s + echoed(u"180 Ringing"_s) +
           answered(u"sendrecv"_s, /*makesDialog=*/true) +
           uR"(  <recv request="ACK"/>
  <recv request="INVITE"/>
)"_s + echoed(u"491 Request Pending"_s) +
           uR"(  <recv request="ACK"/>
  <recv request="INVITE"/>
)"_s + echoed(u"401 Unauthorized"_s, challenge401) +
           uR"(  <recv request="ACK"/>
  <recv request="INVITE">
    <action>
      <verifyauth assign_to="reinvite_ok" username="alice" password="alicepw1"/>
    </action>
  </recv>
)"_s + failUnless(u"reinvite_ok"_s) +
           answered(u"recvonly"_s) + uR"(  <recv request="ACK">
    <action>
      <ereg regexp="Digest .*nonce=.8f2bd1c7a0e3" search_in="hdr" header="Authorization:" check_it="true" assign_to="credentials_seen"/>
    </action>
  </recv>
)"_s +
           uR"(  <recv request="BYE"/>
)"_s + echoed(u"407 Proxy Authentication Required"_s, challenge407) +
           uR"(  <recv request="BYE">
    <action>
      <ereg regexp="Digest .*realm=.sipp.example" search_in="hdr" header="Proxy-Authorization:" check_it="true" assign_to="credentials_seen"/>
    </action>
  </recv>
)"_s + echoed(u"200 OK"_s) +
           u"</scenario>\n"_s;
}
// The callee behind kamailio (which challenged and took the INVITE's credentials): answers,
// challenges the hold in kamailio's realm with a nonce of its own and wants its first count,
// then challenges the BYE with that nonce again and wants the next count.
QString challengingBehindProxyScenario() {
    const QString challenge =
        u"Proxy-Authenticate: Digest realm=\"127.0.0.1\", nonce=\"c0ffee5eed01\", qop=\"auth\", algorithm=MD5\n"_s;
    auto answeredWith = [](const QString &count, const QString &variable) {
        return u"    <action>\n      <ereg regexp=\"Digest .*nonce=.c0ffee5eed01.*nc=0*"_s + count +
               u"\" search_in=\"hdr\" header=\"Proxy-Authorization:\" check_it=\"true\" assign_to=\""_s + variable +
               u"\"/>\n    </action>\n"_s;
    };
    return uR"(<?xml version="1.0" encoding="ISO-8859-1" ?>
<scenario name="challenging callee behind a proxy">
  <recv request="INVITE" crlf="true"/>
)"_s + echoed(u"180 Ringing"_s) +
           // The dialog's 2xx carries kamailio's Record-Route back (RFC 3261 section 12.1.1).
           answered(u"sendrecv"_s, /*makesDialog=*/true).replace(u"[last_CSeq:]\n"_s, u"[last_CSeq:]\n[last_Record-Route:]\n"_s) +
           uR"(  <recv request="ACK"/>
  <recv request="INVITE"/>
)"_s + echoed(u"407 Proxy Authentication Required"_s, challenge) +
           uR"(  <recv request="ACK"/>
  <recv request="INVITE">
)"_s + answeredWith(u"1"_s, u"counted"_s) +
           uR"(  </recv>
)"_s + answered(u"recvonly"_s) +
           uR"(  <recv request="ACK"/>
  <recv request="BYE"/>
)"_s + echoed(u"407 Proxy Authentication Required"_s, challenge) +
           uR"(  <recv request="BYE">
)"_s + answeredWith(u"2"_s, u"counted"_s) +
           uR"(  </recv>
)"_s + echoed(u"200 OK"_s) +
           u"</scenario>\n"_s;
}
} // namespace

class TestLibreDialogChallenges : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void challengedHoldAndHangUp();
    void challengedAfterTheInviteWasAnswered_data();
    void challengedAfterTheInviteWasAnswered();

private:
    QTemporaryDir m_folder;
    TestCertificates m_certificates;
};

void TestLibreDialogChallenges::initTestCase() {
    QVERIFY(m_folder.isValid());
    QVERIFY2(m_certificates.make(m_folder.path()), qPrintable(m_certificates.error()));
}

void TestLibreDialogChallenges::challengedHoldAndHangUp() {
    SippPeer sipp;
    const QString folder = m_folder.path() + u"/sipp-challenges"_s;
    QVERIFY(QDir().mkpath(folder));
    QVERIFY2(sipp.start(folder, challengingScenario()), qPrintable(sipp.error()));
    LibreEngineOptions options;
    options.bindAddress = "127.0.0.1";
    options.udpPort = -1;
    auto engine = createLibreEngine(options);
    QVERIFY(engine);
    auto core = Core::create(realEngineConfig(m_certificates.caFile()), std::move(engine));
    QCOMPARE(core->start(), 0);
    auto params = core->createAccountParams();
    params->setIdentityAddress(Address::parse("sip:alice@127.0.0.1"));
    params->enableRegister(false);
    core->addAuthInfo(Factory::get()->createAuthInfo("alice", "", "alicepw1", "", "", "127.0.0.1"));
    auto account = core->createAccount(params);
    QCOMPARE(core->addAccount(account), 0);
    core->setDefaultAccount(account);
    auto iterated = [&](auto condition) {
        return QTest::qWaitFor(
            [&] {
                core->iterate();
                return condition();
            },
            30000);
    };

    auto call = core->inviteAddress(Address::parse("sip:bob@127.0.0.1:" + std::to_string(sipp.port())));
    QVERIFY(call);
    QVERIFY(iterated([&] { return call->getState() == Call::State::StreamsRunning; }));
    QCOMPARE(call->pause(), 0);
    QVERIFY2(iterated([&] { return call->getState() == Call::State::Paused || call->isEnded(); }),
             qPrintable(sipp.messages()));
    QCOMPARE(call->getState(), Call::State::Paused);
    QCOMPARE(call->terminate(), 0);
    // The BYE's challenge reaches the ended call, which answers it.
    QVERIFY(iterated([&] { return !sipp.isRunning(); }));
    QVERIFY2(sipp.finishedWithSuccess(), qPrintable(sipp.output() + sipp.messages()));
    const QString messages = sipp.messages();
    QVERIFY(messages.contains(u"a=sendonly"_s));
    core->stop();
    core->iterate();
}

void TestLibreDialogChallenges::challengedAfterTheInviteWasAnswered_data() {
    QTest::addColumn<QString>("transport");
    QTest::newRow("udp") << u"udp"_s;
    QTest::newRow("tcp") << u"tcp"_s;
    QTest::newRow("tls") << u"tls"_s;
}

// The INVITE answered kamailio's 407; the hold and the BYE, sent without credentials, are
// challenged in that same realm: each is sent once more with the answer (the next CSeq), the
// hold is taken and the far end's call ends on the BYE.
void TestLibreDialogChallenges::challengedAfterTheInviteWasAnswered() {
    QFETCH(QString, transport);
    const QString folder = m_folder.path() + u"/behind-proxy-"_s + transport;
    QVERIFY(QDir().mkpath(folder));
    KamailioServer kamailio;
    QVERIFY2(kamailio.start(folder, {{u"alice"_s, u"alicepw1"_s}}, m_certificates.serverChain(),
                            m_certificates.serverKey()),
             qPrintable(kamailio.error()));
    SippPeer sipp;
    QVERIFY2(sipp.start(folder, challengingBehindProxyScenario()), qPrintable(sipp.error()));
    auto journal = std::make_shared<EngineJournal>();
    journal->startListening();
    auto core = journal->startedCore(m_certificates.caFile());
    // The SDK's log goes to the output of a failed run.
    const auto stopCore = qScopeGuard([&] { journal->stop(core); });
    QVERIFY(core);
    auto account = kamailio.addLine(*core, transport, 300, u"alicepw1"_s, {}, /*proxyRoute=*/true);
    QVERIFY(account);
    auto iterated = [&](auto condition) {
        return QTest::qWaitFor(
            [&] {
                core->iterate();
                return condition();
            },
            30000);
    };
    QVERIFY(iterated([&] { return account->getState() == RegistrationState::Ok; }));

    auto call = core->inviteAddress(Address::parse("sip:bob@127.0.0.1:" + std::to_string(sipp.port())));
    QVERIFY(call);
    QVERIFY2(iterated([&] { return call->getState() == Call::State::StreamsRunning || call->isEnded(); }),
             qPrintable(sipp.messages()));
    QCOMPARE(call->getState(), Call::State::StreamsRunning);
    QCOMPARE(call->pause(), 0);
    QVERIFY2(iterated([&] { return call->getState() == Call::State::Paused || call->isEnded(); }),
             qPrintable(sipp.messages()));
    QCOMPARE(call->getState(), Call::State::Paused);
    QCOMPARE(call->terminate(), 0);
    QVERIFY(iterated([&] { return !sipp.isRunning(); }));
    QVERIFY2(sipp.finishedWithSuccess(), qPrintable(sipp.output() + sipp.messages()));
    // Over our transport: the INVITE twice (kamailio's challenge), the hold twice, the BYE twice.
    const QStringList in = kamailio.received();
    QVERIFY2(in.filter(u"IN INVITE "_s + transport + u' ').size() == 4, qPrintable(in.join(u'\n')));
    QVERIFY2(in.filter(u"IN BYE "_s + transport + u' ').size() == 2, qPrintable(in.join(u'\n')));
}

QTEST_GUILESS_MAIN(TestLibreDialogChallenges)
#include "tst_LibreDialogChallenges.moc"
