// The chat-room model over the real core owner and the simulated network: titles by kind,
// participant reconciliation by address, ephemeral lifetimes, message assembly, signals.
#include "app/App.h"
#include "model/chat/ChatMessageContentModel.h"
#include "model/chat/ChatModel.h"
#include "model/core/CoreModel.h"
#include "model/tool/ToolModel.h"
#include "tests/support/AppProgram.h"
#include "tests/support/CoreModelFixture.h"
#include "tool/Utils.h"

#include "sdk/ChatMessage.h"
#include "sdk/Factory.h"
#include "sdk/TestControl.h"

#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

// The tests share one core and one account, but each makes its own rooms. Rooms and models are
// created, used and released in SDK jobs.
class TestChatModel : public QObject, private CoreModelFixture {
    Q_OBJECT

    std::shared_ptr<tavrel::ChatRoom> makeRoom(bool group, const std::list<std::string> &participants) {
        // The subject is set for both kinds of room, so titles can show that a one-to-one room
        // ignores it and a group uses it.
        return inSdk([&] {
            auto params = m_core->createConferenceParams(nullptr);
            params->enableChat(true);
            params->enableGroup(group);
            params->setSubject("Team");
            params->setAccount(m_account);
            std::list<std::shared_ptr<tavrel::Address>> addresses;
            for (const auto &p : participants)
                addresses.push_back(tavrel::Address::parse(p));
            auto room = m_core->createChatRoom(params, addresses);
            // Lets the core process the creation once before the room is handed out.
            m_core->iterate();
            return room;
        });
    }
    std::shared_ptr<ChatModel> modelOf(const std::shared_ptr<tavrel::ChatRoom> &room) {
        // Not registered as the room's listener: these tests call the model, and a registered
        // model would keep itself and its room alive until asked to detach.
        return inSdk([&] { return Utils::makeQObject_ptr<ChatModel>(room); });
    }

private slots:
    void initTestCase() {
        // Chat is switched on explicitly in the configuration, since the tests need rooms.
        QVERIFY(startCoreModel(u"ruruchatmodel"_s, "[ui]\nrc_version=10\ndisable_chat_feature=0\n"));
        inSdk([&] {
            auto params = m_core->createAccountParams();
            params->setIdentityAddress(tavrel::Address::parse("sip:alice@example.org"));
            params->setServerAddress(tavrel::Address::parse("sip:example.org;transport=tls"));
            params->setConferenceFactoryAddress(tavrel::Address::parse("sip:factory@example.org"));
            // Kept in a member because makeRoom assigns each room to this account, which makes
            // alice the local user.
            m_account = m_core->createAccount(params);
            m_core->addAccount(m_account);
        });
    }
    void cleanupTestCase() {
        // Has to happen before the core model stops, while there is still an SDK thread to drop
        // the reference in.
        inSdk([&] { m_account.reset(); });
        stopCoreModel();
    }
    // Runs after each test, so that work still pending in the SDK thread does not reach into the
    // next one.
    void cleanup() { waitSdkIdle(); }

    void titles() {
        auto one = modelOf(makeRoom(false, {"sip:bob@sip.example.org"}));
        auto group = modelOf(makeRoom(true, {"sip:bob@sip.example.org"}));
        // A failing QCOMPARE in a job returns from the lambda only: it ends the job, and the test
        // function goes on after inSdk.
        inSdk([&] {
            // The party presentation of the peer's address (the contact's name when there is one).
            QCOMPARE(one->getTitle(), ToolModel::getDisplayName(one->getMonitor()->getPeerAddress()));
            QVERIFY(!one->getTitle().isEmpty());
            QCOMPARE(one->getPeerAddress(), u"sip:bob@sip.example.org"_s);
            QVERIFY(!one->getIdentifier().isEmpty());
            QCOMPARE(group->getTitle(), u"Team"_s);
            QVERIFY(group->getIdentifier() != one->getIdentifier());
            // Released here because leaving the scope would destroy the models in the test thread
            // instead of the one they were made in.
            one.reset();
            group.reset();
        });
    }

    // Addresses are matched weakly: a display name or another spelling of a present participant
    // keeps it; the local user is never added; the same set again changes nothing.
    void participantAddresses() {
        auto room = makeRoom(true, {"sip:bob@sip.example.org", "sip:carol@sip.example.org"});
        auto model = modelOf(room);
        QList<bool> outcomes;
        inSdk([&] {
            // With the model as context and the job in its thread, the slot is called directly.
            // The outcomes are therefore complete when the job ends and can be read afterwards
            // without waiting.
            connect(model.get(), &ChatModel::participantAddressesChanged, model.get(),
                    [&](std::shared_ptr<tavrel::ChatRoom>, bool success) { outcomes << success; });
            // Of the five entries only dave leads to a change: bob and carol are present, alice is
            // the local user, and the last one is not an address.
            model->setParticipantAddresses({u"\"Bob\" <sip:bob@sip.example.org>"_s, u"sip:carol@sip.example.org"_s,
                                            u"sip:alice@example.org"_s, u"sip:dave@sip.example.org"_s, u"not an address <"_s});
            m_core->iterate();
            QStringList present;
            for (const auto &p : room->getParticipants())
                present << QString::fromStdString(p->getAddress()->getUsername());
            QCOMPARE(present, (QStringList{u"bob"_s, u"carol"_s, u"dave"_s}));
            model->setParticipantAddresses({u"sip:bob@sip.example.org"_s, u"sip:carol@sip.example.org"_s, u"sip:dave@sip.example.org"_s});
            // Leaving a participant out removes it, so carol and dave go and bob stays.
            model->setParticipantAddresses({u"sip:bob@sip.example.org"_s});
            present.clear();
            for (const auto &p : room->getParticipants())
                present << QString::fromStdString(p->getAddress()->getUsername());
            QCOMPARE(present, (QStringList{u"bob"_s}));
            model.reset();
        });
        // Three calls but two signals: one for adding dave, none for the same set, one for the
        // removal.
        QCOMPARE(outcomes, (QList<bool>{true, true}));
    }

    // -1 is the not-read setting's "unset": the room keeps its own value.
    void ephemeralLifetimes() {
        auto room = makeRoom(false, {"sip:erin@sip.example.org"});
        auto model = modelOf(room);
        inSdk([&] {
            QSignalSpy notRead(model.get(), &ChatModel::ephemeralNotReadLifetimeChanged);
            QSignalSpy enabled(model.get(), &ChatModel::ephemeralEnableChanged);
            // The starting value is read and not assumed, as it is the room's own.
            const int own = model->getEphemeralNotReadLifetime();
            model->setEphemeralLifetime(3600);
            QCOMPARE(model->getEphemeralLifetime(), 3600);
            QCOMPARE(model->getEphemeralNotReadLifetime(), own);
            model->setEphemeralNotReadLifetime(-1);
            model->setEphemeralNotReadLifetime(0);
            // Neither -1 nor 0 may emit a change here; a signal for either would make the count 1
            // or 2.
            QCOMPARE(notRead.count(), 0);
            model->setEphemeralNotReadLifetime(300);
            QCOMPARE(model->getEphemeralNotReadLifetime(), 300);
            // A lifetime of 0 turns ephemeral messages off. The spy then holds two entries, on
            // with 3600 and off with 0, so the not-read changes in between did not toggle
            // anything.
            model->setEphemeralLifetime(0);
            QVERIFY(!room->ephemeralEnabled());
            QCOMPARE(enabled.count(), 2);
            QCOMPARE(enabled.at(1).at(0).toBool(), false);
            model.reset();
        });
    }

    // Files first in order, the text last; a room's messages and a mark-as-read signal.
    void messagesAndReading() {
        auto room = makeRoom(false, {"sip:finn@sip.example.org"});
        auto model = modelOf(room);
        inSdk([&] {
            // The test does not create these files. That is enough because the messages carrying
            // them are only assembled and never sent.
            auto first = std::make_shared<tavrel::Content>("/tmp/one.txt");
            first->setName("one.txt");
            auto second = std::make_shared<tavrel::Content>("/tmp/two.txt");
            second->setName("two.txt");
            auto a = Utils::makeQObject_ptr<ChatMessageContentModel>(first, nullptr);
            auto b = Utils::makeQObject_ptr<ChatMessageContentModel>(second, nullptr);
            auto message = model->createMessage(u"with files"_s, {a, b});
            const auto contents = message->getContents();
            QCOMPARE(int(contents.size()), 3);
            QCOMPARE(contents.front()->getName(), std::string("one.txt"));
            QCOMPARE((*std::next(contents.begin(), 1))->getName(), std::string("two.txt"));
            QVERIFY(contents.back()->isText());
            QCOMPARE(contents.back()->getUtf8Text(), std::string("with files"));
            // The message's own text is that of its text part; the files before it do not get in
            // the way.
            QCOMPARE(message->getUtf8Text(), std::string("with files"));
            // Without a text: the files alone, in order.
            auto filesOnly = model->createMessage(QString(), {a, b});
            const auto files = filesOnly->getContents();
            QCOMPARE(int(files.size()), 2);
            QCOMPARE(files.front()->getName(), std::string("one.txt"));
            // An empty text must not add an empty part, so two files give two contents and not
            // three.
            QVERIFY(std::none_of(files.begin(), files.end(), [](const auto &c) { return c->isText(); }));
            auto text = model->createTextMessageFromText(u"hello"_s);
            text->send();
            m_core->iterate();
            // Three messages were created but only this one was sent, so the history holds one.
            QCOMPARE(int(model->getChatMessageHistory().size()), 1);
            // Compares pointers: the model has to return the same message object, not an equal
            // copy.
            QCOMPARE(model->getLastChatMessage(), text);
            // Made after the sending, so it counts only what markAsRead emits. The signal is
            // expected even though the room's single message was sent from here.
            QSignalSpy read(model.get(), &ChatModel::messagesRead);
            model->markAsRead();
            QCOMPARE(read.count(), 1);
            model.reset();
        });
    }

private:
    // Set in initTestCase and dropped in cleanupTestCase, both times in the SDK thread.
    std::shared_ptr<tavrel::Account> m_account;
};

// The test object is run by runWithApp, as these tests too work within the application's own
// setup.
int main(int argc, char *argv[]) {
    return runWithApp<TestChatModel>(argc, argv);
}

#include "tst_ChatModel.moc"
