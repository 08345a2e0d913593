// Chat files over HTTPS on the simulated network, against the platform simulator's file-sharing
// server: the upload and the MESSAGE that announces it, received descriptions (the RCS form, and
// hostile ones) and their downloads, a profile whose files are sealed, and the contents after a
// restart. The peer's side is read with Qt's XML reader here, never with the client's own.
#include "sdk/ChatMessage.h"
#include "sdk/ChatMessageListener.h"
#include "sdk/ChatRoom.h"
#include "sdk/Content.h"
#include "sdk/Factory.h"
#include "sdk/TestControl.h"
#include "sdk/vfs/VfsEncryption.h"
#include "sdk/vfs/VxktFile.h"
#include "sim/PlatformSim.h"
#include "sim/SimFileShare.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

using namespace tavrel;
using namespace Qt::StringLiterals;

namespace {

const QByteArray kPdf = "%PDF-1.4 marker-bytes-Quokka-4431\x00\x01\x02\xff" + QByteArray(70000, 'q') + "tail";

class TransferEvents : public ChatMessageListener {
public:
    void onMsgStateChanged(const std::shared_ptr<ChatMessage> &, ChatMessage::State state) override { states.push_back(int(state)); }
    void onFileTransferTerminated(const std::shared_ptr<ChatMessage> &, const std::shared_ptr<Content> &) override { ++terminated; }
    void onFileTransferProgressIndication(const std::shared_ptr<ChatMessage> &, const std::shared_ptr<Content> &, size_t offset,
                                          size_t total) override {
        lastOffset = offset;
        lastTotal = total;
    }
    std::vector<int> states;
    int terminated = 0;
    size_t lastOffset = 0, lastTotal = 0;
};

// A core on a manual clock with the registered account alice@example.org, its history in the
// folder and the file-sharing server given (none when empty).
struct Bench {
    Bench(const QString &folder, const QUrl &server, bool cpim) {
        auto config = Factory::get()->createConfig("");
        config->setString("storage", "uri", QDir(folder).filePath(u"message-history.db"_s).toStdString());
        if (!server.isEmpty())
            config->setString("misc", "file_transfer_server_url", server.toString().toStdString());
        core = Factory::get()->createCoreWithConfig(config, nullptr);
        TestControl::useManualClock(core);
        core->start();
        auto params = core->createAccountParams();
        params->setIdentityAddress(Address::parse("sip:alice@example.org"));
        params->setServerAddress(Address::parse("sip:example.org;transport=tls"));
        params->enableCpimInBasicChatRoom(cpim);
        account = core->createAccount(params);
        core->addAccount(account);
        core->iterate();
    }
    ~Bench() { core->stop(); }
    // SIP on the manual clock, HTTPS on the test's event loop.
    void settle() {
        QCoreApplication::processEvents();
        for (int i = 0; i < 3; ++i) {
            TestControl::advanceClock(core, 10);
            core->iterate();
        }
    }
    bool settleUntil(const std::function<bool()> &done) {
        return QTest::qWaitFor([&] {
            settle();
            return done();
        }, 20000);
    }
    std::shared_ptr<ChatRoom> roomWith(const std::string &peer) {
        auto params = core->createConferenceParams(nullptr);
        params->enableChat(true);
        params->setAccount(account);
        return core->createChatRoom(params, {Address::parse(peer)});
    }
    std::shared_ptr<Core> core;
    std::shared_ptr<Account> account;
};

// What a peer reads of a description: the texts and attributes of the file-info of type "file",
// by element name ("data@url" for an attribute).
QMap<QString, QString> peerReads(const QByteArray &xml) {
    QMap<QString, QString> fields;
    QXmlStreamReader reader(xml);
    bool inFile = false;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QString name = reader.name().toString();
        if (name == u"file-info"_s) {
            inFile = reader.attributes().value(u"type"_s) == u"file"_s;
            fields[u"namespace"_s] = reader.namespaceUri().toString();
        } else if (inFile && name == u"data"_s) {
            fields[u"data@url"_s] = reader.attributes().value(u"url"_s).toString();
            fields[u"data@until"_s] = reader.attributes().value(u"until"_s).toString();
        } else if (inFile) {
            fields[name] = reader.readElementText();
        }
    }
    return reader.hasError() ? QMap<QString, QString>() : fields;
}

// The description body of the MESSAGE a party received: the raw body, or the object inside CPIM.
QByteArray descriptionIn(const SipMessage &message) {
    const QByteArray body = QByteArray::fromStdString(message.body());
    if (message.header("Content-Type") != "message/cpim")
        return body;
    // RFC 3862: the message headers, a blank line, the MIME headers, a blank line, the object.
    const qsizetype first = body.indexOf("\r\n\r\n");
    const qsizetype second = first < 0 ? -1 : body.indexOf("\r\n\r\n", first + 4);
    if (second < 0 || !body.mid(first, second - first).contains("Content-Type: application/vnd.gsma.rcs-ft-http+xml"))
        return {};
    return body.mid(second + 4);
}

std::vector<SipMessage> messagesSeenBy(const std::shared_ptr<SimulatedCallParty> &party) {
    std::vector<SipMessage> seen;
    for (const auto &request : party->requests())
        if (request.method() == "MESSAGE")
            seen.push_back(request);
    return seen;
}

// The RCS description of a file, as the examples of the file transfer over HTTP write it: a
// thumbnail first, then the file.
std::string rcsDescription(const QString &url, qint64 size, const QString &name, const QString &type = u"application/pdf"_s,
                           const QString &extra = {}) {
    return (u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<file xmlns=\"urn:gsma:params:xml:ns:rcs:rcs:fthttp\" xmlns:am=\"urn:gsma:params:xml:ns:rcs:rcs:rram\">\n"
            " <file-info type=\"thumbnail\">\n  <file-size>7427</file-size>\n  <content-type>image/jpeg</content-type>\n"
            "  <data url=\"%1-thumbnail\" until=\"2027-04-25T12:17:07Z\"/>\n </file-info>\n"
            " <file-info type=\"file\">\n  <file-size>%2</file-size>\n  <file-name>%3</file-name>\n"
            "  <content-type>%4</content-type>\n%5  <data url=\"%1\" until=\"2027-04-25T12:17:07Z\"/>\n </file-info>\n"
            "</file>\n"_s)
        .arg(url, QString::number(size), name.toHtmlEscaped(), type, extra)
        .toStdString();
}

QStringList filesBelow(const QString &folder) {
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QFileInfo(it.next()).fileName();
    found.sort();
    return found;
}

bool writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class TestFileTransfers : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void sendsUploadedFileAsDescription_data();
    void sendsUploadedFileAsDescription();
    void uploadRefused_data();
    void uploadRefused();
    void receivedDescriptions_data();
    void receivedDescriptions();
    void downloadsOnlyWhatWasAnnounced_data();
    void downloadsOnlyWhatWasAnnounced();
    void sealedWithTheProfile();
    void contentsAcrossRestart();

private:
    // A received file-transfer message whose description names the server's file of that id.
    std::shared_ptr<ChatMessage> receive(Bench &bench, const std::string &description, int *answer = nullptr);

    sim::PlatformSim m_sim;
    QSslConfiguration m_systemTls;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_downloads;
};

void TestFileTransfers::initTestCase() {
    QVERIFY2(m_sim.start(), qPrintable(m_sim.errorString()));
    QVERIFY(m_sim.fileShareUrl().isValid());
    m_systemTls = QSslConfiguration::defaultConfiguration();
    QSslConfiguration tls = m_systemTls;
    tls.addCaCertificates(m_sim.caCertificates());
    QSslConfiguration::setDefaultConfiguration(tls);
}

void TestFileTransfers::cleanupTestCase() {
    QSslConfiguration::setDefaultConfiguration(m_systemTls);
    m_sim.stop();
}

void TestFileTransfers::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_downloads = QDir(m_dir->path()).filePath(u"downloads"_s);
    QVERIFY(QDir().mkpath(m_downloads));
    m_sim.fileShare().setMaxUploadBytes(m_sim.fileShare().maxUploadBytes());
}

void TestFileTransfers::cleanup() {
    vxkt_vfs_set_default(nullptr);
    vexkit::VfsEncryption::openCallbackSet({});
    m_sim.fileShare().setMaxUploadBytes(524288000 + (1 << 20));
}

std::shared_ptr<ChatMessage> TestFileTransfers::receive(Bench &bench, const std::string &description, int *answer) {
    auto bob = TestControl::party(bench.core, "bob");
    const size_t before = bob->messageAnswers().size();
    bob->sendMessage("alice", "example.org", description, "application/vnd.gsma.rcs-ft-http+xml");
    bench.settleUntil([&] { return bob->messageAnswers().size() > before; });
    if (answer)
        *answer = bob->messageAnswers().size() > before ? bob->messageAnswers().back() : 0;
    const auto rooms = bench.account->getChatRooms();
    if (rooms.empty())
        return nullptr;
    const auto message = rooms.front()->getLastMessageInHistory();
    return message && !message->isOutgoing() ? message : nullptr;
}

// The file reaches the server byte for byte; the MESSAGE carries only its description, which
// names the server's address for it; a voice recording is marked by its playing length. A file
// of a text type (a plain-text note, a calendar file) is a file like any other: neither a text
// body nor an invitation.
void TestFileTransfers::sendsUploadedFileAsDescription_data() {
    QTest::addColumn<bool>("cpim");
    QTest::addColumn<bool>("voice");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("mime");
    QTest::newRow("plain, document") << false << false << u"report final.pdf"_s << u"application/pdf"_s;
    QTest::newRow("cpim, document") << true << false << u"report final.pdf"_s << u"application/pdf"_s;
    QTest::newRow("cpim, voice recording") << true << true << u"note.wav"_s << u"audio/wav"_s;
    QTest::newRow("plain, text file") << false << false << u"notes.txt"_s << u"text/plain"_s;
    QTest::newRow("cpim, text file") << true << false << u"notes.txt"_s << u"text/plain"_s;
    QTest::newRow("cpim, calendar file") << true << false << u"meeting.ics"_s << u"text/calendar"_s;
}

void TestFileTransfers::sendsUploadedFileAsDescription() {
    QFETCH(bool, cpim);
    QFETCH(bool, voice);
    QFETCH(QString, fileName);
    QFETCH(QString, mime);
    Bench bench(m_dir->path(), m_sim.fileShareUrl(), cpim);
    auto bob = TestControl::party(bench.core, "bob");
    const QString path = QDir(m_dir->path()).filePath(fileName);
    QVERIFY(writeFile(path, kPdf));
    auto content = std::make_shared<Content>(path.toStdString());
    content->setType(mime.section(u'/', 0, 0).toStdString());
    content->setSubtype(mime.section(u'/', 1).toStdString());
    content->setName(QFileInfo(path).fileName().toStdString());
    content->setVoiceRecording(voice);
    content->setFileDuration(voice ? 4200 : 0);
    auto message = bench.roomWith("sip:bob@sip.example.org")->createEmptyMessage();
    message->addFileContent(content);
    auto events = std::make_shared<TransferEvents>();
    message->addListener(events);
    const QStringList idsBefore = m_sim.fileShare().files().keys();
    message->send();
    QVERIFY(bench.settleUntil([&] { return message->getState() == ChatMessage::State::Delivered; }));

    QStringList newIds = m_sim.fileShare().files().keys();
    for (const QString &old : idsBefore)
        newIds.removeOne(old);
    QCOMPARE(newIds.size(), 1);
    const QString id = newIds.front();
    QCOMPARE(m_sim.fileShare().files().value(id).name, QFileInfo(path).fileName());
    QCOMPARE(m_sim.fileShare().fileBytes(id), kPdf);
    QCOMPARE(m_sim.fileShare().files().value(id).contentType, mime.toUtf8());

    const auto wire = messagesSeenBy(bob);
    QCOMPARE(int(wire.size()), 1);
    QCOMPARE(QByteArray::fromStdString(wire.front().header("Content-Type")),
             cpim ? QByteArray("message/cpim") : QByteArray("application/vnd.gsma.rcs-ft-http+xml"));
    const QByteArray xml = descriptionIn(wire.front());
    QVERIFY2(!xml.contains(kPdf.left(20)), "the file's bytes never travel in the MESSAGE");
    const auto fields = peerReads(xml);
    QCOMPARE(fields.value(u"namespace"_s), u"urn:gsma:params:xml:ns:rcs:rcs:fthttp"_s);
    QCOMPARE(fields.value(u"file-size"_s), QString::number(kPdf.size()));
    QCOMPARE(fields.value(u"file-name"_s), QFileInfo(path).fileName());
    QCOMPARE(fields.value(u"content-type"_s), mime);
    QCOMPARE(fields.value(u"data@url"_s), m_sim.fileShare().fileUrl(id).toString());
    QVERIFY(!fields.value(u"data@until"_s).isEmpty());
    QCOMPARE(fields.value(u"playing-length"_s), voice ? u"5"_s : QString());
    QCOMPARE(events->states.front(), int(ChatMessage::State::FileTransferInProgress));
    QCOMPARE(events->states.back(), int(ChatMessage::State::Delivered));
}

// Without a server, or when the server refuses the upload, nothing goes to the peer.
void TestFileTransfers::uploadRefused_data() {
    QTest::addColumn<bool>("withServer");
    QTest::addColumn<qint64>("cap");
    QTest::newRow("no server") << false << qint64(-1);
    QTest::newRow("over the server's cap (413)") << true << qint64(1000);
}

void TestFileTransfers::uploadRefused() {
    QFETCH(bool, withServer);
    QFETCH(qint64, cap);
    if (cap >= 0)
        m_sim.fileShare().setMaxUploadBytes(cap);
    Bench bench(m_dir->path(), withServer ? m_sim.fileShareUrl() : QUrl(), true);
    auto bob = TestControl::party(bench.core, "bob");
    const QString path = QDir(m_dir->path()).filePath(u"big.pdf"_s);
    QVERIFY(writeFile(path, kPdf));
    auto content = std::make_shared<Content>(path.toStdString());
    content->setType("application");
    content->setSubtype("pdf");
    auto message = bench.roomWith("sip:bob@sip.example.org")->createMessageFromUtf8("with a file");
    message->addFileContent(content);
    message->send();
    QVERIFY(bench.settleUntil([&] { return message->getState() == ChatMessage::State::FileTransferError; }));
    for (int i = 0; i < 5; ++i)
        bench.settle();
    QCOMPARE(int(messagesSeenBy(bob).size()), 0);
    QCOMPARE(message->getState(), ChatMessage::State::FileTransferError);
}

// A description that does not read, or names no https file with a plain name, is refused with
// 400 and nothing is kept; the RCS example makes one file-transfer message.
void TestFileTransfers::receivedDescriptions_data() {
    QTest::addColumn<QString>("description");
    QTest::addColumn<int>("answer");
    const QString url = u"https://127.0.0.1:1/files/9"_s;
    QTest::newRow("RCS example") << QString::fromStdString(rcsDescription(url, 183524, u"IMG_2054.JPG"_s, u"image/jpeg"_s)) << 200;
    QTest::newRow("voice message") << QString::fromStdString(rcsDescription(url, 9000, u"voice.amr"_s, u"audio/amr"_s,
                                                                            u"  <am:playing-length>12</am:playing-length>\n"_s))
                                   << 200;
    QTest::newRow("http address") << QString::fromStdString(rcsDescription(u"http://127.0.0.1:1/files/9"_s, 10, u"a.pdf"_s)) << 400;
    QTest::newRow("file address") << QString::fromStdString(rcsDescription(u"file:///etc/passwd"_s, 10, u"a.pdf"_s)) << 400;
    QTest::newRow("user in address") << QString::fromStdString(rcsDescription(u"https://u:p@127.0.0.1:1/f"_s, 10, u"a.pdf"_s)) << 400;
    QTest::newRow("parent path name") << QString::fromStdString(rcsDescription(url, 10, u"../../.bashrc"_s)) << 400;
    QTest::newRow("dot-dot name") << QString::fromStdString(rcsDescription(url, 10, u".."_s)) << 400;
    QTest::newRow("backslash name") << QString::fromStdString(rcsDescription(url, 10, u"..\\x.pdf"_s)) << 400;
    QTest::newRow("control in name") << QString::fromStdString(rcsDescription(url, 10, u"a\u0007b.pdf"_s)) << 400;
    QTest::newRow("negative size") << QString::fromStdString(rcsDescription(url, -5, u"a.pdf"_s)) << 400;
    QTest::newRow("not closed") << u"<file xmlns=\"urn:gsma:params:xml:ns:rcs:rcs:fthttp\"><file-info type=\"file\">"_s << 400;
    QTest::newRow("other root") << u"<html><body>no</body></html>"_s << 400;
    QTest::newRow("entity") << u"<?xml version=\"1.0\"?><!DOCTYPE file [<!ENTITY x \"..\">]>"
                               "<file xmlns=\"urn:gsma:params:xml:ns:rcs:rcs:fthttp\"><file-info type=\"file\">"
                               "<file-size>1</file-size><file-name>&x;</file-name><data url=\"https://127.0.0.1:1/f\"/>"
                               "</file-info></file>"_s
                            << 400;
    QTest::newRow("thumbnail only") << u"<file xmlns=\"urn:gsma:params:xml:ns:rcs:rcs:fthttp\"><file-info type=\"thumbnail\">"
                                       "<file-size>1</file-size><content-type>image/jpeg</content-type>"
                                       "<data url=\"https://127.0.0.1:1/t\"/></file-info></file>"_s
                                    << 400;
}

void TestFileTransfers::receivedDescriptions() {
    QFETCH(QString, description);
    QFETCH(int, answer);
    Bench bench(m_dir->path(), m_sim.fileShareUrl(), true);
    int got = 0;
    const auto message = receive(bench, description.toStdString(), &got);
    QCOMPARE(got, answer);
    if (answer != 200) {
        QVERIFY(!message);
        QVERIFY(bench.account->getChatRooms().empty());
        return;
    }
    QVERIFY(message);
    QCOMPARE(message->getUtf8Text(), std::string());
    const auto file = message->getFileTransferInformation();
    QVERIFY(file);
    QVERIFY(file->isFileTransfer());
    QVERIFY(!file->isFile());
    QCOMPARE(file->getFilePath(), std::string());
    QCOMPARE(file->getFileTransferUrl(), std::string("https://127.0.0.1:1/files/9"));
    const bool voice = description.contains(u"playing-length"_s);
    QCOMPARE(file->isVoiceRecording(), voice);
    QCOMPARE(file->getFileDuration(), voice ? 12000 : 0);
    QCOMPARE(file->getName(), voice ? std::string("voice.amr") : std::string("IMG_2054.JPG"));
    QCOMPARE(file->getFileSize(), size_t(voice ? 9000 : 183524));
    QCOMPARE(file->getType() + "/" + file->getSubtype(), voice ? std::string("audio/amr") : std::string("image/jpeg"));
}

// A download takes exactly the announced bytes from the server's own host, without a redirect;
// anything else fails with nothing written and the path cleared.
void TestFileTransfers::downloadsOnlyWhatWasAnnounced_data() {
    QTest::addColumn<QString>("host");     // of the announced address; empty: the server's
    QTest::addColumn<qint64>("announced"); // -1: the file's size
    QTest::addColumn<QByteArray>("raw");   // the server's answer instead of the file; empty: the file
    QTest::addColumn<bool>("starts");
    QTest::addColumn<bool>("kept");
    const QByteArray body = "0123456789abcdefghij";
    QTest::newRow("the announced file") << QString() << qint64(-1) << QByteArray() << true << true;
    QTest::newRow("another host") << u"127.0.0.2"_s << qint64(-1) << QByteArray() << false << false;
    QTest::newRow("over the size limit") << QString() << qint64(524288001) << QByteArray() << false << false;
    QTest::newRow("length over the announced size") << QString() << qint64(10) << QByteArray() << true << false;
    QTest::newRow("length under the announced size") << QString() << qint64(kPdf.size() + 4096) << QByteArray() << true << false;
    QTest::newRow("redirect") << QString() << qint64(-1)
                              << QByteArray("HTTP/1.1 302 Found\r\nLocation: https://127.0.0.1:1/x\r\nContent-Length: 0\r\n\r\n")
                              << true << false;
    QTest::newRow("no length, body past the announced size")
        << QString() << qint64(10) << "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body << true << false;
    QTest::newRow("cut short") << QString() << qint64(20)
                               << "HTTP/1.1 200 OK\r\nContent-Length: 20\r\n\r\n" + body.left(10) << true << false;
    QTest::newRow("server error") << QString() << qint64(-1)
                                  << QByteArray("HTTP/1.1 500 Oops\r\nContent-Length: 0\r\n\r\n") << true << false;
}

void TestFileTransfers::downloadsOnlyWhatWasAnnounced() {
    QFETCH(QString, host);
    QFETCH(qint64, announced);
    QFETCH(QByteArray, raw);
    QFETCH(bool, starts);
    QFETCH(bool, kept);
    const QString id = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
    m_sim.fileShare().putFile(id, kPdf, "application/pdf");
    QUrl url = m_sim.fileShare().fileUrl(id);
    if (!host.isEmpty())
        url.setHost(host);
    if (!raw.isEmpty())
        m_sim.fileShare().setRawAnswer(url.path(), raw);
    Bench bench(m_dir->path(), m_sim.fileShareUrl(), true);
    const auto message = receive(bench, rcsDescription(url.toString(), announced < 0 ? kPdf.size() : announced, u"paper.pdf"_s));
    QVERIFY(message);
    auto events = std::make_shared<TransferEvents>();
    message->addListener(events);
    const auto content = message->getFileTransferInformation();
    QVERIFY(content);
    const QString target = QDir(m_downloads).filePath(u"paper.pdf"_s);
    // A file of the user's that looks like a download's leftover is never touched.
    QVERIFY(writeFile(target + u".part"_s, "the user's own"));
    content->setFilePath(target.toStdString());
    QCOMPARE(message->downloadContent(content), starts);
    if (starts)
        QVERIFY(bench.settleUntil([&] {
            return message->getState() == ChatMessage::State::FileTransferDone ||
                   message->getState() == ChatMessage::State::FileTransferError;
        }));
    for (int i = 0; i < 3; ++i)
        bench.settle();
    QFile own(target + u".part"_s);
    QVERIFY(own.open(QIODevice::ReadOnly));
    QCOMPARE(own.readAll(), QByteArray("the user's own"));
    if (!kept) {
        QCOMPARE(filesBelow(m_downloads), QStringList{u"paper.pdf.part"_s});
        if (starts) {
            QCOMPARE(message->getState(), ChatMessage::State::FileTransferError);
            QCOMPARE(content->getFilePath(), std::string());
        }
        QVERIFY(content->isFileTransfer());
        QCOMPARE(events->terminated, 0);
        return;
    }
    QCOMPARE(message->getState(), ChatMessage::State::FileTransferDone);
    QCOMPARE(events->terminated, 1);
    QCOMPARE(events->lastOffset, size_t(kPdf.size()));
    QCOMPARE(events->lastTotal, size_t(kPdf.size()));
    QCOMPARE(filesBelow(m_downloads), (QStringList{u"paper.pdf"_s, u"paper.pdf.part"_s}));
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), kPdf);
    QCOMPARE(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                                   QFileDevice::WriteOther),
             QFileDevice::Permissions());
    QVERIFY(content->isFile());
    QVERIFY(!content->isFileTransfer());
}

// With an encrypted profile no received file lies plain on disk, not even a picture, which the
// profile's files of that type may otherwise be; the file layer reads it back.
void TestFileTransfers::sealedWithTheProfile() {
    const std::vector<uint8_t> key(32, 0x5a);
    // As the profile's policy: new files sealed, media types kept plain unless already sealed.
    vexkit::VfsEncryption::openCallbackSet([key](vexkit::VfsEncryption &file) {
        const bool media = QString::fromStdString(file.filenameGet()).endsWith(u".png"_s);
        if (file.encryptionSuiteGet() == vexkit::SuitePlain || (media && file.encryptionSuiteGet() == vexkit::SuiteNone)) {
            file.encryptionSuiteSet(vexkit::SuitePlain);
            return;
        }
        file.encryptionSuiteSet(vexkit::SuiteChunkedAead);
        file.secretMaterialSet(key.data(), key.size());
    });
    vxkt_vfs_set_default(vexkit::vxEncryptedVfs);
    const QByteArray picture = "\x89PNG\r\n\x1a\n marker-pixels-Wombat-9924 " + QByteArray(5000, 'p');
    m_sim.fileShare().putFile(u"sealed-png"_s, picture, "image/png");
    Bench bench(m_dir->path(), m_sim.fileShareUrl(), true);
    const auto message = receive(bench, rcsDescription(m_sim.fileShare().fileUrl(u"sealed-png"_s).toString(), picture.size(),
                                                       u"photo.png"_s, u"image/png"_s));
    QVERIFY(message);
    const auto content = message->getFileTransferInformation();
    const QString target = QDir(m_downloads).filePath(u"photo.png"_s);
    content->setFilePath(target.toStdString());
    QVERIFY(message->downloadContent(content));
    QVERIFY(bench.settleUntil([&] { return message->getState() == ChatMessage::State::FileTransferDone; }));
    QFile raw(target);
    QVERIFY(raw.open(QIODevice::ReadOnly));
    const QByteArray onDisk = raw.readAll();
    QVERIFY(onDisk.startsWith("vxEncryptedFs"));
    QVERIFY(!onDisk.contains("marker-pixels-Wombat-9924"));
    vxkt_file *file = vxkt_file_open(nullptr, target.toUtf8().constData(), "r");
    QVERIFY(file);
    QByteArray back(int(vxkt_file_size(file)), '\0');
    QCOMPARE(vxkt_file_read(file, back.data(), size_t(back.size()), 0), int64_t(picture.size()));
    vxkt_file_close(file);
    QCOMPARE(back, picture);
}

// Received and sent files come back with the history: one still on the server with its address,
// one downloaded with its path.
void TestFileTransfers::contentsAcrossRestart() {
    m_sim.fileShare().putFile(u"restart"_s, kPdf, "application/pdf");
    const QString url = m_sim.fileShare().fileUrl(u"restart"_s).toString();
    const QString target = QDir(m_downloads).filePath(u"kept.pdf"_s);
    {
        Bench bench(m_dir->path(), m_sim.fileShareUrl(), true);
        QVERIFY(receive(bench, rcsDescription(url, kPdf.size(), u"later.pdf"_s)));
        const auto second = receive(bench, rcsDescription(url, kPdf.size(), u"kept.pdf"_s));
        QVERIFY(second);
        const auto content = second->getFileTransferInformation();
        content->setFilePath(target.toStdString());
        QVERIFY(second->downloadContent(content));
        QVERIFY(bench.settleUntil([&] { return second->getState() == ChatMessage::State::FileTransferDone; }));
    }
    Bench bench(m_dir->path(), m_sim.fileShareUrl(), true);
    const auto rooms = bench.account->getChatRooms();
    QCOMPARE(int(rooms.size()), 1);
    std::vector<std::shared_ptr<Content>> contents;
    for (const auto &event : rooms.front()->getHistoryEvents(0))
        if (event->getChatMessage())
            for (const auto &content : event->getChatMessage()->getContents())
                contents.push_back(content);
    QCOMPARE(int(contents.size()), 2);
    QCOMPARE(contents[0]->getName(), std::string("later.pdf"));
    QVERIFY(contents[0]->isFileTransfer());
    QCOMPARE(contents[0]->getFileTransferUrl(), url.toStdString());
    QCOMPARE(contents[0]->getFileSize(), size_t(kPdf.size()));
    QCOMPARE(contents[1]->getName(), std::string("kept.pdf"));
    QVERIFY(contents[1]->isFile());
    QCOMPARE(contents[1]->getFilePath(), target.toStdString());
}

QTEST_GUILESS_MAIN(TestFileTransfers)
#include "tst_FileTransfers.moc"
