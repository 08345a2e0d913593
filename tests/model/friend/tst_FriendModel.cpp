/*
 * Exercises FriendModel on contacts of a running core and checks both the resulting values and the
 * exact order of its signals. Work on contacts happens inside inSdk, which returns plain strings
 * or flags that the test then compares outside it. One core serves all cases: it starts before the
 * first, is left to become idle after each, and stops after the last. Cases that add contacts,
 * lists or settings to it therefore take them out again before they return.
 */
#include "app/App.h"
#include "model/core/CoreModel.h"
#include "model/friend/FriendModel.h"
#include "model/setting/SettingsModel.h"
#include "model/tool/ToolModel.h"
#include "tests/support/AppProgram.h"
#include "tests/support/CoreModelFixture.h"
#include "tool/paths/Paths.h"

#include "sdk/PresenceNote.h"
#include "sdk/PresenceService.h"
#include "sdk/TestControl.h"

#include <QtTest>

using namespace Qt::StringLiterals;

// The model of one contact over the real core owner in the application's SDK thread. Each case
// builds its contacts and models in the SDK thread and records the model's signals there.
class TestFriendModel : public QObject, private CoreModelFixture {
    Q_OBJECT

private:
    using Record = QStringList;

    // An empty uri gives a contact without an address, which some cases need. The address is
    // parsed by the core, so call this inside inSdk.
    std::shared_ptr<tavrel::Friend> makeFriend(const std::string &name, const std::string &uri) {
        auto contact = tavrel::Friend::create();
        contact->setName(name);
        if (!uri.empty())
            contact->addAddress(m_core->interpretUrl(uri, false));
        return contact;
    }

    // Records every change signal of the model, in order, as "signal:argument".
    static void record(FriendModel *model, Record *out) {
        // The model is also the context object, so these connections end with it. The lambdas
        // write through out without owning it.
        QObject::connect(model, &FriendModel::fullNameChanged, model, [out](const QString &n) { *out << u"fullName:"_s + n; });
        QObject::connect(model, &FriendModel::givenNameChanged, model, [out](const QString &n) { *out << u"given:"_s + n; });
        QObject::connect(model, &FriendModel::familyNameChanged, model, [out](const QString &n) { *out << u"family:"_s + n; });
        QObject::connect(model, &FriendModel::organizationChanged, model, [out](const QString &n) { *out << u"org:"_s + n; });
        QObject::connect(model, &FriendModel::jobChanged, model, [out](const QString &n) { *out << u"job:"_s + n; });
        QObject::connect(model, &FriendModel::pictureUriChanged, model, [out](const QString &n) { *out << u"picture:"_s + n; });
        QObject::connect(model, &FriendModel::starredChanged, model, [out](bool s) { *out << u"starred:%1"_s.arg(s); });
        QObject::connect(model, &FriendModel::updated, model, [out] { *out << u"updated"_s; });
        QObject::connect(model, &FriendModel::removed, model, [out] { *out << u"removed"_s; });
        QObject::connect(model, &FriendModel::addressesChanged, model, [out] { *out << u"addresses"_s; });
        QObject::connect(model, &FriendModel::phoneNumbersChanged, model, [out] { *out << u"numbers"_s; });
    }

private slots:
    void initTestCase() {
        // If this fails, Qt Test runs none of the test functions, so no case meets a missing core.
        QVERIFY(startCoreModel(u"rurufriendmodel"_s,
                               "[proxy_0]\nreg_identity=sip:alice@example.org\n"
                               "reg_proxy=sip:example.org;transport=tls\nreg_sendregister=0\n[ui]\nrc_version=10\n"));
    }
    void cleanupTestCase() { stopCoreModel(); }
    // Qt Test calls this after each data row too, so SDK work left by one row is finished before
    // the next begins.
    void cleanup() { waitSdkIdle(); }

    // Where the full name comes from, and how the given and family names make it up later.
    void fullName_data() {
        QTest::addColumn<QString>("vcardFullName");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("organization");
        QTest::addColumn<QString>("expected");
        QTest::newRow("vCard full name wins") << u"Ann Lee"_s << u"ann"_s << u"Acme"_s << u"Ann Lee"_s;
        QTest::newRow("name without vCard name") << QString() << u"ann"_s << u"Acme"_s << u"ann"_s;
        QTest::newRow("organisation last") << QString() << QString() << u"Acme"_s << u"Acme"_s;
        // The fallback is one blank and not an empty string, so isEmpty() is false for a contact
        // without any name.
        QTest::newRow("nothing: one blank") << QString() << QString() << QString() << u" "_s;
    }
    void fullName() {
        QFETCH(QString, vcardFullName);
        QFETCH(QString, name);
        QFETCH(QString, organization);
        QFETCH(QString, expected);
        const QString got = inSdk([&] {
            auto contact = makeFriend(name.toStdString(), "sip:ann@example.org");
            // The card is made only if it has something to hold. In the second row it has an
            // organisation but an empty full name, and such a card must not hide the contact's own
            // name.
            if (!vcardFullName.isEmpty() || !organization.isEmpty()) {
                auto card = tavrel::Vcard::create();
                card->setFullName(vcardFullName.toStdString());
                card->setOrganization(organization.toStdString());
                contact->setVcard(card);
            }
            auto model = FriendModel::create(contact);
            return model->getFullName();
        });
        QCOMPARE(got, expected);
    }

    // Given and family names compose the full name; setting both empty keeps the last one, and
    // an unchanged full name is not announced again.
    void namesComposeFullName() {
        const Record got = inSdk([&] {
            Record out;
            auto model = FriendModel::create(makeFriend("", "sip:bo@example.org"));
            record(model.get(), &out);
            model->setGivenName(u"Bo"_s);
            model->setFamilyName(u"Lee"_s);
            // Recomposing leaves no trailing blank: "Bo Lee" becomes "Bo".
            model->setFamilyName(u""_s);
            // With both parts empty the full name stays "Bo", so only the given name is announced.
            model->setGivenName(u""_s);
            out << u"final:"_s + model->getFullName();
            // Nothing is recorded between "final:Bo" and the first job entry, because the value is
            // the same.
            model->setFullName(model->getFullName());
            model->setJob(u"Agent"_s);
            // The job has no such check: setting the same value twice announces it twice.
            model->setJob(u"Agent"_s);
            return out;
        });
        // The model's own recomputation is connected first, so the full name is told first.
        QCOMPARE(got, (Record{u"fullName:Bo"_s, u"given:Bo"_s, u"fullName:Bo Lee"_s, u"family:Lee"_s, u"fullName:Bo"_s,
                              u"family:"_s, u"given:"_s, u"final:Bo"_s, u"job:Agent"_s, u"job:Agent"_s}));
    }

    // A name argument names a nameless contact only; a getter on a contact without vCard makes
    // one from its name.
    void constructionName() {
        const QStringList got = inSdk([&] {
            auto nameless = makeFriend("", "");
            auto named = makeFriend("Cy", "");
            FriendModel first(nameless, u"Given"_s);
            // The contact already has a name, so "Other" is ignored and "Cy" stays.
            FriendModel second(named, u"Other"_s);
            QStringList out{QString::fromStdString(nameless->getName()), QString::fromStdString(named->getName())};
            // Has to be read before getJob below, since that call creates the card. Constructing
            // the model alone does not.
            out << (named->getVcard() ? u"card"_s : u"no card"_s);
            // Called for its side effect only; the new card takes "Cy" as its full name.
            second.getJob();
            out << QString::fromStdString(named->getVcard() ? named->getVcard()->getFullName() : std::string("none"));
            return out;
        });
        QCOMPARE(got, (QStringList{u"Given"_s, u"Cy"_s, u"no card"_s, u"Cy"_s}));
    }

    // Address edits keep a default address, announce once, and ignore null entries.
    void addressesAndNumbers() {
        const QStringList got = inSdk([&] {
            QStringList out;
            auto model = FriendModel::create(makeFriend("Di", ""));
            Record seen;
            record(model.get(), &seen);
            // Neither this call nor the empty list is announced. The four "addresses" entries at
            // the end come from two appends, the change of default and the removal.
            model->appendAddress(nullptr);
            model->appendAddresses({});
            model->appendAddress(m_core->interpretUrl("sip:di@example.org", false));
            // The first address became the default, and adding another does not displace it.
            model->appendAddress(m_core->interpretUrl("sip:di2@example.org", false));
            out << model->getDefaultAddress();
            // An address the contact already has becomes the default without being added twice, so
            // the count stays at 2.
            model->setAddress(m_core->interpretUrl("sip:di2@example.org", false));
            out << model->getDefaultAddress() << QString::number(model->getAddresses().size());
            // This takes away the current default; the remaining address has to step in.
            model->removeAddress(m_core->interpretUrl("sip:di2@example.org", false));
            out << model->getDefaultAddress();
            // The contact has no such number, yet the call is announced. With the append and the
            // reset that makes three "numbers" entries.
            model->removePhoneNumber(u"+4930123"_s);
            model->appendPhoneNumber(tavrel::FriendPhoneNumber::create("+4930123", "work"));
            // Replaces the whole list and skips the null entry, so the number appended above is
            // gone and "0612" is in front.
            model->resetPhoneNumbers({tavrel::FriendPhoneNumber::create("0612", ""), nullptr});
            out << QString::fromStdString(model->getPhoneNumbers().front()->getPhoneNumber());
            out << seen.join(u',');
            return out;
        });
        QCOMPARE(got, (QStringList{u"sip:di@example.org"_s, u"sip:di2@example.org"_s, u"2"_s, u"sip:di@example.org"_s,
                                   u"0612"_s, u"addresses,addresses,addresses,addresses,numbers,numbers,numbers"_s}));
    }

    // A star change goes through the favourites, is announced, and reaches every model of the
    // contact (this one too) as an update.
    void starSignalOrder() {
        const Record got = inSdk([&] {
            Record out;
            auto contact = makeFriend("Ed", "sip:ed@example.org");
            ToolModel::getAppFriendList()->addFriend(contact);
            // Connected before the model is made, so it is told before the model's own handler.
            const auto announced = QObject::connect(m_model.get(), &CoreModel::friendUpdated, m_model.get(),
                                                    [&out](const auto &) { out << u"core:friendUpdated"_s; });
            auto model = FriendModel::create(contact);
            record(model.get(), &out);
            // The whole chain runs before this call returns: the star is announced, the core
            // reports the contact as updated, and the model answers that report by announcing its
            // fields and then "updated".
            model->setStarred(true);
            out << u"sdk:%1"_s.arg(contact->getStarred());
            // The lambda refers to the local record, while the core model outlives this case. The
            // connection must be cut before out goes away.
            QObject::disconnect(announced);
            // The friend list is shared with the other cases, so the contact must not stay in it.
            contact->remove();
            return out;
        });
        // The refresh announces the given name, family name, organisation, job and picture
        // although they are empty, but not the full name. Ending with "sdk:1" shows that the
        // contact itself was starred by then.
        QCOMPARE(got, (Record{u"starred:1"_s, u"core:friendUpdated"_s, u"given:"_s, u"family:"_s, u"org:"_s, u"job:"_s,
                              u"picture:"_s, u"updated"_s, u"sdk:1"_s}));
    }

    // Only a plain file of the avatars folder is deleted when the picture changes; the new
    // picture is stored and announced whatever the old one was.
    void pictureDeletion_data() {
        QTest::addColumn<QString>("oldPhoto");
        QTest::addColumn<bool>("victimDeleted");
        QTest::newRow("avatar file") << u"image://avatar/old.png"_s << true;
        QTest::newRow("leading out of the folder") << u"image://avatar/../victim.png"_s << false;
        QTest::newRow("web address") << u"https://example.org/old.png"_s << false;
        QTest::newRow("file elsewhere") << u"file:///tmp/old.png"_s << false;
        QTest::newRow("other provider") << u"image://screen/old.png"_s << false;
    }
    void pictureDeletion() {
        QFETCH(QString, oldPhoto);
        QFETCH(bool, victimDeleted);
        const QString avatars = Paths::getAvatarsDirPath();
        // Creates missing parent folders as well and does no harm if the folder exists.
        QDir().mkpath(avatars);
        // The file the old picture names, or would reach outside the folder.
        const QString victim = oldPhoto.contains(u"../"_s) ? QDir(avatars).absoluteFilePath(u"../victim.png"_s)
                                                           : QDir(avatars).filePath(u"old.png"_s);
        QFile file(victim);
        // Opening for writing creates an empty file. The check matters: without a file, the later
        // test for its absence would pass though nothing had been deleted.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const Record got = inSdk([&] {
            Record out;
            auto contact = makeFriend("Fay", "sip:fay@example.org");
            // For the web, file and screen rows, an old.png does exist in the avatars folder. A
            // deletion that went by the last part of the address alone would remove it and be
            // noticed.
            contact->setPhoto(oldPhoto.toStdString());
            auto model = FriendModel::create(contact);
            record(model.get(), &out);
            model->setPictureUri(u"image://avatar/new.png"_s);
            // Added after the setter, so the record shows both the announcement and the value
            // stored in the contact.
            out << QString::fromStdString(contact->getPhoto());
            return out;
        });
        QCOMPARE(got, (Record{u"picture:image://avatar/new.png"_s, u"image://avatar/new.png"_s}));
        QCOMPARE(!QFile::exists(victim), victimDeleted);
        // Clears the file in the rows where it must survive; where it is already deleted, the call
        // just returns false.
        QFile::remove(victim);
    }

    // Removing a contact of the list for new contacts takes it out of that list and
    // synchronises the list; the model is detached afterwards.
    void removeDetaches() {
        const QStringList got = inSdk([&] {
            QStringList out;
            auto list = m_core->createFriendList();
            list->setDisplayName("book");
            list->setType(tavrel::FriendList::Type::CardDav);
            m_core->addFriendList(list);
            // The setting refers to the list by its display name, so both must read "book".
            SettingsModel::setCardDAVListForNewFriends("book");
            auto contact = makeFriend("Gil", "sip:gil@example.org");
            // The star makes the later check meaningful: getStarred returning 0 can then only mean
            // that the model no longer reads this contact.
            contact->setStarred(true);
            list->addFriend(contact);
            auto model = FriendModel::create(contact);
            Record seen;
            record(model.get(), &seen);
            model->remove();
            out << QString::number(list->getFriends().size()) << seen.join(u',');
            // Getters still have to work on a detached model: no contact, no star, and the None
            // security level.
            out << (model->getFriend() ? u"held"_s : u"none"_s) << QString::number(model->getStarred());
            out << QString::number(int(model->getSecurityLevel()));
            // Without a contact this name has nowhere to go and nothing is announced, while the
            // full name set next is still announced.
            model->setGivenName(u"x"_s);
            model->setFullName(u"Still"_s);
            out << seen.join(u',');
            // The setting and the list outlive this case, so both are put back; otherwise later
            // contacts could meet a list for new friends that is gone.
            SettingsModel::setCardDAVListForNewFriends("");
            m_core->removeFriendList(list);
            return out;
        });
        QCOMPARE(got, (QStringList{u"0"_s, u"removed"_s, u"none"_s, u"0"_s, QString::number(int(tavrel::SecurityLevel::None)),
                                   u"removed,fullName:Still"_s}));
    }

    // The same contact: the object itself, or one with an address weakly equal to the default.
    void isThisFriend() {
        const QList<bool> got = inSdk([&] {
            auto contact = makeFriend("Hal", "sip:hal@example.org");
            // The address differs from Hal's only in letter case, and that is enough for it not to
            // match.
            auto twin = makeFriend("Hal at work", "sip:HAL@EXAMPLE.ORG");
            auto stranger = makeFriend("Ivy", "sip:ivy@example.org");
            auto bare = makeFriend("Bare", "");
            auto model = FriendModel::create(contact);
            auto bareModel = FriendModel::create(bare);
            // The last two entries cover a contact without an address: it still matches itself as
            // the same object, but its missing address must not match somebody else's.
            return QList<bool>{model->isThisFriend(contact), model->isThisFriend(twin), model->isThisFriend(stranger),
                               model->isThisFriend(nullptr), bareModel->isThisFriend(bare),
                               bareModel->isThisFriend(contact)};
        });
        QCOMPARE(got, (QList<bool>{true, false, false, false, true, false}));
    }

    // Presence and its note in the locale's two-letter language, reported to the model.
    void presence() {
        // The default locale holds for the whole process. From fr_FR the note lookup uses "fr".
        QLocale::setDefault(QLocale(u"fr_FR"_s));
        const QStringList got = inSdk([&] {
            QStringList out;
            auto contact = makeFriend("Jo", "sip:jo@example.org");
            auto model = FriendModel::create(contact);
            QObject::connect(model.get(), &FriendModel::presenceReceived, model.get(),
                             [&out](TavrelEnums::Presence presence, const QString &note) {
                                 out << u"%1:%2"_s.arg(int(presence)).arg(note);
                             });
            // No presence has arrived yet, so the note must be empty.
            out << FriendModel::getPresenceNote(contact);
            auto presence = tavrel::PresenceModel::create();
            presence->setActivity(tavrel::PresenceActivity::Type::Busy, "");
            auto service = presence->getNthService(0);
            // The English note comes first, so simply taking the first note would give "Meeting"
            // and fail the case.
            service->addNote(tavrel::PresenceNote::create("Meeting", "en"));
            service->addNote(tavrel::PresenceNote::create("Réunion", "fr"));
            // Delivers the presence as if it had been received. The model's signal must come
            // before inSdk returns, since the record is returned with it.
            tavrel::TestControl::receiveFriendPresence(contact, presence);
            return out;
        });
        // Done before the comparison, because a failing QCOMPARE leaves the function at once and
        // would keep the French locale in force.
        QLocale::setDefault(QLocale::c());
        QCOMPARE(got, (QStringList{QString(), u"%1:Réunion"_s.arg(int(TavrelEnums::Presence::Busy))}));
    }
};

int main(int argc, char *argv[]) {
    // The cases need the application and its SDK thread, so the test starts through this helper
    // and not through a Qt Test main macro.
    return runWithApp<TestFriendModel>(argc, argv);
}

#include "tst_FriendModel.moc"
