// Drives the conversation view in its two hosts for the view's tests: the real calls tab of the
// main window and the real call window, over the signed-in application on the simulated network
// with chat on and the platform simulator's file sharing. Items found by object name, clicks,
// keys, toasts, questions, renders, and what the simulated parties received; test thread.
#pragma once

#include "app/App.h"
#include "core/call/CallCore.h"
#include "core/call/CallList.h"
#include "core/chat/ChatCore.h"
#include "core/chat/ChatGui.h"
#include "core/chat/ChatList.h"
#include "core/chat/message/ChatMessageCore.h"
#include "core/chat/message/ChatMessageGui.h"
#include "core/predial/PreDialCore.h"
#include "core/setting/SettingsCore.h"
#include "model/chat/ChatModel.h"
#include "model/tool/ToolModel.h"
#include "sdk/Account.h"
#include "sdk/AccountParams.h"
#include "sdk/Address.h"
#include "sdk/Call.h"
#include "sdk/ChatMessage.h"
#include "sdk/ChatRoom.h"
#include "sdk/TestControl.h"
#include "sim/PlatformSim.h"
#include "sim/SimFileShare.h"
#include "tests/support/AppOnPrivateBus.h"
#include "tests/support/KeyTyping.h"
#include "tests/support/NumberGate.h"
#include "tests/support/SignedInAppFixture.h"

#include <QAccessible>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

using namespace Qt::StringLiterals;
using Decision = PreDialGate::Decision;
using CallState = TavrelEnums::CallState;

namespace chatview {
constexpr int kWait = 20000;
} // namespace chatview
using chatview::kWait;

class ChatViewDriver : protected SignedInAppFixture {
protected:
    QSharedPointer<App> m_app;
    std::shared_ptr<NumberGate> m_gate = std::make_shared<NumberGate>();
    PreDialCore *m_preDial = nullptr;
    sim::PlatformSim m_sim;
    QSslConfiguration m_systemTls;
    QTemporaryDir m_files;
    QList<std::shared_ptr<tavrel::ChatRoom>> m_rooms;

    // --- Windows and items
    QQuickWindow *mainWindow() { return qobject_cast<QQuickWindow *>(m_app->getMainWindow()); }
    QQuickWindow *callsWindow() { return qobject_cast<QQuickWindow *>(m_app->getCallsWindow()); }
    // The message popups' windows, the shown ones only when asked, and a text of the first.
    static QList<QQuickWindow *> messagePopupWindows(bool shownOnly) {
        QList<QQuickWindow *> out;
        for (QWindow *window : QGuiApplication::topLevelWindows())
            if (auto *quick = qobject_cast<QQuickWindow *>(window);
                quick && quick->objectName() == u"messageNotification"_s && (!shownOnly || quick->isVisible()))
                out << quick;
        return out;
    }
    static QString messagePopupText(const QString &name, bool shownOnly) {
        const auto popups = messagePopupWindows(shownOnly);
        QQuickItem *item = popups.isEmpty() ? nullptr : visibleIn(rootOf(popups.first()), name);
        return item ? item->property("text").toString() : QString();
    }
    static QQuickItem *rootOf(QQuickWindow *window) {
        QQuickItem *item = window->contentItem();
        while (item->parentItem())
            item = item->parentItem();
        return item;
    }
    static void collect(QQuickItem *from, const QString &name, QList<QQuickItem *> &out) {
        if (!from || !from->isVisible())
            return;
        if (from->objectName() == name && from->width() > 0 && from->height() > 0)
            out << from;
        for (QQuickItem *child : from->childItems())
            collect(child, name, out);
    }
    // Shown, whatever its size (a control that sizes itself after its content).
    static QQuickItem *visibleIn(QQuickItem *from, const QString &name) {
        if (!from || !from->isVisible())
            return nullptr;
        if (from->objectName() == name)
            return from;
        for (QQuickItem *child : from->childItems())
            if (QQuickItem *found = visibleIn(child, name))
                return found;
        return nullptr;
    }
    static QQuickItem *shownIn(QQuickItem *from, const QString &name) {
        QList<QQuickItem *> all;
        collect(from, name, all);
        return all.isEmpty() ? nullptr : all.first();
    }
    QQuickItem *shown(const QString &name, QQuickWindow *window = nullptr) {
        QQuickWindow *w = window ? window : mainWindow();
        return w ? shownIn(rootOf(w), name) : nullptr;
    }
    // The view of the calls tab, or of the call window with `inCall`.
    QQuickItem *view(bool inCall = false) {
        if (inCall)
            return callsWindow() ? shown(u"selectedChatView"_s, callsWindow()) : nullptr;
        return shown(u"historyChatView"_s);
    }
    QQuickItem *in(const QString &name, bool inCall = false) { return view(inCall) ? shownIn(view(inCall), name) : nullptr; }
    QQuickItem *composer(bool inCall = false) { return view(inCall) ? view(inCall)->property("messageSender").value<QQuickItem *>() : nullptr; }
    QQuickItem *field(bool inCall = false) { return composer(inCall) ? composer(inCall)->property("textArea").value<QQuickItem *>() : nullptr; }
    QQuickItem *list(bool inCall = false) { return view(inCall) ? view(inCall)->property("chatMessagesListView").value<QQuickItem *>() : nullptr; }
    QQuickItem *sidePanel() { return view() ? view()->property("detailsPanel").value<QQuickItem *>() : nullptr; }
    QQuickItem *panelContent() {
        QQuickItem *panel = sidePanel();
        QObject *loader = panel ? panel->property("contentLoader").value<QObject *>() : nullptr;
        return loader ? loader->property("item").value<QQuickItem *>() : nullptr;
    }
    QString panelName() {
        QQuickItem *content = panelContent();
        return content && sidePanel()->isVisible() ? content->objectName() : QString();
    }
    QVariant evalIn(QObject *object, const QString &expression) {
        if (!object || !qmlContext(object)) {
            qWarning() << "no QML object to evaluate" << expression << "in";
            return QVariant();
        }
        QQmlExpression e(qmlContext(object), object, expression);
        const QVariant value = e.evaluate();
        if (e.hasError())
            qWarning() << e.error().toString();
        return value;
    }
    static QString accessibleName(QQuickItem *item) {
        QAccessibleInterface *access = QAccessible::queryAccessibleInterface(item);
        return access ? access->text(QAccessible::Name) : QString();
    }
    // Whether a stack view holding the item is between two pages: it lets no press through then.
    static bool inTransition(QQuickItem *item) {
        for (QQuickItem *up = item; up; up = up->parentItem())
            if (up->inherits("QQuickStackView") && up->property("busy").toBool())
                return true;
        return false;
    }
    // Follows a target look by look until the same one has stood still, shown and enabled, in
    // the same place for three looks: a layout that settles or a list that makes its rows again
    // may move or replace the first one found.
    struct StillTarget {
        QPointer<QQuickItem> last;
        QRectF lastRect;
        int still = 0;
        QString state = u"not found"_s;

        bool look(QQuickItem *found) {
            if (!found || !found->isVisible() || !found->isEnabled() || inTransition(found)) {
                state = !found ? u"not found"_s
                        : !found->isVisible() ? u"hidden"_s
                        : !found->isEnabled() ? u"disabled"_s : u"in a stack view's transition"_s;
                still = 0;
                return false;
            }
            const QRectF rect = found->mapRectToScene(QRectF(0, 0, found->width(), found->height()));
            still = found == last && rect == lastRect ? still + 1 : 0;
            state = u"moving"_s;
            last = found;
            lastRect = rect;
            return still >= 2;
        }
        void click() {
            QTest::mouseClick(last->window(), Qt::LeftButton, {}, lastRect.center().toPoint());
            still = 0;
        }
    };
    // Presses the item the finder gives once it stands still (StillTarget).
    void clickWhenStill(const std::function<QQuickItem *()> &find, const QString &name) {
        StillTarget target;
        QTRY_VERIFY2_WITH_TIMEOUT(target.look(find()), qPrintable(name + u" to stand still, shown and enabled: "_s + target.state),
                                  kWait);
        target.click();
    }
    void click(QQuickItem *target) {
        QVERIFY(target);
        const QPointer<QQuickItem> guarded(target);
        clickWhenStill([guarded] { return guarded.data(); }, target->objectName());
    }
    void doubleClick(QQuickItem *target) {
        QVERIFY(target);
        QTRY_VERIFY(target->isVisible() && target->isEnabled());
        const QPoint centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
        QTest::mouseClick(target->window(), Qt::LeftButton, {}, centre);
        QTest::mouseClick(target->window(), Qt::LeftButton, {}, centre, 30);
    }
    // The view's item of that name, looked up again at every look.
    void clickIn(const QString &name, bool inCall = false) { clickWhenStill([this, name, inCall] { return in(name, inCall); }, name); }
    // Types into the composer and presses Enter (with the modifiers) at the end.
    void type(const QString &text, bool inCall = false) {
        QTRY_VERIFY(field(inCall) && field(inCall)->isVisible());
        QVERIFY(typeIntoInput(field(inCall)->window(), field(inCall), field(inCall)->property("text").toString() + text));
    }
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = {}, bool inCall = false) {
        QQuickWindow *w = inCall ? callsWindow() : mainWindow();
        QTest::keyClick(w, k, modifiers);
    }
    QString composerText(bool inCall = false) { return composer(inCall) ? composer(inCall)->property("text").toString() : QString(); }
    // Toasts of a window: {title, description, isSuccess}, oldest first.
    QVariantList toasts(QQuickWindow *window) {
        return window ? evalIn(window, u"popupLayout.popupList.map(p => ({title: p.title, description: p.description, "
                                       u"isSuccess: p.isSuccess}))"_s)
                            .toList()
                      : QVariantList();
    }
    bool hasToast(QQuickWindow *window, const QString &description) {
        for (const QVariant &t : toasts(window))
            if (t.toMap().value(u"description"_s).toString().contains(description))
                return true;
        return false;
    }
    void dropToasts() {
        for (QQuickWindow *w : {mainWindow(), callsWindow()})
            if (w)
                evalIn(w, u"popupLayout.popupList.slice().forEach(p => p.close())"_s);
        QTRY_VERIFY(toasts(mainWindow()).isEmpty());
    }
    QObject *openConfirmation(QQuickWindow *window) {
        for (QObject *candidate : window->findChildren<QObject *>(u"confirmationPopup"_s))
            if (candidate->property("opened").toBool())
                return candidate;
        return nullptr;
    }
    void answerConfirmation(QQuickWindow *window, bool confirm, QString *text = nullptr) {
        QPointer<QObject> popup;
        QTRY_VERIFY((popup = openConfirmation(window)));
        if (text)
            *text = popup->property("text").toString();
        const bool hasTitle = !popup->property("title").toString().isEmpty();
        const bool first = hasTitle ? !confirm : confirm;
        click(popup->property(first ? "firstButton" : "secondButton").value<QQuickItem *>());
        QTRY_VERIFY(!popup || !popup->property("visible").toBool());
    }
    void render(const QString &name, QQuickWindow *window = nullptr) {
        const QString dir = QString::fromUtf8(RURU_RENDER_DIR) + u"/chatview"_s;
        QDir().mkpath(dir);
        QQuickWindow *w = window ? window : mainWindow();
        // Avatars and other parts load asynchronously: shown once every loader shown is done.
        const auto loading = [&] {
            QList<QQuickItem *> pending;
            std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
                if (!item || !item->isVisible())
                    return;
                if (item->inherits("QQuickLoader") && item->property("status").toInt() == 2)
                    pending << item;
                for (QQuickItem *child : item->childItems())
                    walk(child);
            };
            walk(rootOf(w));
            return !pending.isEmpty();
        };
        (void)QTest::qWaitFor([&] { return !loading(); }, 5000); // a render of what is there, still
        QTest::qWait(300); // a frame for the icons and the layout
        QImage image = w->grabWindow();
        QVERIFY(!image.isNull());
        if (!window && view()) {
            const QRectF box = view()->mapRectToScene(QRectF(0, 0, view()->width(), view()->height()));
            const qreal ratio = image.devicePixelRatio();
            image = image.copy(QRectF(box.topLeft() * ratio, box.size() * ratio).toAlignedRect());
        }
        QVERIFY(image.save(dir + u"/"_s + name + u".png"_s));
    }

    // --- The simulated parties and their rooms
    static std::shared_ptr<tavrel::Address> sdkAddress(const QString &text) { return tavrel::Address::parse(text.toStdString()); }
    // The one-to-one room with the user, as the user's first message makes it.
    std::shared_ptr<tavrel::ChatRoom> oneToOne(const QString &user) {
        const auto find = [&] {
            return inSdk([&] {
                for (const auto &room : m_core->getChatRooms())
                    if (room && room->getPeerAddress() && room->getPeerAddress()->getUsername() == user.toStdString() &&
                        !room->hasCapability(int(tavrel::ChatRoom::Capabilities::Conference)))
                        return room;
                return std::shared_ptr<tavrel::ChatRoom>();
            });
        };
        if (!find())
            say(user, u"Hi there"_s);
        std::shared_ptr<tavrel::ChatRoom> room;
        (void)QTest::qWaitFor([&] { return bool(room = find()); }, kWait); // the caller checks the room
        if (room && !m_rooms.contains(room))
            m_rooms << room;
        return room;
    }
    // A group of the simulated server with the participants; ourselves admin.
    std::shared_ptr<tavrel::ChatRoom> group(const QString &subject, const QStringList &users) {
        for (const QString &user : users)
            party(user);
        const auto room = inSdk([&] {
            auto account = m_core->getDefaultAccount();
            auto params = account->getParams()->clone();
            params->setConferenceFactoryAddress(tavrel::Address::parse("sip:factory@example.org"));
            account->setParams(params);
            std::list<std::shared_ptr<tavrel::Address>> addresses;
            for (const QString &user : users)
                addresses.push_back(sdkAddress(u"sip:%1@example.org"_s.arg(user)));
            auto made = ToolModel::createGroupChatRoom(subject, addresses);
            // Group calls are hosted here, without the server.
            auto plain = account->getParams()->clone();
            plain->setConferenceFactoryAddress(nullptr);
            account->setParams(plain);
            return made;
        });
        if (room)
            m_rooms << room;
        return room;
    }
    void say(const QString &user, const QString &text) {
        party(user);
        inSdk([&] { tavrel::TestControl::party(m_core, user.toStdString(), "example.org")->sendMessage("alice", "example.org", text.toStdString()); });
    }
    // The MESSAGE requests the party got of that content type holding the text, in arrival order.
    QStringList messagesAt(const QString &user, const QString &type = QString(), const QString &holding = QString()) {
        auto p = party(user);
        return inSdk([&] {
            QStringList out;
            for (const auto &request : p->requests()) {
                const QString contentType = QString::fromStdString(request.header("Content-Type"));
                const QString body = QString::fromStdString(request.body());
                if (request.method() == "MESSAGE" && !contentType.contains(u"im-iscomposing"_s) && contentType.contains(type) &&
                    body.contains(holding))
                    out << contentType + u"|"_s + body;
            }
            return out;
        });
    }
    int textsAt(const QString &user, const QString &holding) { return int(messagesAt(user, u""_s, holding).size()); }
    int composingAt(const QString &user) {
        auto p = party(user);
        return inSdk([&] {
            int n = 0;
            for (const auto &request : p->requests())
                n += request.method() == "MESSAGE" && QString::fromStdString(request.header("Content-Type")).contains(u"im-iscomposing"_s);
            return n;
        });
    }
    int callsTo(const QString &user) {
        return inSdk([&] {
            int n = 0;
            for (const auto &call : m_core->getCalls())
                n += call && call->getRemoteAddress() && call->getRemoteAddress()->getUsername() == user.toStdString();
            return n;
        });
    }
    QString file(const QString &name, const QByteArray &bytes = "content") {
        const QString path = m_files.filePath(name);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            return QString();
        return path;
    }
    // The history's message whose text holds the part, as the list's handle.
    QObject *messageOf(const QString &part, bool inCall = false) {
        QQuickItem *l = list(inCall);
        if (!l)
            return nullptr;
        const int count = l->property("count").toInt();
        for (int i = 0; i < count; ++i) {
            const QVariant gui = evalIn(l, u"(function(){ const e = eventLogProxy.getEventAtIndex(%1); "
                                           u"return e && e.core ? e.core.chatMessageGui : null })()"_s.arg(i));
            QObject *message = gui.value<QObject *>();
            QObject *core = message ? message->property("core").value<QObject *>() : nullptr;
            if (core && core->property("text").toString().contains(part))
                return message;
        }
        return nullptr;
    }
    void request(const char *signal, const QString &part) {
        QObject *message = nullptr;
        QTRY_VERIFY((message = messageOf(part)));
        QVERIFY(QMetaObject::invokeMethod(list(), signal, Q_ARG(QVariant, QVariant::fromValue(message))));
    }
    QObject *viewChatCore() {
        QObject *chat = view() ? view()->property("chat").value<QObject *>() : nullptr;
        return chat ? chat->property("core").value<QObject *>() : nullptr;
    }
    QString viewPeer() {
        QObject *core = viewChatCore();
        return core ? core->property("peerAddress").toString() : QString();
    }
    enum { NotDelivered = 3, FileTransferError = 4 };
    int stateOf(const QString &part) {
        QObject *message = messageOf(part);
        QObject *core = message ? message->property("core").value<QObject *>() : nullptr;
        return core ? core->property("messageState").toInt() : -1;
    }
    QQuickItem *body() { return view() ? shownIn(view(), u"conversationBody"_s) : nullptr; }
    // The files of the tray: the copies in the download folder.
    QStringList trayPaths() {
        return evalIn(body(), u"contents.getAll().map(c => String(c.core.filePath))"_s).toStringList();
    }
    int trayCount() { return evalIn(composer(), u"selectedFilesCount"_s).toInt(); }
    bool bannerShown() { return in(u"chatReplyBanner"_s) != nullptr; }
    QString bannerTitle() { return in(u"chatReplyBannerTitle"_s) ? in(u"chatReplyBannerTitle"_s)->property("text").toString() : QString(); }
    // The application's own conversation of the room, from its conversation list.
    QSharedPointer<ChatCore> chatOf(const std::shared_ptr<tavrel::ChatRoom> &room) {
        const auto list = m_app->getChatList();
        if (!list)
            return nullptr;
        for (const auto &chat : list->getSharedList<ChatCore>())
            if (chat && chat->getModel() && chat->getModel()->getMonitor() == room)
                return chat;
        return nullptr;
    }
    // Shows the room in the view of the calls tab, as the forward flow does.
    void switchTo(const std::shared_ptr<tavrel::ChatRoom> &room) {
        QSharedPointer<ChatCore> core;
        QTRY_VERIFY_WITH_TIMEOUT((core = chatOf(room)), kWait);
        auto *gui = new ChatGui(core);
        gui->setParent(view());
        view()->setProperty("chat", QVariant::fromValue<QObject *>(gui));
        QTRY_VERIFY(viewChatCore() == core.data());
    }

    // --- The hosts
    // The calls tab: a history entry of a call with the user, its details, then its conversation.
    void openFromHistory(const QString &user) {
        QVERIFY(oneToOne(user));
        inSdk([&] {
            tavrel::TestControl::addCallLog(m_core, tavrel::Call::Dir::Outgoing, "sip:" + user.toStdString() + "@example.org",
                                            tavrel::Call::Status::Success, time(nullptr) - 60, 30);
        });
        selectHistoryEntry(user);
        if (QTest::currentTestFailed())
            return;
        QQuickItem *page = shown(u"callsPage"_s);
        evalIn(page, u"showHistoryChat(selectedRowHistoryGui)"_s);
        QTRY_VERIFY(view());
        QTRY_VERIFY2_WITH_TIMEOUT(viewPeer().contains(user + u"@"_s),
                                  qPrintable(evalIn(view(), u"String(chatLookup) + ' ' + String(chatLookup ? chatLookup.value : '-')"_s).toString()),
                                  kWait);
        QTRY_VERIFY(!view()->property("messagesLoading").toBool());
        waitSdkIdle();
        // The right panel takes no press while it slides the view in.
        QObject *stack = mainWindow()->findChild<QObject *>(u"rightPanelStackView"_s);
        QVERIFY(stack);
        QTRY_VERIFY(!stack->property("busy").toBool());
    }
    // The calls tab with the history read again and the entry of the user's address selected,
    // its details shown.
    void selectHistoryEntry(const QString &user) {
        QQuickItem *page = nullptr;
        QTRY_VERIFY((page = shown(u"callsPage"_s)));
        QObject *historyList = evalIn(page, u"historyListView()"_s).value<QObject *>();
        QVERIFY(historyList);
        QVERIFY(QMetaObject::invokeMethod(historyList->property("model").value<QObject *>(), "reload"));
        // The list's reset re-selects: the conversation goes above the details once it is done.
        QTest::qWait(200);
        QTRY_VERIFY_WITH_TIMEOUT(!historyList->property("loading").toBool(), kWait);
        waitSdkIdle();
        QTest::qWait(300);
        QTRY_VERIFY_WITH_TIMEOUT(evalIn(page, u"selectCallByAddress('sip:%1@example.org')"_s.arg(user)).toBool(), kWait);
        QTRY_VERIFY(evalIn(page, u"detailsShown()"_s).toBool());
        QTest::qWait(300);
    }
    // Closes the calls tab's conversation with its back button. The page may close it first by
    // itself: a call's end reads the history again, and the details of the entry it selects
    // then replace the whole right panel, the conversation with its button. Closed either way;
    // a conversation that stays shown without its back button fails.
    void closeHistoryChat() {
        StillTarget back;
        const auto closed = [&] {
            QQuickItem *shownView = view();
            if (!shownView)
                return true;
            if (back.look(shownIn(shownView, u"chatBackButton"_s)))
                back.click();
            return false;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(closed(), qPrintable(u"the conversation to close, its back button: "_s + back.state), kWait);
    }
    QSharedPointer<CallCore> callOut(const QString &user) {
        auto p = party(user);
        const int before = m_app->getCallList()->rowCount();
        inSdk([&] { m_core->inviteAddress(m_core->interpretUrl("sip:" + user.toStdString() + "@example.org", false)); });
        if (!QTest::qWaitFor([&] { return m_app->getCallList()->rowCount() == before + 1; }, kWait))
            return nullptr;
        const auto core = m_app->getCallList()->getSharedList<CallCore>().last();
        inSdk([&] { p->answer(); });
        if (!QTest::qWaitFor([&] { return core->getState() == CallState::StreamsRunning && callsWindow() && callsWindow()->isVisible(); }, kWait))
            return nullptr;
        return core;
    }
    void endAll() {
        if (m_app->getCallList()->rowCount() > 0 || callsNb() > 0) {
            inSdk([&] { m_core->terminateAllCalls(); });
            QTRY_COMPARE_WITH_TIMEOUT(callsNb(), 0, kWait);
            QTRY_COMPARE_WITH_TIMEOUT(m_app->getCallList()->rowCount(), 0, kWait);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->getCallsWindow(), kWait);
        waitSdkIdle();
    }
    bool activateMain() {
        mainWindow()->requestActivate();
        return QTest::qWaitForWindowActive(mainWindow());
    }

    // Starts the platform simulator and the signed-in application under that name, chat on,
    // with the pre-dial gate of the tests; the gate's object goes with the owner.
    static constexpr QSize kMainWindowSize{1300, 900};
    void startChatViewApp(QObject *owner, const QString &applicationName) {
        QVERIFY(m_files.isValid());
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
        startSignedInApp(m_app, applicationName, tavrelrc);
        if (QTest::currentTestFailed())
            return;
        m_preDial = new PreDialCore(m_gate, nullptr, owner);
        PreDialGate::setShared(m_gate);
        mainWindow()->setProperty("preDial", QVariant::fromValue<QObject *>(m_preDial));
        mainWindow()->resize(kMainWindowSize);
        QVERIFY(QTest::qWaitForWindowExposed(mainWindow()));
        QVERIFY(activateMain());
    }
    void stopChatViewApp() {
        if (m_app) {
            endAll();
            closeHistoryChat();
        }
        m_rooms.clear();
        stopCoreModel();
        QSslConfiguration::setDefaultConfiguration(m_systemTls);
        m_sim.stop();
    }
    // Before each test: no gate rules, privacy off, the network up.
    void resetBeforeTest() {
        QLoggingCategory::setFilterRules(u"*.debug=false\n*.info=false"_s);
        m_gate->setRules({});
        m_app->getSettings()->setPrivacyMode(false);
        inSdk([&] { tavrel::TestControl::setNetworkReachable(m_core, true); });
    }
    // After each test: no call, no conversation open, no toast, the window at its first size
    // (a test that narrows it and fails before widening it again leaves the next ones a view
    // where the side panel covers the header).
    void resetAfterTest() {
        inSdk([&] { tavrel::TestControl::setNetworkReachable(m_core, true); });
        if (mainWindow() && mainWindow()->size() != kMainWindowSize)
            mainWindow()->resize(kMainWindowSize);
        endAll();
        closeHistoryChat();
        dropToasts();
    }
};
