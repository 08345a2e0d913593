// The real engine against kamailio and sipp on loopback: registration over each transport,
// digest from kamailio's subscriber table, TLS trust, calls through a record-routing proxy,
// a mailbox's message-waiting notifications and instant messages both ways.
#include "sdk/CallParams.h"
#include "sdk/ChatMessage.h"
#include "sdk/ChatRoom.h"
#include "sdk/Factory.h"
#include "sdk/PayloadType.h"
#include "sdk/MessageWaitingIndication.h"
#include "sdk/Friend.h"
#include "sdk/FriendList.h"
#include "sdk/TestControl.h"
#include "sdk/TlsCertificateCheck.h"
#include "sdk/engine/libre/LibreEngineOptions.h"
#include "tests/support/EngineJournal.h"
#include "tests/support/KamailioServer.h"
#include "tests/support/RealEngineConfig.h"
#include "tests/support/SippPeer.h"
#include "tests/support/TestCertificates.h"
#include "tests/sdk/engine/libre/LibreEngineScenarios.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSslCertificate>
#include <QSslKey>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>


using namespace tavrel;
using namespace Qt::StringLiterals;

namespace {
// Account events too, in order.
class Journal : public EngineJournal {
public:
    void onAccountRegistrationStateChanged(const std::shared_ptr<Core> &, const std::shared_ptr<Account> &,
                                           RegistrationState state, const std::string &) override {
        registrations.push_back(state);
    }
    std::vector<RegistrationState> registrations;
};

struct MessageJournal : CoreListener {
    void onMessageReceived(const std::shared_ptr<Core> &, const std::shared_ptr<ChatRoom> &,
                           const std::shared_ptr<ChatMessage> &message) override {
        messages.push_back(message);
    }
    std::vector<std::shared_ptr<ChatMessage>> messages;
};

// Keeps the message-waiting indications an account reports.
struct MailboxListener : AccountListener {
    void onMessageWaitingIndicationChanged(const std::shared_ptr<Account> &,
                                           const std::shared_ptr<const MessageWaitingIndication> &mwi) override {
        indications.push_back(mwi);
    }
    std::vector<std::shared_ptr<const MessageWaitingIndication>> indications;
};

// Keeps the presence models a contact receives.
struct PresenceJournal : FriendListener {
    void onPresenceReceived(const std::shared_ptr<Friend> &contact) override {
        models.push_back(contact->getPresenceModel());
    }
    std::vector<std::shared_ptr<const PresenceModel>> models;
};

QString noteOf(const std::shared_ptr<const PresenceModel> &model, const char *lang) {
    const auto note = model ? model->getNote(lang) : nullptr;
    return note ? QString::fromStdString(note->getContent()) : QString();
}

// The messages of sipp's message file, each with whether sipp received it.
struct SippEntry {
    bool received;
    QString text;
};
std::vector<SippEntry> sippEntries(const QString &messages) {
    std::vector<SippEntry> out;
    for (const QString &block : messages.split(u"-----------------------------------------------"_s)) {
        const qsizetype start = block.indexOf(u"\n\n"_s);
        if (start < 0)
            continue;
        const QString head = block.left(start);
        if (!head.contains(u"message received"_s) && !head.contains(u"message sent"_s))
            continue;
        out.push_back({head.contains(u"message received"_s), block.mid(start).trimmed()});
    }
    return out;
}

// How many 200s to the INVITE sipp received before the first ACK it sent (all of them when it
// sent none), and after it.
std::pair<int, int> answersAroundAck(const QString &messages) {
    int before = 0, after = 0;
    bool acked = false;
    for (const auto &entry : sippEntries(messages)) {
        if (!entry.received && entry.text.startsWith(u"ACK "_s))
            acked = true;
        if (entry.received && entry.text.startsWith(u"SIP/2.0 200"_s) && entry.text.contains(u"CSeq: 1 INVITE"_s))
            ++(acked ? after : before);
    }
    return {before, after};
}

QString spkiSha256(const QString &certificateFile) {
    QFile file(certificateFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const auto certificates = QSslCertificate::fromData(file.readAll(), QSsl::Pem);
    if (certificates.isEmpty())
        return {};
    return QString::fromLatin1(QCryptographicHash::hash(certificates.front().publicKey().toDer(),
                                                        QCryptographicHash::Sha256).toHex());
}
} // namespace

class TestLibreEngine : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void registersOverEachTransport_data();
    void registersOverEachTransport();
    void wrongPasswordFailsOnce();
    void authUserIdOtherThanUser();
    void serverCertificateTrust_data();
    void serverCertificateTrust();
    void callThroughRecordRoutingProxy();
    void holdAndResumeThroughProxy();
    void blindTransferThroughProxy();
    void dtmfByInfo();
    void cancelBeforeAnswer();
    void answerCrossingCancel();
    void incomingCallAnsweredAndHungUpRemotely();
    void ourAnswerRetransmittedUntilAcknowledged();
    void unacknowledgedAnswerEndsTheCall();
    void retransmittedAnswerAcknowledgedAgain();
    void callServedByWakeUpsAlone();
    void messageSummaryNotification();
    void contactPresenceFollowed();
    void instantMessageSentThroughProxy();
    void instantMessageReceivedThroughProxy();

private:
    // A core over a real engine on UDP only whose T1 is the given one; contact receives its
    // UDP address ("127.0.0.1:port").
    std::shared_ptr<Core> makeUdpCore(int t1Ms, QString &contact);
    std::shared_ptr<Account> addAccount(const QString &transport, const QString &password,
                                        const QString &authUserId = {}, bool proxyRoute = false);
    bool registered(const std::shared_ptr<Account> &account);
    bool settled(const std::shared_ptr<Account> &account);

    QTemporaryDir m_folder;
    TestCertificates m_certificates;
    std::unique_ptr<KamailioServer> m_kamailio;
    std::shared_ptr<Journal> m_journal;
    std::shared_ptr<Core> m_core;
};

void TestLibreEngine::initTestCase() {
    QVERIFY(m_folder.isValid());
    QVERIFY2(m_certificates.make(m_folder.path()), qPrintable(m_certificates.error()));
}

void TestLibreEngine::init() {
    const QString folder = m_folder.path() + u"/kamailio-"_s + QString::fromLatin1(QTest::currentTestFunction()) +
                           u'-' + QString::fromLatin1(QTest::currentDataTag());
    QVERIFY(QDir().mkpath(folder));
    m_kamailio = std::make_unique<KamailioServer>();
    QVERIFY2(m_kamailio->start(folder, {{u"alice"_s, u"alicepw1"_s}, {u"agent7"_s, u"agentpw7"_s}},
                               m_certificates.serverChain(), m_certificates.serverKey()),
             qPrintable(m_kamailio->error()));
    m_journal = std::make_shared<Journal>();
    m_journal->startListening();
}

void TestLibreEngine::cleanup() {
    TlsCertificateCheck::install({});
    m_journal->stop(m_core);
    if (QTest::currentTestFailed() && m_kamailio)
        qWarning().noquote() << m_kamailio->report();
    m_kamailio.reset();
}

std::shared_ptr<Core> TestLibreEngine::makeUdpCore(int t1Ms, QString &contact) {
    LibreEngineOptions options;
    options.bindAddress = "127.0.0.1";
    options.udpPort = -1;
    options.t1Ms = t1Ms;
    auto engine = createLibreEngine(options);
    if (!engine)
        return nullptr;
    contact = QString::fromStdString(engine->contactHost("udp"));
    auto core = Core::create(realEngineConfig(m_certificates.caFile()), std::move(engine));
    core->addListener(m_journal);
    if (core->start() != 0)
        return nullptr;
    return core;
}

std::shared_ptr<Account> TestLibreEngine::addAccount(const QString &transport, const QString &password,
                                                     const QString &authUserId, bool proxyRoute) {
    return m_kamailio->addLine(*m_core, transport, 300, password, authUserId, proxyRoute);
}

// Turns the core's loop as the application's timer would, until the registration settles.
bool TestLibreEngine::settled(const std::shared_ptr<Account> &account) {
    m_core->iterate();
    const auto state = account->getState();
    return state == RegistrationState::Ok || state == RegistrationState::Failed;
}

bool TestLibreEngine::registered(const std::shared_ptr<Account> &account) {
    m_core->iterate();
    return account->getState() == RegistrationState::Ok;
}

void TestLibreEngine::registersOverEachTransport_data() {
    QTest::addColumn<QString>("transport");
    QTest::newRow("udp") << u"udp"_s;
    QTest::newRow("tcp") << u"tcp"_s;
    QTest::newRow("tls") << u"tls"_s;
}

void TestLibreEngine::registersOverEachTransport() {
    QFETCH(QString, transport);
    m_core = m_journal->startedCore(m_certificates.caFile());
    QVERIFY(m_core);
    auto account = addAccount(transport, u"alicepw1"_s);
    QVERIFY(account);
    QTRY_VERIFY_WITH_TIMEOUT(settled(account), 30000);
    QCOMPARE(account->getState(), RegistrationState::Ok);
    // kamailio saw the REGISTER on that transport and saved a Contact that names it.
    const QStringList in = m_kamailio->received();
    QVERIFY2(in.filter(u"IN REGISTER "_s + transport + u' ').size() >= 2, qPrintable(in.join(u'\n')));
    const QString output = m_kamailio->output();
    const auto saved = output.indexOf(u"SAVED "_s);
    QVERIFY2(saved >= 0, qPrintable(output));
    const QString contact = output.mid(saved, output.indexOf(u'\n', saved) - saved);
    if (transport == u"udp"_s)
        QVERIFY2(!contact.contains(u"transport="_s), qPrintable(contact));
    else
        QVERIFY2(contact.contains(u"transport="_s + transport), qPrintable(contact));
}

void TestLibreEngine::wrongPasswordFailsOnce() {
    m_core = m_journal->startedCore(m_certificates.caFile());
    QVERIFY(m_core);
    auto account = addAccount(u"udp"_s, u"not-the-password"_s);
    QVERIFY(account);
    QTRY_VERIFY_WITH_TIMEOUT(settled(account), 30000);
    QCOMPARE(account->getState(), RegistrationState::Failed);
    QCOMPARE(account->getError(), Reason::Unauthorized);
    // A while later nothing more went out: one REGISTER without and one with the wrong answer.
    QTest::qWait(1500);
    m_core->iterate();
    QCOMPARE(m_kamailio->received().filter(u"IN REGISTER"_s).size(), 2);
    QCOMPARE(std::count(m_journal->registrations.begin(), m_journal->registrations.end(), RegistrationState::Failed),
             1);
}

void TestLibreEngine::authUserIdOtherThanUser() {
    m_core = m_journal->startedCore(m_certificates.caFile());
    QVERIFY(m_core);
    // alice registers with the credentials of the subscriber "agent7".
    auto account = addAccount(u"udp"_s, u"agentpw7"_s, u"agent7"_s);
    QVERIFY(account);
    QTRY_VERIFY_WITH_TIMEOUT(settled(account), 30000);
    QCOMPARE(account->getState(), RegistrationState::Ok);
}

void TestLibreEngine::serverCertificateTrust_data() {
    QTest::addColumn<bool>("trustTestCa");
    QTest::addColumn<int>("check"); // 0 none, 1 refuse all, 2 accept the server's key only
    QTest::addColumn<bool>("accepted");
    QTest::newRow("chain to the configured CA") << true << 0 << true;
    QTest::newRow("unknown CA") << false << 0 << false;
    QTest::newRow("check refuses a trusted chain") << true << 1 << false;
    QTest::newRow("check accepts the pinned key of an unknown CA") << false << 2 << true;
}

void TestLibreEngine::serverCertificateTrust() {
    QFETCH(bool, trustTestCa);
    QFETCH(int, check);
    QFETCH(bool, accepted);
    const QString pin = spkiSha256(m_certificates.serverChain());
    QVERIFY(!pin.isEmpty());
    if (check == 1)
        TlsCertificateCheck::install([](const TlsPeer &) { return false; });
    else if (check == 2)
        TlsCertificateCheck::install([pin](const TlsPeer &peer) {
            return QString::fromLatin1(QByteArray::fromStdString(peer.spkiSha256).toHex()) == pin;
        });
    m_core = m_journal->startedCore(trustTestCa ? m_certificates.caFile() : m_certificates.rogueCertificate());
    QVERIFY(m_core);
    auto account = addAccount(u"tls"_s, u"alicepw1"_s);
    QVERIFY(account);
    QTRY_VERIFY_WITH_TIMEOUT(settled(account), 60000);
    if (accepted) {
        QCOMPARE(account->getState(), RegistrationState::Ok);
    } else {
        QCOMPARE(account->getState(), RegistrationState::Failed);
        QCOMPARE(account->getError(), Reason::IOError);
        // Refused before any REGISTER reached the proxy.
        QVERIFY(m_kamailio->received().filter(u"IN REGISTER"_s).isEmpty());
    }
}

void TestLibreEngine::callThroughRecordRoutingProxy() {
    SippPeer sipp;
    const QString folder = m_folder.path() + u"/sipp-answer"_s;
    QVERIFY(QDir().mkpath(folder));
    QVERIFY2(sipp.start(folder, answeringScenario()), qPrintable(sipp.error()));
    m_core = m_journal->startedCore(m_certificates.caFile());
    QVERIFY(m_core);
    // The INVITE goes through the proxy, which challenges it.
    auto account = addAccount(u"udp"_s, u"alicepw1"_s, {}, true);
    QVERIFY(account);
    QTRY_VERIFY_WITH_TIMEOUT(registered(account), 30000);

    auto call = m_core->inviteAddress(Address::parse("sip:bob@127.0.0.1:" + std::to_string(sipp.port())));
    QVERIFY(call);
    QTRY_VERIFY_WITH_TIMEOUT(m_journal->reached(*m_core, Call::State::StreamsRunning), 30000);
    QVERIFY(m_journal->seen(Call::State::OutgoingRinging));
    QCOMPARE(call->getState(), Call::State::StreamsRunning);
    // sipp answered with the static type 0 and no rtpmap: PCMU is the codec agreed.
    QVERIFY(call->getCurrentParams()->getUsedAudioPayloadType());
    QCOMPARE(call->getCurrentParams()->getUsedAudioPayloadType()->getMimeType(), std::string("PCMU"));
    // Our offer as sipp received it: our address, static PCMU and PCMA, opus with its channels.
    const QString offer = sipp.messages();
    QVERIFY2(offer.contains(u"c=IN IP4 127.0.0.1"_s) && offer.contains(u"a=rtpmap:0 PCMU/8000"_s) &&
                 offer.contains(u"opus/48000/2"_s) && offer.contains(u"telephone-event/8000"_s),
             qPrintable(offer));
    // The BYE waits until the proxy has passed the ACK on, so sipp sees them in order.
    QTRY_VERIFY_WITH_TIMEOUT(!m_kamailio->received().filter(u"IN ACK udp sip:sipp@"_s).isEmpty(), 30000);
    QCOMPARE(call->terminate(), 0);
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), m_journal->seen(Call::State::Released)), 30000);
    QVERIFY2(sipp.finishedWithSuccess(), qPrintable(sipp.output()));
    // INVITE twice (challenged, then answered), then the ACK of the 200 and the BYE through
    // the proxy, as its route set says; the ACK of the 407 ends in kamailio's stateless layer.
    const QStringList in = m_kamailio->received();
    QCOMPARE(in.filter(u"IN INVITE udp sip:bob@"_s).size(), 2);
    QCOMPARE(in.filter(u"IN ACK udp sip:sipp@"_s).size(), 1);
    QCOMPARE(in.filter(u"IN BYE udp sip:sipp@"_s).size(), 1);
}

void TestLibreEngine::holdAndResumeThroughProxy() {
    SippPeer sipp;
    const QString folder = m_folder.path() + u"/sipp-hold"_s;
    QVERIFY(QDir().mkpath(folder));
    QVERIFY2(sipp.start(folder, holdingScenario()), qPrintable(sipp.error()));
    m_core = m_journal->startedCore(m_certificates.caFile());
    QVERIFY(m_core);
    auto account = addAccount(u"udp"_s, u"alicepw1"_s, {}, true);
    QVERIFY(account);
    QTRY_VERIFY_WITH_TIMEOUT(registered(account), 30000);
    auto call = m_core->inviteAddress(Address::parse("sip:bob@127.0.0.1:" + std::to_string(sipp.port())));
    QVERIFY(call);
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), call->getState() == Call::State::StreamsRunning), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!m_kamailio->received().filter(u"IN ACK udp sip:sipp@"_s).isEmpty(), 30000);
    QCOMPARE(call->pause(), 0);
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), call->getState() == Call::State::Paused), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(m_kamailio->received().filter(u"IN ACK udp sip:sipp@"_s).size(), 2, 30000);
    QCOMPARE(call->resume(), 0);
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), call->getState() == Call::State::StreamsRunning), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(m_kamailio->received().filter(u"IN ACK udp sip:sipp@"_s).size(), 3, 30000);
    QCOMPARE(call->terminate(), 0);
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), m_journal->seen(Call::State::Released)), 30000);
    QVERIFY2(sipp.finishedWithSuccess(), qPrintable(sipp.output() + sipp.messages()));
    // Both re-INVITEs went through the proxy; the hold offered send-only.
    QCOMPARE(m_kamailio->received().filter(u"IN INVITE udp sip:sipp@"_s).size(), 2);
    QVERIFY(sipp.messages().contains(u"a=sendonly"_s));
}

// A blind transfer: REFER through the proxy, the target's answer reported by NOTIFY, then our
// BYE ends the call with the transferee.
void TestLibreEngine::blindTransferThroughProxy() {
    SippPeer sipp;
    const QString folder = m_folder.path() + u"/sipp-transfer"_s;
    QVERIFY(QDir().mkpath(folder));
    QVERIFY2(sipp.start(folder, transferredScenario()), qPrintable(sipp.error()));
    m_core = m_journal->startedCore(m_certificates.caFile());
    QVERIFY(m_core);
    auto account = addAccount(u"udp"_s, u"alicepw1"_s, {}, true);
    QVERIFY(account);
    QTRY_VERIFY_WITH_TIMEOUT(registered(account), 30000);
    auto call = m_core->inviteAddress(Address::parse("sip:bob@127.0.0.1:" + std::to_string(sipp.port())));
    QVERIFY(call);
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), call->getState() == Call::State::StreamsRunning), 30000);
    QCOMPARE(call->transferTo(Address::parse("sip:carol@127.0.0.1")), 0);
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), m_journal->seen(Call::State::Released)), 30000);
    QCOMPARE(call->getTransferState(), Call::State::Connected);
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), !sipp.isRunning()), 30000);
    QVERIFY2(sipp.finishedWithSuccess(), qPrintable(sipp.output() + sipp.messages()));
    QCOMPARE(m_kamailio->received().filter(u"IN REFER udp sip:sipp@"_s).size(), 1);
}

// A digit sent by INFO (application/dtmf-relay) when the core is set to use INFO.
void TestLibreEngine::dtmfByInfo() {
    SippPeer sipp;
    const QString folder = m_folder.path() + u"/sipp-info"_s;
    QVERIFY(QDir().mkpath(folder));
    QVERIFY2(sipp.start(folder, infoDigitScenario()), qPrintable(sipp.error()));
    m_core = m_journal->startedCore(m_certificates.caFile());
    QVERIFY(m_core);
    m_core->setUseRfc2833ForDtmf(false);
    m_core->setUseInfoForDtmf(true);
    auto account = addAccount(u"udp"_s, u"alicepw1"_s, {}, true);
    QVERIFY(account);
    QTRY_VERIFY_WITH_TIMEOUT(registered(account), 30000);
    auto call = m_core->inviteAddress(Address::parse("sip:bob@127.0.0.1:" + std::to_string(sipp.port())));
    QVERIFY(call);
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), call->getState() == Call::State::StreamsRunning), 30000);
    QCOMPARE(call->sendDtmf('5'), 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_kamailio->received().filter(u"IN INFO udp sip:sipp@"_s).size(), 1, 30000);
    QCOMPARE(call->terminate(), 0);
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), !sipp.isRunning()), 30000);
    QVERIFY2(sipp.finishedWithSuccess(), qPrintable(sipp.output() + sipp.messages()));
}

void TestLibreEngine::cancelBeforeAnswer() {
    SippPeer sipp;
    const QString folder = m_folder.path() + u"/sipp-cancel"_s;
    QVERIFY(QDir().mkpath(folder));
    QVERIFY2(sipp.start(folder, cancelledScenario()), qPrintable(sipp.error()));
    m_core = m_journal->startedCore(m_certificates.caFile());
    QVERIFY(m_core);
    auto account = addAccount(u"udp"_s, u"alicepw1"_s, {}, true);
    QVERIFY(account);
    QTRY_VERIFY_WITH_TIMEOUT(registered(account), 30000);
    auto call = m_core->inviteAddress(Address::parse("sip:bob@127.0.0.1:" + std::to_string(sipp.port())));
    QVERIFY(call);
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), call->getState() == Call::State::OutgoingRinging), 30000);
    QCOMPARE(call->terminate(), 0);
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), m_journal->seen(Call::State::Released)), 30000);
    QVERIFY(!m_journal->seen(Call::State::StreamsRunning));
    QVERIFY2(sipp.finishedWithSuccess(), qPrintable(sipp.output() + sipp.messages()));
    QTRY_COMPARE_WITH_TIMEOUT(m_kamailio->received().filter(u"IN CANCEL udp sip:bob@"_s).size(), 1, 30000);
}

// The callee's 200 crosses our CANCEL and arrives after the call was released: the answer is
// still acknowledged and the dialog it made hung up, and the call stays ended.
void TestLibreEngine::answerCrossingCancel() {
    SippPeer sipp;
    const QString folder = m_folder.path() + u"/sipp-crossed"_s;
    QVERIFY(QDir().mkpath(folder));
    QVERIFY2(sipp.start(folder, crossedScenario()), qPrintable(sipp.error()));
    m_core = m_journal->startedCore(m_certificates.caFile());
    QVERIFY(m_core);
    auto account = addAccount(u"udp"_s, u"alicepw1"_s, {}, true);
    QVERIFY(account);
    QTRY_VERIFY_WITH_TIMEOUT(registered(account), 30000);
    auto call = m_core->inviteAddress(Address::parse("sip:bob@127.0.0.1:" + std::to_string(sipp.port())));
    QVERIFY(call);
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), call->getState() == Call::State::OutgoingRinging), 30000);
    QCOMPARE(call->terminate(), 0);
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), m_journal->seen(Call::State::Released)), 30000);
    // The acknowledgement and the BYE leave from iterate(): keep it running until sipp is done.
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), !sipp.isRunning()), 30000);
    QVERIFY2(sipp.finishedWithSuccess(), qPrintable(sipp.output() + sipp.messages()));
    QCOMPARE(call->getState(), Call::State::Released);
    QVERIFY(!m_journal->seen(Call::State::StreamsRunning));
    QCOMPARE(m_core->getCallsNb(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_kamailio->received().filter(u"IN BYE udp sip:sipp@"_s).size(), 1, 30000);
}

void TestLibreEngine::incomingCallAnsweredAndHungUpRemotely() {
    m_core = m_journal->startedCore(m_certificates.caFile());
    QVERIFY(m_core);
    auto account = addAccount(u"udp"_s, u"alicepw1"_s);
    QVERIFY(account);
    QTRY_VERIFY_WITH_TIMEOUT(registered(account), 30000);

    SippPeer sipp;
    const QString folder = m_folder.path() + u"/sipp-call"_s;
    QVERIFY(QDir().mkpath(folder));
    QVERIFY2(sipp.start(folder, callingScenario(), u"127.0.0.1:"_s + QString::number(m_kamailio->port())),
             qPrintable(sipp.error()));
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), m_journal->incoming != nullptr), 30000);
    QCOMPARE(m_journal->incoming->accept(), 0);
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), m_journal->seen(Call::State::Released)), 30000);
    QVERIFY(m_journal->seen(Call::State::StreamsRunning));
    QVERIFY(m_journal->seen(Call::State::End));
    QVERIFY2(sipp.finishedWithSuccess(), qPrintable(sipp.output() + sipp.messages()));
    const QStringList in = m_kamailio->received();
    QCOMPARE(in.filter(u"IN BYE udp"_s).size(), 1);
}

// Our 200 to an INVITE over UDP goes out again, T1 doubling, until the caller's ACK comes, and
// not after it (RFC 3261 section 13.3.1.4).
void TestLibreEngine::ourAnswerRetransmittedUntilAcknowledged() {
    QString contact;
    m_core = makeUdpCore(100, contact);
    QVERIFY(m_core);
    SippPeer sipp;
    const QString folder = m_folder.path() + u"/sipp-late-ack"_s;
    QVERIFY(QDir().mkpath(folder));
    QVERIFY2(sipp.start(folder, withheldAckScenario(true), contact), qPrintable(sipp.error()));
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), m_journal->incoming != nullptr), 30000);
    QCOMPARE(m_journal->incoming->accept(), 0);
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), m_journal->seen(Call::State::Released)), 30000);
    QVERIFY2(sipp.finishedWithSuccess(), qPrintable(sipp.output() + sipp.messages()));
    // In sipp's 1.5 s without ACK: the 200 and its copies at 100, 300, 700 and 1500 ms (the
    // last may cross the ACK); none once the ACK came.
    const auto [before, after] = answersAroundAck(sipp.messages());
    QVERIFY2(before >= 4, qPrintable(sipp.messages()));
    QVERIFY2(after <= 1, qPrintable(sipp.messages()));
    QVERIFY(m_journal->seen(Call::State::StreamsRunning));
    QCOMPARE(std::count(m_journal->calls.begin(), m_journal->calls.end(), Call::State::End), 1);
}

// A caller that never ACKs our 200: after 64*T1 the session ends with our BYE and the call is
// reported ended.
void TestLibreEngine::unacknowledgedAnswerEndsTheCall() {
    QString contact;
    m_core = makeUdpCore(100, contact);
    QVERIFY(m_core);
    SippPeer sipp;
    const QString folder = m_folder.path() + u"/sipp-no-ack"_s;
    QVERIFY(QDir().mkpath(folder));
    QVERIFY2(sipp.start(folder, withheldAckScenario(false), contact), qPrintable(sipp.error()));
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), m_journal->incoming != nullptr), 30000);
    auto call = m_journal->incoming;
    QCOMPARE(call->accept(), 0);
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), m_journal->seen(Call::State::Released)), 30000);
    QVERIFY(m_journal->seen(Call::State::End));
    QCOMPARE(m_core->getCallsNb(), 0);
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), !sipp.isRunning()), 30000);
    QVERIFY2(sipp.finishedWithSuccess(), qPrintable(sipp.output() + sipp.messages()));
    // Sent again at 100, 300, 700, 1500, 3100 and 6300 ms before the BYE at 6400 ms.
    const auto [answers, afterAck] = answersAroundAck(sipp.messages());
    QVERIFY2(answers >= 6, qPrintable(sipp.messages()));
    QCOMPARE(afterAck, 0);
    int byes = 0;
    for (const auto &entry : sippEntries(sipp.messages()))
        byes += entry.received && entry.text.startsWith(u"BYE "_s);
    QCOMPARE(byes, 1);
}

// The callee's 200 comes again after our ACK (the ACK was lost on the way): each copy is
// acknowledged again and none is taken for a new answer (RFC 3261 section 13.2.2.4).
void TestLibreEngine::retransmittedAnswerAcknowledgedAgain() {
    QString contact;
    m_core = makeUdpCore(500, contact);
    QVERIFY(m_core);
    SippPeer sipp;
    const QString folder = m_folder.path() + u"/sipp-answer-again"_s;
    QVERIFY(QDir().mkpath(folder));
    QVERIFY2(sipp.start(folder, repeatedAnswerScenario()), qPrintable(sipp.error()));
    auto call = m_core->inviteAddress(Address::parse("sip:bob@127.0.0.1:" + std::to_string(sipp.port())));
    QVERIFY(call);
    auto acksSeen = [&sipp] {
        int acks = 0;
        for (const auto &entry : sippEntries(sipp.messages()))
            acks += entry.received && entry.text.startsWith(u"ACK "_s);
        return acks;
    };
    QTRY_COMPARE_WITH_TIMEOUT((m_core->iterate(), acksSeen()), 3, 30000);
    QCOMPARE(call->terminate(), 0);
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), !sipp.isRunning()), 30000);
    QVERIFY2(sipp.finishedWithSuccess(), qPrintable(sipp.output() + sipp.messages()));
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), m_journal->seen(Call::State::Released)), 30000);
    QCOMPARE(std::count(m_journal->calls.begin(), m_journal->calls.end(), Call::State::Connected), 1);
    QCOMPARE(std::count(m_journal->calls.begin(), m_journal->calls.end(), Call::State::StreamsRunning), 1);
}

// With no periodic loop at all, the engine's wake-ups alone bring the INVITE, the ACK of our
// answer and the caller's BYE to the core, each from the engine's thread as it arrives, and the
// core answers the wire from the iterate() each one schedules.
void TestLibreEngine::callServedByWakeUpsAlone() {
    QString contact;
    m_core = makeUdpCore(500, contact);
    QVERIFY(m_core);
    QObject context;
    std::atomic<int> wakeUps = 0;
    std::atomic<bool> wokenOnOtherThread = false;
    const auto testThread = std::this_thread::get_id();
    std::weak_ptr<Core> weakCore = m_core;
    m_core->setWakeUpHandler([&, weakCore] {
        ++wakeUps;
        if (std::this_thread::get_id() != testThread)
            wokenOnOtherThread = true;
        QMetaObject::invokeMethod(
            &context,
            [weakCore] {
                if (const auto core = weakCore.lock())
                    core->iterate();
            },
            Qt::QueuedConnection);
    });
    struct Unhook {
        std::shared_ptr<Core> &core;
        ~Unhook() {
            if (core)
                core->setWakeUpHandler(nullptr);
        }
    } unhook{m_core};

    SippPeer sipp;
    const QString folder = m_folder.path() + u"/sipp-woken"_s;
    QVERIFY(QDir().mkpath(folder));
    QVERIFY2(sipp.start(folder, callingScenario(), contact), qPrintable(sipp.error()));
    // Only the event loop turns here: every iterate() is one a wake-up asked for.
    QTRY_VERIFY_WITH_TIMEOUT(m_journal->incoming != nullptr, 30000);
    QCOMPARE(m_journal->incoming->accept(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(m_journal->seen(Call::State::Released), 30000);
    QVERIFY(m_journal->seen(Call::State::StreamsRunning));
    QVERIFY2(sipp.finishedWithSuccess(), qPrintable(sipp.output() + sipp.messages()));
    // The INVITE, the ACK and the BYE each woke the core at least; never on the core's thread.
    QVERIFY2(wakeUps >= 3, qPrintable(QString::number(wakeUps)));
    QVERIFY(wokenOnOtherThread);
}

// An account with an MWI server subscribes once registered; only the notifier of its own
// dialog is heard, and the subscription is withdrawn when the server is taken away.
void TestLibreEngine::messageSummaryNotification() {
    SippPeer sipp;
    const QString folder = m_folder.path() + u"/sipp-mailbox"_s;
    QVERIFY(QDir().mkpath(folder));
    QVERIFY2(sipp.start(folder, mailboxScenario()), qPrintable(sipp.error()));
    m_core = m_journal->startedCore(m_certificates.caFile());
    QVERIFY(m_core);
    auto account = addAccount(u"udp"_s, u"alicepw1"_s);
    QVERIFY(account);
    auto mailbox = std::make_shared<MailboxListener>();
    account->addListener(mailbox);
    auto params = account->getParams()->clone();
    params->setMwiServerAddress(Address::parse("sip:mwi@127.0.0.1:" + std::to_string(sipp.port())));
    QCOMPARE(account->setParams(params), 0);
    QTRY_VERIFY_WITH_TIMEOUT(registered(account), 30000);
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), !mailbox->indications.empty()), 30000);
    QCOMPARE(int(mailbox->indications.size()), 1); // the forged notification reported nothing
    const auto &mwi = mailbox->indications.front();
    QVERIFY(mwi->hasMessageWaiting());
    QCOMPARE(mwi->getAccountAddress()->asStringUriOnly(), std::string("sip:alice@127.0.0.1"));
    const auto summaries = mwi->getSummaries();
    QCOMPARE(int(summaries.size()), 1);
    QCOMPARE(summaries.front()->getContextClass(), MessageWaitingIndicationSummary::ContextClass::Voice);
    QCOMPARE(summaries.front()->getNbNew(), 2u);
    QCOMPARE(summaries.front()->getNbOld(), 8u);
    QCOMPARE(summaries.front()->getNbNewUrgent(), 0u);
    QCOMPARE(summaries.front()->getNbOldUrgent(), 2u);

    auto without = account->getParams()->clone();
    without->setMwiServerAddress(nullptr);
    QCOMPARE(account->setParams(without), 0);
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), !sipp.isRunning()), 30000);
    QVERIFY2(sipp.finishedWithSuccess(), qPrintable(sipp.output() + sipp.messages()));
    account->removeListener(mailbox);
}

// A contact of the address book is followed once the account is registered: sipp's PIDF
// notifications become the contact's presence (an entity-declaring document changes nothing),
// and the subscription is withdrawn when the contact is removed.
void TestLibreEngine::contactPresenceFollowed() {
    SippPeer sipp;
    const QString folder = m_folder.path() + u"/sipp-presentity"_s;
    QVERIFY(QDir().mkpath(folder));
    QVERIFY2(sipp.start(folder, presentityScenario()), qPrintable(sipp.error()));
    m_core = m_journal->startedCore(m_certificates.caFile());
    QVERIFY(m_core);
    auto account = addAccount(u"udp"_s, u"alicepw1"_s);
    QVERIFY(account);
    QTRY_VERIFY_WITH_TIMEOUT(registered(account), 30000);

    auto bob = m_core->createFriend();
    bob->setName("Bob");
    bob->addAddress(Address::parse("sip:bob@127.0.0.1:" + std::to_string(sipp.port())));
    auto presence = std::make_shared<PresenceJournal>();
    bob->addListener(presence);
    auto list = m_core->getDefaultFriendList();
    QCOMPARE(list->addFriend(bob), 0);
    list->updateSubscriptions();
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), presence->models.size() >= 2), 30000);
    const auto first = presence->models[0];
    QCOMPARE(first->getBasicStatus(), PresenceBasicStatus::Open);
    QVERIFY(!first->getActivity());
    QCOMPARE(noteOf(first, "en"), u"I'll be in Tokyo next week"_s);
    QCOMPARE(noteOf(first, "fr"), u"Ne derangez pas, s'il vous plait"_s);
    const auto second = presence->models[1];
    QCOMPARE(second->getBasicStatus(), PresenceBasicStatus::Open);
    QVERIFY(second->getActivity());
    QCOMPARE(second->getActivity()->getType(), PresenceActivity::Type::Away);
    QCOMPARE(noteOf(second, "en"), u"Don't Disturb Me!"_s);
    QCOMPARE(noteOf(second, "de"), u"Scoring 120"_s);
    QCOMPARE(bob->getPresenceModel(), second);

    bob->remove();
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), !sipp.isRunning()), 30000);
    QVERIFY2(sipp.finishedWithSuccess(), qPrintable(sipp.output() + sipp.messages()));
    QCOMPARE(int(presence->models.size()), 2); // the hostile document was answered, not read
    bob->removeListener(presence);
}

// An instant message to sipp through the proxy, which challenges it: answered with the
// account's credential, checked by sipp, Delivered once sipp accepted it.
void TestLibreEngine::instantMessageSentThroughProxy() {
    SippPeer sipp;
    const QString folder = m_folder.path() + u"/sipp-pager-recipient"_s;
    QVERIFY(QDir().mkpath(folder));
    QVERIFY2(sipp.start(folder, pagerRecipientScenario()), qPrintable(sipp.error()));
    m_core = m_journal->startedCore(m_certificates.caFile());
    QVERIFY(m_core);
    auto account = addAccount(u"udp"_s, u"alicepw1"_s, {}, true);
    QVERIFY(account);
    QTRY_VERIFY_WITH_TIMEOUT(registered(account), 30000);
    auto room = TestControl::createChatRoom(account->getParams()->getIdentityAddress(),
                                            Address::parse("sip:bob@127.0.0.1:" + std::to_string(sipp.port())));
    TestControl::addChatRoom(account, room, 0);
    auto message = room->createMessageFromUtf8("Hello from alice, Ã¼" "ber den Proxy");
    message->send();
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), message->getState() != ChatMessage::State::InProgress), 30000);
    QCOMPARE(message->getState(), ChatMessage::State::Delivered);
    QTRY_VERIFY_WITH_TIMEOUT(!sipp.isRunning(), 30000);
    QVERIFY2(sipp.finishedWithSuccess(), qPrintable(sipp.output() + sipp.messages()));
    // Challenged once by the proxy, then passed on with the answer.
    QCOMPARE(m_kamailio->received().filter(u"IN MESSAGE udp sip:bob@"_s).size(), 2);
}

// sipp's instant messages reach alice through the proxy: the text one is accepted and reported
// once, the one that is not text is refused.
void TestLibreEngine::instantMessageReceivedThroughProxy() {
    m_core = m_journal->startedCore(m_certificates.caFile());
    QVERIFY(m_core);
    auto journal = std::make_shared<MessageJournal>();
    m_core->addListener(journal);
    auto account = addAccount(u"udp"_s, u"alicepw1"_s);
    QVERIFY(account);
    QTRY_VERIFY_WITH_TIMEOUT(registered(account), 30000);

    SippPeer sipp;
    const QString folder = m_folder.path() + u"/sipp-pager-sender"_s;
    QVERIFY(QDir().mkpath(folder));
    QVERIFY2(sipp.start(folder, pagerSenderScenario(), u"127.0.0.1:"_s + QString::number(m_kamailio->port())),
             qPrintable(sipp.error()));
    QTRY_VERIFY_WITH_TIMEOUT((m_core->iterate(), !sipp.isRunning()), 30000);
    m_core->iterate();
    QVERIFY2(sipp.finishedWithSuccess(), qPrintable(sipp.output() + sipp.messages()));
    QCOMPARE(int(journal->messages.size()), 1);
    QCOMPARE(journal->messages.front()->getUtf8Text(), std::string("Hello alice, from sipp"));
    QCOMPARE(journal->messages.front()->getFromAddress()->asStringUriOnly(), std::string("sip:sipp@sipp.example"));
    QCOMPARE(int(account->getChatRooms().size()), 1);
    m_core->removeListener(journal);
}

QTEST_GUILESS_MAIN(TestLibreEngine)
#include "tst_LibreEngine.moc"
