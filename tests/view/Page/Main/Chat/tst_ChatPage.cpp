// The conversations page in a host window over the signed-in application on the simulated
// network, chat on: the empty state, the list of the conversations the simulated parties
// started, its search and "mark all as read", a new conversation with a stored contact and a
// new group of the simulated server. Driven by objectName; checked by the rooms of the SDK,
// the page shown, the application's current conversation and the window's toasts and popups.
#include "app/App.h"
#include "core/chat/ChatCore.h"
#include "core/chat/ChatGui.h"
#include "core/setting/SettingsCore.h"
#include "model/tool/ToolModel.h"
#include "sdk/Account.h"
#include "sdk/AccountParams.h"
#include "sdk/Address.h"
#include "sdk/ChatRoom.h"
#include "sdk/Friend.h"
#include "sdk/FriendList.h"
#include "sdk/Participant.h"
#include "sdk/TestControl.h"
#include "sdk/Vcard.h"
#include "tests/support/AppOnPrivateBus.h"
#include "tests/support/SignedInAppFixture.h"

#include <QDir>
#include <QImage>
#include <QLoggingCategory>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QtTest>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
const QByteArray Tavrelrc = "[sip]\ndefault_proxy=0\n"
                            "[proxy_0]\nreg_identity=\"Alice Smith\" <sip:alice@example.org>\n"
                            "reg_proxy=sip:example.org;transport=tls\nreg_sendregister=1\n"
                            "[ui]\nrc_version=10\ndisable_chat_feature=0\n";
const QString Factory = u"sip:factory@example.org"_s;
} // namespace

class TestChatPage : public QObject, private SignedInAppFixture {
    Q_OBJECT

    QSharedPointer<App> m_app;
    QQuickWindow *m_window = nullptr;

    // --- Items
    static void collect(QQuickItem *from, const QString &name, QList<QQuickItem *> &out) {
        if (!from)
            return;
        if (from->objectName() == name)
            out << from;
        for (QQuickItem *child : from->childItems())
            collect(child, name, out);
    }
    // Shown items of that name, popups included.
    QList<QQuickItem *> shownAll(const QString &name) {
        QQuickItem *root = m_window->contentItem();
        while (root->parentItem())
            root = root->parentItem();
        QList<QQuickItem *> all;
        collect(root, name, all);
        QList<QQuickItem *> shown;
        for (QQuickItem *item : all) {
            bool visible = item->isVisible() && item->width() > 0 && item->height() > 0;
            if (visible && item->window() != m_window)
                visible = false;
            if (visible)
                shown << item;
        }
        return shown;
    }
    QQuickItem *shown(const QString &name) {
        const auto all = shownAll(name);
        return all.isEmpty() ? nullptr : all.first();
    }
    QQuickItem *page() { return m_window->property("page").value<QQuickItem *>(); }
    QVariant onPage(const QString &script) {
        QQmlExpression expression(qmlContext(page()), page(), script);
        const QVariant result = expression.evaluate();
        if (expression.hasError())
            qWarning().noquote() << expression.error().toString();
        return result;
    }
    QVariant inWindow(const QString &script) {
        QQmlExpression expression(qmlContext(m_window), m_window, script);
        const QVariant result = expression.evaluate();
        if (expression.hasError())
            qWarning().noquote() << expression.error().toString();
        return result;
    }
    QString leftView() { return onPage(u"listStackView.currentItem ? listStackView.currentItem.objectName : \"\""_s).toString(); }
    // The left view once the stack has finished moving to it: a click lands on it then.
    void expectLeftView(const QString &name) {
        QTRY_COMPARE(leftView(), name);
        QTRY_VERIFY(!onPage(u"listStackView.busy"_s).toBool());
    }
    bool showsEmptyState() { return onPage(u"showDefaultItem"_s).toBool(); }
    QQuickItem *chatList() { return onPage(u"chatListItem ? chatListItem.listView : null"_s).value<QQuickItem *>(); }
    int rowCount() {
        QQuickItem *list = chatList();
        return list ? list->property("count").toInt() : -1;
    }
    ChatCore *selected() {
        auto *gui = onPage(u"selectedChatGui"_s).value<ChatGui *>();
        return gui ? gui->getCore() : nullptr;
    }
    ChatCore *shownInView() {
        auto *gui = onPage(u"chatView ? chatView.chat : null"_s).value<ChatGui *>();
        return gui ? gui->getCore() : nullptr;
    }
    // The list's own selection.
    ChatCore *listed() {
        auto *gui = chatList() ? chatList()->property("currentChatGui").value<ChatGui *>() : nullptr;
        return gui ? gui->getCore() : nullptr;
    }
    ChatCore *current() {
        auto *gui = qobject_cast<ChatGui *>(m_app->property("currentChat").value<QObject *>());
        return gui ? gui->getCore() : nullptr;
    }
    // Where the item's centre is once the layout has stopped moving it.
    static QPoint settledCentre(QQuickItem *item) {
        QPoint last(-1, -1);
        for (int i = 0; i < 30; ++i) {
            const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
            if (centre == last)
                return centre;
            last = centre;
            QTest::qWait(50);
        }
        return last;
    }
    void click(QQuickItem *target) {
        QVERIFY(target);
        QPointer<QQuickItem> guarded(target);
        QTRY_VERIFY(guarded && guarded->isVisible() && guarded->isEnabled());
        QTest::mouseClick(m_window, Qt::LeftButton, {}, settledCentre(guarded));
    }
    void clickShown(const QString &name) {
        QTRY_VERIFY2(shown(name), qPrintable(name));
        click(shown(name));
    }
    static ChatCore *chatOfRow(QQuickItem *row) {
        auto *gui = row->property("chat").value<ChatGui *>();
        return gui ? gui->getCore() : nullptr;
    }
    // The conversation row of the party with that user name.
    QQuickItem *chatRow(const QString &user) {
        for (QQuickItem *row : shownAll(u"chatRow"_s))
            if (ChatCore *chat = chatOfRow(row); chat && chat->getParticipantAddress().contains(u":"_s + user + u"@"_s))
                return row;
        return nullptr;
    }
    // The row of the group of that subject.
    QQuickItem *groupRow(const QString &subject) {
        for (QQuickItem *row : shownAll(u"chatRow"_s))
            if (ChatCore *chat = chatOfRow(row); chat && chat->isGroupChat() && chat->getTitle() == subject)
                return row;
        return nullptr;
    }
    QStringList rowTitles() {
        QStringList titles;
        for (QQuickItem *row : shownAll(u"chatRow"_s))
            titles << row->property("title").toString();
        titles.sort();
        return titles;
    }
    // The contact row of the new-conversation form for that contact.
    QQuickItem *contactRow(const QString &name) {
        for (QQuickItem *row : shownAll(u"contactRow"_s))
            for (QQuickItem *up = row; up; up = up->parentItem())
                if (QObject *core = up->property("contactCore").value<QObject *>()) {
                    if (core->property("fullName").toString() == name)
                        return row;
                    break;
                }
        return nullptr;
    }
    // The form's contact list once it has loaded its rows and their pictures.
    void waitContactsLoaded() {
        QTRY_VERIFY(!shown(u"contactsBusyIndicator"_s));
        QTest::qWait(500);
    }
    QStringList contactNames() {
        QStringList names;
        for (QQuickItem *row : shownAll(u"contactRow"_s))
            for (QQuickItem *up = row; up; up = up->parentItem())
                if (QObject *core = up->property("contactCore").value<QObject *>()) {
                    names << core->property("fullName").toString();
                    break;
                }
        return names;
    }
    void typeSearch(const QString &text) {
        QQuickItem *bar = onPage(u"chatListItem.searchBar"_s).value<QQuickItem *>();
        QVERIFY(bar);
        QMetaObject::invokeMethod(bar, "setText", Q_ARG(QString, text));
        QTRY_COMPARE(onPage(u"chatListItem.searchText"_s).toString(), text);
        QTRY_VERIFY(!chatList()->property("loading").toBool());
    }
    QVariantList toasts() {
        return inWindow(u"popupLayout.popupList.map(p => ({title: p.title, description: p.description, "
                        u"isSuccess: p.isSuccess}))"_s)
            .toList();
    }
    bool hasToast(const QString &description, bool success) {
        for (const QVariant &t : toasts()) {
            const QVariantMap m = t.toMap();
            if (m.value(u"description"_s).toString() == description && m.value(u"isSuccess"_s).toBool() == success)
                return true;
        }
        return false;
    }
    void dropToasts() {
        inWindow(u"popupLayout.popupList.slice().forEach(p => p.close())"_s);
        QTRY_VERIFY(toasts().isEmpty());
    }
    // The loading popup exists once first shown.
    bool loadingOpen() { return inWindow(u"!!loadingPopup && loadingPopup.opened"_s).toBool(); }
    void render(const QString &name) {
        const QString dir = QString::fromUtf8(RURU_RENDER_DIR) + u"/chatpage"_s;
        QDir().mkpath(dir);
        QTest::qWait(300); // a frame for the icons and the layout
        const QImage image = m_window->grabWindow();
        QVERIFY(!image.isNull());
        QVERIFY(image.save(dir + u"/"_s + name + u".png"_s));
    }

    // --- The SDK's side
    static std::shared_ptr<tavrel::Address> sdkAddress(const QString &text) { return tavrel::Address::parse(text.toStdString()); }
    // The party writes to the user, which starts (or goes on with) their conversation.
    void say(const QString &user, const QString &text) {
        party(user);
        inSdk([&] { tavrel::TestControl::party(m_core, user.toStdString(), "example.org")->sendMessage("alice", "example.org", text.toStdString()); });
    }
    std::shared_ptr<tavrel::ChatRoom> roomWith(const QString &user) {
        return inSdk([&]() -> std::shared_ptr<tavrel::ChatRoom> {
            for (const auto &room : m_core->getChatRooms())
                if (room->getPeerAddress() && room->getPeerAddress()->getUsername() == user.toStdString() &&
                    !room->hasCapability(int(tavrel::ChatRoom::Capabilities::Conference)))
                    return room;
            return nullptr;
        });
    }
    std::shared_ptr<tavrel::ChatRoom> roomWithSubject(const QString &subject) {
        return inSdk([&]() -> std::shared_ptr<tavrel::ChatRoom> {
            for (const auto &room : m_core->getChatRooms())
                if (room->getSubject() == subject.toStdString())
                    return room;
            return nullptr;
        });
    }
    int roomCount() {
        return inSdk([&] { return int(m_core->getChatRooms().size()); });
    }
    int unread(const std::shared_ptr<tavrel::ChatRoom> &room) {
        return inSdk([&] { return room->getUnreadMessagesCount(); });
    }
    // As the account settings write it: the field, then Save.
    void setConferenceFactory(const QString &address) {
        onPage(u"account.core.conferenceFactoryAddress = \"%1\"; account.core.save()"_s.arg(address));
        waitSdkIdle();
    }
    // The server as the SDK's account knows it, apart from what the page's account shows.
    void setSdkConferenceFactory(const QString &address) {
        inSdk([&] {
            auto account = m_core->getDefaultAccount();
            auto params = account->getParams()->clone();
            params->setConferenceFactoryAddress(address.isEmpty() ? nullptr : sdkAddress(address));
            account->setParams(params);
        });
    }
    bool accountHasFactory() {
        return onPage(u"!!account && account.core.conferenceFactoryAddress !== \"\""_s).toBool();
    }
    // "Mark all as read" from the list's menu, which the entry closes. Conversations are read
    // only while the user can see the window: it is made the active one first.
    void markAllFromTheMenu() {
        QVERIFY(activate());
        clickShown(u"chatListOptionsButton"_s);
        clickShown(u"markAllAsReadButton"_s);
        QTRY_VERIFY(!shown(u"markAllAsReadButton"_s));
        // A conversation asked while the window was not active is read once it is.
        QVERIFY(activate());
    }
    // The new messages' notifications are windows of their own, which may take the activation
    // as they show: asked again until this window keeps it.
    bool activate() {
        for (int i = 0; i < 5; ++i) {
            m_window->requestActivate();
            if (QTest::qWaitForWindowActive(m_window, 2000))
                return true;
        }
        return false;
    }
    // Back to the conversation list with no search in force.
    void backToList() {
        for (int i = 0; i < 3 && leftView() != u"chatListItem"_s; ++i)
            onPage(u"listStackView.pop(null)"_s);
        expectLeftView(u"chatListItem"_s);
        typeSearch(QString());
    }

private slots:
    void initTestCase() {
        startSignedInApp(m_app, u"ruruchatpage"_s, Tavrelrc);
        if (QTest::currentTestFailed())
            return;
        QQmlComponent component(m_app->getEngine(), QUrl(u"qrc:/test/ChatPageTestWindow.qml"_s));
        m_window = qobject_cast<QQuickWindow *>(component.create());
        QVERIFY2(m_window, qPrintable(component.errorString()));
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        m_window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
    }
    void cleanupTestCase() {
        delete m_window;
        stopCoreModel();
    }
    void init() {
        QLoggingCategory::setFilterRules(u"*.debug=false\n*.info=false"_s);
        m_app->getSettings()->setPrivacyMode(false);
    }
    void cleanup() {
        if (m_window) {
            inWindow(u"closeLoadingPopup()"_s);
            dropToasts();
        }
    }

    // No conversation yet: the empty state with its button, no search bar, the list's own
    // empty text; the button opens the new-conversation form, whose Back returns.
    void emptyPage() {
        QCOMPARE(roomCount(), 0);
        QTRY_VERIFY(showsEmptyState());
        QVERIFY(shown(u"emptyState"_s));
        QCOMPARE(shown(u"emptyListText"_s)->property("text").toString(), u"No conversation"_s);
        QCOMPARE(shown(u"noItemButton"_s)->property("text").toString(), u"New conversation"_s);
        QVERIFY(!shown(u"chatSearchBar"_s));
        QCOMPARE(shown(u"chatListEmptyText"_s)->property("text").toString(), u"No conversation in history"_s);
        QCOMPARE(shown(u"chatListTitle"_s)->property("text").toString(), u"Conversations"_s);
        render(u"page-empty"_s);

        storeContact(u"Erin Ellis"_s, u"sip:erin@example.org"_s);
        storeContact(u"Finn Ford"_s, u"sip:finn@example.org"_s);
        clickShown(u"noItemButton"_s);
        expectLeftView(u"newChatItem"_s);
        QCOMPARE(shown(u"newChatTitle"_s)->property("text").toString(), u"New conversation"_s);
        // No conference server on the account: no group to start.
        QVERIFY(!accountHasFactory());
        QVERIFY(!shown(u"startGroupButton"_s));
        QTRY_VERIFY(contactRow(u"Erin Ellis"_s) && contactRow(u"Finn Ford"_s));
        waitContactsLoaded();
        render(u"new-conversation"_s);
        // The empty-state button again keeps the one form.
        onPage(u"goToNewChat()"_s);
        QCOMPARE(onPage(u"listStackView.depth"_s).toInt(), 2);
        clickShown(u"newChatBackButton"_s);
        expectLeftView(u"chatListItem"_s);
        QVERIFY(showsEmptyState());
    }

    // Conversations the parties started are listed; a click shows one on the right and makes
    // it the application's current conversation while the page is shown.
    void listAndSelection() {
        storeContact(u"Bob Baker"_s, u"sip:bob@example.org"_s);
        storeContact(u"Carol Cole"_s, u"sip:carol@example.org"_s);
        storeContact(u"Dave Dunn"_s, u"sip:dave@example.org"_s);
        say(u"bob"_s, u"Hello from Bob"_s);
        say(u"carol"_s, u"Carol here"_s);
        say(u"dave"_s, u"Dave calling back"_s);
        QTRY_COMPARE(rowCount(), 3);
        QTRY_VERIFY(!showsEmptyState());
        QVERIFY(shown(u"chatSearchBar"_s));
        QVERIFY(!shown(u"chatListEmptyText"_s));
        QVERIFY(!selected());
        // Listed but none chosen: the right side shows no conversation.
        QVERIFY(!shown(u"chatPageChatView"_s));

        QTRY_VERIFY(chatRow(u"carol"_s));
        click(chatRow(u"carol"_s));
        QTRY_VERIFY(selected());
        QVERIFY(selected()->getParticipantAddress().contains(u"carol@"_s));
        QCOMPARE(shownInView(), selected());
        QCOMPARE(current(), selected());
        QVERIFY(shown(u"chatPageChatView"_s));
        render(u"page-filled"_s);

        // Hidden, nothing is current; shown again, the selection is.
        page()->setVisible(false);
        QTRY_VERIFY(!current());
        page()->setVisible(true);
        QTRY_COMPARE(current(), selected());

        // A change of account empties the view until another conversation is chosen.
        QMetaObject::invokeMethod(m_app.data(), "defaultAccountChanged");
        QTRY_VERIFY(!shownInView());
        QTRY_VERIFY(chatRow(u"bob"_s));
        click(chatRow(u"bob"_s));
        QTRY_VERIFY(shownInView() && shownInView()->getParticipantAddress().contains(u"bob@"_s));
    }

    // The search filters the rows; nothing found says so, and the empty state stays away.
    void search_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("one match") << u"car"_s << QStringList{u"Carol Cole"_s};
        QTest::newRow("no match") << u"zed"_s << QStringList{};
        QTest::newRow("cleared") << QString() << QStringList{u"Bob Baker"_s, u"Carol Cole"_s, u"Dave Dunn"_s};
    }
    void search() {
        QFETCH(QString, text);
        QFETCH(QStringList, titles);
        typeSearch(text);
        QTRY_COMPARE(rowCount(), int(titles.size()));
        QTRY_COMPARE(rowTitles(), titles);
        QVERIFY(!showsEmptyState());
        QVERIFY(shown(u"chatSearchBar"_s));
        QQuickItem *empty = shown(u"chatListEmptyText"_s);
        QCOMPARE(empty != nullptr, titles.isEmpty());
        if (empty)
            QCOMPARE(empty->property("text").toString(), u"No result…"_s);
    }

    // "Mark all as read" marks what the search leaves listed, and then everything.
    void markAllAsRead() {
        say(u"bob"_s, u"Still there?"_s);
        say(u"carol"_s, u"Ping"_s);
        say(u"dave"_s, u"Ping again"_s);
        const auto bob = roomWith(u"bob"_s), carol = roomWith(u"carol"_s), dave = roomWith(u"dave"_s);
        QVERIFY(bob && carol && dave);
        QTRY_VERIFY(unread(carol) > 0 && unread(dave) > 0);
        typeSearch(u"car"_s);
        QTRY_COMPARE(rowCount(), 1);
        markAllFromTheMenu();
        QTRY_COMPARE(unread(carol), 0);
        waitSdkIdle();
        QVERIFY(unread(dave) > 0);

        typeSearch(QString());
        QTRY_COMPARE(rowCount(), 3);
        markAllFromTheMenu();
        QTRY_COMPARE(unread(dave), 0);
        QTRY_COMPARE(unread(bob), 0);
    }

    // A contact of the form opens its conversation: made at the SDK when there was none,
    // the existing one otherwise; either way the list comes back with it selected.
    void newConversationWithContact_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("existing");
        QTest::newRow("new") << u"Erin Ellis"_s << u"erin"_s << false;
        QTest::newRow("again") << u"Erin Ellis"_s << u"erin"_s << true;
        QTest::newRow("one the party started") << u"Carol Cole"_s << u"carol"_s << true;
    }
    void newConversationWithContact() {
        QFETCH(QString, name);
        QFETCH(QString, user);
        QFETCH(bool, existing);
        backToList();
        QCOMPARE(roomWith(user) != nullptr, existing);
        const int rooms = roomCount();
        clickShown(u"newChatButton"_s);
        expectLeftView(u"newChatItem"_s);
        QTRY_VERIFY2(contactRow(name), qPrintable(contactNames().join(u", "_s)));
        click(contactRow(name));
        expectLeftView(u"chatListItem"_s);
        QTRY_VERIFY(selected() && selected()->getParticipantAddress().contains(user + u"@"_s));
        QCOMPARE(shownInView(), selected());
        QVERIFY(roomWith(user));
        QCOMPARE(roomCount(), existing ? rooms : rooms + 1);
        QTRY_COMPARE(listed(), selected());
        QVERIFY(!loadingOpen());
        QVERIFY(toasts().isEmpty());
    }

    // A one-to-one conversation the SDK refuses to make (the account requires encrypted
    // messages, which a party of another domain cannot have) is told on the call window,
    // opened for the purpose: "Failed to create 1-1 conversation with <address> !" as an
    // error. No room is made, and no toast lands in the window of the conversations.
    void conversationRefused() {
        backToList();
        storeContact(u"Gil Gray"_s, u"sip:gil@elsewhere.test"_s);
        const auto secure = [&](bool mandatory) {
            inSdk([&] {
                auto account = m_core->getDefaultAccount();
                auto params = account->getParams()->clone();
                params->setInstantMessagingEncryptionMandatory(mandatory);
                account->setParams(params);
            });
        };
        secure(true);
        auto restore = qScopeGuard([&] {
            secure(false);
            if (m_app->getCallsWindow())
                m_app->closeCallsWindow();
        });
        const int rooms = roomCount();
        QVERIFY(!m_app->getCallsWindow());
        clickShown(u"newChatButton"_s);
        expectLeftView(u"newChatItem"_s);
        QTRY_VERIFY2(contactRow(u"Gil Gray"_s), qPrintable(contactNames().join(u", "_s)));
        click(contactRow(u"Gil Gray"_s));

        QTRY_VERIFY(m_app->getCallsWindow());
        QObject *callsWindow = m_app->getCallsWindow();
        const auto callsToasts = [&] {
            QQmlExpression expression(qmlContext(callsWindow), callsWindow,
                                      u"popupLayout.popupList.map(p => ({title: p.title, description: p.description, "
                                      u"isSuccess: p.isSuccess}))"_s);
            return expression.evaluate().toList();
        };
        QTRY_COMPARE(callsToasts().size(), 1);
        const QVariantMap popup = callsToasts().first().toMap();
        QCOMPARE(popup.value(u"title"_s).toString(), u"Error"_s);
        QCOMPARE(popup.value(u"description"_s).toString(), u"Failed to create 1-1 conversation with sip:gil@elsewhere.test !"_s);
        QCOMPARE(popup.value(u"isSuccess"_s).toBool(), false);
        waitSdkIdle();
        QCOMPARE(roomCount(), rooms);
        QVERIFY(!roomWith(u"gil"_s));
        QVERIFY(toasts().isEmpty());
    }

    // The group form: its button needs a conference server; each missing input is told and
    // nothing is made; a complete one makes the group at the server, waits and selects it. A
    // group the back end refuses at once (the account's server gone since the form opened) ends
    // the wait with an error, keeps no room, and leaves the form as it was for another try.
    void newGroup_data() {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QStringList>("participants");
        QTest::addColumn<QString>("nameError");
        QTest::addColumn<QStringList>("errorToasts");
        QTest::addColumn<bool>("refusedAtOnce");
        const QString noName = u"A name must be set for the group"_s;
        const QString noOne = u"Please select at least one participant"_s;
        const QStringList two{u"sip:finn@example.org"_s, u"sip:erin@example.org"_s};
        QTest::newRow("no name") << QString() << QStringList{u"sip:finn@example.org"_s} << noName << QStringList{} << false;
        QTest::newRow("no participant") << u"Night shift"_s << QStringList{} << QString() << QStringList{noOne} << false;
        QTest::newRow("neither") << QString() << QStringList{} << noName << QStringList{noOne} << false;
        QTest::newRow("refused at once") << u"Day shift"_s << two << QString() << QStringList{u"Chat room creation failed !"_s} << true;
        QTest::newRow("complete") << u"Night shift"_s << two << QString() << QStringList{} << false;
    }
    void newGroup() {
        QFETCH(QString, subject);
        QFETCH(QStringList, participants);
        QFETCH(QString, nameError);
        QFETCH(QStringList, errorToasts);
        QFETCH(bool, refusedAtOnce);
        setConferenceFactory(Factory);
        QTRY_VERIFY(accountHasFactory());
        backToList();
        clickShown(u"newChatButton"_s);
        expectLeftView(u"newChatItem"_s);
        QTRY_VERIFY(shown(u"startGroupButton"_s));
        if (QByteArray(QTest::currentDataTag()) == "no name") {
            waitContactsLoaded();
            render(u"new-conversation-group-button"_s);
        }
        clickShown(u"startGroupButton"_s);
        expectLeftView(u"groupChatItem"_s);
        onPage(u"listStackView.currentItem.groupName.text = %1"_s.arg(subject.isEmpty() ? u"\"\""_s : u"\"%1\""_s.arg(subject)));
        QStringList quoted;
        for (const QString &p : participants)
            quoted << u"\"%1\""_s.arg(p);
        onPage(u"listStackView.currentItem.addParticipantsLayout.selectedParticipants = [%1]"_s.arg(quoted.join(u',')));
        if (!participants.isEmpty() && subject == u"Night shift"_s)
            render(u"new-group"_s);
        const int rooms = roomCount();
        if (refusedAtOnce)
            setSdkConferenceFactory(QString());
        // The create button of an empty selection is disabled: the form is asked directly then.
        if (participants.isEmpty())
            onPage(u"listStackView.currentItem.groupCreationRequested()"_s);
        else
            clickShown(u"groupFormCreateButton"_s);

        const bool complete = nameError.isEmpty() && errorToasts.isEmpty();
        if (!complete) {
            for (const QString &toast : errorToasts)
                QTRY_VERIFY2(hasToast(toast, false), qPrintable(toast));
            QCOMPARE(onPage(u"listStackView.currentItem.groupNameItem.errorMessage"_s).toString(), nameError);
            waitSdkIdle();
            QCOMPARE(roomCount(), rooms);
            QCOMPARE(leftView(), u"groupChatItem"_s);
            QTRY_VERIFY(!loadingOpen());
            if (!refusedAtOnce)
                return;
            render(u"new-group-refused"_s);
            // The form as it was: the same inputs, and the next try, once the server is back,
            // makes the group.
            QCOMPARE(onPage(u"listStackView.currentItem.groupName.text"_s).toString(), subject);
            QCOMPARE(onPage(u"listStackView.currentItem.addParticipantsLayout.selectedParticipantsCount"_s).toInt(),
                     int(participants.size()));
            QVERIFY(!roomWithSubject(subject));
            dropToasts();
            setSdkConferenceFactory(Factory);
            clickShown(u"groupFormCreateButton"_s);
        }
        std::shared_ptr<tavrel::ChatRoom> room;
        QTRY_VERIFY((room = roomWithSubject(subject)));
        QStringList members = inSdk([&] {
            QStringList out;
            for (const auto &p : room->getParticipants())
                out << QString::fromStdString(p->getAddress()->asStringUriOnly());
            return out;
        });
        members.sort();
        QCOMPARE(members, (QStringList{u"sip:erin@example.org"_s, u"sip:finn@example.org"_s}));
        const auto describe = [&] {
            return u"selected %1, left %2, waiting %3, form's conversation %4"_s.arg(selected() ? selected()->getTitle() : u"none"_s, leftView())
                .arg(loadingOpen())
                .arg(onPage(u"listStackView.currentItem.groupChat ? listStackView.currentItem.groupChat.core.title + ' ' + listStackView.currentItem.groupChat.core.state : 'none'"_s).toString());
        };
        QTRY_VERIFY2(selected() && selected()->getTitle() == subject, qPrintable(describe()));
        expectLeftView(u"chatListItem"_s);
        QTRY_VERIFY(!loadingOpen());
        QCOMPARE(shownInView(), selected());
        QVERIFY(!hasToast(u"Creation failed"_s, false));
    }

    // Privacy mode: the numbers that name conversations are masked in the rows and in what
    // they read aloud; a group's subject shows as it is.
    void privacy() {
        say(u"0612345678"_s, u"Call me back"_s);
        backToList();
        // The number in clear, whatever its layout: its digits in a row.
        const auto inClear = [](const QString &text) {
            QString digits;
            std::copy_if(text.begin(), text.end(), std::back_inserter(digits), [](QChar c) { return c.isDigit(); });
            return digits.contains(u"612345"_s);
        };
        QTRY_VERIFY(chatRow(u"0612345678"_s));
        QVERIFY(inClear(chatRow(u"0612345678"_s)->property("title").toString()));
        m_app->getSettings()->setPrivacyMode(true);
        QTRY_VERIFY(!inClear(chatRow(u"0612345678"_s)->property("title").toString()));
        QVERIFY(chatRow(u"0612345678"_s)->property("title").toString().endsWith(u"678"_s));
        for (QQuickItem *row : shownAll(u"chatRow"_s)) {
            const QString title = row->property("title").toString();
            QVERIFY2(!inClear(title), qPrintable(title));
            QList<QQuickItem *> areas;
            collect(row, u"chatRowArea"_s, areas);
            for (QQuickItem *area : areas) {
                QQmlExpression e(qmlContext(area), area, u"Accessible.name"_s);
                const QString name = e.evaluate().toString();
                QVERIFY2(!inClear(name), qPrintable(name));
            }
        }
        // A group's subject is no number: it shows as it is.
        QVERIFY(groupRow(u"Night shift"_s));
        QCOMPARE(groupRow(u"Night shift"_s)->property("title").toString(), u"Night shift"_s);
        render(u"page-privacy"_s);
    }
};

int main(int argc, char *argv[]) {
    return runWithAppOnPrivateBus<TestChatPage>(argc, argv);
}

#include "tst_ChatPage.moc"
