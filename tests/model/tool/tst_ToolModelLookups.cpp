#include "app/App.h"
#include "model/core/CoreModel.h"
#include "model/friend/FriendsManager.h"
#include "model/tool/ToolModel.h"
#include "tests/support/AppProgram.h"
#include "tests/support/CoreModelFixture.h"
#include "tests/support/CrossThreadSpy.h"
#include "tests/support/TestSupport.h"
#include "tool/number/RemotePartyFormatter.h"

#include "sdk/ConferenceInfo.h"
#include "sdk/TestControl.h"

#include <QtTest>

using namespace Qt::StringLiterals;

// The look-ups of the SDK helpers (contacts, conference devices, stored meetings) over the real
// core owner in the application's SDK thread. The friends manager lives for the process, so
// each case uses addresses of its own.
class TestToolModelLookups : public QObject, private CoreModelFixture {
    Q_OBJECT

private:
    std::shared_ptr<const tavrel::Address> address(const char *text) {
        return inSdk([&] { return std::shared_ptr<const tavrel::Address>(m_core->interpretUrl(text, false)); });
    }

    // A friend of the given name at the address, in the given list (none: not in any list).
    std::shared_ptr<tavrel::Friend> makeFriend(const char *name, const char *uri,
                                               const std::shared_ptr<tavrel::FriendList> &list) {
        return inSdk([&] {
            auto contact = tavrel::Friend::create();
            contact->setName(name);
            contact->addAddress(m_core->interpretUrl(uri, false));
            if (list)
                list->addFriend(contact);
            return contact;
        });
    }

    int searches() {
        return inSdk([&] { return tavrel::TestControl::contactSearchCount(m_core); });
    }

    void setDirectory(bool present) {
        inSdk([&] {
            for (const auto &directory : m_core->getRemoteContactDirectories())
                m_core->removeRemoteContactDirectory(directory);
            if (present)
                m_core->addRemoteContactDirectory(tavrel::RemoteContactDirectory::create(
                    tavrel::RemoteContactDirectory::Type::Ldap, "ldaps://directory.example.com"));
        });
    }

private slots:
    void initTestCase() {
        QVERIFY(startCoreModel(u"rurulookups"_s,
                               "[proxy_0]\nreg_identity=sip:alice@example.org\n"
                               "reg_proxy=sip:example.org;transport=tls\nreg_sendregister=1\n[ui]\nrc_version=10\n"));
        QTRY_COMPARE(defaultAccountState(), tavrel::RegistrationState::Ok);
    }

    void cleanupTestCase() { stopCoreModel(); }

    void cleanup() {
        setDirectory(false);
        waitSdkIdle();
    }

    // A contact of the core is found, and from then on answered from the known friends even
    // when the core no longer has it.
    void coreFriendIsCached() {
        auto list = inSdk([&] { return m_core->getDefaultFriendList(); });
        auto bob = makeFriend("Bob", "sip:bob@example.org", list);
        QCOMPARE(inSdk([&] { return ToolModel::findFriendByAddress(u"sip:bob@example.org"_s); }), bob);
        QVERIFY(inSdk([&] { return FriendsManager::getInstance()->isInKnownFriends(u"sip:bob@example.org"_s); }));
        inSdk([&] { list->removeFriend(bob); });
        QCOMPARE(inSdk([&] { return ToolModel::findFriendByAddress(address("sip:bob@example.org")); }), bob);
        QCOMPARE(searches(), 0);
    }

    void unknownAddress_data() {
        QTest::addColumn<bool>("directory");
        QTest::addColumn<QString>("uri");
        QTest::addColumn<int>("searchesStarted");
        QTest::newRow("no remote directory") << false << u"sip:nobody1@example.org"_s << 0;
        QTest::newRow("remote directory") << true << u"sip:nobody2@example.org"_s << 1;
    }
    // An address found nowhere gives null and is recorded; with a remote directory one search
    // starts, and a second look-up before it answers starts none.
    void unknownAddress() {
        QFETCH(bool, directory);
        QFETCH(QString, uri);
        QFETCH(int, searchesStarted);
        setDirectory(directory);
        const int before = searches();
        LogCapture logs;
        QVERIFY(!inSdk([&] { return ToolModel::findFriendByAddress(uri); }));
        QVERIFY(inSdk([&] { return FriendsManager::getInstance()->isInOtherAddresses(uri); }));
        QVERIFY(!inSdk([&] { return ToolModel::findFriendByAddress(uri); }));
        QCOMPARE(searches() - before, searchesStarted);
        QCOMPARE(logs.count(QtDebugMsg, u"Couldn't find friend"_s), searchesStarted);
    }

    // The directory answers later: the friend it found is filed as an unknown friend of the
    // address, which then resolves to it without another search; the core's own contact for
    // that address, once it exists, takes over and moves to the known friends.
    void directoryAnswerIsFiled() {
        setDirectory(true);
        auto carol = makeFriend("Carol", "sip:carol@example.org", nullptr);
        inSdk([&] { tavrel::TestControl::setDirectoryContacts(m_core, {carol}); });
        CrossThreadSpy answered(m_model.get(), &CoreModel::magicSearchResultReceived);
        QVERIFY(answered.isValid());
        QVERIFY(!inSdk([&] { return ToolModel::findFriendByAddress(u"sip:carol@example.org"_s); }));
        // An answer of an earlier case's search may come first; this one carries its own filter.
        const auto carolAnswered = [&] {
            for (const auto &arguments : answered) {
                if (arguments.first().toString() == u"sip:carol@example.org"_s)
                    return true;
            }
            return false;
        };
        QTRY_VERIFY(carolAnswered());
        const int before = searches();
        QCOMPARE(inSdk([&] { return ToolModel::findFriendByAddress(u"sip:carol@example.org"_s); }), carol);
        QVERIFY(!inSdk([&] { return FriendsManager::getInstance()->isInOtherAddresses(u"sip:carol@example.org"_s); }));
        QCOMPARE(searches(), before);
        inSdk([&] { tavrel::TestControl::setDirectoryContacts(m_core, {}); });
    }

    // The SDK finds a friend that was cached as unknown: it moves to the known friends.
    void coreFriendReplacesUnknown() {
        auto dirCopy = makeFriend("Dan (directory)", "sip:dan@example.org", nullptr);
        auto own = makeFriend("Dan", "sip:dan@example.org", nullptr);
        inSdk([&] {
            auto manager = FriendsManager::getInstance();
            manager->appendUnknownFriend(m_core->interpretUrl("sip:dan@example.org", false), dirCopy);
            // Unknown friends answer first, as long as they hold the address.
            QCOMPARE(ToolModel::findFriendByAddress(u"sip:dan@example.org"_s), dirCopy);
            manager->removeUnknownFriend(u"sip:dan@example.org"_s);
            m_core->getDefaultFriendList()->addFriend(own);
            QCOMPARE(ToolModel::findFriendByAddress(u"sip:dan@example.org"_s), own);
            QVERIFY(!manager->isInUnknownFriends(u"sip:dan@example.org"_s));
            QVERIFY(manager->isInKnownFriends(u"sip:dan@example.org"_s));
        });
    }

    void displayName_data() {
        QTest::addColumn<QString>("uri");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("fullName"); // vCard full name; null: no vCard
        QTest::addColumn<QString>("shown");
        QTest::newRow("vCard full name") << u"sip:erin@example.org"_s << u"erin"_s << u"Erin Smith"_s << u"Erin Smith"_s;
        QTest::newRow("empty vCard full name") << u"sip:fred@example.org"_s << u"Fred"_s << u""_s << u"Fred"_s;
        QTest::newRow("no vCard") << u"sip:gail@example.org"_s << u"Gail"_s << QString() << u"Gail"_s;
    }
    // A contact names the party: its vCard's full name, else its own name.
    void displayName() {
        QFETCH(QString, uri);
        QFETCH(QString, name);
        QFETCH(QString, fullName);
        QFETCH(QString, shown);
        inSdk([&] {
            auto contact = tavrel::Friend::create();
            contact->setName(name.toStdString());
            if (!fullName.isNull()) {
                auto vcard = tavrel::Vcard::create();
                vcard->setFullName(fullName.toStdString());
                contact->setVcard(vcard);
            }
            contact->addAddress(m_core->interpretUrl(uri.toStdString(), false));
            m_core->getDefaultFriendList()->addFriend(contact);
        });
        const QString expected = RemotePartyFormatter::presentParty(uri, shown, QString(), QString(), QString()).primaryText;
        QCOMPARE(expected, shown);
        QCOMPARE(inSdk([&] { return ToolModel::getDisplayName(uri); }), expected);
    }

    void getFriendList_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("type");
        QTest::newRow("app") << u"app_friends"_s << int(tavrel::FriendList::Type::Default);
        QTest::newRow("ldap") << u"ldap_friends"_s << int(tavrel::FriendList::Type::DirectoryCache);
        QTest::newRow("other") << u"ldap_friends_2"_s << int(tavrel::FriendList::Type::Default);
    }
    // A missing list is made once, with its type, and added to the core.
    void getFriendList() {
        QFETCH(QString, name);
        QFETCH(int, type);
        inSdk([&] {
            auto first = ToolModel::getFriendList(name.toStdString());
            QVERIFY(first);
            QCOMPARE(first->getDisplayName(), name.toStdString());
            QCOMPARE(int(first->getType()), type);
            QCOMPARE(m_core->getFriendListByName(name.toStdString()), first);
            QCOMPARE(ToolModel::getFriendList(name.toStdString()), first);
        });
        QCOMPARE(inSdk([&] { return ToolModel::getAppFriendList(); }),
                 inSdk([&] { return m_core->getFriendListByName("app_friends"); }));
        QCOMPARE(inSdk([&] { return int(ToolModel::getLdapFriendList()->getType()); }),
                 int(tavrel::FriendList::Type::DirectoryCache));
    }

    // Membership is the very object, not a friend with the same address.
    void friendIsInFriendList() {
        inSdk([&] {
            auto list = ToolModel::getAppFriendList();
            auto member = tavrel::Friend::create();
            member->addAddress(m_core->interpretUrl("sip:hal@example.org", false));
            auto twin = tavrel::Friend::create();
            twin->addAddress(m_core->interpretUrl("sip:hal@example.org", false));
            list->addFriend(member);
            QVERIFY(ToolModel::friendIsInFriendList(list, member));
            QVERIFY(!ToolModel::friendIsInFriendList(list, twin));
            QVERIFY(!ToolModel::friendIsInFriendList(nullptr, member));
        });
    }

    void isLocalDevice_data() {
        QTest::addColumn<QString>("device"); // "contact": the account's contact address
        QTest::addColumn<bool>("withConference");
        QTest::addColumn<bool>("local");
        QTest::newRow("own device") << u"contact"_s << true << true;
        QTest::newRow("same user, other device") << u"sip:alice@example.org"_s << true << false;
        QTest::newRow("other user") << u"sip:bob@example.org"_s << true << false;
        QTest::newRow("no device") << QString() << true << false;
        QTest::newRow("no conference") << u"contact"_s << false << false;
    }
    // A device is ours only when its address is exactly our account's contact address.
    void isLocalDevice() {
        QFETCH(QString, device);
        QFETCH(bool, withConference);
        QFETCH(bool, local);
        const bool result = inSdk([&] {
            const auto contact = m_core->getDefaultAccount()->getContactAddress();
            if (!contact)
                return !local; // makes the comparison below fail
            std::shared_ptr<const tavrel::Address> deviceAddress;
            if (device == u"contact"_s)
                deviceAddress = contact->clone();
            else if (!device.isNull())
                deviceAddress = m_core->interpretUrl(device.toStdString(), false);
            auto participantDevice = deviceAddress ? tavrel::ParticipantDevice::create(deviceAddress) : nullptr;
            auto conference =
                withConference ? m_core->createConferenceWithParams(m_core->createConferenceParams(nullptr)) : nullptr;
            const bool answer = ToolModel::isLocal(conference, participantDevice);
            if (conference)
                conference->terminate();
            return answer;
        });
        QCOMPARE(result, local);
    }

    void storedMeetingCallUsesZrtp_data() {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("used");
        QTest::newRow("meeting, SRTP asked") << true << int(tavrel::MediaEncryption::SRTP) << int(tavrel::MediaEncryption::ZRTP);
        QTest::newRow("meeting, default asked") << true << int(tavrel::MediaEncryption::None) << int(tavrel::MediaEncryption::ZRTP);
        QTest::newRow("no meeting, SRTP asked") << false << int(tavrel::MediaEncryption::SRTP) << int(tavrel::MediaEncryption::SRTP);
    }
    // Calling the address of a stored meeting uses ZRTP whatever was asked.
    void storedMeetingCallUsesZrtp() {
        QFETCH(bool, stored);
        QFETCH(int, asked);
        QFETCH(int, used);
        const std::string user = stored ? "room" : "plain";
        const QString uri = QString::fromStdString("sip:" + user + "@example.org");
        inSdk([&] {
            tavrel::TestControl::party(m_core, user, "example.org");
            if (stored) {
                auto info = tavrel::ConferenceInfo::create();
                info->setUri(m_core->interpretUrl(uri.toStdString(), false));
                tavrel::TestControl::storeConferenceInformation(m_core, info);
            }
        });
        QString error;
        QVERIFY(inSdk([&] { return ToolModel::createCall(uri, {}, QString(), {}, tavrel::MediaEncryption(asked), &error); }));
        const int encryption = inSdk([&] {
            const auto calls = m_core->getCalls();
            return calls.empty() ? -1 : int(calls.back()->getParams()->getMediaEncryption());
        });
        QCOMPARE(encryption, used);
        inSdk([&] { m_core->terminateAllCalls(); });
        QTRY_VERIFY(inSdk([&] { return m_core->getCalls().empty(); }));
    }
};

int main(int argc, char *argv[]) {
    return runWithApp<TestToolModelLookups>(argc, argv);
}

#include "tst_ToolModelLookups.moc"
