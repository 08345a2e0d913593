#include "app/App.h"
#include "model/auth/NativeSecureKeyStore.h"
#include "model/core/CoreModel.h"
#include "model/directory/CarddavModel.h"
#include "model/directory/DirectorySecrets.h"
#include "tests/support/AppProgram.h"
#include "tests/support/CoreModelFixture.h"
#include "tests/support/RadicaleServer.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestSupport.h"

#include "sdk/Factory.h"
#include "sdk/MagicSearch.h"
#include "sdk/RemoteContactDirectory.h"

#include <QMutex>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
const QString kUser = u"alice"_s;
const QString kPassword = u"Secr3t-carddav-pw"_s;

// Cards as other clients write them: 3.0 with X-SIP and a typed TEL, 4.0 with IMPP and a tel: URI.
const QByteArray kAnn = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:ann-1\r\nFN:Ann Archer\r\nN:Archer;Ann;;;\r\n"
                        "TEL;TYPE=WORK:+1 555 0001\r\nX-SIP:ann@example.org\r\nEND:VCARD\r\n";
const QByteArray kBob = "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:bob-1\r\nFN:Bob Baker\r\n"
                        "TEL;VALUE=uri;TYPE=cell:tel:+15550002\r\nIMPP:sip:bob@example.org\r\nEND:VCARD\r\n";
// Counts the searches answered; written in the SDK thread.
struct SearchWatch : tavrel::MagicSearchListener {
    void onSearchResultsReceived(const std::shared_ptr<tavrel::MagicSearch> &) override { answered.fetchAndAddRelease(1); }
    QAtomicInt answered;
};

// Follows one synchronisation of a list to its end; written in the SDK thread, read in the test's.
struct SyncWatch : tavrel::FriendListListener {
    void onSyncStatusChanged(const std::shared_ptr<tavrel::FriendList> &, tavrel::FriendListSyncStatus status,
                             const std::string &message) override {
        if (status == tavrel::FriendListSyncStatus::Started)
            return;
        QMutexLocker lock(&mutex);
        last = QString::fromStdString(message);
        end = int(status);
    }
    void reset() {
        QMutexLocker lock(&mutex);
        end = -1;
        last.clear();
    }
    int waitEnd() {
        (void)QTest::qWaitFor([this] { QMutexLocker lock(&mutex); return end >= 0; }, 60000);
        QMutexLocker lock(&mutex);
        return end;
    }
    QString text() {
        QMutexLocker lock(&mutex);
        return last;
    }
    QMutex mutex;
    int end = -1;
    QString last;
};

// FN -> "TEL values|SIP addresses (IMPP or X-SIP)" of the cards radicale keeps in the folder,
// read from its files with a reader of the test's own (unfolded lines, parameters dropped).
QMap<QString, QString> cardsIn(const QString &folder) {
    QMap<QString, QString> out;
    const QDir dir(folder);
    for (const QString &name : dir.entryList({u"*.vcf"_s}, QDir::Files)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QString text = QString::fromUtf8(file.readAll());
        text.replace(u"\r\n "_s, QString()).replace(u"\r\n\t"_s, QString());
        QString fullName;
        QStringList numbers, addresses;
        for (const QString &line : text.split(u"\r\n"_s)) {
            const qsizetype colon = line.indexOf(u':');
            if (colon < 0)
                continue;
            const QString property = line.left(colon).section(u';', 0, 0).toUpper();
            const QString value = line.mid(colon + 1);
            if (property == u"FN"_s)
                fullName = value;
            else if (property == u"TEL"_s)
                numbers << value;
            else if (property == u"IMPP"_s || property == u"X-SIP"_s)
                addresses << value;
        }
        out[fullName] = numbers.join(u',') + u'|' + addresses.join(u',');
    }
    return out;
}
} // namespace

// An address book on a real CardDAV server (radicale, TLS with the test's CA) saved and
// synchronised through the model, in the application's SDK thread over the real core owner.
class TestCarddavModel : public QObject, private CoreModelFixture {
    Q_OBJECT

    struct Outcome {
        bool started = false;
        bool done = false;
        bool success = false;
        QString message;
    };

    // Saves through a fresh model (or the given one) and waits for saved(); the signals reach
    // the test thread queued.
    Outcome saveAndWait(std::shared_ptr<CarddavModel> &model, const QString &uri, const QString &password,
                        bool storeNew = true) {
        Outcome outcome;
        inSdk([&] {
            if (!model)
                model = CarddavModel::create(nullptr);
            QObject::disconnect(model.get(), nullptr, this, nullptr);
            connect(model.get(), &CarddavModel::syncStarted, this, [&outcome] { outcome.started = true; }, Qt::QueuedConnection);
            connect(model.get(), &CarddavModel::saved, this, [&outcome](bool success, const QString &message) {
                outcome.done = true;
                outcome.success = success;
                outcome.message = message;
            }, Qt::QueuedConnection);
            model->save("Team", uri.toStdString(), kUser.toStdString(), password.toStdString(),
                        m_server.realm().toStdString(), storeNew);
        });
        if (!QTest::qWaitFor([&] { return outcome.done; }, 60000))
            qWarning() << "no outcome" << m_server.output().right(2000);
        inSdk([&] { QObject::disconnect(model.get(), nullptr, this, nullptr); });
        return outcome;
    }

    // name -> "addresses|numbers" of the contacts of the list.
    QMap<QString, QString> contactsOf(const std::shared_ptr<tavrel::FriendList> &list) {
        return inSdk([&] {
            QMap<QString, QString> out;
            for (const auto &contact : list->getFriends()) {
                QStringList addresses, numbers;
                for (const auto &address : contact->getAddresses())
                    addresses << QString::fromStdString(address->asStringUriOnly());
                for (const auto &number : contact->getPhoneNumbers())
                    numbers << QString::fromStdString(number);
                out[QString::fromStdString(contact->getName())] = addresses.join(u',') + u'|' + numbers.join(u',');
            }
            return out;
        });
    }

    void forgetBooks() {
        if (!m_core)
            return;
        inSdk([&] {
            for (const auto &list : m_core->getFriendsLists()) {
                if (list->getType() == tavrel::FriendList::Type::CardDav)
                    m_core->removeFriendList(list);
            }
            for (const auto &info : m_core->getAuthInfoList())
                m_core->removeAuthInfo(info);
        });
        waitSdkIdle();
    }

    QTemporaryDir m_folder;
    TestCertificates m_certificates;
    RadicaleServer m_server;
    RadicaleServer m_rogue;

private slots:
    void initTestCase() {
        QVERIFY(m_folder.isValid());
        QVERIFY(QDir().mkpath(m_folder.path() + u"/certs"_s));
        QVERIFY2(m_certificates.make(m_folder.path() + u"/certs"_s), qPrintable(m_certificates.error()));
        const QString data = m_folder.path() + u"/dav"_s;
        QVERIFY(m_server.seedAddressBook(data, kUser, u"team"_s, u"Team"_s, {{u"ann.vcf"_s, kAnn}, {u"bob.vcf"_s, kBob}}));
        QVERIFY2(m_server.start(data, {{kUser, kPassword}}, m_certificates.serverChain(), m_certificates.serverKey()),
                 qPrintable(m_server.error()));
        // A server whose certificate no trusted authority vouches for.
        const QString rogue = m_folder.path() + u"/rogue"_s;
        QVERIFY(m_rogue.seedAddressBook(rogue, kUser, u"team"_s, u"Team"_s, {{u"ann.vcf"_s, kAnn}}));
        QVERIFY2(m_rogue.start(rogue, {{kUser, kPassword}}, m_certificates.rogueCertificate(), m_certificates.rogueKey()),
                 qPrintable(m_rogue.error()));
        // The test's CA is handed to the process's TLS trust; nothing else trusts it.
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(QSslCertificate::fromPath(m_certificates.caFile()));
        QSslConfiguration::setDefaultConfiguration(tls);
        QVERIFY(startCoreModel(u"rurucarddav"_s, "[ui]\nrc_version=10\n"));
    }
    void cleanupTestCase() {
        forgetBooks();
        stopCoreModel();
        m_server.stop();
        m_rogue.stop();
    }
    void cleanup() { forgetBooks(); }

    // Discovery from the server's root finds the user's book; both card versions become
    // contacts with their SIP addresses and numbers; the book becomes the one for new contacts;
    // the password is in the keychain and nowhere in the configuration or the log.
    void syncFillsTheBook() {
        LogCapture logs;
        std::shared_ptr<CarddavModel> model;
        const Outcome outcome = saveAndWait(model, m_server.url(), kPassword);
        QVERIFY2(outcome.success, qPrintable(outcome.message));
        QVERIFY(outcome.started);
        const auto list = inSdk([&] { return model->getFriendList(); });
        QVERIFY(list);
        QCOMPARE(contactsOf(list), (QMap<QString, QString>{{u"Ann Archer"_s, u"sip:ann@example.org|+1 555 0001"_s},
                                                           {u"Bob Baker"_s, u"sip:bob@example.org|+15550002"_s}}));
        QCOMPARE(inSdk([&] {
                     return QString::fromStdString(m_core->getConfig()->getString(
                         "ui", "friend_list_to_store_newly_created_contacts", ""));
                 }),
                 u"Team"_s);
        QVERIFY(inSdk([&] { return model->storeNewFriendsInIt(); }));

        const QString dump = inSdk([&] {
            m_core->getConfig()->sync();
            return QString::fromStdString(m_core->getConfig()->dump());
        });
        QVERIFY(dump.contains(m_server.realm())); // the credential is written, without its secret
        QVERIFY(!dump.contains(kPassword));
        QVERIFY(!readFileBytes(tavrelrcPath()).contains(kPassword.toUtf8()));
        for (const QString &line : logs.lines())
            QVERIFY2(!line.contains(kPassword), qPrintable(line));
        NativeSecureKeyStore store;
        const auto kept = store.read(DirectorySecrets::carddavSecretKeyId(m_server.realm(), kUser));
        QCOMPARE(kept.status, SecureKeyStore::Ok);
        QCOMPARE(kept.bytes, kPassword.toUtf8());
        inSdk([&] { model.reset(); });
    }

    // A second synchronisation reads only what changed (ETags): a changed card updates its
    // contact in place, a deleted card removes its contact, a new card adds one, an oversized
    // one is skipped; success with the flag cleared empties the setting for new contacts.
    void resyncFollowsTheServer() {
        std::shared_ptr<CarddavModel> model;
        QVERIFY(saveAndWait(model, m_server.url(u"/alice/team/"_s), kPassword).success);
        const auto list = inSdk([&] { return model->getFriendList(); });
        const auto ann = inSdk([&] {
            for (const auto &contact : list->getFriends())
                if (contact->getName() == "Ann Archer")
                    return contact;
            return std::shared_ptr<tavrel::Friend>();
        });
        QVERIFY(ann);
        const QString ca = m_certificates.caFile();
        QByteArray renamed = kAnn;
        renamed.replace("FN:Ann Archer", "FN:Ann Archer-Smith");
        QCOMPARE(m_server.put(u"/alice/team/ann.vcf"_s, kUser, kPassword, renamed, ca) / 100, 2);
        QCOMPARE(m_server.remove(u"/alice/team/bob.vcf"_s, kUser, kPassword, ca) / 100, 2);
        const QByteArray carl = "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:carl-1\r\nFN:Carl\r\nIMPP:sip:carl@example.org\r\nEND:VCARD\r\n";
        QCOMPARE(m_server.put(u"/alice/team/carl.vcf"_s, kUser, kPassword, carl, ca) / 100, 2);
        // A card over the size limit is skipped; the others are taken all the same.
        QByteArray huge = "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:huge-1\r\nFN:Huge\r\n";
        for (int i = 0; i < 3000; ++i)
            huge += "NOTE:" + QByteArray(70, 'x') + "\r\n";
        huge += "END:VCARD\r\n";
        QCOMPARE(m_server.put(u"/alice/team/huge.vcf"_s, kUser, kPassword, huge, ca) / 100, 2);

        const Outcome again = saveAndWait(model, m_server.url(u"/alice/team/"_s), kPassword, false);
        QVERIFY2(again.success, qPrintable(again.message));
        QCOMPARE(contactsOf(list), (QMap<QString, QString>{{u"Ann Archer-Smith"_s, u"sip:ann@example.org|+1 555 0001"_s},
                                                           {u"Carl"_s, u"sip:carl@example.org|"_s}}));
        QVERIFY(inSdk([&] { return list->getFriends().front() == ann || list->getFriends().back() == ann; }));
        QCOMPARE(inSdk([&] {
                     return QString::fromStdString(m_core->getConfig()->getString(
                         "ui", "friend_list_to_store_newly_created_contacts", "unset"));
                 }),
                 QString());
        // The server back as it was for the other tests.
        QCOMPARE(m_server.put(u"/alice/team/ann.vcf"_s, kUser, kPassword, kAnn, ca) / 100, 2);
        QCOMPARE(m_server.put(u"/alice/team/bob.vcf"_s, kUser, kPassword, kBob, ca) / 100, 2);
        QCOMPARE(m_server.remove(u"/alice/team/carl.vcf"_s, kUser, kPassword, ca) / 100, 2);
        QCOMPARE(m_server.remove(u"/alice/team/huge.vcf"_s, kUser, kPassword, ca) / 100, 2);
        inSdk([&] { model.reset(); });
    }

    // Failures report the reason and leave the setting for new contacts as it was; an address
    // other than https is refused before anything is made or sent.
    void failures_data() {
        QTest::addColumn<QString>("server"); // "main", "rogue" or a literal address
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("listMade");
        QTest::addColumn<QString>("reason");
        QTest::newRow("wrong password") << u"main"_s << u"not-the-password"_s << true << u"401"_s;
        QTest::newRow("certificate of no trusted authority") << u"rogue"_s << kPassword << true << u"certificate"_s;
        QTest::newRow("no address book there") << u"main:/alice/nothing/"_s << kPassword << true << u"404"_s;
        QTest::newRow("plain http") << u"http://localhost:1/"_s << kPassword << false << u"https"_s;
        QTest::newRow("user info in the address") << u"https://alice:pw@localhost:1/"_s << kPassword << false << u"https"_s;
    }
    void failures() {
        QFETCH(QString, server);
        QFETCH(QString, password);
        QFETCH(bool, listMade);
        QFETCH(QString, reason);
        inSdk([&] { m_core->getConfig()->setString("ui", "friend_list_to_store_newly_created_contacts", "Other"); });
        QString uri = server;
        if (server == u"main"_s)
            uri = m_server.url();
        else if (server == u"rogue"_s)
            uri = m_rogue.url();
        else if (server.startsWith(u"main:"_s))
            uri = m_server.url(server.mid(5));
        std::shared_ptr<CarddavModel> model;
        const Outcome outcome = saveAndWait(model, uri, password);
        QVERIFY(!outcome.success);
        QVERIFY2(outcome.message.contains(reason, Qt::CaseInsensitive), qPrintable(outcome.message));
        QCOMPARE(inSdk([&] { return bool(model->getFriendList()); }), listMade);
        QCOMPARE(inSdk([&] { return int(m_core->getAuthInfoList().size()); }), listMade ? 1 : 0);
        if (!listMade)
            QVERIFY(!outcome.started);
        QCOMPARE(inSdk([&] {
                     return QString::fromStdString(m_core->getConfig()->getString(
                         "ui", "friend_list_to_store_newly_created_contacts", ""));
                 }),
                 u"Other"_s);
        inSdk([&] { model.reset(); });
    }

    // A book never saved removes nothing and still reports removed(); a saved one leaves the core.
    void remove() {
        std::shared_ptr<CarddavModel> model;
        int removed = 0;
        inSdk([&] {
            model = CarddavModel::create(nullptr);
            connect(model.get(), &CarddavModel::removed, this, [&removed] { ++removed; }, Qt::QueuedConnection);
            model->remove();
        });
        QTRY_COMPARE(removed, 1);
        QVERIFY(saveAndWait(model, m_server.url(), kPassword).success);
        const auto list = inSdk([&] { return model->getFriendList(); });
        inSdk([&] {
            // saveAndWait took the test's connections off the model.
            connect(model.get(), &CarddavModel::removed, this, [&removed] { ++removed; }, Qt::QueuedConnection);
            model->remove();
        });
        QTRY_COMPARE(removed, 2);
        QVERIFY(inSdk([&] {
            const auto lists = m_core->getFriendsLists();
            return std::find(lists.begin(), lists.end(), list) == lists.end();
        }));
        inSdk([&] { model.reset(); });
    }

    // At start the credential kept without its secret gets the keychain's password back; a
    // line's credential (with a domain) is left alone.
    void passwordRestoredFromTheKeychain() {
        NativeSecureKeyStore store;
        QVERIFY(DirectorySecrets::storeCarddavPassword(store, m_server.realm(), kUser, kPassword));
        const int restored = inSdk([&] {
            auto factory = tavrel::Factory::get();
            m_core->addAuthInfo(factory->createAuthInfo(kUser.toStdString(), "", "", "", m_server.realm().toStdString(), ""));
            m_core->addAuthInfo(factory->createAuthInfo(kUser.toStdString(), "", "", "", m_server.realm().toStdString(),
                                                        "sip.example.org"));
            return DirectorySecrets::restoreCarddavPasswords(store, m_core);
        });
        QCOMPARE(restored, 1);
        QCOMPARE(inSdk([&] {
                     QStringList passwords; // domain -> password of each credential
                     for (const auto &info : m_core->getAuthInfoList())
                         passwords << QString::fromStdString(info->getDomain() + "=" + info->getPassword());
                     passwords.sort();
                     return passwords.join(u' ');
                 }),
                 u"=%1 sip.example.org="_s.arg(kPassword));
    }

    // Saving a book's credential replaces only the book's own record: a line's credential of
    // the same user (other realm, or a domain) stays.
    // Local changes of a book reach the server before its cards are read: a new contact is PUT
    // as a new card, an edit over its card with the card's ETag (started by the edit itself), a
    // removal DELETEs the card; a card changed on the server meanwhile fails the synchronisation
    // as a conflict naming the contact, and the edit made here is kept, here and still waiting.
    // The cards are read back from radicale's own files.
    void localChangesReachTheServer() {
        RadicaleServer desk;
        const QString data = m_folder.path() + u"/desk"_s;
        const QByteArray dan = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:dan-1\r\nFN:Dan Dale\r\n"
                               "TEL;TYPE=WORK:+1 555 0004\r\nX-SIP:dan@example.org\r\nEND:VCARD\r\n";
        QVERIFY(desk.seedAddressBook(data, kUser, u"desk"_s, u"Desk"_s, {{u"dan.vcf"_s, dan}}));
        QVERIFY2(desk.start(data, {{kUser, kPassword}}, m_certificates.serverChain(), m_certificates.serverKey()),
                 qPrintable(desk.error()));
        const QString bookFolder = data + u"/collections/collection-root/alice/desk"_s;
        std::shared_ptr<CarddavModel> model;
        QVERIFY(saveAndWait(model, desk.url(u"/alice/desk/"_s), kPassword, false).success);
        const auto list = inSdk([&] { return model->getFriendList(); });
        QVERIFY(list);
        auto watch = std::make_shared<SyncWatch>();
        inSdk([&] { list->addListener(watch); });
        const auto findContact = [&](const char *name) {
            return inSdk([&] {
                for (const auto &contact : list->getFriends())
                    if (contact->getName() == name)
                        return contact;
                return std::shared_ptr<tavrel::Friend>();
            });
        };

        QCOMPARE(inSdk([&] {
                     watch->reset();
                     auto made = m_core->createFriend();
                     made->setName("Erin Ember");
                     made->addAddress(tavrel::Address::parse("sip:erin@example.org"));
                     made->addPhoneNumber("+1 555 0005");
                     const int added = list->addFriend(made);
                     list->synchronizeFriendsFromServer();
                     return added;
                 }),
                 0);
        QVERIFY2(watch->waitEnd() == int(tavrel::FriendListSyncStatus::Successful), qPrintable(watch->text()));
        QCOMPARE(cardsIn(bookFolder), (QMap<QString, QString>{{u"Dan Dale"_s, u"+1 555 0004|dan@example.org"_s},
                                                              {u"Erin Ember"_s, u"+1 555 0005|sip:erin@example.org"_s}}));
        QCOMPARE(contactsOf(list).size(), 2); // the card written is not taken in twice
        const auto erin = findContact("Erin Ember");
        QVERIFY(erin);
        QVERIFY(inSdk([&] { return !erin->getRemoteHref().empty(); }));

        const auto danContact = findContact("Dan Dale");
        QVERIFY(danContact);
        inSdk([&] {
            watch->reset();
            danContact->setName("Dan Dale-Duke");
        });
        QVERIFY2(watch->waitEnd() == int(tavrel::FriendListSyncStatus::Successful), qPrintable(watch->text()));
        QCOMPARE(cardsIn(bookFolder).value(u"Dan Dale-Duke"_s), u"+1 555 0004|sip:dan@example.org"_s);
        QVERIFY(!cardsIn(bookFolder).contains(u"Dan Dale"_s));

        QCOMPARE(inSdk([&] {
                     watch->reset();
                     const int removed = list->removeFriend(erin);
                     list->synchronizeFriendsFromServer();
                     return removed;
                 }),
                 0);
        QVERIFY2(watch->waitEnd() == int(tavrel::FriendListSyncStatus::Successful), qPrintable(watch->text()));
        QVERIFY(!cardsIn(bookFolder).contains(u"Erin Ember"_s));
        QCOMPARE(contactsOf(list).keys(), QStringList{u"Dan Dale-Duke"_s});

        // A star is kept here only: nothing waits to be written.
        QCOMPARE(inSdk([&] {
                     danContact->setStarred(true);
                     return int(list->pendingUploads().size());
                 }),
                 0);

        // Someone else changes Dan's card; the edit made here then meets the newer card.
        QByteArray theirs = dan;
        theirs.replace("FN:Dan Dale", "FN:Dan on the server");
        QCOMPARE(desk.put(u"/alice/desk/dan.vcf"_s, kUser, kPassword, theirs, m_certificates.caFile()) / 100, 2);
        inSdk([&] {
            watch->reset();
            danContact->setName("Dan edited here");
        });
        QCOMPARE(watch->waitEnd(), int(tavrel::FriendListSyncStatus::Failure));
        QVERIFY2(watch->text().contains(u"Dan edited here"_s) && watch->text().contains(u"changed on the server"_s),
                 qPrintable(watch->text()));
        QVERIFY(cardsIn(bookFolder).contains(u"Dan on the server"_s));
        QCOMPARE(contactsOf(list).keys(), QStringList{u"Dan edited here"_s});
        QCOMPARE(inSdk([&] { return int(list->pendingUploads().size()); }), 1);
        inSdk([&] { list->removeListener(watch); model.reset(); });
        desk.stop();
    }

    // A search with the remote CardDAV source asks a CardDAV directory's address book with an
    // addressbook-query: the cards that match come as contacts in no list with that bit, at most
    // the directory's limit of them; a text shorter than its minimum, or a search without the
    // bit, asks nothing.
    void searchQueriesTheAddressBook_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("sources");
        QTest::addColumn<unsigned int>("limit");
        QTest::addColumn<unsigned int>("minCharacters");
        QTest::addColumn<QStringList>("found"); // names, sorted
        const int remote = int(tavrel::MagicSearch::Source::RemoteCardDAV);
        QTest::newRow("by name") << u"baker"_s << remote << 10u << 0u << QStringList{u"Fay Baker"_s, u"Gus Baker"_s};
        QTest::newRow("by address") << u"sip:hal@"_s << remote << 10u << 0u << QStringList{u"Hal Hunt"_s};
        QTest::newRow("by number") << u"0009"_s << remote << 10u << 0u << QStringList{u"Hal Hunt"_s};
        QTest::newRow("no match") << u"zebra"_s << remote << 10u << 0u << QStringList();
        QTest::newRow("bounded by the limit") << u"a"_s << remote << 2u << 0u << QStringList{u"*"_s, u"*"_s};
        QTest::newRow("shorter than the minimum") << u"ba"_s << remote << 10u << 3u << QStringList();
        QTest::newRow("without the source") << u"baker"_s << int(tavrel::MagicSearch::Source::LdapServers) << 10u << 0u
                                            << QStringList();
    }
    void searchQueriesTheAddressBook() {
        QFETCH(QString, text);
        QFETCH(int, sources);
        QFETCH(unsigned int, limit);
        QFETCH(unsigned int, minCharacters);
        QFETCH(QStringList, found);
        RadicaleServer people;
        const QString data = m_folder.path() + u"/people-"_s + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
        const auto card = [](const char *name, const char *number, const char *sip) {
            return QByteArray("BEGIN:VCARD\r\nVERSION:4.0\r\nUID:") + sip + "\r\nFN:" + name + "\r\nTEL:" + number +
                   "\r\nIMPP:sip:" + sip + "@example.org\r\nEND:VCARD\r\n";
        };
        QVERIFY(people.seedAddressBook(data, kUser, u"people"_s, u"People"_s,
                                       {{u"fay.vcf"_s, card("Fay Baker", "+1 555 0007", "fay")},
                                        {u"gus.vcf"_s, card("Gus Baker", "+1 555 0008", "gus")},
                                        {u"hal.vcf"_s, card("Hal Hunt", "+1 555 0009", "hal")}}));
        QVERIFY2(people.start(data, {{kUser, kPassword}}, m_certificates.serverChain(), m_certificates.serverKey()),
                 qPrintable(people.error()));
        auto listener = std::make_shared<SearchWatch>();
        auto search = inSdk([&] {
            m_core->addAuthInfo(tavrel::Factory::get()->createAuthInfo(kUser.toStdString(), "", kPassword.toStdString(),
                                                                       "", people.realm().toStdString(), ""));
            auto directory = tavrel::RemoteContactDirectory::createCardDav(people.url(u"/alice/people/"_s).toStdString());
            directory->setLimit(limit);
            directory->setMinCharacters(minCharacters);
            m_core->addRemoteContactDirectory(directory);
            auto made = m_core->createMagicSearch();
            made->addListener(listener);
            made->getContactsListAsync(text.toStdString(), "", sources, tavrel::MagicSearch::Aggregation::Friend);
            return made;
        });
        QVERIFY(QTest::qWaitFor([&] { return listener->answered.loadAcquire() > 0; }, 60000));
        const auto [names, flags, inLists] = inSdk([&] {
            QStringList names;
            int flags = 0;
            bool inLists = false;
            for (const auto &result : search->getLastSearch()) {
                const auto contact = result->getFriend();
                names << (limit < 3 ? u"*"_s : QString::fromStdString(contact ? contact->getName() : std::string()));
                flags |= result->getSourceFlags();
                inLists = inLists || (contact && contact->getFriendList());
            }
            names.sort();
            search->removeListener(listener);
            for (const auto &directory : m_core->getRemoteContactDirectories())
                m_core->removeRemoteContactDirectory(directory);
            return std::make_tuple(names, flags, inLists);
        });
        QCOMPARE(names, found);
        QCOMPARE(flags, found.isEmpty() ? 0 : int(tavrel::MagicSearch::Source::RemoteCardDAV));
        QVERIFY(!inLists);
        inSdk([&] { search.reset(); }); // released where it runs
        people.stop();
    }

    void lineCredentialKept() {
        inSdk([&] {
            m_core->addAuthInfo(tavrel::Factory::get()->createAuthInfo(kUser.toStdString(), "", "linepw", "", "",
                                                                         "sip.example.org"));
        });
        std::shared_ptr<CarddavModel> model;
        QVERIFY(saveAndWait(model, m_server.url(), kPassword).success);
        QVERIFY(saveAndWait(model, m_server.url(), kPassword).success);
        QCOMPARE(inSdk([&] {
                     QStringList passwords;
                     for (const auto &info : m_core->getAuthInfoList())
                         passwords << QString::fromStdString(info->getDomain() + "=" + info->getPassword());
                     passwords.sort();
                     return passwords.join(u' ');
                 }),
                 u"=%1 sip.example.org=linepw"_s.arg(kPassword));
        inSdk([&] { model.reset(); });
    }
};

int main(int argc, char *argv[]) {
    return runWithApp<TestCarddavModel>(argc, argv);
}

#include "tst_CarddavModel.moc"
