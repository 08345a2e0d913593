// A received file on the GUI side, over the real core owner, the simulated engine and the platform
// simulator's file-sharing server on loopback HTTPS, through the real two-thread bridge: asking a
// file-transfer content for its file downloads it into the download folder under a name of its
// own, owner-only and sealed with the encrypted profile, and the content shows it downloaded; a description over the file size limit
// is shown and never fetched.
#include "app/App.h"
#include "core/chat/message/ChatMessageContentCore.h"
#include "core/chat/message/ChatMessageCore.h"
#include "model/chat/ChatDownloadName.h"
#include "sim/PlatformSim.h"
#include "sim/SimFileShare.h"
#include "tests/support/AppProgram.h"
#include "tests/support/CoreModelFixture.h"

#include "sdk/Account.h"
#include "sdk/ChatMessage.h"
#include "sdk/ChatRoom.h"
#include "sdk/Core.h"
#include "sdk/TestControl.h"
#include "sdk/vfs/VxktFile.h"

#include <QDir>
#include <QFile>
#include <QSslConfiguration>
#include <QtTest>

using namespace Qt::StringLiterals;
using tavrel::TestControl;

// The main window as the contents see it: the popups it is asked to show.
class DownloadPopups : public QObject {
    Q_OBJECT
public:
    QStringList popups;
    Q_INVOKABLE void showInformationPopup(const QVariant &, const QVariant &text, const QVariant &) { popups << text.toString(); }
};

class TestChatMessageContentDownload : public QObject, private CoreModelFixture {
    Q_OBJECT

    sim::PlatformSim m_sim;
    QSslConfiguration m_systemTls;
    DownloadPopups m_window;
    QString m_folder;

    static std::string description(const QString &url, qint64 size, const QString &name) {
        return (u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<file xmlns=\"urn:gsma:params:xml:ns:rcs:rcs:fthttp\">\n"
                " <file-info type=\"file\">\n  <file-size>%2</file-size>\n  <file-name>%3</file-name>\n"
                "  <content-type>application/pdf</content-type>\n  <data url=\"%1\" until=\"2027-04-25T12:17:07Z\"/>\n"
                " </file-info>\n</file>\n"_s)
            .arg(url, QString::number(size), name)
            .toStdString();
    }
    // bob's description, received: its message's GUI object.
    QSharedPointer<ChatMessageCore> received(const std::string &xml) {
        const int before = inSdk([&] {
            const auto rooms = m_core->getDefaultAccount()->getChatRooms();
            return rooms.empty() ? 0 : rooms.front()->getHistorySize();
        });
        inSdk([&] {
            TestControl::party(m_core, "bob", "example.com")
                ->sendMessage("alice", "example.com", xml, "application/vnd.gsma.rcs-ft-http+xml");
        });
        std::shared_ptr<tavrel::ChatMessage> message;
        if (!QTest::qWaitFor([&] {
                message = inSdk([&]() -> std::shared_ptr<tavrel::ChatMessage> {
                    const auto rooms = m_core->getDefaultAccount()->getChatRooms();
                    if (rooms.empty() || rooms.front()->getHistorySize() <= before)
                        return nullptr;
                    return rooms.front()->getLastMessageInHistory();
                });
                return message != nullptr;
            }, 20000))
            return {};
        return inSdk([&] { return ChatMessageCore::create(message); });
    }

private slots:
    void initTestCase() {
        QVERIFY2(m_sim.start(), qPrintable(m_sim.errorString()));
        m_systemTls = QSslConfiguration::defaultConfiguration();
        QSslConfiguration tls = m_systemTls;
        tls.addCaCertificates(m_sim.caCertificates());
        QSslConfiguration::setDefaultConfiguration(tls);
        const QByteArray config = "[proxy_0]\nreg_identity=sip:alice@example.com\nreg_proxy=sip:example.com;transport=tls\n"
                                  "reg_sendregister=1\n[ui]\nrc_version=10\ndisable_chat_feature=0\n[misc]\nfile_transfer_server_url=" +
                                  m_sim.fileShareUrl().toString().toUtf8() + "\n";
        QVERIFY(startCoreModel(u"rurucontentdownload"_s, config));
        QTRY_COMPARE(defaultAccountState(), tavrel::RegistrationState::Ok);
        App::getInstance()->setMainWindow(&m_window);
        m_folder = inSdk([] { return ChatDownloadName::downloadFolder(); });
        QVERIFY(QDir().mkpath(m_folder));
    }
    void cleanupTestCase() {
        App::getInstance()->setMainWindow(nullptr);
        stopCoreModel();
        QSslConfiguration::setDefaultConfiguration(m_systemTls);
        m_sim.stop();
    }
    void cleanup() {
        waitSdkIdle();
        m_window.popups.clear();
    }

    // The file lands beside a file of the same name under the next free name, owner-only, with
    // the server's bytes; the content turns from a transfer into a downloaded file.
    void downloadsIntoTheFolder() {
        const QByteArray bytes = "%PDF-1.7 minutes-Capybara-3310 " + QByteArray(30000, 'm');
        m_sim.fileShare().putFile(u"minutes"_s, bytes, "application/pdf");
        {
            QFile taken(m_folder + u"minutes.png"_s);
            QVERIFY(taken.open(QIODevice::WriteOnly));
            taken.write("an older file of the user");
        }
        const auto message = received(description(m_sim.fileShare().fileUrl(u"minutes"_s).toString(), bytes.size(), u"minutes.png"_s));
        QVERIFY(message);
        QVERIFY(message->hasFileContent());
        const auto contents = message->getChatMessageContentList();
        QCOMPARE(contents.size(), 1);
        const auto content = contents.front();
        QVERIFY(content->isFileTransfer());
        QVERIFY(!content->wasDownloaded());
        QCOMPARE(content->getFileSize(), qulonglong(bytes.size()));

        emit content->lDownloadFile();
        QTRY_VERIFY_WITH_TIMEOUT(content->wasDownloaded(), 20000);
        QTRY_COMPARE(content->getFileOffset(), qulonglong(bytes.size()));
        // As the content list does once a file is in: the content reads its path again.
        emit content->lCreateThumbnail(false);
        QTRY_COMPARE(content->getFilePath(), m_folder + u"minutes (1).png"_s);
        QTRY_VERIFY(content->isFile());
        // The profile is encrypted: on disk the file is sealed, even as a picture, a type the
        // profile otherwise may keep plain; it reads back through the profile's file layer.
        QFile file(content->getFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray onDisk = file.readAll();
        QVERIFY(onDisk.startsWith("vxEncryptedFs"));
        QVERIFY(!onDisk.contains("minutes-Capybara-3310"));
        QCOMPARE(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
        vxkt_file *sealed = vxkt_file_open(nullptr, content->getFilePath().toUtf8().constData(), "r");
        QVERIFY(sealed);
        QByteArray plain(int(vxkt_file_size(sealed)), '\0');
        const int64_t read = vxkt_file_read(sealed, plain.data(), size_t(plain.size()), 0);
        vxkt_file_close(sealed);
        QCOMPARE(read, int64_t(bytes.size()));
        QCOMPARE(plain, bytes);
        QFile older(m_folder + u"minutes.png"_s);
        QVERIFY(older.open(QIODevice::ReadOnly));
        QCOMPARE(older.readAll(), QByteArray("an older file of the user"));
        QCOMPARE(m_window.popups, QStringList());
    }

    // Over the limit: the popup says why, the server is never asked and nothing is written.
    void overTheSizeLimitIsNeverFetched() {
        const QStringList before = QDir(m_folder).entryList(QDir::Files);
        const int asked = int(m_sim.fileShare().requests().size());
        const auto message = received(description(m_sim.fileShare().fileUrl(u"huge"_s).toString(), 524288001, u"huge.iso"_s));
        QVERIFY(message);
        const auto content = message->getChatMessageContentList().front();
        QCOMPARE(content->getFileSize(), qulonglong(524288001));
        emit content->lDownloadFile();
        QTRY_COMPARE(m_window.popups,
                     QStringList{u"huge.iso is larger than files may be (524288000 bytes): it is not downloaded"_s});
        waitSdkIdle();
        QCOMPARE(QDir(m_folder).entryList(QDir::Files), before);
        QCOMPARE(int(m_sim.fileShare().requests().size()), asked);
        QVERIFY(!content->wasDownloaded());
    }
};

int main(int argc, char *argv[]) {
    return runWithApp<TestChatMessageContentDownload>(argc, argv);
}

#include "tst_ChatMessageContentDownload.moc"
