// The address-book server objects a settings form would use, over the real core owner: an LDAP
// directory's settings mirrored through its model, listed after a save and searched on slapd
// (LDAPS, bound, the test's CA), a CardDAV book saved and synchronised with radicale (HTTPS, the
// test's CA), and no password in the configuration file or the log.
#include "app/App.h"
#include "core/carddav/CarddavGui.h"
#include "core/carddav/CarddavProxy.h"
#include "core/ldap/LdapGui.h"
#include "core/ldap/LdapProxy.h"
#include "core/search/MagicSearchProxy.h"
#include "model/core/CoreModel.h"
#include "tests/support/AppProgram.h"
#include "tests/support/CoreModelFixture.h"
#include "tests/support/RadicaleServer.h"
#include "tests/support/SlapdServer.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestSupport.h"

#include "sdk/Core.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
const QByteArray kPeople = "dn: dc=example,dc=org\nobjectClass: dcObject\nobjectClass: organization\no: Example\ndc: example\n\n"
                           "dn: ou=people,dc=example,dc=org\nobjectClass: organizationalUnit\nou: people\n\n"
                           "dn: cn=Dana Diaz,ou=people,dc=example,dc=org\nobjectClass: inetOrgPerson\ncn: Dana Diaz\n"
                           "sn: Diaz\nmobile: sip:dana@example.org\n\n"
                           "dn: cn=Eli Diaz,ou=people,dc=example,dc=org\nobjectClass: inetOrgPerson\ncn: Eli Diaz\n"
                           "sn: Diaz\ntelephoneNumber: 0102\n";
const QString kDavPassword = u"Secr3t-carddav-pw"_s;
const QByteArray kCard = "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:ann-1\r\nFN:Ann Archer\r\nIMPP:sip:ann@example.org\r\nEND:VCARD\r\n";

QByteArray fileBytes(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

class TestAddressBookServers : public QObject, private CoreModelFixture {
    Q_OBJECT

    QTemporaryDir m_folder;
    TestCertificates m_certificates;
    RadicaleServer m_server;
    SlapdServer m_directory;
    std::unique_ptr<LogCapture> m_logs;

private slots:
    void initTestCase() {
        QVERIFY(m_folder.isValid());
        QVERIFY(QDir().mkpath(m_folder.path() + u"/certs"_s));
        QVERIFY2(m_certificates.make(m_folder.path() + u"/certs"_s), qPrintable(m_certificates.error()));
        const QString data = m_folder.path() + u"/dav"_s;
        QVERIFY(m_server.seedAddressBook(data, u"alice"_s, u"team"_s, u"Team"_s, {{u"ann.vcf"_s, kCard}}));
        QVERIFY2(m_server.start(data, {{u"alice"_s, kDavPassword}}, m_certificates.serverChain(), m_certificates.serverKey()),
                 qPrintable(m_server.error()));
        QVERIFY2(m_directory.start(m_folder.path() + u"/slapd"_s, kPeople, m_certificates.serverCertificate(),
                                   m_certificates.serverKey(), m_certificates.caFile()),
                 qPrintable(m_directory.error()));
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(QSslCertificate::fromPath(m_certificates.caFile()));
        QSslConfiguration::setDefaultConfiguration(tls);
        m_logs = std::make_unique<LogCapture>();
        // The LDAP client is told of the test's CA through the core's configuration only.
        QVERIFY(startCoreModel(u"ruruaddressbooks"_s,
                               "[ui]\nrc_version=10\n[ldap]\nroot_ca=" + m_certificates.caFile().toUtf8() + "\n"));
    }
    void cleanupTestCase() {
        stopCoreModel();
        m_server.stop();
        m_directory.stop();
        m_logs.reset();
    }

    // A new server starts with the model's defaults; an edit shows once the model applied it;
    // after a save a proxy lists the directory with the settings read back from the SDK, and
    // the contact search finds the directory's people, bound with the password given.
    void ldapSettingsThroughTheModel() {
        LdapGui fresh;
        LdapCore *core = fresh.getCore();
        QVERIFY(core);
        QVERIFY(core->getTls());
        QCOMPARE(core->getLimit(), 50);
        QCOMPARE(core->getTimeout(), 5);
        QCOMPARE(core->getDelay(), 2000);
        QCOMPARE(core->getMinCharacters(), 0);
        QVERIFY(core->isEnabled());
        QVERIFY(!core->isSaved());
        QSignalSpy urlChanged(core, &LdapCore::serverUrlChanged);
        const QString before = core->getServerUrl();
        const QString url = u"ldaps://127.0.0.1:%1"_s.arg(m_directory.tlsPort());
        core->setProperty("serverUrl", url);
        QCOMPARE(core->getServerUrl(), before); // shown once the model reports it
        QTRY_COMPARE(core->getServerUrl(), url);
        QCOMPARE(urlChanged.count(), 1);
        core->setProperty("baseObject", SlapdServer::baseDn());
        core->setProperty("filter", u"(|(cn=*%s*)(sn=*%s*))"_s);
        core->setProperty("nameAttribute", u"cn"_s);
        core->setProperty("sipAttribute", u"mobile,telephoneNumber"_s);
        core->setProperty("sipDomain", u"example.org"_s);
        core->setProperty("authMethod", QVariant::fromValue(tavrel::Ldap::AuthMethod::Simple));
        core->setProperty("bindDn", SlapdServer::adminDn());
        core->setProperty("password", SlapdServer::adminPassword());
        core->setProperty("limit", 20);
        QTRY_COMPARE(core->getLimit(), 20);
        QTRY_COMPARE(core->getAuthMethod(), tavrel::Ldap::AuthMethod::Simple);
        QTRY_COMPARE(core->getPassword(), SlapdServer::adminPassword());
        QTRY_VERIFY(core->isValid());
        QSignalSpy saved(core, &LdapCore::savedChanged);
        core->save();
        QTRY_VERIFY(core->isSaved());
        core->setEnabled(false);
        QVERIFY(!core->isSaved());
        core->undo();
        QTRY_VERIFY(core->isEnabled());

        LdapProxy proxy;
        QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Warning);
        proxy.updateView();
        QTRY_COMPARE(proxy.rowCount(), 1);
        auto *row = proxy.data(proxy.index(0, 0), 0).value<LdapGui *>();
        QVERIFY(row && row->getCore());
        QCOMPARE(row->getCore()->getServerUrl(), url);
        QCOMPARE(row->getCore()->getBaseObject(), SlapdServer::baseDn());
        QCOMPARE(row->getCore()->getBindDn(), SlapdServer::adminDn());
        QCOMPARE(row->getCore()->getSipDomain(), u"example.org"_s);
        QCOMPARE(row->getCore()->getLimit(), 20);
        QVERIFY(!proxy.data(proxy.index(0, 0), 1).isValid());
        delete row;

        MagicSearchProxy search;
        search.setSourceFlags(MagicSearchProxy::Ldap);
        search.setFilterType(MagicSearchProxy::Ldap);
        QTRY_VERIFY(search.getList()->isInitialized());
        QSignalSpy processed(&search, &MagicSearchProxy::resultsProcessed);
        search.setSearchText(u"Diaz"_s);
        QVERIFY(processed.wait(30000));
        QStringList found;
        for (int i = 0; i < search.rowCount(); ++i) {
            std::unique_ptr<FriendGui> contact(search.data(search.index(i, 0)).value<FriendGui *>());
            found << (contact ? contact->getCore()->getFullName() : u"?"_s);
        }
        found.sort();
        QCOMPARE(found, (QStringList{u"Dana Diaz"_s, u"Eli Diaz"_s}));
        QVERIFY2(m_directory.output().contains(u"BIND dn=\"%1\""_s.arg(SlapdServer::adminDn())),
                 qPrintable(m_directory.output().right(2000)));
        // Removing the shown rows from the view leaves the directory in the core.
        proxy.removeEntriesWithFilter();
        QCOMPARE(proxy.rowCount(), 0);
        proxy.updateView();
        QTRY_COMPARE(proxy.rowCount(), 1);
        proxy.removeAllEntries();
        QCOMPARE(proxy.rowCount(), 0);
        QTRY_COMPARE(inSdk([&] { return int(m_core->getRemoteContactDirectories().size()); }), 0);
    }

    // The directories are listed by SIP domain, case sensitive (capitals first); with a limit
    // on the rows shown, removing the shown entries takes those rows only, and the view shows
    // the one left once it is read again.
    void ldapRowsSortedAndShownRowsRemoved() {
        const QStringList domains{u"b.example"_s, u"B.example"_s, u"a.example"_s};
        QList<std::shared_ptr<LdapGui>> made;
        for (const QString &domain : domains) {
            auto gui = std::make_shared<LdapGui>();
            LdapCore *core = gui->getCore();
            core->setProperty("serverUrl", u"ldaps://127.0.0.1:%1"_s.arg(m_directory.tlsPort()));
            core->setProperty("baseObject", SlapdServer::baseDn());
            core->setProperty("sipDomain", domain);
            QTRY_COMPARE(core->getSipDomain(), domain);
            QTRY_VERIFY(core->isValid());
            core->save();
            QTRY_VERIFY(core->isSaved());
            made << gui;
        }
        LdapProxy proxy;
        QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Warning);
        const auto shownDomains = [&] {
            QStringList out;
            for (int row = 0; row < proxy.rowCount(); ++row) {
                std::unique_ptr<LdapGui> gui(proxy.data(proxy.index(row, 0), 0).value<LdapGui *>());
                out << (gui && gui->getCore() ? gui->getCore()->getSipDomain() : u"?"_s);
            }
            return out;
        };
        QTRY_COMPARE(shownDomains(), (QStringList{u"B.example"_s, u"a.example"_s, u"b.example"_s}));
        proxy.setMaxDisplayItems(2);
        QCOMPARE(shownDomains(), (QStringList{u"B.example"_s, u"a.example"_s}));
        proxy.removeEntriesWithFilter();
        QCOMPARE(shownDomains(), QStringList{u"b.example"_s});
        proxy.updateView();
        QTRY_COMPARE(shownDomains(), (QStringList{u"B.example"_s, u"a.example"_s}));
        proxy.setMaxDisplayItems(-1);
        proxy.removeAllEntries();
        QTRY_COMPARE(inSdk([&] { return int(m_core->getRemoteContactDirectories().size()); }), 0);
    }

    // A book saved with a bare address gets https; radicale's synchronisation reports success;
    // a proxy lists the book; removing it takes it out of the core.
    void carddavSavedAndSynchronised() {
        CarddavGui fresh;
        CarddavCore *core = fresh.getCore();
        QVERIFY(core);
        QVERIFY(core->getDisplayName().isEmpty() && core->getUri().isEmpty() && !core->getStoreNewFriendsInIt());
        QString bare = m_server.url();
        bare.remove(u"https://"_s);
        core->setDisplayName(u"Team"_s);
        core->setUri(bare);
        core->setUsername(u"alice"_s);
        core->setPassword(kDavPassword);
        core->setRealm(m_server.realm());
        QVERIFY(core->isValid());
        QSignalSpy uriChanged(core, &CarddavCore::uriChanged);
        QSignalSpy saved(core, &CarddavCore::saved);
        QSignalSpy started(core, &CarddavCore::syncStarted);
        core->save();
        QCOMPARE(uriChanged.count(), 1);
        QVERIFY(core->getUri().startsWith(u"https://"_s));
        QTRY_VERIFY_WITH_TIMEOUT(saved.count() == 1, 60000);
        QVERIFY2(saved.at(0).at(0).toBool(), qPrintable(saved.at(0).at(1).toString() + m_server.output().right(2000)));
        QVERIFY(started.count() >= 1);

        CarddavProxy proxy;
        QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Warning);
        QTRY_COMPARE(proxy.rowCount(), 1);
        auto *row = proxy.data(proxy.index(0, 0), 0).value<CarddavGui *>();
        QVERIFY(row && row->getCore());
        QCOMPARE(row->getCore()->getDisplayName(), u"Team"_s);
        QCOMPARE(row->getCore()->getUri(), core->getUri());
        QVERIFY(row->getCore()->getPassword().isEmpty()); // never read back from the SDK
        delete row;
        proxy.removeEntriesWithFilter();
        QCOMPARE(proxy.rowCount(), 0);
        QTRY_COMPARE(inSdk([&] {
                         int books = 0;
                         for (const auto &list : m_core->getFriendsLists())
                             books += list->getType() == tavrel::FriendList::Type::CardDav;
                         return books;
                     }),
                     0);
    }

    // Neither password reaches the configuration file or a log line.
    void noPasswordStored() {
        inSdk([&] { m_core->getConfig()->sync(); });
        const QByteArray config = fileBytes(tavrelrcPath());
        QVERIFY(!config.isEmpty());
        for (const QString &secret : {SlapdServer::adminPassword(), kDavPassword}) {
            QVERIFY2(!config.contains(secret.toUtf8()), qPrintable(secret));
            QVERIFY2(!m_logs->lines().join(u'\n').contains(secret), qPrintable(secret));
        }
    }
};

int main(int argc, char *argv[]) {
    return runWithApp<TestAddressBookServers>(argc, argv);
}

#include "tst_AddressBookServers.moc"
