#include "app/App.h"
#include "model/auth/NativeSecureKeyStore.h"
#include "model/core/CoreModel.h"
#include "model/directory/CarddavModel.h"
#include "model/directory/DirectorySecrets.h"
#include "tests/support/CoreModelFixture.h"
#include "tests/support/RadicaleServer.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestSupport.h"

#include "sdk/Factory.h"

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
    App app(argc, argv);
    TestCarddavModel test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_CarddavModel.moc"
