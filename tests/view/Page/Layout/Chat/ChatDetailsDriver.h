// Drives a conversation's details side panel for its tests: the signed-in application on the
// simulated network, chat on, with the panel in a host window of the application's own kind;
// rooms made at the simulated server, items found by object name (popups included), clicks,
// toasts, confirmations, calls and renders; test thread.
#pragma once

#include "app/App.h"
#include "core/call/CallList.h"
#include "core/chat/ChatCore.h"
#include "core/chat/ChatGui.h"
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
#include "sdk/Content.h"
#include "sdk/Participant.h"
#include "sdk/TestControl.h"
#include "tests/support/AppOnPrivateBus.h"
#include "tests/support/NumberGate.h"
#include "tests/support/SignedInAppFixture.h"

#include <QClipboard>
#include <QColor>
#include <QImage>
#include <QDir>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMutex>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace chatdetails {
// default_proxy=0 points at section [proxy_0], which makes alice the default account that group()
// later fetches and reconfigures. The literals are joined into one text, so each key has to end
// with its own \n.
const QByteArray Tavrelrc = "[sip]\ndefault_proxy=0\n"
                            "[proxy_0]\nreg_identity=\"Alice Smith\" <sip:alice@example.org>\n"
                            "reg_proxy=sip:example.org;transport=tls\nreg_sendregister=1\n"
                            "[ui]\nrc_version=10\ndisable_chat_feature=0\n";
} // namespace chatdetails

// Rooms, calls and accounts are worked on inside inSdk, while items are read and clicked directly
// from the test. Several helpers check with QVERIFY or QTRY_VERIFY, which on failure leave only
// the helper itself and so need it to return void; the calling test carries on after it.
class ChatDetailsDriver : protected SignedInAppFixture {
protected:
    QSharedPointer<App> m_app;
    std::shared_ptr<NumberGate> m_gate = std::make_shared<NumberGate>();
    PreDialCore *m_preDial = nullptr;
    QQuickWindow *m_window = nullptr;
    // A reference to each room made by oneToOne() and group(), so that a room stays alive
    // independently of the ChatCore built on it.
    QList<std::shared_ptr<tavrel::ChatRoom>> m_rooms;
    QTemporaryDir m_files;

    // --- Items
    static void collect(QQuickItem *from, const QString &name, QList<QQuickItem *> &out) {
        // Null is accepted because callers such as entry() pass on the result of shown()
        // unchecked; the outcome is then an empty list.
        if (!from)
            return;
        // A match does not end the descent, so nested items of the same name are all gathered, the
        // outer one before the inner one.
        if (from->objectName() == name)
            out << from;
        for (QQuickItem *child : from->childItems())
            collect(child, name, out);
    }
    static QQuickItem *rootOf(QQuickWindow *window) {
        // Starting one level above the content item, when there is one, also reaches items that
        // sit beside the content rather than in it.
        return window->contentItem()->parentItem() ? window->contentItem()->parentItem() : window->contentItem();
    }
    // Shown items of that name, popups included.
    QList<QQuickItem *> shownAll(const QString &name, QQuickWindow *window = nullptr) {
        QList<QQuickItem *> all;
        collect(rootOf(window ? window : m_window), name, all);
        QList<QQuickItem *> shown;
        // isVisible() is also false when an ancestor is hidden. The size test additionally drops
        // rows collapsed to height 0, which still count as visible for Qt. An item scrolled out of
        // view passes both tests.
        for (QQuickItem *item : all)
            if (item->isVisible() && item->width() > 0 && item->height() > 0)
                shown << item;
        return shown;
    }
    QQuickItem *shown(const QString &name, QQuickWindow *window = nullptr) {
        // With several matches the first in tree order wins, whatever its place on screen.
        const auto all = shownAll(name, window);
        return all.isEmpty() ? nullptr : all.first();
    }
    // If the expression cannot be evaluated, evalIn() gives an invalid value, which reads as false
    // here and as an empty string in loadingText().
    bool loadingOpen() { return evalIn(m_window, u"loadingPopup.opened"_s).toBool(); }
    QString loadingText() { return evalIn(m_window, u"loadingPopup.text"_s).toString(); }
    // The row of the group's participant of that address.
    QQuickItem *participantRow(const QString &address) {
        for (QQuickItem *row : shownAll(u"groupParticipantRow"_s))
            if (row->property("sipAddress").toString() == address)
                return row;
        return nullptr;
    }
    QQuickItem *content() { return m_window->property("content").value<QQuickItem *>(); }
    QString panelName() {
        QQuickItem *item = content();
        return item ? item->objectName() : QString();
    }
    // Where the item's centre is once the layout has stopped moving it; the item is found
    // again at each look (blocks are rebuilt as the room reports its participants). Null when
    // it is gone.
    static QPointer<QQuickItem> settled(const std::function<QQuickItem *()> &find, QPoint &centre) {
        // A start value off the scene keeps the first look from passing as settled. With centres
        // (100,40), (100,64), (100,64), the third look returns, after two waits.
        QPoint last(-1, -1);
        QPointer<QQuickItem> item;
        for (int i = 0; i < 50; ++i) {
            item = find();
            if (!item)
                return nullptr;
            // Rounding to whole pixels lets movements of a fraction of a pixel count as standing
            // still.
            centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
            if (centre == last)
                return item;
            last = centre;
            QTest::qWait(60);
        }
        // After 50 looks of 60 ms, about 3 seconds, an item that is still moving is returned with
        // its last known centre instead of being reported as gone.
        return item;
    }
    void clickAt(const std::function<QQuickItem *()> &find) {
        // The finder runs anew on each try, so the item may still be missing or disabled when the
        // call is made. A disabled item would not react to the click.
        QTRY_VERIFY(find() && find()->isVisible() && find()->isEnabled());
        QPoint centre;
        QPointer<QQuickItem> item = settled(find, centre);
        QVERIFY(item);
        // The event goes to a position, not to the item: whatever lies on top at that point
        // receives it. Taking the window from the item lets the same code serve the panel's host
        // and the main window.
        QTest::mouseClick(item->window(), Qt::LeftButton, {}, centre);
    }
    void click(QQuickItem *target) {
        QVERIFY(target);
        // The guard turns null if the item is destroyed while the layout settles, so the click
        // fails a check instead of touching a deleted object. Unlike clickShown(), this does not
        // move on to a rebuilt item of the same name.
        QPointer<QQuickItem> guarded(target);
        clickAt([guarded] { return guarded.data(); });
    }
    // The shown item of that name, found again until it has settled.
    void clickShown(const QString &name) {
        clickAt([this, name] { return shown(name); });
    }
    void doubleClick(QQuickItem *target) {
        QVERIFY(target);
        QPointer<QQuickItem> guarded(target);
        QTRY_VERIFY(guarded && guarded->isVisible() && guarded->isEnabled());
        QPoint centre;
        QVERIFY(settled([guarded] { return guarded.data(); }, centre));
        QTest::mouseClick(guarded->window(), Qt::LeftButton, {}, centre);
        // The second click follows after 30 ms at the point measured before the first one. The
        // position is not looked up again, so it lands on whatever is there by then.
        QTest::mouseClick(guarded->window(), Qt::LeftButton, {}, centre, 30);
    }
    // The label button of that objectName: its round button.
    void clickLabelButton(const QString &name) {
        // The label is looked up again at each look as well, so a rebuilt label brings its new
        // button along.
        clickAt([this, name] { return labelButton(name); });
    }
    QQuickItem *labelButton(const QString &name) {
        QQuickItem *label = shown(name);
        return label ? label->property("button").value<QQuickItem *>() : nullptr;
    }
    static QString labelOf(QQuickItem *labelButton) { return labelButton ? labelButton->property("label").toString() : QString(); }
    // The action rows of a group, by their text; hidden ones are left out.
    QStringList entryTexts(const QString &group) {
        QStringList texts;
        QQuickItem *g = shown(group);
        // A group that is not shown gives the same empty list as a group without visible entries.
        if (!g)
            return texts;
        QList<QQuickItem *> entries;
        collect(g, u"actionsGroupEntry"_s, entries);
        for (QQuickItem *entry : entries) {
            if (!entry->isVisible() || entry->height() <= 0)
                continue;
            // The text is searched inside its own entry, which keeps texts and rows paired; an
            // entry without a text item adds nothing.
            QList<QQuickItem *> text;
            collect(entry, u"actionsGroupEntryText"_s, text);
            if (!text.isEmpty())
                texts << text.first()->property("text").toString();
        }
        return texts;
    }
    QQuickItem *entry(const QString &group, const QString &startsWith) {
        QQuickItem *g = shown(group);
        QList<QQuickItem *> entries;
        collect(g, u"actionsGroupEntry"_s, entries);
        for (QQuickItem *e : entries) {
            QList<QQuickItem *> text;
            collect(e, u"actionsGroupEntryText"_s, text);
            // Matching by prefix finds entries whose text ends in something variable. If several
            // entries share the prefix, the first in tree order is returned.
            if (e->isVisible() && !text.isEmpty() && text.first()->property("text").toString().startsWith(startsWith))
                return e;
        }
        return nullptr;
    }
    QVariant evalIn(QObject *object, const QString &expression) {
        // The expression runs in the object's own QML context, so ids visible there, such as
        // loadingPopup or popupLayout, can be used by name. An error is only logged and gives an
        // invalid value; it does not fail the test by itself.
        QQmlExpression e(qmlContext(object), object, expression);
        const QVariant value = e.evaluate();
        if (e.hasError())
            qWarning() << e.error().toString();
        return value;
    }
    static QString accessibleName(QQuickItem *item) {
        if (!qmlContext(item))
            return {};
        // Accessible is an attached property, which property() cannot read by name, hence the
        // expression. Items created without a QML context were already turned away with an empty
        // name.
        QQmlExpression e(qmlContext(item), item, u"Accessible.name"_s);
        const QVariant value = e.evaluate();
        return e.hasError() ? QString() : value.toString();
    }
    QQuickWindow *mainWindow() { return qobject_cast<QQuickWindow *>(m_app->getMainWindow()); }
    // Toasts of a window: {title, description, isSuccess}, oldest first.
    QVariantList toasts(QQuickWindow *window) {
        // The values are copied into plain objects, so the result can still be examined after the
        // toasts themselves have closed.
        return evalIn(window, u"popupLayout.popupList.map(p => ({title: p.title, description: p.description, "
                              u"isSuccess: p.isSuccess}))"_s)
            .toList();
    }
    bool hasToast(QQuickWindow *window, const QString &description, bool success) {
        for (const QVariant &t : toasts(window)) {
            const QVariantMap m = t.toMap();
            // Description and kind must both match exactly; the title is not compared.
            if (m.value(u"description"_s).toString() == description && m.value(u"isSuccess"_s).toBool() == success)
                return true;
        }
        return false;
    }
    void dropToasts() {
        // slice() makes a copy to walk over, because the list itself shrinks while its toasts are
        // being closed.
        for (QQuickWindow *w : {m_window, mainWindow()})
            evalIn(w, u"popupLayout.popupList.slice().forEach(p => p.close())"_s);
        QTRY_VERIFY(toasts(m_window).isEmpty() && toasts(mainWindow()).isEmpty());
    }
    // The open confirmation popup of the window.
    QObject *openConfirmation(QQuickWindow *window) {
        // A popup is an object but not necessarily an item, so the object tree is searched first,
        // by its opened flag. The visual tree is the second attempt, where being visible is
        // enough.
        for (QObject *candidate : window->findChildren<QObject *>(u"confirmationPopup"_s))
            if (candidate->property("opened").toBool())
                return candidate;
        QList<QQuickItem *> all;
        collect(rootOf(window), u"confirmationPopup"_s, all);
        for (QQuickItem *candidate : all)
            if (candidate->isVisible())
                return candidate;
        return nullptr;
    }
    // Answers the open confirmation with its own button; with a title "Cancel" comes first.
    void answer(QQuickWindow *window, bool confirm, QString *text = nullptr, QString *title = nullptr) {
        // Closing may destroy the popup, so it is held by a guarded pointer, and its text and
        // title are read before the click. The last check accepts both a popup that is gone and
        // one that is merely hidden.
        QPointer<QObject> popup;
        QTRY_VERIFY((popup = openConfirmation(window)));
        if (text)
            *text = popup->property("text").toString();
        if (title)
            *title = popup->property("title").toString();
        const bool hasTitle = !popup->property("title").toString().isEmpty();
        // Example with confirm true: a popup with a title gets its second button clicked, one
        // without a title its first. With confirm false it is the other way round.
        const bool first = hasTitle ? !confirm : confirm;
        click(popup->property(first ? "firstButton" : "secondButton").value<QQuickItem *>());
        QTRY_VERIFY(!popup || !popup->property("visible").toBool());
    }
    // The side panel as the conversation view shows it; with a dialog open, the whole window.
    void render(const QString &name, bool wholeWindow = false) {
        const QString dir = QString::fromUtf8(RURU_RENDER_DIR) + u"/chatdetails"_s;
        QDir().mkpath(dir);
        QTest::qWait(250); // a frame for the icons and the layout
        QImage image = m_window->grabWindow();
        if (!wholeWindow) {
            QQuickItem *panel = m_window->property("panelArea").value<QQuickItem *>();
            // The grabbed image is in device pixels, the panel's area in scene units. At a ratio
            // of 2, a panel at (800,0) of 400 by 600 is cut out at (1600,0) with 800 by 1200.
            const QRectF area = panel->mapRectToScene(QRectF(0, 0, panel->width(), panel->height()));
            const qreal ratio = image.devicePixelRatio();
            image = image.copy(QRectF(area.topLeft() * ratio, area.size() * ratio).toRect());
        }
        QVERIFY(!image.isNull());
        QVERIFY(image.save(dir + u"/"_s + name + u".png"_s));
    }

    // --- Rooms
    static std::shared_ptr<tavrel::Address> sdkAddress(const QString &text) { return tavrel::Address::parse(text.toStdString()); }
    // A one-to-one room with the peer; Terminated (read-only) as an earlier session left it.
    QSharedPointer<ChatCore> oneToOne(const QString &peer, bool readOnly = false) {
        const auto room = inSdk([&] {
            auto params = m_core->createConferenceParams(nullptr);
            params->enableChat(true);
            params->enableGroup(false);
            auto made = m_core->createChatRoom(params, {sdkAddress(peer)});
            // The state is set before the ChatCore is created below, so the core meets the room
            // already read-only and not as a change.
            if (made && readOnly)
                tavrel::TestControl::setChatRoomState(made, tavrel::ChatRoom::State::Terminated);
            return made;
        });
        if (!room)
            return nullptr;
        m_rooms << room;
        return inSdk([&] { return ChatCore::create(room); });
    }
    // A group of the simulated server with the participants; ourselves admin.
    QSharedPointer<ChatCore> group(const QString &subject, const QStringList &participants) {
        const auto room = inSdk([&] {
            auto account = m_core->getDefaultAccount();
            auto params = account->getParams()->clone();
            params->setConferenceFactoryAddress(tavrel::Address::parse("sip:factory@example.org"));
            // The parameters in use are changed by cloning them, editing the clone and setting it;
            // editing alone has no effect on the account. The factory address has to be in place
            // before the group room is requested.
            account->setParams(params);
            std::list<std::shared_ptr<tavrel::Address>> addresses;
            for (const QString &p : participants)
                addresses.push_back(sdkAddress(p));
            auto made = ToolModel::createGroupChatRoom(subject, addresses);
            // Group calls are hosted here, without the server.
            auto plain = account->getParams()->clone();
            plain->setConferenceFactoryAddress(nullptr);
            account->setParams(plain);
            return made;
        });
        if (!room)
            return nullptr;
        m_rooms << room;
        const auto chat = inSdk([&] { return ChatCore::create(room); });
        // Creation finishes only after the request returns, and admin rights may arrive
        // separately, so both are awaited for up to 10 seconds. A timeout gives null, which
        // callers have to check, although the room stays in m_rooms.
        if (!QTest::qWaitFor([&] { return chat->getChatRoomState() == TavrelEnums::ChatRoomState::Created && chat->getMeAdmin(); }, 10000))
            return nullptr;
        return chat;
    }
    std::shared_ptr<tavrel::ChatRoom> roomOf(const QSharedPointer<ChatCore> &chat) {
        return chat && chat->getModel() ? chat->getModel()->getMonitor() : nullptr;
    }
    void show(const QSharedPointer<ChatCore> &chat) {
        // A null chat clears the property and returns early, as there is then no panel to wait
        // for. The cast to QObject* matches how the value is handed to QML.
        m_window->setProperty("chat", QVariant::fromValue<QObject *>(chat ? new ChatGui(chat) : nullptr));
        if (!chat)
            return;
        QTRY_COMPARE(panelName(), u"conversationInfos"_s);
        // The room's own reports (its participants joined) come after it is shown.
        waitSdkIdle();
        // A short extra wait lets the items take in what the SDK has just reported, before a test
        // reads or clicks them.
        QTest::qWait(100);
    }
    QStringList sdkParticipants(const QSharedPointer<ChatCore> &chat) {
        // The chat must have a room behind it, as the room is used without a check. The list comes
        // from the SDK and not from the panel's rows, so the two can be compared; display names
        // are left out.
        const auto room = roomOf(chat);
        return inSdk([&] {
            QStringList out;
            for (const auto &p : room->getParticipants())
                out << QString::fromStdString(p->getAddress()->asStringUriOnly());
            return out;
        });
    }
    // Outgoing calls of the core to that user, at any point of their life.
    int callsTo(const QString &user) {
        return inSdk([&] {
            int n = 0;
            // Only the user part of the remote address decides: calls to bob at two different
            // domains count as 2.
            for (const auto &call : m_core->getCalls())
                if (call && call->getRemoteAddress() && call->getRemoteAddress()->getUsername() == user.toStdString())
                    ++n;
            return n;
        });
    }
    void endAll() {
        // Calls are counted both in the SDK and in the application's list, since one can lag
        // behind the other. Both have to reach 0 before the calls window is expected to go; that
        // last wait also runs when there was no call to end.
        if (m_app->getCallList()->rowCount() > 0 || callsNb() > 0) {
            inSdk([&] { m_core->terminateAllCalls(); });
            QTRY_COMPARE_WITH_TIMEOUT(callsNb(), 0, 10000);
            QTRY_COMPARE_WITH_TIMEOUT(m_app->getCallList()->rowCount(), 0, 10000);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->getCallsWindow(), 10000);
        waitSdkIdle();
    }
};
