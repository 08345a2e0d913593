// A conversation's shared media and documents over the real core owner, the simulated engine
// and the two-thread bridge: the SDK's order, voice messages left out, media told by the file
// on disk, filtering without reloading, and when the list reloads.
#include "app/App.h"
#include "core/chat/ChatCore.h"
#include "core/chat/ChatGui.h"
#include "core/chat/message/ChatMessageContentCore.h"
#include "core/chat/message/ChatMessageContentGui.h"
#include "core/chat/message/ChatMessageFileList.h"
#include "core/chat/message/ChatMessageFileProxy.h"
#include "tests/support/AppProgram.h"
#include "tests/support/CoreModelFixture.h"

#include "sdk/ChatMessage.h"
#include "sdk/ChatRoom.h"
#include "sdk/Content.h"
#include "sdk/Core.h"
#include "sdk/Factory.h"
#include "sdk/TestControl.h"

#include <QAbstractItemModelTester>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using tavrel::TestControl;
using Filter = ChatMessageFileProxy::FilterContentType;

class TestChatMessageFileProxy : public QObject, private CoreModelFixture {
    Q_OBJECT

    QTemporaryDir m_files;

    static std::shared_ptr<tavrel::Address> address(const std::string &text) { return tavrel::Factory::get()->createAddress(text); }

    QString write(const QString &name, const QByteArray &bytes) {
        const QString path = m_files.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return {};
        return path;
    }
    static QByteArray png() {
        QImage image(4, 3, QImage::Format_ARGB32);
        image.fill(Qt::blue);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }
    // Two frames, written by hand (Qt reads GIF but does not write it).
    static QByteArray animatedGif() {
        QByteArray bytes("GIF89a");
        bytes += QByteArray::fromHex("01000100800000000000ffffff");
        for (int i = 0; i < 2; ++i)
            bytes += QByteArray::fromHex("21f904000a000000" "2c000000000100010000" "02024c0100");
        return bytes + ';';
    }
    static std::shared_ptr<tavrel::Content> content(const QString &path, const std::string &name, const std::string &type,
                                                    const std::string &subtype, bool voice = false) {
        auto c = std::make_shared<tavrel::Content>(path.toStdString());
        c->setType(type);
        c->setSubtype(subtype);
        c->setName(name);
        c->setVoiceRecording(voice);
        return c;
    }

    // A room of the default account whose history holds two messages with files: media and
    // documents interleaved, as a conversation would have them.
    QSharedPointer<ChatCore> makeChat(const std::string &peer, const QList<QList<std::shared_ptr<tavrel::Content>>> &messages) {
        return inSdk([&] {
            auto room = TestControl::createChatRoom(address("sip:alice@example.com"), address(peer));
            TestControl::setChatRoomCapabilities(room, 1 | 32);
            TestControl::setChatRoomState(room, tavrel::ChatRoom::State::Created);
            TestControl::addChatRoom(m_core->getDefaultAccount(), room, 0);
            time_t when = 1700000000;
            for (const auto &contents : messages) {
                auto message = TestControl::createChatMessage(address(peer), address("sip:alice@example.com"), false, "");
                for (const auto &c : contents)
                    TestControl::addChatMessageContent(message, c);
                TestControl::appendHistoryMessage(room, message, when += 60);
            }
            return ChatCore::create(room);
        });
    }
    static QStringList names(const QAbstractItemModel &model) {
        QStringList out;
        for (int row = 0; row < model.rowCount(); ++row)
            if (auto *gui = model.data(model.index(row, 0), 0).value<ChatMessageContentGui *>(); gui && gui->getCore())
                out << gui->getCore()->getName();
        return out;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_files.isValid());
        QVERIFY(startCoreModel(u"rurufileproxy"_s, "[proxy_0]\nreg_identity=sip:alice@example.com\n"
                                                   "reg_proxy=sip:example.com;transport=tls\nreg_sendregister=1\n"
                                                   "[ui]\nrc_version=10\ndisable_chat_feature=0\n"));
        QTRY_COMPARE(defaultAccountState(), tavrel::RegistrationState::Ok);
    }
    void cleanupTestCase() { stopCoreModel(); }
    void cleanup() {
        waitSdkIdle();
        QCoreApplication::processEvents();
    }

    // Every kind against the three filters: the SDK's media first, then its documents; the
    // voice message nowhere; a picture the SDK files as a document, by its bytes, a media; a
    // row without a file a document; a filter beyond Documents is Documents. Filtering again
    // asks the SDK nothing.
    void kindsAndFilters_data() {
        QTest::addColumn<int>("filter");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("all") << int(Filter::All)
                             << QStringList{u"photo.png"_s, u"clip.mp4"_s, u"moving.gif"_s, u"doc.pdf"_s, u"scan"_s, u"nofile"_s};
        QTest::newRow("medias") << int(Filter::Medias) << QStringList{u"photo.png"_s, u"clip.mp4"_s, u"moving.gif"_s, u"scan"_s};
        QTest::newRow("documents") << int(Filter::Documents) << QStringList{u"doc.pdf"_s, u"nofile"_s};
        QTest::newRow("beyond documents") << 3 << QStringList{u"doc.pdf"_s, u"nofile"_s};
    }
    void kindsAndFilters() {
        QFETCH(int, filter);
        QFETCH(QStringList, shown);
        const QString photo = write(u"photo.png"_s, png());
        const QString scan = write(u"scan.bin"_s, png());
        const QString gif = write(u"moving.gif"_s, animatedGif());
        const QString pdf = write(u"doc.pdf"_s, "%PDF-1.4\n%%EOF\n");
        const QString voice = write(u"voice.wav"_s, "RIFF");
        const QString clip = m_files.filePath(u"clip.mp4"_s); // not downloaded yet: told by its name
        const auto chat = makeChat("sip:bob@example.com",
                                   {{content(pdf, "doc.pdf", "application", "pdf"), content(photo, "photo.png", "image", "png"),
                                     content(voice, "voice.wav", "audio", "wav", true)},
                                    {content(scan, "scan", "application", "octet-stream"), content(clip, "clip.mp4", "video", "mp4"),
                                     content(QString(), "nofile", "application", "octet-stream"),
                                     content(gif, "moving.gif", "image", "gif")}});

        ChatMessageFileProxy proxy;
        QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Warning);
        QSignalSpy resets(proxy.getList().data(), &QAbstractItemModel::modelReset);
        ChatGui gui(chat);
        proxy.setChatGui(&gui);
        QTRY_COMPARE(proxy.getList()->rowCount(), 6);
        QCOMPARE(names(*proxy.getList()),
                 (QStringList{u"photo.png"_s, u"clip.mp4"_s, u"moving.gif"_s, u"doc.pdf"_s, u"scan"_s, u"nofile"_s}));
        proxy.setFilterType(filter);
        QCOMPARE(names(proxy), shown);
        QCOMPARE(proxy.getCount(), shown.size());
        proxy.setFilterType(int(Filter::All));
        QCOMPARE(proxy.getCount(), 6);
        waitSdkIdle();
        QCoreApplication::processEvents();
        QCOMPARE(resets.count(), 1);
    }

    // The same conversation again loads nothing and says nothing; another one loads once and
    // says so once, the earlier rows staying until its answer; none empties the list at once.
    // Each read of chat is a new handle over the same conversation.
    void whenItReloads() {
        const QString pdf = write(u"a.pdf"_s, "%PDF-1.4\n%%EOF\n");
        const auto first = makeChat("sip:carol@example.com", {{content(pdf, "first.pdf", "application", "pdf")}});
        const auto second = makeChat("sip:dave@example.com", {{content(pdf, "second.pdf", "application", "pdf"),
                                                               content(pdf, "third.pdf", "application", "pdf")}});
        ChatMessageFileProxy proxy;
        QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Warning);
        QSignalSpy changed(&proxy, &ChatMessageFileProxy::chatGuiChanged);
        QSignalSpy resets(proxy.getList().data(), &QAbstractItemModel::modelReset);
        ChatGui firstGui(first), againGui(first), secondGui(second);
        proxy.setChatGui(&firstGui);
        QTRY_COMPARE(resets.count(), 1);
        QCOMPARE(names(proxy), QStringList{u"first.pdf"_s});
        QCOMPARE(changed.count(), 1);

        proxy.setChatGui(&againGui);
        waitSdkIdle();
        QCoreApplication::processEvents();
        QCOMPARE(resets.count(), 1);
        QCOMPARE(changed.count(), 1);

        proxy.setChatGui(&secondGui);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(names(proxy), QStringList{u"first.pdf"_s});
        QTRY_COMPARE(resets.count(), 2);
        QCOMPARE(names(proxy), (QStringList{u"second.pdf"_s, u"third.pdf"_s}));

        std::unique_ptr<ChatGui> a(proxy.getChatGui()), b(proxy.getChatGui());
        QVERIFY(a && b && a.get() != b.get());
        QCOMPARE(a->getCore(), second.data());
        QCOMPARE(b->getCore(), second.data());

        proxy.setChatGui(nullptr);
        QCOMPARE(resets.count(), 3);
        QCOMPARE(proxy.getList()->rowCount(), 0);
        QCOMPARE(changed.count(), 3);
        QCOMPARE(proxy.getChatGui(), nullptr);
    }

    // A proxy dropped while the SDK thread is still reading: its list goes once the answer has
    // crossed back, and nothing in flight keeps it alive. Whether the answer touched a freed
    // list only the address sanitizer tells.
    void droppedWhileLoading() {
        const QString pdf = write(u"b.pdf"_s, "%PDF-1.4\n%%EOF\n");
        const auto chat = makeChat("sip:erin@example.com", {{content(pdf, "late.pdf", "application", "pdf")}});
        ChatGui gui(chat);
        QPointer<ChatMessageFileList> list;
        {
            ChatMessageFileProxy proxy;
            list = proxy.getList().data();
            proxy.setChatGui(&gui);
        }
        waitSdkIdle();
        QTRY_VERIFY(list.isNull());
    }
};

int main(int argc, char *argv[]) {
    return runWithApp<TestChatMessageFileProxy>(argc, argv);
}

#include "tst_ChatMessageFileProxy.moc"
