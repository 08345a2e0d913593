// The composer, the conversation list and the emoji picker in a host window over the
// application object, the simulated network and the simulator's file-sharing server: driven by
// object names, mouse, keys and drops; checked by what the simulated parties receive, the files
// left on disk, the rows and texts shown, and renders.
#include "app/App.h"
#include "core/chat/ChatCore.h"
#include "core/chat/ChatGui.h"
#include "core/chat/ChatList.h"
#include "model/chat/ChatModel.h"
#include "core/setting/SettingsCore.h"
#include "model/tool/ToolModel.h"
#include "sdk/Friend.h"
#include "sdk/FriendList.h"
#include "sdk/TestControl.h"
#include "sim/PlatformSim.h"
#include "sim/SimFileShare.h"
#include "tests/support/AppOnPrivateBus.h"
#include "tests/support/ColourPixels.h"
#include "tests/support/KeyTyping.h"
#include "tests/support/SignedInAppFixture.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
const QString Rlo = QString(QChar(0x202E));
// A number seeded in a title and a preview: never on screen in clear in privacy mode.
const QString SeededNumber = u"5550142"_s;
const QString OtherNumber = u"5550199"_s;
} // namespace

class TestChatInputs : public QObject, private SignedInAppFixture {
    Q_OBJECT

    QSharedPointer<App> m_app;
    QQuickWindow *m_window = nullptr;
    sim::PlatformSim m_sim;
    QSslConfiguration m_systemTls;
    QTemporaryDir m_files;
    // A loopback listener that pictures in names and previews aim at: it must never be asked.
    QTcpServer m_listener;
    int m_requests = 0;

    SettingsCore *settings() { return m_app->getSettings().data(); }
    QString loopback(const QString &path) { return u"http://127.0.0.1:%1/%2"_s.arg(m_listener.serverPort()).arg(path); }

    static QQuickItem *findVisual(QQuickItem *from, const QString &name) {
        if (!from)
            return nullptr;
        if (from->objectName() == name && from->isVisible())
            return from;
        for (QQuickItem *child : from->childItems()) {
            if (QQuickItem *found = findVisual(child, name))
                return found;
        }
        return nullptr;
    }
    static void collect(QQuickItem *from, const QString &name, QList<QQuickItem *> &out) {
        if (!from || !from->isVisible())
            return;
        if (from->objectName() == name)
            out << from;
        for (QQuickItem *child : from->childItems())
            collect(child, name, out);
    }
    QQuickItem *fixture(const char *alias) { return m_window->property(alias).value<QQuickItem *>(); }
    QQuickItem *composer() { return fixture("composer"); }
    QQuickItem *chatList() { return fixture("chatList"); }
    QQuickItem *picker() { return fixture("picker"); }
    QQuickItem *inComposer(const QString &name) { return findVisual(composer(), name); }
    QQuickItem *field() { return composer()->property("textArea").value<QQuickItem *>(); }
    static QQuickItem *row(QQuickItem *list, int index) {
        QQuickItem *found = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, found), Q_ARG(int, index));
        return found;
    }
    void click(QQuickItem *target, Qt::MouseButton button = Qt::LeftButton) {
        QVERIFY(target);
        QTRY_VERIFY(target->isVisible());
        const QPoint centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
        QTest::mouseClick(m_window, button, {}, centre);
    }
    bool activate() {
        m_window->requestActivate();
        return QTest::qWaitForWindowActive(m_window);
    }
    // Every text and accessible name drawn under the item.
    static void texts(QQuickItem *from, QStringList &out) {
        if (!from || !from->isVisible())
            return;
        const QVariant text = from->property("text");
        if (text.isValid() && !text.toString().isEmpty())
            out << text.toString();
        if (QAccessibleInterface *access = QAccessible::queryAccessibleInterface(from)) {
            out << access->text(QAccessible::Name);
            // A popup button names itself after the popup's title.
        }
        const QVariant popupTitle = from->property("popUpTitle");
        if (popupTitle.isValid())
            out << popupTitle.toString();
        for (QQuickItem *child : from->childItems())
            texts(child, out);
    }
    void render(const QString &name, QQuickItem *area = nullptr) {
        const QString dir = QString::fromUtf8(RURU_RENDER_DIR) + u"/chatinputs"_s;
        QDir().mkpath(dir);
        QTest::qWait(300);
        QImage image = m_window->grabWindow();
        QVERIFY(!image.isNull());
        if (area) {
            const QRectF box = area->mapRectToScene(QRectF(0, 0, area->width(), area->height()));
            image = image.copy(box.toAlignedRect());
        }
        QVERIFY(image.save(dir + u"/"_s + name + u".png"_s));
    }

    // --- The simulated parties and their conversations
    void say(const QString &user, const QString &text) {
        party(user);
        inSdk([&] {
            tavrel::TestControl::party(m_core, user.toStdString(), "example.org")
                ->sendMessage("alice", "example.org", text.toStdString());
        });
    }
    // The MESSAGE requests the party got of that content type, and whose body holds the text.
    int messagesAt(const QString &user, const QString &type, const QString &holding = QString()) {
        auto p = party(user);
        return inSdk([&] {
            int n = 0;
            for (const auto &request : p->requests())
                n += request.method() == "MESSAGE" && QString::fromStdString(request.header("Content-Type")).contains(type) &&
                     QString::fromStdString(request.body()).contains(holding);
            return n;
        });
    }
    int textsAt(const QString &user, const QString &holding = QString()) { return messagesAt(user, u"text/plain"_s, holding); }
    int composingAt(const QString &user) { return messagesAt(user, u"im-iscomposing"_s); }
    int voiceAt(const QString &user) { return messagesAt(user, u"rcs-ft-http"_s); }
    // The conversations the list shows (its own list, loaded from the SDK).
    QAbstractItemModel *listModel() { return chatList()->property("model").value<QAbstractItemModel *>(); }
    ChatList *listSource() {
        auto *proxy = qobject_cast<QSortFilterProxyModel *>(listModel());
        return proxy ? qobject_cast<ChatList *>(proxy->sourceModel()) : nullptr;
    }
    int listRow(const QString &user) {
        QAbstractItemModel *model = listModel();
        for (int i = 0; model && i < model->rowCount(); ++i) {
            auto *chat = model->data(model->index(i, 0), 0).value<ChatGui *>();
            const bool found = chat && chat->getCore() && chat->getCore()->getParticipantAddress().contains(user + u"@"_s);
            if (found)
                return i;
        }
        return -1;
    }
    QSharedPointer<ChatCore> chatOf(const QString &user) {
        if (!listSource())
            return nullptr;
        for (const auto &chat : listSource()->getSharedList<ChatCore>())
            if (chat->getParticipantAddress().contains(user + u"@"_s))
                return chat;
        return nullptr;
    }
    // Makes the composer write into the conversation with the user (it must exist).
    void composeTo(const QString &user) {
        QSharedPointer<ChatCore> chat;
        QTRY_VERIFY((chat = chatOf(user)));
        auto *gui = new ChatGui(chat);
        gui->setParent(m_window); // goes with the window, not with a collection
        m_window->setProperty("composerChat", QVariant::fromValue(gui));
    }
    QString currentIdentifier() {
        auto *chat = chatList()->property("currentChatGui").value<ChatGui *>();
        return chat && chat->getCore() ? chat->getCore()->getIdentifier() : QString();
    }
    QString file(const QString &name, const QByteArray &bytes = "content") {
        const QString path = m_files.filePath(name);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            return QString();
        return path;
    }
    // Drags the mime data over the composer and drops it, as the desktop does.
    void dropOnComposer(QMimeData *mime, bool *overlayShown, const QString &renderName = QString()) {
        const QPoint at = composer()->mapToScene(QPointF(composer()->width() / 2, composer()->height() / 2)).toPoint();
        QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_window, &enter);
        QDragMoveEvent move(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_window, &move);
        *overlayShown = findVisual(composer(), u"hoverContent"_s) != nullptr;
        if (!renderName.isEmpty())
            render(renderName, composer());
        QDropEvent drop(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_window, &drop);
    }
    QQuickItem *voiceControl() { return inComposer(u"voiceMessage"_s); }
    QObject *recorderCore() {
        QQuickItem *voice = voiceControl();
        QObject *recorder = voice ? voice->property("recorderGui").value<QObject *>() : nullptr;
        return recorder ? recorder->property("core").value<QObject *>() : nullptr;
    }
    // Starts a voice message and waits until its file is being written.
    QString startRecording() {
        if (!inComposer(u"recordButton"_s))
            return QString();
        click(inComposer(u"recordButton"_s));
        if (!QTest::qWaitFor([&] {
                QObject *core = recorderCore();
                return core && core->property("state").toInt() == 2 && !core->property("file").toString().isEmpty();
            }, 10000))
            return QString();
        QTest::qWait(300); // some sound in the file
        return recorderCore()->property("file").toString();
    }
    bool composerWriting() { return inComposer(u"sendingTextArea"_s) != nullptr && !voiceControl(); }

    void seedContacts() {
        const QString img = u"<img src=\""_s + loopback(u"name.png"_s) + u"\">"_s;
        inSdk([&] {
            auto list = ToolModel::getAppFriendList();
            auto add = [&](const QString &name, const QString &user) {
                auto contact = tavrel::Friend::create();
                contact->createVcard(name.toStdString());
                contact->setName(name.toStdString());
                contact->addAddress(m_core->interpretUrl(("sip:" + user + "@example.org").toStdString(), false));
                list->addFriend(contact);
            };
            add(u"Walt <b>Bold</b>"_s, u"walt"_s);
            add(u"Tom &amp; Jerry"_s, u"tom"_s);
            add(Rlo + u"Evil Override"_s, u"eve"_s);
            add(img, u"ivan"_s);
            const QStringList people{u"Ann Archer"_s, u"Ben Baker"_s, u"Cat Cole"_s, u"Dan Dale"_s, u"Gus Grant"_s,
                                     u"Dora Dune"_s, u"Bob Brown"_s, u"Vic Vance"_s};
            for (const QString &name : people)
                add(name, name.section(u' ', 0, 0).toLower());
        });
    }

private slots:
    void initTestCase() {
        QVERIFY(m_files.isValid());
        QVERIFY(m_listener.listen(QHostAddress::LocalHost));
        connect(&m_listener, &QTcpServer::newConnection, this, [this] {
            ++m_requests;
            delete m_listener.nextPendingConnection();
        });
        QVERIFY2(m_sim.start(), qPrintable(m_sim.errorString()));
        m_systemTls = QSslConfiguration::defaultConfiguration();
        QSslConfiguration tls = m_systemTls;
        tls.addCaCertificates(m_sim.caCertificates());
        QSslConfiguration::setDefaultConfiguration(tls);
        const QByteArray tavrelrc = "[sip]\ndefault_proxy=0\n"
                                    "[proxy_0]\nreg_identity=\"Alice Smith\" <sip:alice@example.org>\n"
                                    "reg_proxy=sip:example.org;transport=tls\nreg_sendregister=1\n"
                                    "[ui]\nrc_version=10\ndisable_chat_feature=0\n[misc]\nfile_transfer_server_url=" +
                                    m_sim.fileShareUrl().toString().toUtf8() + "\n";
        startSignedInApp(m_app, u"ruruchatinputs"_s, tavrelrc);
        if (QTest::currentTestFailed())
            return;
        seedContacts();
        QQmlComponent component(m_app->getEngine(), QUrl(u"qrc:/test/ChatInputsTestWindow.qml"_s));
        m_window = qobject_cast<QQuickWindow *>(component.create());
        QVERIFY2(m_window, qPrintable(component.errorString()));
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }
    void cleanupTestCase() {
        delete m_window;
        waitSdkIdle();
        stopCoreModel();
        QSslConfiguration::setDefaultConfiguration(m_systemTls);
        m_sim.stop();
        QCOMPARE(m_requests, 0);
    }
    void init() {
        settings()->setPrivacyMode(false);
        QVERIFY(activate());
    }

    // --- Composer

    void composerDrops_data() {
        QTest::addColumn<QStringList>("names"); // files made; "folder:" a folder, "missing:" none, "http:" a link
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("space") << QStringList{u"my notes.txt"_s} << QStringList{u"my notes.txt"_s};
        QTest::newRow("non-ASCII") << QStringList{u"Grüße ✓ 東京.pdf"_s} << QStringList{u"Grüße ✓ 東京.pdf"_s};
        QTest::newRow("percent in name") << QStringList{u"100%25 done.txt"_s} << QStringList{u"100%25 done.txt"_s};
        QTest::newRow("web link") << QStringList{u"http:"_s} << QStringList{};
        QTest::newRow("folder") << QStringList{u"folder:album"_s} << QStringList{};
        QTest::newRow("missing file") << QStringList{u"missing:gone.txt"_s} << QStringList{};
        QTest::newRow("mixed, in order") << QStringList{u"http:"_s, u"b.txt"_s, u"folder:dir"_s, u"a.txt"_s}
                                         << QStringList{u"b.txt"_s, u"a.txt"_s};
    }
    // Only local regular files leave the composer, by their real paths and in their order;
    // the overlay shows while a list of URLs is dragged over it.
    void composerDrops() {
        QFETCH(QStringList, names);
        QFETCH(QStringList, expected);
        QList<QUrl> urls;
        for (const QString &name : names) {
            if (name == u"http:"_s) {
                urls << QUrl(u"https://example.com/picture.png"_s);
            } else if (name.startsWith(u"folder:"_s)) {
                const QString path = m_files.filePath(name.mid(7));
                QVERIFY(QDir().mkpath(path));
                urls << QUrl::fromLocalFile(path);
            } else if (name.startsWith(u"missing:"_s)) {
                urls << QUrl::fromLocalFile(m_files.filePath(name.mid(8)));
            } else {
                const QString path = file(name);
                QVERIFY(!path.isEmpty());
                urls << QUrl::fromLocalFile(path);
            }
        }
        const int before = m_window->property("droppedCount").toInt();
        QMimeData mime;
        mime.setUrls(urls);
        bool overlay = false;
        dropOnComposer(&mime, &overlay, QTest::currentDataTag() == u"space"_s ? u"composer-drop"_s : QString());
        QVERIFY(overlay);
        QVERIFY(!findVisual(composer(), u"hoverContent"_s));
        QCoreApplication::processEvents();
        if (expected.isEmpty()) {
            QCOMPARE(m_window->property("droppedCount").toInt(), before);
            return;
        }
        QCOMPARE(m_window->property("droppedCount").toInt(), before + 1);
        QStringList paths;
        for (const QString &name : expected)
            paths << m_files.filePath(name);
        QCOMPARE(m_window->property("droppedFiles").toStringList(), paths);
        for (const QString &path : paths)
            QVERIFY(QFileInfo(path).isFile());
    }

    // Dragged plain text is no file: no overlay, nothing emitted.
    void composerIgnoresText() {
        const int before = m_window->property("droppedCount").toInt();
        QMimeData mime;
        mime.setText(u"just words"_s);
        bool overlay = true;
        dropOnComposer(&mime, &overlay);
        QVERIFY(!overlay);
        QCOMPARE(m_window->property("droppedCount").toInt(), before);
    }

    // Enter sends what was typed: the parent reads the text before the composer clears it, the
    // party gets it once; Shift+Enter breaks the line; blanks are cleared and not sent. Typing
    // tells the peer, a draft loaded into the field does not.
    void enterSends() {
        say(u"bob"_s, u"hi alice"_s);
        composeTo(u"bob"_s);
        auto bob = chatOf(u"bob"_s);
        QVERIFY(bob);
        // The conversation body loads the saved draft into the field.
        composer()->setProperty("text", u"saved draft"_s);
        QCOMPARE(field()->property("text").toString(), u"saved draft"_s);
        waitSdkIdle();
        QTest::qWait(300);
        waitSdkIdle();
        QCOMPARE(composingAt(u"bob"_s), 0);
        composer()->setProperty("text", QString());

        QVERIFY(typeIntoInput(m_window, field(), u"Hello Bob"_s));
        QTRY_VERIFY(composingAt(u"bob"_s) >= 1);
        QCOMPARE(bob->getSendingText(), u"Hello Bob"_s);
        QVERIFY(inComposer(u"sendMessageButton"_s));
        QVERIFY(!inComposer(u"recordButton"_s));
        render(u"composer-text"_s, composer());
        QTest::keyClick(m_window, Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(field()->property("text").toString(), u"Hello Bob\n"_s);
        QTest::keyClick(m_window, Qt::Key_Backspace);
        QTest::keyClick(m_window, Qt::Key_Return);
        QCOMPARE(m_window->property("sentTexts").toStringList().last(), u"Hello Bob"_s);
        QCOMPARE(field()->property("text").toString(), QString());
        QCOMPARE(composer()->property("text").toString(), QString());
        QTRY_COMPARE(bob->getSendingText(), QString());
        QTRY_COMPARE(textsAt(u"bob"_s, u"Hello Bob"_s), 1);
        QVERIFY(inComposer(u"recordButton"_s));

        // Blanks: the send button shows, the parent is asked, nothing goes out, the field clears.
        QVERIFY(typeIntoInput(m_window, field(), u"   "_s));
        click(inComposer(u"sendMessageButton"_s));
        QCOMPARE(m_window->property("sentTexts").toStringList().last(), u"   "_s);
        QCOMPARE(field()->property("text").toString(), QString());
        waitSdkIdle();
        QTest::qWait(300);
        QCOMPARE(textsAt(u"bob"_s), 1);
        render(u"composer-empty"_s, composer());
    }

    void voiceMessages_data() {
        QTest::addColumn<QString>("action");
        QTest::newRow("send while recording, clicked twice") << u"send-recording"_s;
        QTest::newRow("send once recorded") << u"send-recorded"_s;
        QTest::newRow("cancel while recording") << u"cancel-recording"_s;
        QTest::newRow("cancel once recorded") << u"cancel-recorded"_s;
    }
    // A voice message is sent once, whenever send is clicked; a cancelled one reaches nobody and
    // leaves no file behind.
    void voiceMessages() {
        QFETCH(QString, action);
        say(u"vic"_s, u"send me a voice note"_s);
        composeTo(u"vic"_s);
        QTRY_VERIFY(composerWriting());
        const int uploadsBefore = int(m_sim.fileShare().files().size());
        const int voiceBefore = voiceAt(u"vic"_s);
        const QString recording = startRecording();
        QVERIFY(!recording.isEmpty());
        QVERIFY(QFileInfo(recording).fileName().startsWith(u"vocal_"_s));
        if (action == u"send-recording"_s)
            render(u"composer-recording"_s, composer());
        if (action.endsWith(u"-recorded"_s)) {
            QMetaObject::invokeMethod(voiceControl(), "stopRecording");
            QTRY_VERIFY_WITH_TIMEOUT(voiceControl()->property("chatMessage").value<QObject *>(), 10000);
            QTRY_VERIFY(QFileInfo(recording).isFile());
            if (action == u"send-recorded"_s)
                render(u"composer-recorded"_s, composer());
        }
        if (action.startsWith(u"send"_s)) {
            QQuickItem *send = inComposer(u"sendVoiceMessageButton"_s);
            click(send);
            if (action == u"send-recording"_s && voiceControl())
                click(send);
            QTRY_VERIFY_WITH_TIMEOUT(composerWriting(), 10000);
            QTRY_COMPARE_WITH_TIMEOUT(int(m_sim.fileShare().files().size()), uploadsBefore + 1, 15000);
            QTRY_VERIFY_WITH_TIMEOUT(voiceAt(u"vic"_s) > voiceBefore, 15000);
            waitSdkIdle();
            QTest::qWait(500);
            QCOMPARE(int(m_sim.fileShare().files().size()), uploadsBefore + 1);
        } else {
            click(inComposer(u"cancelVoiceMessageButton"_s));
            QTRY_VERIFY(composerWriting());
            QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(recording), 10000);
            waitSdkIdle();
            QTest::qWait(500);
            waitSdkIdle();
            QVERIFY(!QFileInfo::exists(recording));
            QCOMPARE(int(m_sim.fileShare().files().size()), uploadsBefore);
        }
        QCOMPARE(voiceAt(u"vic"_s), voiceBefore + (action.startsWith(u"send"_s) ? 1 : 0));
    }

    // --- Conversation list

    // The selected conversation stays selected, by identity, when rows are reloaded, re-sorted
    // (a message moves another conversation to the top) and removed above it; when it is
    // deleted itself the row now at its place is.
    void listKeepsSelection() {
        for (const QString &user : {u"ann"_s, u"ben"_s, u"cat"_s, u"dan"_s}) {
            say(user, u"hello from "_s + user);
            QTest::qWait(1100); // last-update times are whole seconds
        }
        QTRY_VERIFY(listRow(u"dan"_s) == 0);
        const int catRow = listRow(u"cat"_s);
        QVERIFY(catRow > 0);
        QQuickItem *r = nullptr;
        QTRY_VERIFY((r = row(chatList(), catRow)));
        click(findVisual(r, u"chatRowArea"_s));
        const QString cat = chatOf(u"cat"_s)->getIdentifier();
        QTRY_COMPARE(currentIdentifier(), cat);

        // Re-sort: ann's new message moves her to the top, cat moves down a row.
        QTest::qWait(1100);
        say(u"ann"_s, u"me again"_s);
        QTRY_COMPARE(listRow(u"ann"_s), 0);
        QTRY_COMPARE(currentIdentifier(), cat);
        QCOMPARE(chatList()->property("currentIndex").toInt(), listRow(u"cat"_s));

        // Reload (a reset of every row).
        QAbstractItemModel *proxy = listModel();
        QSignalSpy reset(proxy, &QAbstractItemModel::modelReset);
        emit listSource()->lUpdate();
        QTRY_VERIFY(reset.count() >= 1);
        QTRY_COMPARE(currentIdentifier(), cat);
        QCOMPARE(chatList()->property("currentIndex").toInt(), listRow(u"cat"_s));

        // Removal of a row above it.
        const int above = listRow(u"cat"_s) - 1;
        QVERIFY(above >= 0);
        QAbstractItemModel *model = proxy;
        const int rows = model->rowCount();
        auto *aboveChat = model->data(model->index(above, 0), 0).value<ChatGui *>();
        QVERIFY(aboveChat);
        emit aboveChat->getCore()->lDelete();
        QTRY_COMPARE(model->rowCount(), rows - 1);
        QTRY_COMPARE(currentIdentifier(), cat);
        QCOMPARE(chatList()->property("currentIndex").toInt(), listRow(u"cat"_s));

        // The selected one deleted: the row now at its place is selected.
        const int at = listRow(u"cat"_s);
        emit chatOf(u"cat"_s)->lDelete();
        QTRY_COMPARE(model->rowCount(), rows - 2);
        auto *now = model->data(model->index(std::min(at, rows - 3), 0), 0).value<ChatGui *>();
        QVERIFY(now);
        QTRY_COMPARE(currentIdentifier(), now->getCore()->getIdentifier());
    }

    // Typing and a draft take the preview line; texts from peers are shown as written (markup,
    // entities, a direction override, a picture) and load nothing.
    void listLines() {
        say(u"walt"_s, u"<b>bold</b> &amp; <img src=\""_s + loopback(u"preview.png"_s) + u"\"> "_s + Rlo + u"txet"_s);
        say(u"tom"_s, u"plain \U0001F44B"_s);
        say(u"eve"_s, u"evil"_s);
        say(u"ivan"_s, u"picture"_s);
        say(u"gus"_s, u"typing soon"_s);
        say(u"dora"_s, u"draft soon"_s);
        QTRY_VERIFY(listRow(u"ivan"_s) >= 0 && listRow(u"dora"_s) >= 0);
        QSharedPointer<ChatCore> gus = chatOf(u"gus"_s), dora = chatOf(u"dora"_s);
        QVERIFY(gus && dora);
        // As a peer tells it (RFC 3994).
        inSdk([&] {
            tavrel::TestControl::party(m_core, "gus", "example.org")
                ->sendMessage("alice", "example.org",
                              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<isComposing xmlns=\"urn:ietf:params:xml:ns:im-iscomposing\"><state>active</state>"
                              "<refresh>120</refresh></isComposing>",
                              "application/im-iscomposing+xml");
        });
        dora->setSendingText(u"half written"_s);
        emit chatOf(u"tom"_s)->lSetMuted(true);
        QTRY_VERIFY(chatOf(u"tom"_s)->isMuted());

        auto preview = [&](const QString &user) {
            QQuickItem *r = nullptr;
            const int index = listRow(user);
            QMetaObject::invokeMethod(chatList(), "positionViewAtIndex", Q_ARG(int, index), Q_ARG(int, 3));
            if (!QTest::qWaitFor([&] { return (r = row(chatList(), index)) != nullptr; }, 5000))
                return QString();
            QQuickItem *line = findVisual(r, u"chatPreview"_s);
            QQuickItem *title = findVisual(r, u"chatTitle"_s);
            return (title ? title->property("text").toString() : QString()) + u" | "_s +
                   (line ? line->property("text").toString() : QString());
        };
        QTRY_VERIFY2(preview(u"gus"_s).endsWith(u"Gus Grant is writing…"_s), qPrintable(preview(u"gus"_s)));
        QTRY_VERIFY(preview(u"dora"_s).endsWith(u"Draft : half written"_s));
        const QString walt = preview(u"walt"_s);
        QVERIFY2(walt.startsWith(u"Walt <b>Bold</b> | <b>bold</b> &amp; <img src="_s), qPrintable(walt));
        QVERIFY(walt.contains(Rlo + u"txet"_s));
        QTRY_VERIFY(preview(u"tom"_s).startsWith(u"Tom &amp; Jerry | "_s));
        QTRY_VERIFY(preview(u"eve"_s).startsWith(Rlo + u"Evil Override | "_s));
        QTRY_VERIFY(preview(u"ivan"_s).startsWith(u"<img src="_s));
        // Every shown text is plain text: no markup of a peer draws or fetches anything.
        QList<QQuickItem *> lines;
        collect(chatList(), u"chatPreview"_s, lines);
        collect(chatList(), u"chatTitle"_s, lines);
        QVERIFY(!lines.isEmpty());
        for (QQuickItem *line : lines)
            QCOMPARE(line->property("textFormat").toInt(), int(Qt::PlainText));
        // An emoji in a preview is drawn in colour, the words of a line without one are not.
        auto previewLine = [&](const QString &user) -> QQuickItem * {
            const int index = listRow(user);
            QMetaObject::invokeMethod(chatList(), "positionViewAtIndex", Q_ARG(int, index), Q_ARG(int, 3));
            QQuickItem *r = nullptr;
            return QTest::qWaitFor([&] { return (r = row(chatList(), index)) != nullptr; }, 5000) ? findVisual(r, u"chatPreview"_s)
                                                                                                 : nullptr;
        };
        QTest::qWait(300);
        QTRY_VERIFY2(colourfulPixels(previewLine(u"tom"_s)) > 20, "emoji in a preview");
        QCOMPARE(colourfulPixels(previewLine(u"eve"_s)), 0);
        QMetaObject::invokeMethod(chatList(), "positionViewAtBeginning");
        render(u"list-rows"_s, chatList());
        QTest::qWait(500);
        QCOMPARE(m_requests, 0);
    }

    // Privacy mode: no seeded number is left in clear in any text or accessible name of a row,
    // the options menu's name included.
    void listPrivacy() {
        say(SeededNumber, u"call me on "_s + OtherNumber);
        QTRY_VERIFY(listRow(SeededNumber) >= 0);
        settings()->setPrivacyMode(true);
        const int index = listRow(SeededNumber);
        QMetaObject::invokeMethod(chatList(), "positionViewAtIndex", Q_ARG(int, index), Q_ARG(int, 1));
        QQuickItem *r = nullptr;
        QTRY_VERIFY((r = row(chatList(), index)));
        // Digits as read, whatever the grouping of the presentation.
        auto shownDigits = [&] {
            QStringList shown;
            texts(r, shown);
            return shown.join(u'|').remove(QRegularExpression(u"[\\s().\\-]"_s));
        };
        QTRY_VERIFY(shownDigits().contains(u"142"_s));
        const QString all = shownDigits();
        QVERIFY2(!all.contains(SeededNumber), qPrintable(all));
        QVERIFY2(!all.contains(OtherNumber), qPrintable(all));
        QVERIFY(all.contains(u"Optionsfor"_s));
        render(u"list-privacy"_s, chatList());
        settings()->setPrivacyMode(false);
        QTRY_VERIFY(shownDigits().contains(SeededNumber));
        QVERIFY(shownDigits().contains(OtherNumber));
    }

    // --- Emoji picker

    // The list of emoji ends where the skin tones begin, whatever height the picker is given
    // (a popup shrunk to the window's edge, the design size, a taller one): no line of emoji is
    // drawn under a tone, and every tone is inside the picker.
    void pickerLeavesRoomForTones_data() {
        QTest::addColumn<int>("height");
        QTest::newRow("shrunk to the window") << 200;
        QTest::newRow("design size") << 291;
        QTest::newRow("tall") << 420;
    }
    void pickerLeavesRoomForTones() {
        QFETCH(int, height);
        m_window->setProperty("pickerHeight", height);
        QQuickItem *p = picker();
        QTRY_COMPARE(int(p->height()), height);
        QQuickItem *list = findVisual(p, u"emojiList"_s);
        QVERIFY(list);
        QTest::qWait(300); // the lines laid out
        const auto sceneRect = [](QQuickItem *item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); };
        const QRectF shownList = sceneRect(list);
        const QRectF whole = sceneRect(p);
        QVERIFY2(shownList.height() > 0, "the list keeps some room");
        for (int tone = 0; tone < 6; ++tone) {
            QQuickItem *item = findVisual(p, u"skinTone%1"_s.arg(tone));
            QVERIFY(item);
            // Drawn at full size when chosen: checked at that size.
            const QRectF full = item->parentItem()->mapRectToScene(QRectF(item->x(), item->y(), item->width(), item->height()));
            QVERIFY2(full.top() >= shownList.bottom(), qPrintable(u"tone %1 at %2, list ends at %3"_s.arg(tone).arg(full.top()).arg(shownList.bottom())));
            QVERIFY2(whole.contains(full), qPrintable(u"tone %1 outside the picker"_s.arg(tone)));
        }
        if (height == 200)
            render(u"picker-short"_s, p);
        m_window->setProperty("pickerHeight", 291);
    }

    // Typing starts a search; a chosen emoji goes into the editor at its cursor and the picker
    // stays in its mode; a skin tone tones the people (and the results) and nothing else.
    void pickerSearchAndTones() {
        QQuickItem *p = picker();
        auto *model = p->property("model").value<QObject *>();
        QVERIFY(model);
        auto emojiOf = [&](const QString &category, int index, int tone) {
            QString out;
            QMetaObject::invokeMethod(model, "emoji", Q_RETURN_ARG(QString, out), Q_ARG(QString, category), Q_ARG(int, index),
                                      Q_ARG(int, tone));
            return out;
        };
        auto cellTexts = [&] {
            QList<QQuickItem *> cells;
            collect(p, u"emojiCell"_s, cells);
            // In reading order: lines top to bottom, cells left to right.
            std::sort(cells.begin(), cells.end(), [](QQuickItem *a, QQuickItem *b) {
                const QPointF pa = a->mapToScene({}), pb = b->mapToScene({});
                return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
            });
            QStringList out;
            for (QQuickItem *cell : cells)
                out << cell->property("emoji").toString();
            return out;
        };
        QVERIFY(!p->property("searchMode").toBool());
        render(u"picker-browse"_s, p);
        // A tone: the people take it, the smileys keep theirs.
        click(findVisual(p, u"skinTone3"_s));
        QCOMPARE(p->property("skinColor").toInt(), 2);
        const QString toned = emojiOf(u"People & Body"_s, 0, 2);
        QVERIFY(toned != emojiOf(u"People & Body"_s, 0, -1));
        QVERIFY(cellTexts().contains(emojiOf(u"Smileys & Emotion"_s, 0, -1)));
        click(findVisual(p, u"emojiCategory1"_s));
        QTRY_VERIFY(cellTexts().contains(toned));
        QVERIFY(!cellTexts().contains(emojiOf(u"People & Body"_s, 0, -1)));
        render(u"picker-people-toned"_s, p);

        // A typed character opens the search with it; Escape and Backspace are no characters.
        p->forceActiveFocus();
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTest::keyClick(m_window, Qt::Key_Backspace);
        QVERIFY(!p->property("searchMode").toBool());
        QTest::keyClick(m_window, Qt::Key_C, Qt::NoModifier);
        QTRY_VERIFY(p->property("searchMode").toBool());
        QQuickItem *searchField = p->property("searchField").value<QQuickItem *>();
        QCOMPARE(searchField->property("text").toString(), u"c"_s);
        QStringList found;
        QMetaObject::invokeMethod(model, "search", Q_RETURN_ARG(QStringList, found), Q_ARG(QString, u"c"_s), Q_ARG(int, 2));
        QVERIFY(!found.isEmpty());
        QTRY_VERIFY(!cellTexts().isEmpty());
        QTRY_COMPARE(cellTexts().first(), found.first());
        // Back to the default tone: the results follow.
        click(findVisual(p, u"skinTone0"_s));
        QCOMPARE(p->property("skinColor").toInt(), -1);
        QMetaObject::invokeMethod(model, "search", Q_RETURN_ARG(QStringList, found), Q_ARG(QString, u"c"_s), Q_ARG(int, -1));
        QTRY_COMPARE(cellTexts().first(), found.first());
        QTRY_VERIFY(qAbs(findVisual(p, u"skinTone3"_s)->scale() - 0.6) < 0.01);
        QTRY_VERIFY(qAbs(findVisual(p, u"skinTone1"_s)->scale() - 0.65) < 0.01);
        render(u"picker-search"_s, p);

        // Two choices land at the editor's cursor, in order; search mode stays.
        QQuickItem *editor = fixture("pickerEditor");
        editor->setProperty("text", u"ab"_s);
        editor->setProperty("cursorPosition", 1);
        QList<QQuickItem *> cells;
        collect(p, u"emojiCell"_s, cells);
        std::sort(cells.begin(), cells.end(), [](QQuickItem *a, QQuickItem *b) {
            const QPointF pa = a->mapToScene({}), pb = b->mapToScene({});
            return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
        });
        QVERIFY(cells.size() >= 2);
        const QString first = cells.at(0)->property("emoji").toString();
        const QString second = cells.at(1)->property("emoji").toString();
        click(cells.at(0));
        click(cells.at(1));
        QCOMPARE(editor->property("text").toString(), u"a"_s + first + second + u"b"_s);
        QVERIFY(p->property("searchMode").toBool());

        // Emptying the field leaves search mode on with no results; the close icon ends it.
        searchField->setProperty("text", QString());
        QTRY_VERIFY(cellTexts().isEmpty());
        QVERIFY(p->property("searchMode").toBool());
        click(findVisual(p, u"emojiSearchClose"_s));
        QVERIFY(!p->property("searchMode").toBool());
        QTRY_VERIFY(!cellTexts().isEmpty());
    }
};

int main(int argc, char *argv[]) {
    return runWithAppOnPrivateBus<TestChatInputs>(argc, argv);
}

#include "tst_ChatInputs.moc"
