// Chat files on the real engine through kamailio over TLS, sipp as the independent peer and the
// platform simulator's file-sharing server on loopback HTTPS: our file is uploaded and arrives at
// the peer as CPIM carrying its RCS description; the peer's description, as the RCS examples
// write it, downloads to the stored bytes; a description naming an http address is refused 400.
#include "sdk/Account.h"
#include "sdk/ChatMessage.h"
#include "sdk/ChatRoom.h"
#include "sdk/Content.h"
#include "sdk/Core.h"
#include "sdk/Factory.h"
#include "sim/PlatformSim.h"
#include "sim/SimFileShare.h"
#include "tests/support/EngineJournal.h"
#include "tests/support/RealLineWorld.h"
#include "tests/support/SippPeer.h"

#include <QDir>
#include <QFile>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>

using namespace tavrel;
using namespace Qt::StringLiterals;

namespace {

// The size is 35 + 40000 + 5 = 40040 bytes, and both tests compare this number as well as the
// bytes, so a cut or padded transfer shows up.
const QByteArray kReport = "%PDF-1.4 report-bytes-Axolotl-5512 " + QByteArray(40000, 'r') + "%%EOF";

// A MESSAGE of the far party "bob" (bob@127.0.0.1:port) to alice through kamailio, which
// challenges it: answered with bob's credential; alice's final answer is `final`.
QString challengedMessage(quint16 bobPort, int cseq, const QString &contentType, const QString &body, int final) {
    // %1 is bob's port, %2 the CSeq, %3 an optional credential line, %4 the content type and %5
    // the body; sipp fills in the bracketed words when it sends, including the length.
    const QString request = uR"(  <send retrans="500"><![CDATA[
MESSAGE sip:alice@127.0.0.1:[remote_port] SIP/2.0
Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]
From: <sip:bob@127.0.0.1:%1>;tag=[pid]SIPpTag00[call_number]
To: <sip:alice@127.0.0.1>
Call-ID: [call_id]
CSeq: %2 MESSAGE
Max-Forwards: 70
%3Content-Type: %4
Content-Length: [len]

%5]]></send>
)"_s;
    // The request goes out twice: first without credentials, then, after the 407, with the next
    // CSeq and the authentication line. %3 supplies its own line end, so when empty it leaves no
    // blank line that would end the headers early. The last three values go through one arg call,
    // so a percent sign inside the body is not taken for a placeholder. One call uses up two CSeq
    // numbers.
    return request.arg(bobPort).arg(cseq).arg(QString(), contentType, body) + u"  <recv response=\"407\" auth=\"true\"/>\n"_s +
           request.arg(bobPort).arg(cseq + 1).arg(u"[authentication username=bob password=%1]\n"_s.arg(RealLineWorld::bobPassword()),
                                                  contentType, body) +
           u"  <recv response=\"%1\"/>\n"_s.arg(final);
}

// The file description of the RCS file transfer over HTTP, as its examples write it.
QString rcsDescription(const QString &url, qint64 size, const QString &name, const QString &type) {
    // The thumbnail entry comes first, with its own size of 7427 and the url plus "-thumb". A
    // reader that took the first file-info would report those values, so the caller's checks on
    // name and size also prove that the entry of type "file" was chosen.
    return uR"(<?xml version="1.0" encoding="UTF-8"?>
<file xmlns="urn:gsma:params:xml:ns:rcs:rcs:fthttp">
<file-info type="thumbnail">
<file-size>7427</file-size>
<content-type>image/jpeg</content-type>
<data url="%1-thumb" until="2027-04-25T12:17:07Z"/>
</file-info>
<file-info type="file">
<file-size>%2</file-size>
<file-name>%3</file-name>
<content-type>%4</content-type>
<data url="%1" until="2027-04-25T12:17:07Z"/>
</file-info>
</file>)"_s.arg(url, QString::number(size), name, type);
}

// The steps run in the order they are joined; the name only labels the scenario.
QString scenario(const QString &name, const QString &steps) {
    return u"<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n<scenario name=\""_s + name + u"\">\n"_s + steps +
           u"</scenario>\n"_s;
}

// Status is the code with its phrase, such as "200 OK". The last_ words copy the headers of the
// request just received, which ties the response to its transaction, and the To header gains a tag
// of our side.
QString answer(const QString &status) {
    return u"  <send><![CDATA[\nSIP/2.0 "_s + status +
           u"\n[last_Via:]\n[last_From:]\n[last_To:];tag=[pid]SIPpTag01[call_number]\n[last_Call-ID:]\n[last_CSeq:]\n"_s +
           u"Content-Length: 0\n\n]]></send>\n"_s;
}

} // namespace

// Qt Test runs initTestCase and cleanupTestCase once, and init and cleanup around each test. The
// simulator and its TLS trust therefore last for the whole run, while kamailio, the core and the
// registered account are made anew for each test.
class TestLibreFileTransfer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void ourFileArrivesAsItsDescription();
    void theRcsDescriptionDownloads();

private:
    // Meant to be polled: each call advances the core before reading the state, since the state is
    // followed through iterate.
    bool registered() {
        m_core->iterate();
        return m_account && m_account->getState() == RegistrationState::Ok;
    }
    // The real engine runs on its own thread; HTTPS on this thread's event loop.
    void turn() {
        // The waits call this through the comma operator, so each poll first moves the engine and
        // HTTPS forward and then judges the condition.
        m_core->iterate();
        QCoreApplication::processEvents();
    }
    QString folder(const QString &name) const {
        // The test's name is part of the path, so "bob" in one test and "sender" in another never
        // share a directory, even though m_folder is common to both.
        const QString path = m_folder.path() + u'/' + QString::fromLatin1(QTest::currentTestFunction()) + u'-' + name;
        QDir().mkpath(path);
        return path;
    }

    sim::PlatformSim m_sim;
    // The process-wide TLS default as it was before the simulator's certificates were added, kept
    // for cleanupTestCase to put back.
    QSslConfiguration m_systemTls;
    QTemporaryDir m_folder;
    std::unique_ptr<RealLineWorld> m_world;
    std::shared_ptr<EngineJournal> m_journal;
    std::shared_ptr<Core> m_core;
    std::shared_ptr<Account> m_account;
};

void TestLibreFileTransfer::initTestCase() {
    QVERIFY2(m_sim.start(), qPrintable(m_sim.errorString()));
    m_systemTls = QSslConfiguration::defaultConfiguration();
    QSslConfiguration tls = m_systemTls;
    // Added to a copy of the system's list, not replacing it. It must become the default before a
    // test opens an HTTPS connection, or the simulator's certificate would not verify.
    tls.addCaCertificates(m_sim.caCertificates());
    QSslConfiguration::setDefaultConfiguration(tls);
}

void TestLibreFileTransfer::cleanupTestCase() {
    QSslConfiguration::setDefaultConfiguration(m_systemTls);
    m_sim.stop();
}

void TestLibreFileTransfer::init() {
    QVERIFY(m_folder.isValid());
    m_world = std::make_unique<RealLineWorld>();
    // The world comes first: the core needs its CA file, and the line is added from it.
    QVERIFY2(m_world->start(folder(u"world"_s)), qPrintable(m_world->error()));
    m_journal = std::make_shared<EngineJournal>();
    m_journal->startListening();
    m_core = m_journal->startedCore(m_world->certificates().caFile());
    QVERIFY(m_core);
    m_core->setFileTransferServer(m_sim.fileShareUrl().toString().toStdString());
    m_account = m_world->addLine(*m_core);
    QVERIFY(m_account);
    auto params = m_account->getParams()->clone();
    // The recipient scenario insists on message/cpim, so the line must wrap its messages. The
    // parameters are changed on a clone and take effect through setParams.
    params->enableCpimInBasicChatRoom(true);
    m_account->setParams(params);
    // Both tests start with alice registered; without her binding kamailio could not route bob's
    // messages to her.
    QTRY_VERIFY_WITH_TIMEOUT(registered(), 30000);
}

void TestLibreFileTransfer::cleanup() {
    // Teardown runs from the user to the used: the account, then the core through the journal,
    // then the world. The journal is checked because init can fail before creating it.
    m_account.reset();
    if (m_journal)
        m_journal->stop(m_core);
    // The report has to be read before the world that holds kamailio is reset.
    if (QTest::currentTestFailed() && m_world)
        qWarning().noquote() << m_world->kamailio().report();
    m_world.reset();
}

// The bytes go to the server; bob reads, in the CPIM MESSAGE, the RCS description naming them.
void TestLibreFileTransfer::ourFileArrivesAsItsDescription() {
    // Bob is started before the message is sent, because the room's address needs the port he
    // listens on.
    SippPeer bob;
    // sipp's patterns sit in XML attributes: "." stands for each angle bracket.
    QVERIFY2(bob.start(folder(u"bob"_s), scenario(u"file-recipient"_s, uR"(  <recv request="MESSAGE">
    <action>
      <ereg regexp="^ *message/cpim" search_in="hdr" header="Content-Type:" check_it="true" assign_to="type"/>
      <ereg regexp="imdn.Message-ID: [0-9a-f]+" search_in="body" check_it="true" assign_to="id"/>
      <ereg regexp="Content-Type: application/vnd.gsma.rcs-ft-http\+xml" search_in="body" check_it="true" assign_to="inner"/>
      <ereg regexp="urn:gsma:params:xml:ns:rcs:rcs:fthttp" search_in="body" check_it="true" assign_to="ns"/>
      <ereg regexp=".file-info type=.file.." search_in="body" check_it="true" assign_to="info"/>
      <ereg regexp=".file-size.%1./file-size." search_in="body" check_it="true" assign_to="size"/>
      <ereg regexp=".file-name.quarterly report.pdf./file-name." search_in="body" check_it="true" assign_to="name"/>
      <ereg regexp=".content-type.application/pdf./content-type." search_in="body" check_it="true" assign_to="ctype"/>
      <ereg regexp=".data url=.https://127.0.0.1:%2/files/[0-9]+. until=.[0-9]{4}-" search_in="body" check_it="true" assign_to="url"/>
    </action>
  </recv>
  <Reference variables="type,id,inner,ns,info,size,name,ctype,url"/>
)"_s.arg(kReport.size()).arg(m_sim.fileShare().port()) + answer(u"200 OK"_s))),
             qPrintable(bob.error()));
    const QString path = folder(u"files"_s) + u"/quarterly report.pdf"_s;
    {
        // The inner scope closes the file, which flushes it to disk before the upload reads it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(kReport), kReport.size());
    }
    auto params = m_core->createConferenceParams(nullptr);
    params->enableChat(true);
    params->setAccount(m_account);
    auto room = m_core->createChatRoom(params, {Address::parse("sip:bob@127.0.0.1:" + std::to_string(bob.port()))});
    QVERIFY(room);
    auto content = std::make_shared<Content>(path.toStdString());
    // Type, subtype and name are what bob's patterns look for in the description: application/pdf
    // and "quarterly report.pdf".
    content->setType("application");
    content->setSubtype("pdf");
    content->setName("quarterly report.pdf");
    auto message = room->createEmptyMessage();
    message->addFileContent(content);
    // The server outlives a single test and may already hold files such as "rcs-example"; only the
    // difference from this list counts as our upload.
    const QStringList before = m_sim.fileShare().files().keys();
    message->send();
    // The failure states end the wait too, so a failed transfer is reported at once by the
    // comparison below and not after 30 seconds.
    QTRY_VERIFY_WITH_TIMEOUT((turn(), message->getState() == ChatMessage::State::Delivered ||
                                          message->getState() == ChatMessage::State::NotDelivered ||
                                          message->getState() == ChatMessage::State::FileTransferError),
                             30000);
    QCOMPARE(message->getState(), ChatMessage::State::Delivered);
    QTRY_VERIFY_WITH_TIMEOUT(!bob.isRunning(), 30000);
    QVERIFY2(bob.finishedWithSuccess(), qPrintable(bob.output() + bob.messages()));
    // With one file stored before and two now, removing the old key leaves one: the upload
    // happened exactly once.
    QStringList added = m_sim.fileShare().files().keys();
    for (const QString &old : before)
        added.removeOne(old);
    QCOMPARE(added.size(), 1);
    QCOMPARE(m_sim.fileShare().fileBytes(added.front()), kReport);
}

// bob's description reaches us through kamailio and downloads to the bytes the server holds; one
// that names an http address is refused 400 and kept nowhere.
void TestLibreFileTransfer::theRcsDescriptionDownloads() {
    m_sim.fileShare().putFile(u"rcs-example"_s, kReport, "application/pdf");
    const QString url = m_sim.fileShare().fileUrl(u"rcs-example"_s).toString();
    QString http = url;
    // Only the scheme changes; host, port and path stay the same, so the two descriptions differ
    // in the address by nothing else.
    http.replace(u"https:"_s, u"http:"_s);
    SippPeer sender;
    const QString type = u"application/vnd.gsma.rcs-ft-http+xml"_s;
    // The refused description goes first with CSeq 1 and 2, the accepted one after a pause with 3
    // and 4. Sipp succeeds only if the final answers are 400 and 200 in that order.
    QVERIFY2(sender.start(folder(u"sender"_s),
                          scenario(u"rcs-descriptions"_s,
                                   challengedMessage(9, 1, type, rcsDescription(http, kReport.size(), u"plain.pdf"_s, u"application/pdf"_s), 400) +
                                       u"  <pause milliseconds=\"200\"/>\n"_s +
                                       challengedMessage(9, 3, type, rcsDescription(url, kReport.size(), u"IMG_2054.pdf"_s, u"application/pdf"_s), 200)),
                          m_world->kamailioUdpAddress()),
             qPrintable(sender.error()));
    QTRY_VERIFY2_WITH_TIMEOUT((turn(), !sender.isRunning()), qPrintable(sender.lastMessages()), 30000);
    QVERIFY2(sender.finishedWithSuccess(), qPrintable(sender.output() + sender.messages()));
    QTRY_VERIFY_WITH_TIMEOUT((turn(), !m_account->getChatRooms().empty()), 30000);
    auto room = m_account->getChatRooms().front();
    // Two descriptions were sent, yet the history holds one message: the refused one left no
    // trace.
    QCOMPARE(room->getHistorySize(), 1);
    auto message = room->getLastMessageInHistory();
    const auto content = message->getFileTransferInformation();
    QVERIFY(content);
    QCOMPARE(content->getName(), std::string("IMG_2054.pdf"));
    QCOMPARE(content->getFileSize(), size_t(kReport.size()));
    const QString target = folder(u"downloads"_s) + u"/IMG_2054.pdf"_s;
    // The path is set before the download starts, as it tells where the bytes are to be written.
    content->setFilePath(target.toStdString());
    QVERIFY(message->downloadContent(content));
    QTRY_VERIFY_WITH_TIMEOUT((turn(), message->getState() == ChatMessage::State::FileTransferDone ||
                                          message->getState() == ChatMessage::State::FileTransferError),
                             30000);
    QCOMPARE(message->getState(), ChatMessage::State::FileTransferDone);
    // Opened only after FileTransferDone, so the comparison sees the finished file.
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), kReport);
}

QTEST_GUILESS_MAIN(TestLibreFileTransfer)
#include "tst_LibreFileTransfer.moc"
