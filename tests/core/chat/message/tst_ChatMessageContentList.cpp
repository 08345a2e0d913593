// The composer's attachments and a message's contents by kind, over the real core owner and
// the two-thread bridge: the 12-file limit, missing paths, name collisions, a download folder
// that refuses copies, the MIME type, which copies are deleted, and the kind filters.
#include "app/App.h"
#include "core/chat/message/ChatMessageContentCore.h"
#include "core/chat/message/ChatMessageContentGui.h"
#include "core/chat/message/ChatMessageContentList.h"
#include "core/chat/message/ChatMessageContentProxy.h"
#include "core/chat/message/ChatMessageCore.h"
#include "core/chat/message/ChatMessageGui.h"
#include "model/chat/ChatMessageContentModel.h"
#include "model/core/CoreModel.h"
#include "tests/support/AppProgram.h"
#include "tests/support/CoreModelFixture.h"

#include "sdk/ChatMessage.h"
#include "sdk/ChatRoom.h"
#include "sdk/Content.h"
#include "sdk/Factory.h"
#include "sdk/TestControl.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using tavrel::TestControl;
using Filter = ChatMessageContentProxy::FilterContentType;

// The main window as the lists see it: the popups it is asked to show.
class PopupRecorder : public QObject {
    Q_OBJECT
public:
    QStringList popups;
    Q_INVOKABLE void showInformationPopup(const QVariant &, const QVariant &text, const QVariant &) { popups << text.toString(); }
};

class TestChatMessageContentList : public QObject, private CoreModelFixture {
    Q_OBJECT

    QTemporaryDir m_sources;
    QString m_folder;
    PopupRecorder m_window;

    QString source(const QString &name, const QByteArray &bytes = "some bytes\n") {
        const QString path = m_sources.filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return {};
        return path;
    }
    static QStringList names(const ChatMessageContentProxy &proxy) {
        QStringList out;
        for (const auto &item : proxy.getAll())
            if (auto *gui = item.value<ChatMessageContentGui *>(); gui && gui->getCore())
                out << gui->getCore()->getName();
        return out;
    }
    static std::shared_ptr<tavrel::Address> address(const std::string &text) { return tavrel::Factory::get()->createAddress(text); }

private slots:
    void initTestCase() {
        QVERIFY(m_sources.isValid());
        QVERIFY(startCoreModel(u"rurucontentlist"_s, "[ui]\nrc_version=10\ndisable_chat_feature=0\n"
                                                      "[misc]\nfile_transfer_server_url=https://files.example.org/files\n"));
        App::getInstance()->setMainWindow(&m_window);
        m_folder = ChatMessageContentList::downloadFolder();
        QVERIFY(m_folder.endsWith(u'/'));
    }
    void cleanupTestCase() {
        App::getInstance()->setMainWindow(nullptr);
        stopCoreModel();
    }
    void init() {
        QDir(m_folder).removeRecursively();
        QVERIFY(QDir().mkpath(m_folder));
        m_window.popups.clear();
    }
    void cleanup() {
        waitSdkIdle();
        QCoreApplication::processEvents();
    }

    // Ten present and five more: two join, three are refused in one popup; a missing path is
    // told by name, two by number, and the others of the call still join.
    void limitsAndMissingPaths() {
        ChatMessageContentProxy proxy;
        QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Warning);
        proxy.setFilterType(int(Filter::File));
        QStringList ten;
        for (int i = 0; i < 10; ++i)
            ten << source(u"doc%1.txt"_s.arg(i));
        proxy.addFiles(ten);
        QTRY_COMPARE(proxy.getCount(), 10);
        QStringList five;
        for (int i = 10; i < 15; ++i)
            five << source(u"doc%1.txt"_s.arg(i));
        proxy.addFiles(five);
        QTRY_COMPARE(proxy.getList()->rowCount(), 12);
        QCOMPARE(m_window.popups, QStringList{u"You can send 12 files maximum at a time. 3 files were ignored"_s});

        proxy.clearFilesFromCache();
        QCOMPARE(proxy.getList()->rowCount(), 0);
        QCOMPARE(QDir(m_folder).entryList(QDir::Files).size(), 0);
        m_window.popups.clear();
        const QString gone = m_sources.filePath(u"gone.txt"_s);
        proxy.addFiles({gone, source(u"here.txt"_s)});
        QTRY_COMPARE(proxy.getCount(), 1);
        proxy.addFiles({gone, m_sources.filePath(u"also-gone.txt"_s)});
        QCOMPARE(m_window.popups, (QStringList{u"File was not found: %1"_s.arg(gone), u"2 files were not found"_s}));
    }

    // Files go through the account's file-sharing server: without a usable one (none, or not
    // https) nothing is attached, the popup says why and no copy stays behind.
    void refusedWithoutFileServer_data() {
        QTest::addColumn<QString>("server");
        QTest::newRow("none") << QString();
        QTest::newRow("http") << u"http://files.example.org/files"_s;
    }
    void refusedWithoutFileServer() {
        QFETCH(QString, server);
        const auto setServer = [](const QString &url) {
            CoreModel::getInstance()->getCore()->setFileTransferServer(url.toStdString());
        };
        inSdk([&] { setServer(server); });
        ChatMessageContentProxy proxy;
        proxy.setFilterType(int(Filter::All));
        proxy.addFiles({source(u"refused.txt"_s)});
        QTRY_COMPARE(m_window.popups, QStringList{u"Files cannot be sent: no file-sharing server is configured for this account"_s});
        waitSdkIdle();
        QCoreApplication::processEvents();
        QCOMPARE(proxy.getList()->rowCount(), 0);
        QCOMPARE(QDir(m_folder).entryList(QDir::Files), QStringList());
        inSdk([&] { setServer(u"https://files.example.org/files"_s); });
    }

    // A taken name gives a numbered copy named so; the content carries the MIME type and
    // size; removing one deletes its copy, clearing keeps them; a path with ".." in it is
    // copied by its file name only.
    void copiesNamesAndRemoval() {
        ChatMessageContentProxy proxy;
        proxy.setFilterType(int(Filter::All));
        const QString first = source(u"a/same.txt"_s);
        const QString second = source(u"b/same.txt"_s, "other bytes, longer\n");
        proxy.addFiles({first});
        QTRY_COMPARE(proxy.getCount(), 1);
        proxy.addFiles({second});
        QTRY_COMPARE(proxy.getCount(), 2);
        QCOMPARE(names(proxy), (QStringList{u"same.txt"_s, u"same (1).txt"_s}));
        QScopedPointer<ChatMessageContentGui> copy(proxy.getChatMessageContentAtIndex(1));
        QCOMPARE(copy->getCore()->getFilePath(), m_folder + u"same (1).txt"_s);
        QCOMPARE(copy->getCore()->getFileSize(), qulonglong(20));
        QTRY_VERIFY(copy->getCore()->isFile());
        const auto sdkContent = copy->getCore()->getContentModel()->getContent();
        QCOMPARE(inSdk([&] { return sdkContent->getType() + "/" + sdkContent->getSubtype(); }), std::string("text/plain"));

        proxy.removeContent(copy.data());
        QCOMPARE(proxy.getCount(), 1);
        QVERIFY(!QFileInfo::exists(m_folder + u"same (1).txt"_s));
        QVERIFY(QFileInfo::exists(second)); // the original is never touched

        const QString climbing = m_sources.filePath(u"a/../b/same.txt"_s);
        proxy.addFiles({climbing});
        QTRY_COMPARE(proxy.getCount(), 2);
        QCOMPARE(names(proxy).last(), u"same (1).txt"_s);
        proxy.clear();
        QCOMPARE(proxy.getCount(), 0);
        QCOMPARE(QDir(m_folder).entryList(QDir::Files).size(), 2);
    }

    // A name that is taken a hundred times over has no free form left: that attachment is
    // refused with a popup rather than handed on without a file.
    void noFreeNameRefuses() {
        ChatMessageContentProxy proxy;
        proxy.setFilterType(int(Filter::All));
        QVERIFY(QFile(m_folder + u"busy.txt"_s).open(QIODevice::WriteOnly));
        for (int n = 1; n < 100; ++n)
            QVERIFY(QFile(m_folder + u"busy (%1).txt"_s.arg(n)).open(QIODevice::WriteOnly));
        proxy.addFiles({source(u"busy.txt"_s), source(u"free.txt"_s)});
        QTRY_COMPARE(proxy.getCount(), 1);
        QCOMPARE(names(proxy), QStringList{u"free.txt"_s});
        QCOMPARE(m_window.popups, QStringList{u"Could not put busy.txt in the download folder"_s});
    }

    // A message's contents by kind: a voice recording is no File; nothing shows without a
    // filter; index 0 of the File view is the message's first file; a content outside the
    // download folder leaves the list but stays on disk; setting the same message reloads nothing.
    void filtersOverAMessage() {
        const QString outside = source(u"kept.pdf"_s);
        const auto message = inSdk([&] {
            auto room = TestControl::createChatRoom(address("sip:alice@example.com"), address("sip:bob@example.com"));
            auto m = TestControl::createChatMessage(address("sip:bob@example.com"), address("sip:alice@example.com"), false, "caption");
            auto voice = std::make_shared<tavrel::Content>(source(u"memo.wav"_s).toStdString());
            voice->setName("memo.wav");
            voice->setVoiceRecording(true);
            TestControl::addChatMessageContent(m, voice);
            auto file = std::make_shared<tavrel::Content>(outside.toStdString());
            file->setName("kept.pdf");
            TestControl::addChatMessageContent(m, file);
            auto invitation = std::make_shared<tavrel::Content>();
            invitation->setType("text");
            invitation->setSubtype("calendar");
            TestControl::addChatMessageContent(m, invitation);
            TestControl::appendHistoryMessage(room, m, 1700000000);
            return ChatMessageCore::create(m);
        });
        ChatMessageGui handle(message);
        const QList<std::pair<Filter, QStringList>> expected = {
            {Filter::Unknown, {}},
            {Filter::File, {u"kept.pdf"_s}},
            {Filter::Voice, {u"memo.wav"_s}},
            {Filter::Text, {QString()}},
            {Filter::Conference, {QString()}},
            {Filter::All, {QString(), u"memo.wav"_s, u"kept.pdf"_s, QString()}},
        };
        for (const auto &[filter, shown] : expected) {
            ChatMessageContentProxy proxy;
            QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Warning);
            if (filter != Filter::Unknown)
                proxy.setFilterType(int(filter));
            proxy.setChatMessageGui(&handle);
            QCOMPARE(names(proxy), shown);
        }
        ChatMessageContentProxy files;
        files.setFilterType(int(Filter::File));
        files.setChatMessageGui(&handle);
        QScopedPointer<ChatMessageContentGui> first(files.getChatMessageContentAtIndex(0));
        QCOMPARE(first->getCore()->getName(), u"kept.pdf"_s);
        QSignalSpy changed(files.getList().data(), &ChatMessageContentList::chatMessageChanged);
        files.setChatMessageGui(&handle);
        QCOMPARE(changed.count(), 0);
        files.removeContent(first.data());
        QCOMPARE(files.getCount(), 0);
        QVERIFY(QFileInfo::exists(outside));
    }
};

int main(int argc, char *argv[]) {
    return runWithApp<TestChatMessageContentList>(argc, argv);
}

#include "tst_ChatMessageContentList.moc"
