#include "app/App.h"
#include "core/friend/FriendCore.h"
#include "core/friend/FriendGui.h"
#include "model/core/CoreModel.h"
#include "model/friend/FriendModel.h"
#include "model/tool/ToolModel.h"
#include "tests/support/CoreModelFixture.h"
#include "tests/support/StopCases.h"
#include "tests/support/SdkGate.h"
#include "tool/thread/Thread.h"

#include "sdk/FriendPhoneNumber.h"
#include "sdk/TestControl.h"

#include <QQmlEngine>
#include <QtTest>

using namespace Qt::StringLiterals;

// The contact object over the real core owner: built in the SDK thread like the search list
// builds it, edited and saved on the GUI thread, checked in the SDK contacts.
class TestFriendCore : public QObject, private CoreModelFixture {
    Q_OBJECT

private:
    std::shared_ptr<tavrel::FriendList> appList() {
        return inSdk([&] { return ToolModel::getAppFriendList(); });
    }

    // A contact named name at the address, in the list (none: in no list).
    std::shared_ptr<tavrel::Friend> makeFriend(const char *name, const char *uri,
                                               const std::shared_ptr<tavrel::FriendList> &list) {
        return inSdk([&] {
            auto contact = tavrel::Friend::create();
            contact->setName(name);
            if (uri)
                contact->addAddress(m_core->interpretUrl(uri, false));
            if (list)
                list->addFriend(contact);
            return contact;
        });
    }

    QSharedPointer<FriendCore> coreOf(const std::shared_ptr<tavrel::Friend> &contact, bool stored = true, int flags = 0) {
        return inSdk([&] { return FriendCore::create(contact, stored, flags); });
    }

    static QStringList addressTexts(const QList<QVariant> &entries) {
        QStringList out;
        for (const auto &entry : entries)
            out << entry.toMap().value(u"address"_s).toString();
        return out;
    }

    void removeFromLists(const std::shared_ptr<tavrel::Friend> &contact) {
        inSdk([&] { contact->remove(); });
    }

private slots:
    void initTestCase() {
        QVERIFY(startCoreModel(u"rurufriendcore"_s,
                               "[proxy_0]\nreg_identity=sip:alice@example.org\n"
                               "reg_proxy=sip:example.org;transport=tls\nreg_sendregister=0\n[ui]\nrc_version=10\n"));
    }
    void cleanupTestCase() { stopCoreModel(); }
    void cleanup() { waitSdkIdle(); }

    // Where a contact comes from decides its flags, and only the LDAP and CardDAV bits count.
    void originFlags_data() {
        QTest::addColumn<QString>("listName");
        QTest::addColumn<int>("sourceFlags");
        QTest::addColumn<bool>("ldap");
        QTest::addColumn<bool>("cardDav");
        QTest::addColumn<bool>("appFriend");
        QTest::newRow("ldap list") << u"ldap_friends"_s << 0 << true << false << false;
        QTest::newRow("ldap bit") << QString() << 4 << true << false << false;
        QTest::newRow("carddav bit") << QString() << 128 << false << true << false;
        QTest::newRow("app list, friends and favourites bits") << u"app_friends"_s << (1 | 32) << false << false << true;
        QTest::newRow("app list found in ldap") << u"app_friends"_s << 4 << true << false << true;
    }
    void originFlags() {
        QFETCH(QString, listName);
        QFETCH(int, sourceFlags);
        QFETCH(bool, ldap);
        QFETCH(bool, cardDav);
        QFETCH(bool, appFriend);
        const auto list = listName.isEmpty() ? nullptr : inSdk([&] { return ToolModel::getFriendList(listName.toStdString()); });
        auto contact = makeFriend("Origin", "sip:origin@example.org", list);
        const auto core = coreOf(contact, true, sourceFlags);
        QCOMPARE(core->isLdap(), ldap);
        QCOMPARE(core->isCardDAV(), cardDav);
        QCOMPARE(core->isAppFriend(), appFriend);
        QCOMPARE(core->getReadOnly(), ldap || cardDav);
        removeFromLists(contact);
    }

    // An object made in the GUI thread from the fields read in the SDK thread is the one made
    // there from the contact, and it follows its model as that one does.
    void madeFromFields() {
        auto contact = inSdk([&] {
            auto made = tavrel::Friend::create();
            made->createVcard("Ada Byron");
            made->getVcard()->setGivenName("Ada");
            made->getVcard()->setFamilyName("Byron");
            made->getVcard()->setOrganization("Engines");
            made->getVcard()->setJobTitle("Analyst");
            made->setName("Ada Byron");
            made->addAddress(m_core->interpretUrl("sip:ada@example.org", false));
            made->addPhoneNumberWithLabel(tavrel::FriendPhoneNumber::create("+441234", "work"));
            made->setStarred(true);
            ToolModel::getAppFriendList()->addFriend(made);
            return made;
        });
        const auto direct = coreOf(contact, true, 4);
        const auto fields = inSdk([&] { return FriendCore::readFields(FriendModel::create(contact), true, 4); });
        auto model = inSdk([&] { return FriendModel::create(contact); });
        const auto made = FriendCore::create(fields, model);
        QCOMPARE(made->thread(), QThread::currentThread());
        const char *properties[] = {"givenName",    "familyName",     "fullName",  "organization", "job",
                                    "addresses",    "phoneNumbers",   "allAddresses", "defaultAddress",
                                    "defaultFullAddress", "presence", "isSaved",   "isStored",     "pictureUri",
                                    "starred",      "readOnly",       "isLdap",    "isAppFriend",  "isCardDAV",
                                    "verifiedDeviceCount"};
        for (const char *name : properties)
            QVERIFY2(made->property(name) == direct->property(name), name);
        QCOMPARE(made->getVCard(), direct->getVCard());
        QCOMPARE(made->getGivenName(), u"Ada"_s);
        // Wired to its model: a star change goes to the contact and comes back.
        QSignalSpy starred(made.data(), &FriendCore::starredChanged);
        emit made->lSetStarred(false);
        QVERIFY(starred.wait());
        QVERIFY(!inSdk([&] { return contact->getStarred(); }));
        removeFromLists(contact);
        model.reset();
    }

    // A row object follows its model from its first handle to the end of its last one: a star
    // asked through a handle reaches the contact and comes back; with no handle left nothing
    // of the model reaches it, and the first handle after wires it again. Handles of an object
    // made by create() change nothing.
    void rowObjectWiredWhileHeld() {
        auto contact = makeFriend("Row", "sip:row@example.org", appList());
        auto model = inSdk([&] { return FriendModel::create(contact); });
        const auto fields = inSdk([&] { return FriendCore::readFields(model, true, 0); });
        const auto row = FriendCore::createForRow(fields, model);
        QVERIFY(!row->isWired());
        QCOMPARE(row->getFullName(), u"Row"_s);
        auto first = std::make_unique<FriendGui>(row);
        QVERIFY(row->isWired());
        auto second = std::make_unique<FriendGui>(row);
        first.reset();
        QVERIFY(row->isWired());
        QSignalSpy starred(row.data(), &FriendCore::starredChanged);
        emit row->lSetStarred(true);
        QVERIFY(starred.wait());
        QVERIFY(inSdk([&] { return contact->getStarred(); }));
        second.reset();
        QVERIFY(!row->isWired());
        starred.clear();
        emit row->lSetStarred(false);
        waitSdkIdle();
        QCoreApplication::processEvents();
        QCOMPARE(starred.count(), 0);
        QVERIFY(inSdk([&] { return contact->getStarred(); }));
        {
            FriendGui again(row);
            QVERIFY(row->isWired());
            QVERIFY(row->getStarred());
        }
        QVERIFY(!row->isWired());

        const auto direct = FriendCore::create(fields, model);
        QVERIFY(direct->isWired());
        { FriendGui held(direct); }
        QVERIFY(direct->isWired());
        removeFromLists(contact);
        model.reset();
    }

    // Row objects wired together (a page of rows made at once) each read their contact again: a
    // star set while they were unwired shows once their handles exist, and a row let go of
    // before the reading came back is left as it was.
    void rowObjectsReadAgainWhenWired() {
        const QList<QByteArray> names{"Row One", "Row Two", "Row Three"};
        std::vector<std::shared_ptr<tavrel::Friend>> contacts;
        std::vector<std::shared_ptr<FriendModel>> models;
        QList<QSharedPointer<FriendCore>> rows;
        for (const QByteArray &name : names) {
            contacts.push_back(makeFriend(name.constData(), ("sip:" + name.toLower().replace(' ', '.') + "@example.org").constData(),
                                          appList()));
            models.push_back(inSdk([&] { return FriendModel::create(contacts.back()); }));
            const auto fields = inSdk([&] { return FriendCore::readFields(models.back(), true, 0); });
            rows << FriendCore::createForRow(fields, models.back());
        }
        inSdk([&] {
            for (auto &contact : contacts)
                contact->setStarred(true);
        });
        std::vector<std::unique_ptr<FriendGui>> handles;
        for (int i = 0; i < 2; ++i)
            handles.push_back(std::make_unique<FriendGui>(rows[i]));
        {
            // Wired and let go of in the same pass: unwired when the reading comes back.
            FriendGui passing(rows[2]);
        }
        for (int i = 0; i < 2; ++i)
            QTRY_VERIFY(rows[i]->getStarred());
        waitSdkIdle();
        QCoreApplication::processEvents();
        QVERIFY(!rows[2]->getStarred());
        handles.clear();
        for (auto &contact : contacts)
            removeFromLists(contact);
        models.clear();
    }

    // An empty contact: nothing set, unsaved and unstored, presented as a private number.
    void emptyContact() {
        const auto core = FriendCore::create(nullptr, true, 0);
        QVERIFY(!core->getIsSaved());
        QVERIFY(!core->getIsStored());
        QVERIFY(!core->getReadOnly());
        QCOMPARE(int(core->getPresence()), int(TavrelEnums::Presence::Undefined));
        QCOMPARE(core->getPresentationName(), u"Private number"_s);
        // Without a model undo, remove and the star change nothing.
        QSignalSpy starred(core.data(), &FriendCore::starredChanged);
        core->undo();
        core->remove();
        emit core->lSetStarred(true);
        QVERIFY(!core->getStarred());
        QCOMPARE(starred.count(), 0);
    }

    // A phone number that is also the user part of a SIP address is listed once, as the address.
    void allAddresses_data() {
        QTest::addColumn<QStringList>("numbers");
        QTest::addColumn<QStringList>("addresses");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("number repeated by an address")
            << QStringList{u"+3361"_s, u"0612"_s} << QStringList{u"sip:+3361@example.org"_s}
            << QStringList{u"0612"_s, u"sip:+3361@example.org"_s};
        QTest::newRow("no address") << QStringList{u"0612"_s} << QStringList{} << QStringList{u"0612"_s};
        QTest::newRow("case matters") << QStringList{u"Bob"_s} << QStringList{u"sip:bob@example.org"_s}
                                      << QStringList{u"Bob"_s, u"sip:bob@example.org"_s};
    }
    void allAddresses() {
        QFETCH(QStringList, numbers);
        QFETCH(QStringList, addresses);
        QFETCH(QStringList, expected);
        const auto core = FriendCore::create(nullptr, true, 0);
        QList<QVariant> entries;
        for (const auto &address : addresses)
            entries << QVariantMap{{u"label"_s, u"Number"_s}, {u"address"_s, address}};
        core->resetAddresses(entries);
        for (const auto &number : numbers)
            core->appendPhoneNumber(u"Phone"_s, number);
        QCOMPARE(addressTexts(core->getAllAddresses()), expected);
    }

    // The text setters keep the simplified text, announce the text as typed and mark unsaved;
    // the list edits follow their index rules.
    void edits() {
        auto contact = makeFriend("Edit", "sip:edit@example.org", appList());
        const auto core = coreOf(contact);
        QVERIFY(core->getIsSaved());
        QSignalSpy given(core.data(), &FriendCore::givenNameChanged);
        core->setGivenName(u"  Ann   Marie "_s);
        QCOMPARE(core->getGivenName(), u"Ann Marie"_s);
        QCOMPARE(given.takeFirst().first().toString(), u"  Ann   Marie "_s);
        QVERIFY(!core->getIsSaved());
        QSignalSpy numbers(core.data(), &FriendCore::phoneNumberChanged);
        core->removePhoneNumber(-1);
        QCOMPARE(numbers.count(), 1);
        core->appendPhoneNumber(u"work"_s, u"0612"_s);
        core->setPhoneNumberAt(0, QString(), u"0613"_s);
        QCOMPARE(core->getPhoneNumberAt(0).toMap().value(u"label"_s).toString(), u"work"_s);
        QSignalSpy addresses(core.data(), &FriendCore::addressChanged);
        core->setAddressAt(-1, QString(), u"sip:x@example.org"_s);
        core->setAddressAt(1, QString(), u"sip:x@example.org"_s);
        QCOMPARE(addresses.count(), 0);
        // A bare user name is completed in the SDK thread.
        core->setAddressAt(0, QString(), u"bob"_s);
        QTRY_COMPARE(addresses.count(), 1);
        QVERIFY(core->getAddressAt(0).toMap().value(u"address"_s).toString().startsWith(u"sip:bob@"_s));
        QCOMPARE(core->getAddressAt(0).toMap().value(u"label"_s).toString(), u"Number"_s);
        // Removing the default empties both defaults; the next save points at what is left.
        core->setDefaultFullAddress(core->getAddressAt(0).toMap().value(u"address"_s).toString());
        core->removeAddress(0);
        QVERIFY(core->getDefaultFullAddress().isEmpty());
        removeFromLists(contact);
    }

    // A stored contact's edits reach the SDK contact on save, and undo brings back what it holds.
    void saveAndUndoStored() {
        auto contact = makeFriend("Old Name", "sip:stored@example.org", appList());
        const auto core = coreOf(contact);
        QSignalSpy saved(core.data(), &FriendCore::saved);
        core->setGivenName(u"Ann"_s);
        core->setFamilyName(u"Lee"_s);
        core->setJob(u"Agent"_s);
        core->appendPhoneNumber(u"work"_s, u"+4930123"_s);
        core->save();
        QVERIFY(saved.wait());
        QVERIFY(core->getIsSaved());
        QCOMPARE(inSdk([&] { return QString::fromStdString(contact->getName()); }), u"Ann Lee"_s);
        QCOMPARE(inSdk([&] { return QString::fromStdString(contact->getVcard()->getJobTitle()); }), u"Agent"_s);
        QCOMPARE(inSdk([&] { return contact->getPhoneNumbers(); }), std::list<std::string>{"+4930123"});
        QVERIFY(core->getVCard().contains(u"N:Lee;Ann;;;"_s));
        // Undo drops the edits since.
        core->setGivenName(u"Bea"_s);
        core->appendAddress(u"sip:other@example.org"_s);
        QTRY_COMPARE(core->getAddresses().size(), 2);
        QVERIFY(!core->getIsSaved());
        QSignalSpy savedFlag(core.data(), &FriendCore::isSavedChanged);
        core->undo();
        QTRY_VERIFY(core->getIsSaved());
        QCOMPARE(core->getGivenName(), u"Ann"_s);
        QCOMPARE(addressTexts(core->getAddresses()), QStringList{u"sip:stored@example.org"_s});
        removeFromLists(contact);
    }

    // A new contact is created in "app_friends", wired, and stored from then on.
    void saveNewContact() {
        const auto core = FriendCore::create(nullptr, true, 0);
        core->appendAddress(u"sip:newcomer@example.org"_s);
        QTRY_COMPARE(core->getAddresses().size(), 1);
        QCOMPARE(core->getDefaultAddress(), u"sip:newcomer@example.org"_s);
        core->setGivenName(u"New"_s);
        QSignalSpy saved(core.data(), &FriendCore::saved);
        QSignalSpy stored(core.data(), &FriendCore::isStoredChanged);
        core->save();
        QVERIFY(saved.wait());
        QVERIFY(core->getIsSaved());
        QVERIFY(core->getIsStored());
        QCOMPARE(stored.count(), 1);
        QVERIFY(!core->isAppFriend());
        const auto found = inSdk([&] {
            return appList()->findFriendByAddress(m_core->interpretUrl("sip:newcomer@example.org", false));
        });
        QVERIFY(found);
        QCOMPARE(inSdk([&] { return QString::fromStdString(found->getName()); }), u"New"_s);
        // Wired now: a later edit and save write into that same contact.
        core->setFamilyName(u"Comer"_s);
        core->save();
        QVERIFY(saved.wait());
        QCOMPARE(inSdk([&] { return QString::fromStdString(found->getName()); }), u"New Comer"_s);
        removeFromLists(found);
    }

    // A handle declared without a contact makes a new empty one and tells when its first save
    // stored it; handles of one contact share it.
    void handleOfNewContact() {
        FriendGui handle;
        QVERIFY(handle.getCore());
        QVERIFY(!handle.getIsStored());
        FriendGui other(handle.getSharedCore());
        QQmlEngine::setObjectOwnership(&other, QQmlEngine::CppOwnership);
        QCOMPARE(other.getCore(), handle.getCore());
        QSignalSpy stored(&handle, &FriendGui::isStoredChanged);
        handle.getCore()->appendAddress(u"sip:handle@example.org"_s);
        QTRY_COMPARE(handle.getCore()->getAddresses().size(), 1);
        handle.getCore()->save();
        QVERIFY(stored.wait());
        QVERIFY(handle.getIsStored());
        QVERIFY(other.getIsStored());
        const auto found = inSdk([&] {
            return appList()->findFriendByAddress(m_core->interpretUrl("sip:handle@example.org", false));
        });
        QVERIFY(found);
        removeFromLists(found);
    }

    // A new contact with an address another stored contact holds writes nothing and says which.
    void saveNewWithHeldAddress() {
        auto held = makeFriend("Holder", "sip:held@example.org", appList());
        const int before = inSdk([&] { return int(appList()->getFriends().size()); });
        const auto core = FriendCore::create(nullptr, true, 0);
        core->appendAddress(u"sip:fresh@example.org"_s);
        core->appendAddress(u"sip:held@example.org"_s);
        QTRY_COMPARE(core->getAddresses().size(), 2);
        core->setGivenName(u"Intruder"_s);
        QSignalSpy failed(core.data(), &FriendCore::saveFailed);
        QSignalSpy saved(core.data(), &FriendCore::saved);
        core->save();
        QVERIFY(failed.wait());
        QCOMPARE(failed.first().at(1).toString(), u"sip:held@example.org"_s);
        QCOMPARE(saved.count(), 0);
        QVERIFY(!core->getIsSaved());
        QCOMPARE(inSdk([&] { return QString::fromStdString(held->getName()); }), u"Holder"_s);
        QCOMPARE(inSdk([&] { return int(held->getAddresses().size()); }), 1);
        QCOMPARE(inSdk([&] { return int(appList()->getFriends().size()); }), before);
        removeFromLists(held);
    }

    // A contact in no list (a search suggestion) is added to a list when saved, so "saved"
    // always means stored.
    void saveSuggestionAddsIt() {
        auto suggestion = makeFriend("Suggested", "sip:suggested@example.org", nullptr);
        const auto core = coreOf(suggestion, false);
        core->setGivenName(u"Kept"_s);
        QSignalSpy saved(core.data(), &FriendCore::saved);
        core->save();
        QVERIFY(saved.wait());
        QVERIFY(core->getIsStored());
        QVERIFY(inSdk([&] { return ToolModel::friendIsInFriendList(appList(), suggestion); }));
        removeFromLists(suggestion);
    }

    // A star change writes only the star: unsaved edits stay unsaved and out of the contact.
    void starMidEdit() {
        auto contact = makeFriend("Star", "sip:star@example.org", appList());
        const auto core = coreOf(contact);
        core->setGivenName(u"Unsaved"_s);
        QSignalSpy starred(core.data(), &FriendCore::starredChanged);
        core->setProperty("starred", true);
        QVERIFY(!core->getStarred());
        QVERIFY(starred.wait());
        QVERIFY(core->getStarred());
        QVERIFY(inSdk([&] { return contact->getStarred(); }));
        QVERIFY(!core->getIsSaved());
        QCOMPARE(inSdk([&] { return QString::fromStdString(contact->getName()); }), u"Star"_s);
        removeFromLists(contact);
    }

    // Removing the contact reaches the object as removed(itself); the SDK lists no longer hold it.
    void remove() {
        auto contact = makeFriend("Gone", "sip:gone@example.org", appList());
        const auto core = coreOf(contact);
        QSignalSpy removed(core.data(), &FriendCore::removed);
        core->remove();
        QVERIFY(removed.wait());
        QCOMPARE(removed.first().first().value<FriendCore *>(), core.data());
        QVERIFY(!inSdk([&] { return ToolModel::friendIsInFriendList(appList(), contact); }));
    }

    // Devices are read again when a call with the contact ends, and counted when verified.
    void devicesAndSecurity() {
        auto contact = makeFriend("Dev", "sip:dev@example.org", appList());
        inSdk([&] {
            tavrel::TestControl::setFriendSecurityLevel(contact, m_core->interpretUrl("sip:dev@example.org", false),
                                                        tavrel::SecurityLevel::EndToEndEncryptedAndVerified);
        });
        const auto core = coreOf(contact);
        QCOMPARE(core->getVerifiedDeviceCount(), 1);
        const QString deviceAddress = core->getDevices().first().toMap().value(u"address"_s).toString();
        QCOMPARE(int(core->getSecurityLevelForAddress(deviceAddress)), int(TavrelEnums::SecurityLevel::EndToEndEncryptedAndVerified));
        QCOMPARE(int(core->getSecurityLevelForAddress(u"sip:nobody@example.org"_s)), int(TavrelEnums::SecurityLevel::None));
        removeFromLists(contact);
    }

    // At the end of a call only the contact called reads its devices again.
    void devicesAfterCallEnd() {
        auto called = makeFriend("Called", "sip:callee@example.org", appList());
        auto bystander = makeFriend("Bystander", "sip:bystander@example.org", appList());
        const auto calledCore = coreOf(called);
        const auto bystanderCore = coreOf(bystander);
        const auto call = connectedCall("callee", "example.org");
        QVERIFY(call);
        inSdk([&] {
            for (const auto &contact : {called, bystander})
                tavrel::TestControl::setFriendSecurityLevel(contact, contact->getAddress(),
                                                            tavrel::SecurityLevel::EndToEndEncryptedAndVerified);
        });
        QSignalSpy calledDevices(calledCore.data(), &FriendCore::devicesChanged);
        inSdk([&] { call->terminate(); });
        QTRY_COMPARE(calledCore->getVerifiedDeviceCount(), 1);
        QTRY_COMPARE(callsNb(), 0);
        QVERIFY(calledDevices.count() >= 1);
        QCOMPARE(bystanderCore->getDevices().size(), 0);
        removeFromLists(called);
        removeFromLists(bystander);
    }
};

// A save or a star change in flight while the core stops, as it does when the application
// quits. Each case runs a core owner of its own in a thread of its own, which the case ends.
// What the user relies on: no crash, the star shown is the one stored, a save is either stored
// whole and reported saved or reported failed (never reported saved and lost, never silent),
// and nothing in flight keeps the stopped core owner alive.
class TestFriendCoreStop : public QObject, private CoreModelFixture {
    Q_OBJECT

private slots:
    void init() {
        QVERIFY(startOwnSdkThread(u"rurufriendstop"_s));
    }
    void cleanup() { QVERIFY(endOwnSdkThread()); }

    void requestRacingTheStop_data() {
        QTest::addColumn<bool>("save");
        QTest::addColumn<StopMoment>("moment");
        for (const bool save : {true, false}) {
            const char *action = save ? "save" : "star";
            QTest::addRow("%s queued behind a busy SDK thread", action) << save << StopMoment::QueuedBehindBusySdk;
            QTest::addRow("%s answer waiting on the GUI thread", action) << save << StopMoment::AnswerWaitingOnGui;
            QTest::addRow("%s asked after the stop", action) << save << StopMoment::AfterTheStop;
        }
    }
    void requestRacingTheStop() {
        QFETCH(bool, save);
        QFETCH(StopMoment, moment);
        auto contact = inSdk([&] {
            auto made = tavrel::Friend::create();
            made->setName("Before");
            made->addAddress(m_core->interpretUrl("sip:stopping@example.org", false));
            ToolModel::getAppFriendList()->addFriend(made);
            return made;
        });
        auto core = inSdk([&] { return FriendCore::create(contact, true, 0); });
        QSignalSpy saved(core.data(), &FriendCore::saved);
        QSignalSpy failed(core.data(), &FriendCore::saveFailed);
        QSignalSpy starred(core.data(), &FriendCore::starredChanged);
        core->setGivenName(u"After"_s);
        const auto ask = [&] {
            if (save)
                core->save();
            else
                emit core->lSetStarred(true);
        };
        switch (moment) {
        case StopMoment::QueuedBehindBusySdk: {
            SdkGate busy(m_ownModel.lock().get());
            ask();
            // The event loop ends as soon as the busy job returns, before the request is served.
            m_ownThread->quit();
            busy.open();
            break;
        }
        case StopMoment::AnswerWaitingOnGui:
            ask();
            inSdk([] {}); // the request has run; its answer is queued to this thread
            break;
        case StopMoment::AfterTheStop:
            QVERIFY(stopOwnThread());
            ask();
            break;
        }
        QVERIFY(stopOwnThread());
        // The SDK thread has ended: its objects are read here from now on.
        if (save) {
            QTRY_COMPARE(saved.count() + failed.count(), 1);
            if (saved.count()) {
                QVERIFY(core->getIsSaved());
                QCOMPARE(QString::fromStdString(contact->getName()), u"After"_s);
            } else {
                QVERIFY(!core->getIsSaved());
                QCOMPARE(QString::fromStdString(contact->getName()), u"Before"_s);
            }
        } else {
            // The star shows only what the contact stored.
            QTRY_COMPARE(core->getStarred(), contact->getStarred());
            QCOMPARE(starred.count(), contact->getStarred() ? 1 : 0);
            QCOMPARE(saved.count() + failed.count(), 0);
        }
        QCoreApplication::processEvents();
        QCOMPARE(saved.count() + failed.count(), save ? 1 : 0);
        // Nothing still in flight holds the stopped owner, and with it the SDK core.
        QTRY_VERIFY(m_ownModel.expired());
        QVERIFY(!CoreModel::getInstance());
    }
};

int main(int argc, char *argv[]) {
    return runStopCasesFirst<TestFriendCoreStop, TestFriendCore>(argc, argv);
}

#include "tst_FriendCore.moc"
