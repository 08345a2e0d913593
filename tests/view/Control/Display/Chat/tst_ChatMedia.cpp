// The chat's media displays in a host window over the signed-in application on the simulated
// engine: the file tile and the single-media views per kind of file, a received file fetched from
// the platform simulator's file-sharing server, the transfer ring and its cancel; the voice
// message view playing, pausing, seeking, chained to the next one, and recording a message; the
// meeting invitation's time range in several zones, its states, its description (escaped, no
// picture fetched) and its links through the pre-dial gate, counted in INVITEs; the group form's
// checks. Driven by objectName; the main states are rendered for a person to look at.
#include "app/App.h"
#include "core/chat/ChatCore.h"
#include "core/chat/ChatGui.h"
#include "core/chat/message/ChatMessageContentCore.h"
#include "core/chat/message/ChatMessageContentGui.h"
#include "core/chat/message/ChatMessageCore.h"
#include "core/chat/message/ChatMessageGui.h"
#include "core/conference/ConferenceInfoGui.h"
#include "core/predial/PreDialCore.h"
#include "core/setting/SettingsCore.h"
#include "sdk/Account.h"
#include "sdk/Address.h"
#include "sdk/ChatMessage.h"
#include "sdk/ChatRoom.h"
#include "sdk/Content.h"
#include "sdk/Core.h"
#include "sdk/TestControl.h"
#include "sim/PlatformSim.h"
#include "sim/SimFileShare.h"
#include "core/media/SoundPlayerGui.h"
#include "tests/support/AppOnPrivateBus.h"
#include "tests/support/BrowserStandIn.h"
#include "tests/support/NumberGate.h"
#include "tests/support/SilentWav.h"
#include "tests/support/SignedInAppFixture.h"
#include "tool/Utils.h"
#include "tool/predial/PreDialGate.h"

#include <QBuffer>
#include <QDesktopServices>
#include <QDir>
#include <QImage>
#include <QImageWriter>
#include <QLoggingCategory>
#include <QMutex>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtEndian>
#include <QtTest>

#include <ctime>

using namespace Qt::StringLiterals;
using tavrel::TestControl;
using Decision = PreDialGate::Decision;

namespace {
// A picture of one or two frames (two: an animated GIF is written by hand, Qt writes no GIF).
QByteArray pngBytes(const QColor &colour) {
    QImage image(120, 80, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}
// A 2 x 2 GIF89a of two frames (GIF89a, sections 18 to 26): a global table of two colours, the
// looping extension, and per frame a graphic control block and an image of one colour, its LZW
// codes (minimum code size 2) written out: clear, the index four times, end of information.
QByteArray animatedGif() {
    QByteArray gif("GIF89a");
    gif.append("\x02\x00\x02\x00\x80\x00\x00", 7);
    gif.append("\xC7\xF5\x42\x11\x11\x11", 6);
    gif.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
    for (const QByteArray &codes : {QByteArray("\x02\x03\x04\x00\x05\x00", 6), QByteArray("\x02\x03\x4C\x12\x05\x00", 6)}) {
        gif.append("\x21\xF9\x04\x00\x0A\x00\x00\x00", 8); // 100 ms
        gif.append("\x2C\x00\x00\x00\x00\x02\x00\x02\x00\x00", 10);
        gif.append(codes);
    }
    gif.append(';');
    return gif;
}

} // namespace

// A meeting as the invitation card reads it: the fields the meetings' object gives, set here.
class MeetingStandIn : public QObject {
    Q_OBJECT
    Q_PROPERTY(QDateTime dateTime MEMBER dateTime CONSTANT)
    Q_PROPERTY(int duration MEMBER duration CONSTANT)
    Q_PROPERTY(QString subject MEMBER subject CONSTANT)
    Q_PROPERTY(QString description MEMBER description CONSTANT)
    Q_PROPERTY(int participantCount MEMBER participantCount CONSTANT)
    Q_PROPERTY(int state MEMBER state CONSTANT)

public:
    QDateTime dateTime;
    int duration = 0;
    QString subject;
    QString description;
    int participantCount = 0;
    int state = 0;
    int exports = 0;
    Q_INVOKABLE void exportConferenceToICS() { ++exports; }
};

// The handle the card takes, over the stand-in.
class MeetingHandle : public ConferenceInfoGui {
    Q_OBJECT
    Q_PROPERTY(QObject *core READ standIn CONSTANT)

public:
    explicit MeetingHandle(MeetingStandIn *meeting) : m_meeting(meeting) {}
    QObject *standIn() const { return m_meeting; }

private:
    MeetingStandIn *m_meeting;
};

class TestChatMedia : public QObject, private SignedInAppFixture {
    Q_OBJECT

    sim::PlatformSim m_sim;
    QSslConfiguration m_systemTls;
    QSharedPointer<App> m_app;
    std::shared_ptr<NumberGate> m_gate = std::make_shared<NumberGate>();
    PreDialCore *m_preDial = nullptr;
    QObject *m_mainWindow = nullptr;
    QQuickWindow *m_window = nullptr;
    BrowserStandIn m_browser;
    QTemporaryDir m_files;
    std::shared_ptr<tavrel::ChatRoom> m_room;
    // The messages of the contents shown, kept as a bubble keeps its message.
    QList<QSharedPointer<ChatMessageCore>> m_messages;
    QByteArray m_savedTz;
    bool m_hadTz = false;

    static void collect(QQuickItem *from, const QString &name, QList<QQuickItem *> &out) {
        if (!from)
            return;
        if (from->objectName() == name)
            out << from;
        for (QQuickItem *child : from->childItems())
            collect(child, name, out);
    }
    static QQuickItem *find(QQuickItem *from, const QString &name) {
        QList<QQuickItem *> found;
        collect(from, name, found);
        return found.isEmpty() ? nullptr : found.first();
    }
    // The first shown item of that name.
    static QQuickItem *shown(QQuickItem *from, const QString &name) {
        QList<QQuickItem *> found;
        collect(from, name, found);
        for (QQuickItem *item : found)
            if (item->isVisible())
                return item;
        return nullptr;
    }
    QQuickItem *item(const char *name) { return m_window->property(name).value<QQuickItem *>(); }
    static QPoint centreOf(QQuickItem *target) {
        return target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
    }
    void click(QQuickItem *target) {
        QVERIFY(target);
        QTRY_VERIFY(target->isVisible() && target->isEnabled());
        QTest::mouseClick(m_window, Qt::LeftButton, {}, centreOf(target));
    }
    void clickAt(QQuickItem *target, qreal x) {
        const QPoint at = target->mapToScene(QPointF(x, target->height() / 2)).toPoint();
        QTest::mouseClick(m_window, Qt::LeftButton, {}, at);
    }
    void render(QQuickItem *target, const QString &name, int margin = 8) {
        const QString dir = QString::fromUtf8(RURU_RENDER_DIR) + u"/chatmedia"_s;
        QDir().mkpath(dir);
        QTest::qWait(200); // a frame for the pictures and the layout
        const QImage image = m_window->grabWindow();
        QVERIFY(!image.isNull());
        const qreal ratio = image.devicePixelRatio();
        const QRectF scene = target->mapRectToScene(QRectF(0, 0, target->width(), target->height()));
        const QRect rect = QRectF(scene.x() * ratio, scene.y() * ratio, scene.width() * ratio, scene.height() * ratio)
                               .toAlignedRect()
                               .adjusted(-margin, -margin, margin, margin)
                               .intersected(image.rect());
        QVERIFY(image.copy(rect).save(dir + u"/"_s + name + u".png"_s));
    }
    QVariant eval(QObject *scope, const QString &expression) {
        QQmlExpression e(qmlContext(scope), scope, expression);
        const QVariant value = e.evaluate();
        if (e.hasError())
            qWarning() << e.error().toString();
        return value;
    }
    QVariantList popups() { return m_window->property("popups").toList(); }
    QString lastPopupText() {
        const QVariantList list = popups();
        return list.isEmpty() ? QString() : list.last().toMap().value(u"text"_s).toString();
    }
    void setWindow(const char *name, QObject *object) {
        m_window->setProperty(name, QVariant::fromValue(object));
    }

    static std::shared_ptr<const tavrel::Address> address(const std::string &text) { return tavrel::Address::parse(text); }
    // A content of bob's message (its GUI handle, owned by the caller): the file at the path,
    // of that MIME type; a voice recording with a duration when ms is above 0.
    ChatMessageContentGui *contentOf(const QString &path, const std::string &type, const std::string &subtype,
                                     int voiceMs = 0, std::shared_ptr<tavrel::ChatMessage> *sdkMessage = nullptr,
                                     bool outgoing = false) {
        auto [message, core] = inSdk([&] {
            auto m = TestControl::createChatMessage(address(outgoing ? "sip:alice@example.org" : "sip:bob@example.org"),
                                                    address(outgoing ? "sip:bob@example.org" : "sip:alice@example.org"),
                                                    outgoing, "");
            auto content = std::make_shared<tavrel::Content>(path.toStdString());
            content->setType(type);
            content->setSubtype(subtype);
            content->setName(QFileInfo(path).fileName().toStdString());
            content->setSize(size_t(QFileInfo(path).size()));
            if (voiceMs > 0) {
                content->setVoiceRecording(true);
                content->setFileDuration(voiceMs);
            }
            TestControl::addChatMessageContent(m, content);
            TestControl::appendHistoryMessage(m_room, m, std::time(nullptr));
            return std::make_pair(m, ChatMessageCore::create(m));
        });
        if (sdkMessage)
            *sdkMessage = message;
        m_messages << core;
        const auto contents = core->getChatMessageContentList();
        for (const auto &content : contents)
            if (content->isFile() || !content->isText())
                return new ChatMessageContentGui(content);
        return nullptr;
    }
    QString file(const QString &name, const QByteArray &bytes) {
        const QString path = m_files.filePath(name);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            return {};
        return path;
    }
    QSharedPointer<SoundPlayerCore> playerOf(const char *view) {
        QObject *loader = find(item(view), u"voicePlayerLoader"_s);
        QObject *player = loader ? loader->property("item").value<QObject *>() : nullptr;
        auto *gui = qobject_cast<SoundPlayerGui *>(player);
        return gui ? gui->getSharedCore() : nullptr;
    }
    TavrelEnums::PlaybackState stateOf(const char *view) {
        const auto core = playerOf(view);
        return core ? core->getPlaybackState() : TavrelEnums::PlaybackState::ErrorState;
    }
    int positionOf(const char *view) {
        const auto core = playerOf(view);
        if (!core)
            return -1;
        emit core->lRefreshPosition();
        waitSdkIdle();
        QCoreApplication::processEvents();
        return core->getPosition();
    }
    void useZone(const QByteArray &zone) {
        qputenv("TZ", zone);
        tzset();
    }

private slots:
    void initTestCase() {
        QVERIFY(m_files.isValid());
        QVERIFY2(m_sim.start(), qPrintable(m_sim.errorString()));
        m_systemTls = QSslConfiguration::defaultConfiguration();
        QSslConfiguration tls = m_systemTls;
        tls.addCaCertificates(m_sim.caCertificates());
        QSslConfiguration::setDefaultConfiguration(tls);
        m_hadTz = qEnvironmentVariableIsSet("TZ");
        m_savedTz = qgetenv("TZ");
        const QByteArray rc = "[sip]\ndefault_proxy=0\n"
                              "[proxy_0]\nreg_identity=\"Alice Smith\" <sip:alice@example.org>\n"
                              "reg_proxy=sip:example.org;transport=tls\nreg_sendregister=1\n"
                              "[ui]\nrc_version=10\ndisable_chat_feature=0\n[misc]\nfile_transfer_server_url=" +
                              m_sim.fileShareUrl().toString().toUtf8() + "\n";
        startSignedInApp(m_app, u"ruruchatmedia"_s, rc);
        if (QTest::currentTestFailed())
            return;
        m_preDial = new PreDialCore(m_gate, nullptr, this);
        PreDialGate::setShared(m_gate);
        m_room = inSdk([&] {
            auto room = TestControl::createChatRoom(address("sip:alice@example.org"), address("sip:bob@example.org"));
            TestControl::setChatRoomCapabilities(room, 1 | 32);
            TestControl::setChatRoomState(room, tavrel::ChatRoom::State::Created);
            TestControl::addChatRoom(m_core->getDefaultAccount(), room, 0);
            return room;
        });
        QQmlComponent component(m_app->getEngine(), QUrl(u"qrc:/test/ChatMediaTestWindow.qml"_s));
        m_window = qobject_cast<QQuickWindow *>(component.create());
        QVERIFY2(m_window, qPrintable(component.errorString()));
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        setWindow("preDial", m_preDial);
        // The views ask their window for popups and confirmations: this one records them.
        m_mainWindow = m_app->getMainWindow();
        m_app->setMainWindow(m_window);
        m_browser.follow = false;
        for (const char *scheme : {"file", "http", "https", "mailto"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &m_browser, "openUrl");
    }
    void cleanupTestCase() {
        for (const char *scheme : {"file", "http", "https", "mailto"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        if (m_app && m_mainWindow)
            m_app->setMainWindow(m_mainWindow);
        delete m_window;
        m_window = nullptr;
        m_room.reset();
        waitSdkIdle();
        stopCoreModel();
        if (m_hadTz)
            qputenv("TZ", m_savedTz);
        else
            qunsetenv("TZ");
        tzset();
        QSslConfiguration::setDefaultConfiguration(m_systemTls);
        m_sim.stop();
    }
    void init() {
        QLoggingCategory::setFilterRules(u"*.debug=false\n*.info=false"_s);
        m_gate->setRules({});
        m_window->setProperty("popups", QVariantList());
        m_window->setProperty("confirmations", QVariantList());
        m_browser.opened.clear();
    }
    void cleanup() {
        for (const char *name : {"fileContent", "mediaContent", "receivedMessage", "voiceFirst", "voiceSecond",
                                 "recordedContent", "invitationInfo"})
            m_window->setProperty(name, QVariant::fromValue<QObject *>(nullptr));
        m_window->setProperty("recording", false);
        QTest::mouseMove(m_window, QPoint(m_window->width() - 2, m_window->height() - 2));
        waitSdkIdle();
        m_messages.clear();
        waitSdkIdle();
    }

    // ---------------------------------------------------------------- file views

    // The tile by kind of file on disk: a still picture shows its thumbnail, an animated one
    // plays from the file itself, a video the black tile with its play mark, the others the
    // square card (or the list row) with their type icon, name and size; a press opens the file
    // in the desktop's handler, whatever the kind.
    void fileKinds_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("icon");  // the type icon's file name, for the card and the row
        QTest::addColumn<QString>("single"); // the single-media view a message of this one file uses
        QTest::newRow("picture") << u"sunset.png"_s << pngBytes(QColor(u"#C7F542"_s)) << u"image/png"_s
                                 << u"fileThumbnailImage"_s << u"file-image.svg"_s << u"imageView"_s;
        QTest::newRow("animated") << u"spinner.gif"_s << animatedGif() << u"image/gif"_s << u"fileAnimatedImage"_s
                                  << u"file-image.svg"_s << u"animatedView"_s;
        QTest::newRow("video") << u"clip.mp4"_s << QByteArray(4096, '\x01') << u"video/mp4"_s << u"fileVideoTile"_s
                               << u"file.svg"_s << u"videoView"_s;
        QTest::newRow("pdf") << u"minutes.pdf"_s << QByteArray("%PDF-1.7 ") + QByteArray(1527, 'p') << u"application/pdf"_s
                             << u"fileSquareCard"_s << u"file-pdf.svg"_s << QString();
        QTest::newRow("text") << u"notes.txt"_s << QByteArray(1536, 't') << u"text/plain"_s << u"fileSquareCard"_s
                              << u"file-text.svg"_s << QString();
        QTest::newRow("other") << u"backup 2026 +33612345678.bin"_s << QByteArray(1536, '\x02')
                               << u"application/octet-stream"_s << u"fileSquareCard"_s << u"file.svg"_s << QString();
    }
    void fileKinds() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, type);
        QFETCH(QString, view);
        QFETCH(QString, icon);
        QFETCH(QString, single);
        const QString path = file(name, bytes);
        QVERIFY(!path.isEmpty());
        ChatMessageContentGui *content = contentOf(path, type.section(u'/', 0, 0).toStdString(), type.section(u'/', 1).toStdString());
        QVERIFY(content);
        QTRY_VERIFY(content->getCore()->wasDownloaded());
        setWindow("fileContent", content);
        setWindow("mediaContent", content);
        QQuickItem *tile = item("fileTile");
        QTRY_VERIFY(shown(tile, view));
        if (view == u"fileThumbnailImage"_s)
            QTRY_COMPARE(shown(tile, view)->property("status").toInt(), 1); // Image.Ready
        if (view == u"fileAnimatedImage"_s) {
            QQuickItem *animated = shown(tile, view);
            QTRY_COMPARE(animated->property("frameCount").toInt(), 2);
            QVERIFY(animated->property("playing").toBool());
        }
        if (view == u"fileSquareCard"_s) {
            QCOMPARE(shown(tile, u"fileCardName"_s)->property("text").toString(), name);
            QCOMPARE(shown(tile, u"fileCardSize"_s)->property("text").toString(), u"1.5KB"_s);
            QVERIFY(shown(tile, u"fileTypeIcon"_s)->property("imageSource").toString().endsWith(u"/"_s + icon));
            QVERIFY(!shown(tile, u"fileProgressRing"_s));
            QVERIFY(!shown(tile, u"fileDownloadHint"_s)); // on disk: no hint, even hovered
            QTest::mouseMove(m_window, centreOf(tile));
            QTest::qWait(50);
            QVERIFY(!shown(tile, u"fileDownloadHint"_s));
            // The list row: the same file, the size as a plain byte count.
            QQuickItem *row = item("fileRow");
            QTRY_VERIFY(shown(row, u"fileListRow"_s));
            QCOMPARE(shown(row, u"fileRowSize"_s)->property("text").toString(), QString::number(bytes.size()));
            QVERIFY(shown(row, u"fileTypeIcon"_s)->property("imageSource").toString().endsWith(u"/"_s + icon));
        }
        if (!single.isEmpty())
            QTRY_VERIFY(item(single.toLatin1().constData())->isVisible());
        render(tile, u"tile-"_s + QString::fromLatin1(QTest::currentDataTag()));
        if (!single.isEmpty())
            render(item(single.toLatin1().constData()), u"single-"_s + QString::fromLatin1(QTest::currentDataTag()));
        if (view == u"fileSquareCard"_s)
            render(item("fileRow"), u"row-"_s + QString::fromLatin1(QTest::currentDataTag()));

        QTest::mousePress(m_window, Qt::LeftButton, {}, centreOf(tile));
        QTRY_COMPARE(m_browser.opened.size(), 1);
        QTest::mouseRelease(m_window, Qt::LeftButton, {}, centreOf(tile));
        QCOMPARE(m_browser.opened.first(), QUrl::fromLocalFile(path));
        if (!single.isEmpty()) {
            // The message's single view opens the file too.
            QTest::mouseClick(m_window, Qt::LeftButton, {}, centreOf(item(single.toLatin1().constData())));
            QTRY_COMPARE(m_browser.opened.size(), 2);
            QCOMPARE(m_browser.opened.last(), QUrl::fromLocalFile(path));
        }
        QVERIFY(popups().isEmpty());
        delete content;
    }

    // A file gone from the disk since its message came: the press asks the content, which says
    // so in an error popup; nothing reaches the desktop.
    void missingFileOnOpen() {
        const QString path = file(u"gone.pdf"_s, "%PDF-1.7 gone");
        ChatMessageContentGui *content = contentOf(path, "application", "pdf");
        QVERIFY(content);
        QTRY_VERIFY(content->getCore()->wasDownloaded());
        setWindow("fileContent", content);
        QTRY_VERIFY(shown(item("fileTile"), u"fileSquareCard"_s));
        QVERIFY(QFile::remove(path));
        QTest::mouseClick(m_window, Qt::LeftButton, {}, centreOf(item("fileTile")));
        QTRY_COMPARE(lastPopupText(), u"Could not open file : unknown path %1"_s.arg(path));
        QVERIFY(m_browser.opened.isEmpty());
        delete content;
    }

    // A picture received by the file-sharing server: the card with the generic icon and, on
    // hover, the download hint; a press fetches it, and the tile turns into its thumbnail; a
    // second press opens it.
    void receivedPictureDownloads() {
        const QByteArray bytes = pngBytes(QColor(u"#4AA8FF"_s));
        m_sim.fileShare().putFile(u"harbour"_s, bytes, "image/png");
        const int asked = int(m_sim.fileShare().requests().size());
        const std::string xml =
            (u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<file xmlns=\"urn:gsma:params:xml:ns:rcs:rcs:fthttp\">\n"
             " <file-info type=\"file\">\n  <file-size>%2</file-size>\n  <file-name>harbour.png</file-name>\n"
             "  <content-type>image/png</content-type>\n  <data url=\"%1\" until=\"2027-04-25T12:17:07Z\"/>\n"
             " </file-info>\n</file>\n"_s)
                .arg(m_sim.fileShare().fileUrl(u"harbour"_s).toString(), QString::number(bytes.size()))
                .toStdString();
        const int before = inSdk([&] { return m_room->getHistorySize(); });
        inSdk([&] {
            TestControl::party(m_core, "bob", "example.org")
                ->sendMessage("alice", "example.org", xml, "application/vnd.gsma.rcs-ft-http+xml");
        });
        std::shared_ptr<tavrel::ChatMessage> message;
        QTRY_VERIFY_WITH_TIMEOUT((message = inSdk([&]() -> std::shared_ptr<tavrel::ChatMessage> {
                                      const auto rooms = m_core->getDefaultAccount()->getChatRooms();
                                      for (const auto &room : rooms)
                                          if (room->getPeerAddress()->asStringUriOnly() == "sip:bob@example.org" &&
                                              room->getHistorySize() > (room == m_room ? before : 0))
                                              return room->getLastMessageInHistory();
                                      return nullptr;
                                  })) != nullptr,
                                 20000);
        auto *messageGui = new ChatMessageGui(inSdk([&] { return ChatMessageCore::create(message); }));
        setWindow("receivedMessage", messageGui);
        // The content list replaces its rows as the file arrives: the tile is looked up anew.
        QQuickItem *tiles = item("receivedTiles");
        const auto tile = [&] { return shown(tiles, u"receivedTile"_s); };
        QTRY_VERIFY(tile() && shown(tile(), u"fileSquareCard"_s));
        QVERIFY(shown(tile(), u"fileTypeIcon"_s)->property("imageSource").toString().endsWith(u"/file.svg"_s));
        QVERIFY(shown(tile(), u"fileCardName"_s)->property("text").toString().startsWith(u"harbour"_s));
        QVERIFY(!shown(tile(), u"fileDownloadHint"_s));
        QTest::mouseMove(m_window, centreOf(tile()));
        QTRY_VERIFY(shown(tile(), u"fileDownloadHint"_s));
        render(tile(), u"tile-received-hovered"_s);

        QTest::mouseClick(m_window, Qt::LeftButton, {}, centreOf(tile()));
        QTRY_VERIFY_WITH_TIMEOUT(tile() && shown(tile(), u"fileThumbnailImage"_s), 20000);
        QTRY_COMPARE(shown(tile(), u"fileThumbnailImage"_s)->property("status").toInt(), 1);
        QCOMPARE(int(m_sim.fileShare().requests().size()), asked + 1);
        QTest::mouseMove(m_window, QPoint(m_window->width() - 2, m_window->height() - 2));
        render(tile(), u"tile-received-downloaded"_s);
        QVERIFY(popups().isEmpty());
        QTest::mouseClick(m_window, Qt::LeftButton, {}, centreOf(tile()));
        QTRY_COMPARE(m_browser.opened.size(), 1);
        QVERIFY(m_browser.opened.first().isLocalFile());
        QCOMPARE(int(m_sim.fileShare().requests().size()), asked + 1); // opened, not fetched again
        delete messageGui;
    }

    // The ring shows the transfer from the first non-zero offset while the message reports a
    // transfer state, and hides the name; a file of 0 bytes never shows it; a press while it
    // runs cancels the transfer and fetches nothing; another state ends it.
    void transferRing_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("ring");
        QTest::newRow("sending") << QByteArray(1000, 'a') << int(tavrel::ChatMessage::State::FileTransferInProgress) << true;
        QTest::newRow("in progress") << QByteArray(1000, 'b') << int(tavrel::ChatMessage::State::InProgress) << true;
        QTest::newRow("zero bytes") << QByteArray() << int(tavrel::ChatMessage::State::FileTransferInProgress) << false;
        QTest::newRow("delivered") << QByteArray(1000, 'c') << int(tavrel::ChatMessage::State::Delivered) << false;
    }
    void transferRing() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, state);
        QFETCH(bool, ring);
        const QString path = file(u"report.pdf"_s, bytes);
        std::shared_ptr<tavrel::ChatMessage> message;
        ChatMessageContentGui *content = contentOf(path, "application", "pdf", 0, &message, true);
        QVERIFY(content);
        setWindow("fileContent", content);
        QQuickItem *tile = item("fileTile");
        QTRY_VERIFY(shown(tile, u"fileSquareCard"_s));
        inSdk([&] { TestControl::setChatMessageState(message, tavrel::ChatMessage::State(state)); });
        QTRY_COMPARE(eval(tile, u"isTransferring"_s).toBool(), ring || bytes.isEmpty());
        // The offset as the transfer's progress reports it.
        content->getCore()->setFileOffset(qulonglong(bytes.size() * 2 / 5));
        QTRY_COMPARE(bool(shown(tile, u"fileProgressRing"_s)), ring);
        QCOMPARE(bool(shown(tile, u"fileCardName"_s)), !ring);
        if (ring) {
            QCOMPARE(shown(tile, u"fileProgressRing"_s)->property("value").toInt(), 40);
            render(tile, u"tile-transfer-"_s + QString::fromLatin1(QTest::currentDataTag()));
        }
        QSignalSpy cancels(content->getCore(), &ChatMessageContentCore::lCancelDownloadFile);
        QSignalSpy downloads(content->getCore(), &ChatMessageContentCore::lDownloadFile);
        QSignalSpy opens(content->getCore(), &ChatMessageContentCore::lOpenFile);
        QTest::mouseClick(m_window, Qt::LeftButton, {}, centreOf(tile));
        const bool transferring = ring || bytes.isEmpty();
        QTRY_COMPARE(cancels.count(), transferring ? 1 : 0);
        QCOMPARE(downloads.count(), 0);
        QCOMPARE(opens.count(), transferring ? 0 : 1);
        if (ring) {
            inSdk([&] { TestControl::setChatMessageState(message, tavrel::ChatMessage::State::Delivered); });
            QTRY_VERIFY(!shown(tile, u"fileProgressRing"_s));
            QVERIFY(shown(tile, u"fileCardName"_s));
        }
        delete content;
    }

    // ---------------------------------------------------------------- voice messages

    // Before playing the bar shows the whole length; the first press plays, the second pauses,
    // the third goes on from where it stood; a press on the bar seeks there; at the end the
    // player stops, the bar's timer stops and the end is told once, which starts the next
    // voice message of the chain from its beginning.
    void voicePlaysInAChain() {
        const QString first = m_files.filePath(u"first.wav"_s);
        const QString second = m_files.filePath(u"second.wav"_s);
        QVERIFY(writeWav(first, 2500));
        QVERIFY(writeWav(second, 1200));
        ChatMessageContentGui *a = contentOf(first, "audio", "wav", 2500);
        ChatMessageContentGui *b = contentOf(second, "audio", "wav", 1200);
        QVERIFY(a && b);
        m_window->setProperty("firstEnds", 0);
        m_window->setProperty("secondEnds", 0);
        setWindow("voiceFirst", a);
        setWindow("voiceSecond", b);
        QQuickItem *viewA = item("voiceA");
        QTRY_VERIFY(playerOf("voiceA"));
        QTRY_VERIFY(playerOf("voiceB"));
        QQuickItem *duration = find(viewA, u"durationText"_s);
        QTRY_COMPARE(duration->property("text").toString(), Utils::formatElapsedTime(2));
        QQuickItem *button = find(viewA, u"playButton"_s);
        QCOMPARE(eval(button, u"Accessible.name"_s).toString(), u"Play"_s);
        render(viewA, u"voice-idle"_s);

        click(button);
        QTRY_COMPARE(stateOf("voiceA"), TavrelEnums::PlaybackState::PlayingState);
        QTRY_COMPARE(eval(button, u"Accessible.name"_s).toString(), u"Pause"_s);
        QTRY_VERIFY(positionOf("voiceA") >= 300);
        render(viewA, u"voice-playing"_s);
        click(button);
        QTRY_COMPARE(stateOf("voiceA"), TavrelEnums::PlaybackState::PausedState);
        const int paused = positionOf("voiceA");
        QVERIFY(paused > 0);
        QTest::qWait(300);
        QCOMPARE(positionOf("voiceA"), paused);
        render(viewA, u"voice-paused"_s);

        // The seek lands at x × duration / width of the bar.
        QQuickItem *bar = find(viewA, u"voiceProgressBar"_s);
        clickAt(bar, bar->width() * 0.4);
        QTRY_VERIFY(qAbs(positionOf("voiceA") - 1000) <= 120);
        QVERIFY(stateOf("voiceA") != TavrelEnums::PlaybackState::PlayingState);

        click(button);
        QTRY_COMPARE(stateOf("voiceA"), TavrelEnums::PlaybackState::PlayingState);
        QVERIFY(positionOf("voiceA") >= 900); // from where it stood, not from the start
        QVERIFY(stateOf("voiceB") != TavrelEnums::PlaybackState::PlayingState);
        QTRY_COMPARE_WITH_TIMEOUT(m_window->property("firstEnds").toInt(), 1, 10000);
        QTRY_VERIFY(stateOf("voiceA") != TavrelEnums::PlaybackState::PlayingState);
        QTRY_VERIFY(!find(viewA, u"voiceProgressBar"_s)->property("running").toBool());
        // The chain: the next one plays from its start, to its own end.
        QTRY_COMPARE(stateOf("voiceB"), TavrelEnums::PlaybackState::PlayingState);
        QTRY_COMPARE_WITH_TIMEOUT(m_window->property("secondEnds").toInt(), 1, 10000);
        QTest::qWait(300);
        QCOMPARE(m_window->property("firstEnds").toInt(), 1);
        QCOMPARE(m_window->property("secondEnds").toInt(), 1);
        QVERIFY(popups().isEmpty());
        delete a;
        delete b;
    }

    // Auto-play while it plays starts it again from the beginning.
    void requestPlayingRestarts() {
        const QString path = m_files.filePath(u"restart.wav"_s);
        QVERIFY(writeWav(path, 3000));
        ChatMessageContentGui *a = contentOf(path, "audio", "wav", 3000);
        setWindow("voiceFirst", a);
        QTRY_VERIFY(playerOf("voiceA"));
        click(find(item("voiceA"), u"playButton"_s));
        QTRY_COMPARE(stateOf("voiceA"), TavrelEnums::PlaybackState::PlayingState);
        QTRY_VERIFY(positionOf("voiceA") >= 1200);
        QMetaObject::invokeMethod(item("voiceA"), "requestPlaying");
        QTRY_VERIFY(positionOf("voiceA") < 1000);
        QCOMPARE(stateOf("voiceA"), TavrelEnums::PlaybackState::PlayingState);
        setWindow("voiceFirst", nullptr);
        waitSdkIdle();
        delete a;
    }

    // A voice content without a file opens nothing and its button plays nothing.
    void voiceWithoutFile() {
        ChatMessageContentGui *a = contentOf(QString(), "audio", "wav", 2000);
        QVERIFY(a);
        setWindow("voiceFirst", a);
        QTRY_VERIFY(playerOf("voiceA"));
        click(find(item("voiceA"), u"playButton"_s));
        waitSdkIdle();
        QTest::qWait(200);
        QVERIFY(stateOf("voiceA") != TavrelEnums::PlaybackState::PlayingState);
        QVERIFY(popups().isEmpty());
        delete a;
    }

    // The recorder role: recording starts once the recorder is ready, with the stop button and
    // the running mark; the stop closes it and asks once for the message, which the owner makes
    // in the conversation; its voice content then turns the view into the player of the
    // recorded file. Without a recorder the message cannot be made, and the popup says so.
    void recordsAVoiceMessage() {
        QQuickItem *view = item("recorderView");
        QMetaObject::invokeMethod(view, "createVoiceMessageInChat", Q_ARG(QVariant, QVariant()));
        QTRY_COMPARE(lastPopupText(), u"Failed to create voice message : error in recorder"_s);

        m_window->setProperty("creationRequests", 0);
        m_window->setProperty("recording", true);
        QQuickItem *button = find(view, u"playButton"_s);
        QTRY_COMPARE(eval(button, u"Accessible.name"_s).toString(), u"Stop recording"_s);
        QTRY_VERIFY(shown(view, u"recordingDot"_s));
        QTRY_VERIFY(find(view, u"durationText"_s)->property("text").toString() != Utils::formatElapsedTime(0));
        render(view, u"voice-recording"_s);
        click(button);
        QTRY_COMPARE(m_window->property("creationRequests").toInt(), 1);
        QVERIFY(!shown(view, u"recordingDot"_s));

        auto *chat = new ChatGui(inSdk([&] { return ChatCore::create(m_room); }));
        QMetaObject::invokeMethod(view, "createVoiceMessageInChat", Q_ARG(QVariant, QVariant::fromValue<QObject *>(chat)));
        QTRY_VERIFY_WITH_TIMEOUT(view->property("chatMessage").value<QObject *>(), 10000);
        auto *message = qobject_cast<ChatMessageGui *>(view->property("chatMessage").value<QObject *>());
        QVERIFY(message);
        ChatMessageContentGui *recorded = message->getCore()->getVoiceRecordingContent();
        QVERIFY(recorded && recorded->getCore());
        QVERIFY(recorded->getCore()->getFilePath().endsWith(u".mka"_s));
        setWindow("recordedContent", recorded);
        QTRY_VERIFY(playerOf("recorderView"));
        QTRY_VERIFY(!find(view, u"voiceRecorderLoader"_s)->property("item").value<QObject *>());
        QCOMPARE(playerOf("recorderView")->getSource(), recorded->getCore()->getFilePath());
        QCOMPARE(eval(button, u"Accessible.name"_s).toString(), u"Play"_s);
        click(button);
        QTRY_COMPARE(stateOf("recorderView"), TavrelEnums::PlaybackState::PlayingState);
        QCOMPARE(m_window->property("creationRequests").toInt(), 1);
        m_window->setProperty("recordedContent", QVariant());
        m_window->setProperty("recording", false);
        view->setProperty("chatMessageObj", QVariant());
        waitSdkIdle();
        delete recorded;
        delete chat;
    }

    // ---------------------------------------------------------------- meeting invitation

    // The time range in the computer's own zone, with the offset in hours and minutes; the
    // state line and the Join button by the meeting's state.
    void invitationTable_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("startUtc");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("range");
        QTest::addColumn<QString>("stateLine");
        QTest::newRow("+05:30") << QByteArray("Asia/Kolkata") << u"2026-03-02T12:00:00Z"_s << 45 << 0
                                << u"from 17:30 to 18:15 (UTC+05:30)"_s << QString();
        QTest::newRow("-03:30") << QByteArray("America/St_Johns") << u"2026-01-15T14:00:00Z"_s << 60 << 1
                                << u"from 10:30 to 11:30 (UTC-03:30)"_s << u"Meeting has been updated :"_s;
        QTest::newRow("+00:00") << QByteArray("UTC") << u"2026-06-10T23:30:00Z"_s << 60 << 0
                                << u"from 23:30 to 00:30 (UTC+00:00)"_s << QString();
        QTest::newRow("cancelled") << QByteArray("Europe/Paris") << u"2026-07-01T08:00:00Z"_s << 30 << 2
                                   << u"from 10:00 to 10:30 (UTC+02:00)"_s << u"Meeting has been cancelled :"_s;
        QTest::newRow("no duration") << QByteArray("UTC") << u"2026-06-10T09:00:00Z"_s << 0 << 0 << QString() << QString();
    }
    void invitationTable() {
        QFETCH(QByteArray, zone);
        QFETCH(QString, startUtc);
        QFETCH(int, minutes);
        QFETCH(int, state);
        QFETCH(QString, range);
        QFETCH(QString, stateLine);
        useZone(zone);
        MeetingStandIn meeting;
        meeting.dateTime = QDateTime::fromString(startUtc, Qt::ISODate);
        meeting.duration = minutes;
        meeting.subject = u"Quarterly review of the outbound campaign with the whole floor team and guests"_s;
        meeting.description = u"Agenda: numbers & targets"_s;
        meeting.participantCount = 4;
        meeting.state = state;
        MeetingHandle handle(&meeting);
        setWindow("invitationInfo", &handle);
        QQuickItem *card = item("invitation");
        QTRY_COMPARE(find(card, u"invitationTimeRange"_s)->property("text").toString(), range);
        QQuickItem *stateText = find(card, u"invitationStateText"_s);
        QCOMPARE(stateText->isVisible(), !stateLine.isEmpty());
        if (!stateLine.isEmpty())
            QCOMPARE(stateText->property("text").toString(), stateLine);
        // Meetings are off by default: no Join, whatever the state; the calendar button always.
        QVERIFY(!shown(card, u"invitationJoinButton"_s));
        QCOMPARE(find(card, u"invitationParticipantCount"_s)->property("text").toString(), u"4 participants"_s);
        m_app->getSettings()->setDisableMeetingsFeature(false);
        QTRY_COMPARE(bool(shown(card, u"invitationJoinButton"_s)), state != 2);
        render(card, u"invitation-"_s + QString::fromLatin1(QTest::currentDataTag()).replace(u':', u'-'));
        m_app->getSettings()->setDisableMeetingsFeature(true);
        click(find(card, u"invitationCalendarButton"_s));
        QTRY_COMPARE(meeting.exports, 1);
        setWindow("invitationInfo", nullptr);
    }

    // Without description and participants only the upper box shows; a description without
    // participants shows it and no participants row.
    void invitationLowerBox() {
        useZone("UTC");
        MeetingStandIn meeting;
        meeting.dateTime = QDateTime::fromString(u"2026-06-10T09:00:00Z"_s, Qt::ISODate);
        meeting.duration = 30;
        meeting.subject = u"Stand-up"_s;
        MeetingHandle bare(&meeting);
        setWindow("invitationInfo", &bare);
        QQuickItem *card = item("invitation");
        QTRY_COMPARE(find(card, u"invitationSubject"_s)->property("text").toString(), u"Stand-up"_s);
        QVERIFY(!find(card, u"invitationLowerBox"_s)->isVisible());
        render(card, u"invitation-bare"_s);
        MeetingStandIn described;
        described.dateTime = meeting.dateTime;
        described.duration = 30;
        described.subject = u"Stand-up"_s;
        described.description = u"Daily"_s;
        MeetingHandle withText(&described);
        setWindow("invitationInfo", &withText);
        QTRY_VERIFY(find(card, u"invitationLowerBox"_s)->isVisible());
        QVERIFY(!find(card, u"invitationParticipantsRow"_s)->isVisible());
        QTRY_VERIFY(find(card, u"invitationDescription"_s)->property("text").toString().contains(u"Daily"_s));
        setWindow("invitationInfo", nullptr);
    }

    // The inviter's markup is shown as written, no picture it names is fetched, and only the
    // encoder's links are links: a sip: link to an allowed address gives one INVITE, to a
    // do-not-call number none and the gate's message, a web link reaches the desktop's
    // browser; other schemes do nothing.
    void invitationDescriptionAndLinks() {
        useZone("UTC");
        QTcpServer listener;
        QVERIFY(listener.listen(QHostAddress::LocalHost));
        int connections = 0;
        connect(&listener, &QTcpServer::newConnection, this, [&] {
            ++connections;
            delete listener.nextPendingConnection();
        });
        const QString picture = u"http://127.0.0.1:%1/pixel.png"_s.arg(listener.serverPort());
        MeetingStandIn meeting;
        meeting.dateTime = QDateTime::fromString(u"2026-06-10T09:00:00Z"_s, Qt::ISODate);
        meeting.duration = 30;
        meeting.subject = u"<b>Board</b> &amp; \u202Eweiver"_s;
        meeting.description = u"<b>bold</b> &amp; <img src=\"%1\"> \u202Etxet sip:carol@example.org "
                              "sip:+33612345678@example.org https://example.org/agenda"_s.arg(picture);
        meeting.participantCount = 1;
        MeetingHandle handle(&meeting);
        setWindow("invitationInfo", &handle);
        QQuickItem *card = item("invitation");
        QQuickItem *description = find(card, u"invitationDescription"_s);
        QTRY_VERIFY(description->property("text").toString().contains(u"sip:carol@example.org"_s));
        const QString rich = description->property("text").toString();
        QVERIFY(!rich.contains(u"<b>bold"_s));
        QVERIFY(!rich.contains(u"<img"_s));
        QVERIFY(rich.contains(u"&lt;"_s));
        QVERIFY(rich.contains(u"&amp;amp;"_s));
        QCOMPARE(find(card, u"invitationSubject"_s)->property("text").toString(), meeting.subject);
        QCOMPARE(find(card, u"invitationSubject"_s)->property("textFormat").toInt(), int(Qt::PlainText));
        QCOMPARE(find(card, u"invitationParticipantCount"_s)->property("text").toString(), u"1 participant"_s);
        render(card, u"invitation-markup"_s);
        QTest::qWait(500);
        QCOMPARE(connections, 0);

        // The links, found where the card draws them.
        const auto linkPoint = [&](const QString &link) -> QPoint {
            for (int y = 1; y < int(description->height()); y += 2)
                for (int x = 1; x < int(description->width()); x += 3) {
                    QString at;
                    QMetaObject::invokeMethod(description, "linkAt", Q_RETURN_ARG(QString, at), Q_ARG(qreal, x), Q_ARG(qreal, y));
                    if (at == link)
                        return description->mapToScene(QPointF(x, y)).toPoint();
                }
            return QPoint(-1, -1);
        };
        m_gate->setRules({{u"+33612345678"_s, Decision::BlockDnc}});
        const QPoint blocked = linkPoint(u"sip:+33612345678@example.org"_s);
        QVERIFY(blocked.x() >= 0);
        const int blockedBefore = invites(u"+33612345678"_s);
        QTest::mouseClick(m_window, Qt::LeftButton, {}, blocked);
        QTRY_VERIFY(!popups().isEmpty());
        QCOMPARE(popups().last().toMap().value(u"success"_s).toBool(), false);
        waitSdkIdle();
        QTest::qWait(300);
        QCOMPARE(invites(u"+33612345678"_s), blockedBefore);
        QCOMPARE(callsNb(), 0);

        party(u"carol"_s);
        const QPoint allowed = linkPoint(u"sip:carol@example.org"_s);
        QVERIFY(allowed.x() >= 0);
        QTest::mouseClick(m_window, Qt::LeftButton, {}, allowed);
        QTRY_COMPARE_WITH_TIMEOUT(invites(u"carol"_s), 1, 10000);
        QCOMPARE(popups().size(), 1); // the refusal only
        inSdk([&] { m_core->terminateAllCalls(); });
        QTRY_COMPARE(callsNb(), 0);

        const QPoint web = linkPoint(u"https://example.org/agenda"_s);
        QVERIFY(web.x() >= 0);
        QTest::mouseClick(m_window, Qt::LeftButton, {}, web);
        QTRY_COMPARE(m_browser.opened.size(), 1);
        QCOMPARE(m_browser.opened.first(), QUrl(u"https://example.org/agenda"_s));

        // Schemes the encoder never links, handed to the card's link handler all the same.
        QObject *links = nullptr;
        for (QObject *child : card->findChildren<QObject *>())
            if (child->objectName() == u"invitationLinkDispatch"_s)
                links = child;
        QVERIFY(links);
        for (const QString &link : {u"sipx:carol@example.org"_s, u"file:///etc/passwd"_s, u"javascript:alert(1)"_s,
                                    u"callto:carol"_s}) {
            bool handed = true;
            QMetaObject::invokeMethod(links, "activate", Q_RETURN_ARG(bool, handed), Q_ARG(QString, link));
            QVERIFY2(!handed, qPrintable(link));
        }
        waitSdkIdle();
        QTest::qWait(300);
        QCOMPARE(invites(u"carol"_s), 1);
        QCOMPARE(m_browser.opened.size(), 1);
        QCOMPARE(connections, 0);

        // Any click on the lower box outside links and buttons goes to the bubble's host.
        m_window->setProperty("invitationMouseEvents", QVariantList());
        QQuickItem *lower = find(card, u"invitationLowerBox"_s);
        QTest::mouseClick(m_window, Qt::RightButton, {},
                          lower->mapToScene(QPointF(lower->width() - 6, lower->height() - 6)).toPoint());
        QTRY_COMPARE(m_window->property("invitationMouseEvents").toList().size(), 1);
        QCOMPARE(m_window->property("invitationMouseEvents").toList().first().toInt(), int(Qt::RightButton));
        setWindow("invitationInfo", nullptr);
    }

    // ---------------------------------------------------------------- group form

    // Create waits for a participant; with one it sends the request even with an empty name
    // (the host checks); the host's error turns the field to its error look until it is
    // cleared or times out; Return always asks to go back.
    void groupForm() {
        QQuickItem *form = item("groupForm");
        QQuickItem *create = find(form, u"groupFormCreateButton"_s);
        QQuickItem *field = find(form, u"groupNameField"_s);
        QQuickItem *nameItem = find(form, u"groupNameItem"_s);
        QVERIFY(create && field && nameItem);
        m_window->setProperty("groupRequests", 0);
        m_window->setProperty("returnRequests", 0);
        QVERIFY(!create->isEnabled());
        QTest::mouseClick(m_window, Qt::LeftButton, {}, centreOf(create));
        QCOMPARE(m_window->property("groupRequests").toInt(), 0);
        render(form, u"groupform-empty"_s);
        // The picker in the form holds the count; the form follows it.
        form->setProperty("selectedParticipantsCount", 1);
        QTRY_VERIFY(create->isEnabled());
        click(create);
        QCOMPARE(m_window->property("groupRequests").toInt(), 1);
        QCOMPARE(nameItem->property("errorMessage").toString(), QString());
        QVERIFY(!field->property("isError").toBool());

        nameItem->setProperty("errorMessage", u"A group needs a name"_s);
        QTRY_VERIFY(field->property("isError").toBool());
        render(form, u"groupform-error"_s);
        nameItem->setProperty("errorMessage", QString());
        QTRY_VERIFY(!field->property("isError").toBool());
        nameItem->setProperty("errorMessage", u"A group needs a name"_s);
        QTRY_VERIFY(field->property("isError").toBool());
        QTRY_VERIFY_WITH_TIMEOUT(!field->property("isError").toBool(), 10000);

        form->setProperty("selectedParticipantsCount", 0);
        QTRY_VERIFY(!create->isEnabled());
        click(find(form, u"groupFormBackButton"_s));
        QCOMPARE(m_window->property("returnRequests").toInt(), 1);
        // The keys between the header's buttons and down to the field.
        QQuickItem *back = find(form, u"groupFormBackButton"_s);
        back->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(m_window, Qt::Key_Right);
        QTRY_VERIFY(create->hasActiveFocus() || !create->isEnabled());
        back->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(m_window, Qt::Key_Down);
        QTRY_VERIFY(field->hasActiveFocus());
    }
};

int main(int argc, char *argv[]) {
    return runWithAppOnPrivateBus<TestChatMedia>(argc, argv);
}

#include "tst_ChatMedia.moc"
