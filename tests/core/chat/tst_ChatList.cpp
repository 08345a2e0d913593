// Conversations on the GUI side over the real core owner and the simulated network: the list's
// admission of rooms with activity, its reloads, the proxy's order, a conversation's events
// (one insertion per received batch, deletion announced first) and look-ups from the SDK thread.
#include "app/App.h"
#include "core/chat/ChatCore.h"
#include "core/chat/ChatGui.h"
#include "core/chat/ChatList.h"
#include "core/chat/ChatProxy.h"
#include "core/chat/message/ChatMessageContentCore.h"
#include "model/chat/ChatModel.h"
#include "model/core/CoreModel.h"
#include "model/tool/ToolModel.h"
#include "tests/support/AppProgram.h"
#include "tests/support/CoreModelFixture.h"
#include "tests/support/CrossThreadSpy.h"
#include "tool/Utils.h"

#include "sdk/ChatRoom.h"
#include "sdk/ConferenceParams.h"
#include "sdk/Content.h"
#include "sdk/Friend.h"
#include "sdk/FriendList.h"
#include "sdk/TestControl.h"

#include <QAbstractItemModelTester>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QWindow>
#include <QtTest>

#include <atomic>

using namespace Qt::StringLiterals;

// Stands in for the main window's QML: records the conversations it is asked to open.
// Notes the conversation of each handle it is asked to open, and lets the handle go as the QML
// engine would.
class ChatOpeningWindow : public QObject {
    Q_OBJECT
public:
    QList<ChatCore *> opened;
    Q_INVOKABLE void openChat(const QVariant &chat) {
        auto *gui = qobject_cast<ChatGui *>(chat.value<QObject *>());
        opened << (gui ? gui->getCore() : nullptr);
        delete gui;
    }
};

class TestChatList : public QObject, private CoreModelFixture {
    Q_OBJECT

    void say(const std::string &user, const std::string &text) {
        inSdk([&] { tavrel::TestControl::party(m_core, user, "example.com")->sendMessage("alice", "example.com", text); });
    }
    QStringList titles(const QAbstractItemModel &model) const {
        QStringList out;
        for (int row = 0; row < model.rowCount(); ++row) {
            auto *chat = model.data(model.index(row, 0), 0).value<ChatGui *>();
            out << (chat && chat->getCore() ? chat->getCore()->getChatRoomAddress() : u"?"_s);
            delete chat;
        }
        return out;
    }
    void dropRooms() {
        inSdk([&] {
            for (const auto &room : m_core->getChatRooms())
                m_core->deleteChatRoom(room);
        });
        waitSdkIdle();
    }

private slots:
    void initTestCase() {
        QVERIFY(startCoreModel(u"ruruchatlist"_s, "[proxy_0]\nreg_identity=sip:alice@example.com\n"
                                                  "reg_proxy=sip:example.com;transport=tls\nreg_sendregister=1\n"
                                                  "[ui]\nrc_version=10\ndisable_chat_feature=0\n"));
        QTRY_COMPARE(defaultAccountState(), tavrel::RegistrationState::Ok);
    }
    void cleanupTestCase() { stopCoreModel(); }
    void cleanup() {
        dropRooms();
        waitSdkIdle();
    }

    // Rooms join as their first message arrives; the proxy puts the latest activity first,
    // keeps the list's order while a search text is set, and the search reaches the SDK's filter.
    void admissionAndOrder() {
        ChatProxy proxy;
        QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Warning);
        QTRY_COMPARE(proxy.rowCount(), 0);
        say("carol", "one");
        QTRY_COMPARE(proxy.rowCount(), 1);
        QTest::qWait(1100); // last-update times are whole seconds
        say("bob", "two");
        QTRY_COMPARE(proxy.rowCount(), 2);
        QTRY_COMPARE(titles(proxy), (QStringList{u"sip:bob@example.com"_s, u"sip:carol@example.com"_s}));
        QTest::qWait(1100);
        say("carol", "three");
        QTRY_COMPARE(titles(proxy), (QStringList{u"sip:carol@example.com"_s, u"sip:bob@example.com"_s}));
        proxy.setFilterText(u"bob"_s);
        QTRY_COMPARE(titles(proxy), (QStringList{u"sip:bob@example.com"_s}));
        proxy.setFilterText(QString());
        QTRY_COMPARE(proxy.rowCount(), 2);
        // A handle of a listed room is found; adding it again adds nothing.
        auto *first = proxy.data(proxy.index(0, 0), 0).value<ChatGui *>();
        QVERIFY(first);
        QCOMPARE(proxy.findChatIndex(first), 0);
        QSignalSpy added(&proxy, &ChatProxy::chatAdded);
        QVERIFY(!proxy.addChatInList(first));
        QVERIFY(!proxy.addChatInList(nullptr));
        QCOMPARE(added.count(), 0);
        delete first;
    }

    // Asks made during a reload give exactly one more reload, once the first is applied.
    void reloadDuringReload() {
        auto list = ChatList::create();
        QSignalSpy resets(list.data(), &QAbstractItemModel::modelReset);
        emit list->lUpdate();
        emit list->lUpdate();
        emit list->lUpdate();
        QTRY_COMPARE(resets.count(), 2);
        waitSdkIdle();
        QTest::qWait(100);
        QCOMPARE(resets.count(), 2);
    }

    // A received batch is one insertion and one refresh; a deleted room says so before its state
    // changes, and leaves the list.
    void eventsOfAConversation() {
        auto list = ChatList::create();
        say("dave", "hello");
        QTRY_COMPARE(list->rowCount(), 1);
        const auto chat = list->getSharedList<ChatCore>().front();
        QCOMPARE(chat->getLastMessageText(), u"hello"_s);
        QCOMPARE(chat->getUnreadMessagesCount(), 1);
        QSignalSpy inserted(chat.data(), &ChatCore::eventsInserted);
        say("dave", "again");
        QTRY_COMPARE(inserted.count(), 1);
        QCOMPARE(inserted.at(0).at(0).value<QList<QSharedPointer<EventLogCore>>>().size(), 1);
        QTRY_COMPARE(chat->getLastMessageText(), u"again"_s);
        QTRY_COMPARE(chat->getUnreadMessagesCount(), 2);
        QStringList order;
        connect(chat.data(), &ChatCore::deleted, this, [&]() { order << u"deleted:"_s + QString::number(int(chat->getChatRoomState())); });
        connect(chat.data(), &ChatCore::chatRoomStateChanged, this, [&]() { order << u"state:"_s + QString::number(int(chat->getChatRoomState())); });
        emit chat->lDelete();
        QTRY_COMPARE(list->rowCount(), 0);
        QTRY_COMPARE(order, (QStringList{u"deleted:3"_s, u"state:8"_s}));
        disconnect(chat.data(), nullptr, this, nullptr);
    }


    // One-to-one parameters of an ordinary account: chat on, no group, no media, basic backend
    // without encryption; a found room left CreationFailed is deleted and made again.
    void roomParametersAndLookUps() {
        inSdk([&] {
            const auto params = ToolModel::getChatRoomParams(nullptr, tavrel::Address::parse("sip:fay@example.com"));
            QVERIFY(params);
            QVERIFY(params->chatEnabled());
            QVERIFY(!params->isGroupEnabled());
            QVERIFY(!params->audioEnabled() && !params->videoEnabled());
            QCOMPARE(params->getSubject(), std::string("Dummy subject"));
            QCOMPARE(params->getChatParams()->getBackend(), tavrel::ChatParams::Backend::Basic);
            QCOMPARE(params->getSecurityLevel(), tavrel::Conference::SecurityLevel::None);
            QCOMPARE(params->getChatParams()->getEphemeralLifetime(), 0L);
            QVERIFY(!ToolModel::isEndToEndEncryptedChatAvailable());
            QVERIFY(!ToolModel::lookupChatForAddress(tavrel::Address::parse("sip:fay@example.com")));
            const auto made = ToolModel::createChatForAddress(tavrel::Address::parse("sip:fay@example.com"));
            QVERIFY(made);
            QCOMPARE(CoreModel::getInstance()->lastCreatedChatRoom, made);
            QCOMPARE(ToolModel::lookupChatForAddress(tavrel::Address::parse("sip:fay@example.com")), made);
            tavrel::TestControl::injectChatRoomStateChanged(m_core, made, tavrel::ChatRoom::State::CreationFailed);
            m_core->iterate();
            QVERIFY(!ToolModel::lookupChatForAddress(tavrel::Address::parse("sip:fay@example.com")));
            const auto again = ToolModel::createChatForAddress(tavrel::Address::parse("sip:fay@example.com"));
            QVERIFY(again && again != made);
            QCOMPARE(again->getState(), tavrel::ChatRoom::State::Created);
        });
    }

    // A group conversation: made on the simulated server, its subject, participants, admins and
    // leaving followed on the GUI side; without a conference server it fails.
    void groupConversation() {
        const auto room = inSdk([&] {
            auto account = m_core->getDefaultAccount();
            auto params = account->getParams()->clone();
            params->setConferenceFactoryAddress(tavrel::Address::parse("sip:factory@example.com"));
            account->setParams(params);
            return ToolModel::createGroupChatRoom(u"Team"_s, {tavrel::Address::parse("sip:gus@example.com"),
                                                              tavrel::Address::parse("sip:hal@example.com")});
        });
        QVERIFY(room);
        const auto chat = inSdk([&] { return ChatCore::create(room); });
        QVERIFY(chat->isGroupChat());
        QCOMPARE(chat->getTitle(), u"Team"_s);
        QTRY_COMPARE(chat->getChatRoomState(), TavrelEnums::ChatRoomState::Created);
        QTRY_VERIFY(chat->getMeAdmin());
        QCOMPARE(chat->getParticipants().size(), 3); // the two and ourselves, last
        QVERIFY(chat->getParticipants().last()->isMe());
        emit chat->lSetSubject(u"Team two"_s);
        QTRY_COMPARE(chat->getTitle(), u"Team two"_s);
        QSignalSpy changed(chat.data(), &ChatCore::participantAddressesChanged);
        chat->setProperty("participantsAddresses", QStringList{u"sip:gus@example.com"_s, u"sip:ivy@example.com"_s});
        QTRY_COMPARE(changed.count(), 1);
        QVERIFY(changed.at(0).at(0).toBool());
        QTRY_COMPARE(chat->getParticipantsAddresses(),
                     (QStringList{u"sip:gus@example.com"_s, u"sip:ivy@example.com"_s, u"sip:alice@example.com"_s}));
        emit chat->lToggleParticipantAdminStatus(u"sip:gus@example.com"_s);
        QTRY_VERIFY(chat->getParticipants().first()->isAdmin());
        emit chat->lLeave();
        QTRY_VERIFY(chat->getIsReadOnly());
        QCOMPARE(chat->getChatRoomState(), TavrelEnums::ChatRoomState::Terminated);

        const auto failed = inSdk([&] {
            auto account = m_core->getDefaultAccount();
            auto params = account->getParams()->clone();
            params->setConferenceFactoryAddress(nullptr);
            account->setParams(params);
            return ToolModel::createGroupChatRoom(u"Nobody"_s, {tavrel::Address::parse("sip:gus@example.com")});
        });
        QVERIFY(failed);
        QCOMPARE(inSdk([&] { return failed->getState(); }), tavrel::ChatRoom::State::CreationFailed);
    }

    // A conversation is secured when every participant, ourselves included, is end-to-end
    // encrypted and verified (the level each takes from its contact); one participant less
    // trusted, or without a contact, leaves it unsecured.
    void securedWhenEveryParticipantIsVerified_data() {
        QTest::addColumn<int>("halLevel");
        QTest::addColumn<bool>("meVerified");
        QTest::addColumn<bool>("secured");
        using L = tavrel::SecurityLevel;
        QTest::newRow("everyone verified") << int(L::EndToEndEncryptedAndVerified) << true << true;
        QTest::newRow("one encrypted, not verified") << int(L::EndToEndEncrypted) << true << false;
        QTest::newRow("one unsafe") << int(L::Unsafe) << true << false;
        QTest::newRow("ourselves not verified") << int(L::EndToEndEncryptedAndVerified) << false << false;
    }
    void securedWhenEveryParticipantIsVerified() {
        QFETCH(int, halLevel);
        QFETCH(bool, meVerified);
        QFETCH(bool, secured);
        const auto contacts = inSdk([&] {
            std::list<std::shared_ptr<tavrel::Friend>> made;
            const auto list = ToolModel::getAppFriendList();
            for (const auto &[uri, level] :
                 {std::pair{"sip:gus@example.com", tavrel::SecurityLevel::EndToEndEncryptedAndVerified},
                  std::pair{"sip:hal@example.com", tavrel::SecurityLevel(halLevel)},
                  std::pair{"sip:alice@example.com", meVerified ? tavrel::SecurityLevel::EndToEndEncryptedAndVerified
                                                                : tavrel::SecurityLevel::EndToEndEncrypted}}) {
                // The contact the participant finds (one left by an earlier row is reused).
                const auto address = m_core->interpretUrl(uri, false);
                auto contact = ToolModel::findFriendByAddress(address);
                if (!contact) {
                    contact = tavrel::Friend::create();
                    contact->setName(uri);
                    contact->addAddress(address);
                    list->addFriend(contact);
                }
                tavrel::TestControl::setFriendSecurityLevel(contact, address, level);
                made.push_back(contact);
            }
            return made;
        });
        const auto cleanup = qScopeGuard([&] {
            inSdk([&] {
                for (const auto &contact : contacts)
                    contact->remove();
            });
        });
        const auto room = inSdk([&] {
            auto account = m_core->getDefaultAccount();
            auto params = account->getParams()->clone();
            params->setConferenceFactoryAddress(tavrel::Address::parse("sip:factory@example.com"));
            account->setParams(params);
            return ToolModel::createGroupChatRoom(u"Secure"_s, {tavrel::Address::parse("sip:gus@example.com"),
                                                                tavrel::Address::parse("sip:hal@example.com")});
        });
        QVERIFY(room);
        const auto chat = inSdk([&] { return ChatCore::create(room); });
        QCOMPARE(chat->getParticipants().size(), 3);
        QCOMPARE(chat->isSecured(), secured);
        QCOMPARE(chat->property("isSecured").toBool(), secured);
    }

    // The conversation's file list reaches QML as handles of its contents, replaced with it.
    void fileListSeenFromQml() {
        const auto room = inSdk([&] {
            return ToolModel::createChatForAddress(tavrel::Address::parse("sip:ivy@example.com"));
        });
        QVERIFY(room);
        const auto chat = inSdk([&] { return ChatCore::create(room); });
        QVERIFY(chat->property("fileList").toList().isEmpty());
        const auto files = inSdk([&] {
            QList<QSharedPointer<ChatMessageContentCore>> made;
            for (const char *name : {"plan.pdf", "notes.txt"}) {
                auto content = std::make_shared<tavrel::Content>(std::string("/tmp/") + name);
                content->setName(name);
                made << ChatMessageContentCore::create(content, nullptr);
            }
            return made;
        });
        QSignalSpy changed(chat.data(), &ChatCore::fileListChanged);
        chat->resetFileList(files);
        QCOMPARE(changed.count(), 1);
        QStringList names;
        for (const QVariant &handle : chat->property("fileList").toList()) {
            QObject *gui = handle.value<QObject *>();
            QObject *core = gui ? gui->property("core").value<QObject *>() : nullptr;
            names << (core ? core->property("name").toString() : u"?"_s);
        }
        QCOMPARE(names, (QStringList{u"plan.pdf"_s, u"notes.txt"_s}));
        chat->resetFileList({});
        QVERIFY(chat->property("fileList").toList().isEmpty());
    }

    // The room is marked read only while the application's last active window is active: asks
    // made while it is away (or without one) mark nothing, several of them end in one mark once
    // it is activated, and a deactivation marks nothing.
    void markAsReadWaitsForAnActiveWindow() {
        QWindow main;
        QWindow other;
        main.show();
        other.show();
        other.requestActivate();
        QTRY_VERIFY(other.isActive());
        auto list = ChatList::create();
        say("gwen", "unseen");
        QTRY_COMPARE(list->rowCount(), 1);
        const auto chat = list->getSharedList<ChatCore>().front();
        QTRY_COMPARE(chat->getUnreadMessagesCount(), 1);
        const auto room = chat->getModel()->getMonitor();
        auto sdkUnread = [&] { return inSdk([&] { return room->getUnreadMessagesCount(); }); };
        CrossThreadSpy marks(chat->getModel().get(), &ChatModel::messagesRead);
        QVERIFY(marks.isValid());
        auto settled = [&] {
            waitSdkIdle();
            marks.settle();
            return int(marks.size());
        };

        Utils::setLastActiveWindow(nullptr);
        emit chat->lMarkAsRead();
        QCOMPARE(settled(), 0);
        Utils::setLastActiveWindow(&main);
        for (int i = 0; i < 3; ++i)
            emit chat->lMarkAsRead();
        QCOMPARE(settled(), 0);
        QCOMPARE(sdkUnread(), 1);
        QCOMPARE(chat->getUnreadMessagesCount(), 1);
        main.requestActivate();
        QTRY_VERIFY(main.isActive());
        QTRY_COMPARE(sdkUnread(), 0);
        QTRY_COMPARE(chat->getUnreadMessagesCount(), 0);
        settled();
        marks.clear();

        other.requestActivate();
        QTRY_VERIFY(!main.isActive());
        QCOMPARE(settled(), 0);
        // Nothing unread now, so no mark leads to another: three asks, one activation, one mark.
        for (int i = 0; i < 3; ++i)
            emit chat->lMarkAsRead();
        QCOMPARE(settled(), 0);
        main.requestActivate();
        QTRY_VERIFY(main.isActive());
        QTRY_COMPARE(settled(), 1);
        other.requestActivate();
        QTRY_VERIFY(!main.isActive());
        main.requestActivate();
        QTRY_VERIFY(main.isActive());
        QCOMPARE(settled(), 1);
        // While it is active an ask marks at once.
        emit chat->lMarkAsRead();
        QTRY_COMPARE(settled(), 2);
        Utils::setLastActiveWindow(nullptr);
    }

    // A conversation of another account makes that account the default first and opens once
    // the change is reported, and only then; one of the default account opens at once; a
    // conversation whose account is gone opens nothing; a later change opens nothing again.
    void openChatOnItsAccount() {
        ChatOpeningWindow window;
        App::getInstance()->setMainWindow(&window);
        const auto accounts = inSdk([&] {
            auto params = m_core->createAccountParams();
            params->setIdentityAddress(tavrel::Address::parse("sip:bob@example.com"));
            params->setServerAddress(tavrel::Address::parse("sip:example.com;transport=tls"));
            auto account = m_core->createAccount(params);
            m_core->addAccount(account);
            return std::pair{m_core->getDefaultAccount(), account};
        });
        const auto alice = accounts.first;
        const auto bob = accounts.second;
        QVERIFY(alice && bob && alice != bob);
        auto roomOf = [&](const std::shared_ptr<tavrel::Account> &account, const char *peer) {
            return inSdk([&] {
                auto params = m_core->createConferenceParams(nullptr);
                params->enableChat(true);
                params->setAccount(account);
                return ChatCore::create(m_core->createChatRoom(params, {tavrel::Address::parse(peer)}));
            });
        };
        const auto bobsChat = roomOf(bob, "sip:ida@example.com");
        const auto alicesChat = roomOf(alice, "sip:jon@example.com");
        QVERIFY(bobsChat && alicesChat);
        QCOMPARE(bobsChat->getLocalAddress(), u"sip:bob@example.com"_s);
        ChatGui bobsHandle(bobsChat);
        ChatGui alicesHandle(alicesChat);
        auto defaultAccount = [&] { return inSdk([&] { return m_core->getDefaultAccount(); }); };
        // The changes reported so far: what is opened after one is queued by then.
        auto changes = std::make_shared<std::atomic<int>>(0);
        const auto counting = inSdk([&] {
            return connect(CoreModel::getInstance().get(), &CoreModel::defaultAccountChanged, CoreModel::getInstance().get(),
                           [changes]() { ++*changes; });
        });
        // Also when a check fails half-way: the window and the account go, alice is the default.
        const auto restore = qScopeGuard([&] {
            App::getInstance()->setMainWindow(nullptr);
            inSdk([&] {
                disconnect(counting);
                m_core->setDefaultAccount(alice);
                m_core->removeAccount(bob);
            });
        });
        auto reported = [&](int count) {
            QTRY_COMPARE(changes->load(), count);
            waitSdkIdle();
            QCoreApplication::processEvents();
        };

        QSignalSpy opened(bobsChat.data(), &ChatCore::messageOpen);
        Utils::openChat(&bobsHandle);
        QCOMPARE(opened.count(), 1);
        QTRY_COMPARE(window.opened, QList<ChatCore *>{bobsChat.data()});
        QCOMPARE(changes->load(), 1);
        QCOMPARE(defaultAccount(), bob);

        // The handle asked with (a notification's) gone before the account changed: the
        // conversation opens all the same.
        {
            auto *shortLived = new ChatGui(alicesChat);
            Utils::openChat(shortLived);
            delete shortLived;
        }
        QTRY_COMPARE(window.opened.size(), 2);
        QCOMPARE(window.opened.last(), alicesChat.data());
        QCOMPARE(changes->load(), 2);
        QCOMPARE(defaultAccount(), alice);
        // Changes of the default account after the opening open nothing again.
        inSdk([&] { m_core->setDefaultAccount(bob); });
        inSdk([&] { m_core->setDefaultAccount(alice); });
        reported(4);
        QCOMPARE(defaultAccount(), alice);
        QCOMPARE(window.opened.size(), 2);
        // A conversation of the default account opens at once.
        Utils::openChat(&alicesHandle);
        QTRY_COMPARE(window.opened.size(), 3);
        QCOMPARE(defaultAccount(), alice);
        // A handle dropped before the change was reported (a closed popup's) still opens its
        // conversation, with a handle of the window's own.
        auto *dropped = new ChatGui(bobsChat);
        Utils::openChat(dropped);
        delete dropped;
        reported(5);
        QCOMPARE(defaultAccount(), bob);
        QTRY_COMPARE(window.opened.size(), 4);
        QCOMPARE(window.opened.last(), bobsChat.data());
        inSdk([&] { m_core->setDefaultAccount(alice); });
        reported(6);

        inSdk([&] { m_core->removeAccount(bob); });
        Utils::openChat(&bobsHandle);
        waitSdkIdle();
        QCoreApplication::processEvents();
        QCOMPARE(window.opened.size(), 4);
        QCOMPARE(defaultAccount(), alice);
        Utils::openChat(nullptr);
        waitSdkIdle();
        QCoreApplication::processEvents();
        QCOMPARE(window.opened.size(), 4);
    }

    // The SDK thread looks rooms up while the GUI thread reloads: it reads a published copy.
    void lookUpDuringReloads() {
        auto list = ChatList::create();
        say("erin", "hi");
        QTRY_COMPARE(list->rowCount(), 1);
        const QString id = list->getSharedList<ChatCore>().front()->getIdentifier();
        std::atomic<int> found{0};
        for (int i = 0; i < 20; ++i) {
            emit list->lUpdate();
            QMetaObject::invokeMethod(CoreModel::getInstance().get(), [&found, list, id]() {
                if (list->findChatById(id))
                    ++found;
            });
            QCoreApplication::processEvents();
        }
        waitSdkIdle();
        QTRY_VERIFY(!list->isUpdating());
        QVERIFY(found.load() > 0);
        QVERIFY(list->findChatById(id));
    }
};

int main(int argc, char *argv[]) {
    return runWithApp<TestChatList>(argc, argv);
}

#include "tst_ChatList.moc"
