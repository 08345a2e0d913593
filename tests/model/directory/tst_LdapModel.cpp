/*
 * Saves LDAP directories through LdapModel, searches them through MagicSearchModel and checks the
 * outcome against both the returned contacts and the log of the slapd server. Test functions run
 * in the test's thread, while models, the core and their signals are used inside inSdk(), which
 * runs a lambda in the SDK thread and hands back its result. A typical case calls
 * savedDirectory(), then ldapSearch(), then compares. One server, one certificate set and one core
 * serve all the cases, so dropDirectories() empties the core of directories and cached contacts
 * after each of them, and log checks count from a baseline.
 */
#include "app/App.h"
#include "model/auth/NativeSecureKeyStore.h"
#include "model/core/CoreModel.h"
#include "model/directory/DirectorySecrets.h"
#include "model/directory/LdapModel.h"
#include "model/search/MagicSearchModel.h"
#include "model/tool/ToolModel.h"
#include "tests/support/AppProgram.h"
#include "tests/support/CoreModelFixture.h"
#include "tests/support/SlapdServer.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestSupport.h"
#include "tool/Utils.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// Parents stand before their children, as an LDAP server adds an entry only under one that exists.
// The three people differ in what can become a SIP address: Dana has a number and a ready sip:
// URI, Eli a bare number, Finn only a mail value. "Diaz" matches two of them, "Fox" one, and "i"
// occurs in all three names; the expected results below rest on this, so a new entry or name can
// change several tests.
const QByteArray kPeople = "dn: dc=example,dc=org\nobjectClass: dcObject\nobjectClass: organization\no: Example\ndc: example\n\n"
                           "dn: ou=people,dc=example,dc=org\nobjectClass: organizationalUnit\nou: people\n\n"
                           "dn: cn=Dana Diaz,ou=people,dc=example,dc=org\nobjectClass: inetOrgPerson\ncn: Dana Diaz\n"
                           "sn: Diaz\ntelephoneNumber: +1 555 0101\nmobile: sip:dana@example.org\n\n"
                           "dn: cn=Eli Diaz,ou=people,dc=example,dc=org\nobjectClass: inetOrgPerson\ncn: Eli Diaz\n"
                           "sn: Diaz\ntelephoneNumber: 0102\n\n"
                           "dn: cn=Finn Fox,ou=people,dc=example,dc=org\nobjectClass: inetOrgPerson\ncn: Finn Fox\n"
                           "sn: Fox\nmail: finn@example.org\n";
} // namespace

// LDAP directories configured through the model and searched by the contact search against a
// real OpenLDAP server (slapd, LDAPS and StartTLS with the test's CA), in the application's SDK
// thread over the real core owner.
class TestLdapModel : public QObject, private CoreModelFixture {
    Q_OBJECT

    // A saved directory on the test server: its address, TLS and bind as given.
    std::shared_ptr<LdapModel> savedDirectory(const QString &url, bool tls, bool bind,
                                              const QString &password = SlapdServer::adminPassword()) {
        return inSdk([&] {
            auto model = Utils::makeQObject_ptr<LdapModel>(nullptr);
            model->setServerUrl(url);
            model->setTls(tls);
            model->setBaseObject(SlapdServer::baseDn());
            // The searched text goes in at both places, so "Diaz" asks for
            // (|(cn=*Diaz*)(sn=*Diaz*)).
            model->setFilter(u"(|(cn=*%s*)(sn=*%s*))"_s);
            model->setNameAttribute(u"cn"_s);
            // Dana's expected addresses come in this order too: the one from mobile first, then
            // the one from telephoneNumber.
            model->setSipAttribute(u"mobile,telephoneNumber,mail"_s);
            model->setSipDomain(u"example.org"_s);
            // An anonymous directory gets neither a bind DN nor a password, so the password
            // argument has no effect when bind is false.
            model->setAuthMethod(bind ? tavrel::Ldap::AuthMethod::Simple : tavrel::Ldap::AuthMethod::Anonymous);
            if (bind) {
                model->setBindDn(SlapdServer::adminDn());
                model->setPassword(password);
            }
            model->save();
            return model;
        });
    }

    // The LDAP results of a search, "name|addresses|numbers", sorted.
    QStringList ldapSearch(const QString &text) {
        // The model is created in the SDK thread and is released there as well, further down.
        auto model = inSdk([&] { return Utils::makeQObject_ptr<MagicSearchModel>(m_core->createMagicSearch()); });
        // These two locals are captured by reference and written by the slot in the SDK thread.
        // They need no lock because the test reads the flag through inSdk() too, and touches the
        // list only after the model is gone.
        bool answered = false;
        QStringList found;
        inSdk([&] {
            QObject::connect(model.get(), &MagicSearchModel::searchResultsReceived, model.get(),
                             [&](const std::list<std::shared_ptr<tavrel::SearchResult>> &results) {
                                 for (const auto &result : results) {
                                     const auto contact = result->getFriend();
                                     // The same source value is given to search() below; results
                                     // that carry no contact or lack that flag are left out of the
                                     // answer.
                                     if (!contact || !result->hasSourceFlag(4))
                                         continue;
                                     QStringList addresses, numbers;
                                     for (const auto &address : contact->getAddresses())
                                         addresses << QString::fromStdString(address->asStringUriOnly());
                                     for (const auto &number : contact->getPhoneNumbers())
                                         numbers << QString::fromStdString(number);
                                     found << QString::fromStdString(contact->getName()) + u'|' + addresses.join(u',') +
                                                  u'|' + numbers.join(u',');
                                 }
                                 // Set last, after the whole result list has been taken, so that
                                 // the waiting test never sees a half-filled list. An empty answer
                                 // sets it as well.
                                 answered = true;
                             });
            model->search(text, 4, TavrelEnums::MagicSearchAggregation::Friend, -1);
        });
        // The flag is fetched in the SDK thread on every poll, while qWaitFor keeps the test
        // thread's events running in between.
        if (!QTest::qWaitFor([&] { return inSdk([&] { return answered; }); }, 30000))
            qWarning() << "no answer";
        // Destroying the model ends its connection, and waiting for the SDK thread to go idle lets
        // pending work finish, before the captured locals go out of scope.
        inSdk([&] { model.reset(); });
        waitSdkIdle();
        // The server may return entries in any order; sorting lets callers compare with a fixed
        // list.
        found.sort();
        return found;
    }

    // Without a core there is nothing to drop, so this can also run after a setup that ended
    // before startCoreModel().
    void dropDirectories() {
        if (!m_core)
            return;
        inSdk([&] {
            for (const auto &directory : m_core->getRemoteContactDirectories())
                m_core->removeRemoteContactDirectory(directory);
            // The contact cache has to go too: searchFindsEntries() expects exactly two contacts
            // in it for each of its rows, and those left by another search would add to the count.
            if (const auto cache = m_core->getFriendListByName("ldap_friends"))
                m_core->removeFriendList(cache);
        });
        waitSdkIdle();
    }

    // The port comes from the running server, so call these only after it has started. The string
    // also goes into the keychain id of the bind password, so lookups must use the very address
    // that was saved.
    QString ldaps() const { return u"ldaps://127.0.0.1:%1"_s.arg(m_server.tlsPort()); }
    QString ldap() const { return u"ldap://127.0.0.1:%1"_s.arg(m_server.port()); }

    // Declared first and therefore destroyed last: the certificates and the server's data lie in
    // this folder.
    QTemporaryDir m_folder;
    TestCertificates m_certificates;
    SlapdServer m_server;

private slots:
    // The order matters: the certificates are made first, because both the server and the core's
    // configuration take file paths from them.
    void initTestCase() {
        QVERIFY(m_folder.isValid());
        QVERIFY(QDir().mkpath(m_folder.path() + u"/certs"_s));
        QVERIFY2(m_certificates.make(m_folder.path() + u"/certs"_s), qPrintable(m_certificates.error()));
        QVERIFY2(m_server.start(m_folder.path() + u"/slapd"_s, kPeople, m_certificates.serverCertificate(),
                                m_certificates.serverKey(), m_certificates.caFile()),
                 qPrintable(m_server.error()));
        // The test's CA is handed to the LDAP client through the core's configuration only.
        QVERIFY(startCoreModel(u"ruruldap"_s, "[ui]\nrc_version=10\n[ldap]\nroot_ca=" + m_certificates.caFile().toUtf8() + "\n"));
    }
    // Directories are removed while the core still exists, and the server stops only after the
    // core that talks to it.
    void cleanupTestCase() {
        dropDirectories();
        stopCoreModel();
        m_server.stop();
    }
    void cleanup() { dropDirectories(); }

    // A new directory has the model's defaults and is not in the core until saved; a setter
    // signals only a change; a debug switch saves before it signals.
    void defaultsAndSetters() {
        // The underscore keeps the name apart from Qt's signals macro. The slots run directly
        // within the setters, so the list is complete and in order once inSdk() returns.
        QStringList signals_;
        const QStringList read = inSdk([&] {
            auto model = Utils::makeQObject_ptr<LdapModel>(nullptr);
            // The first seven values are read before any setter is called; the last of them, the
            // number of directories in the core, must still be 0.
            QStringList values{QString::number(model->getEnabled()), QString::number(model->getTls()),
                               QString::number(model->getDelay()), QString::number(model->getTimeout()),
                               QString::number(model->getLimit()), QString::number(model->getMinCharacters()),
                               QString::number(int(m_core->getRemoteContactDirectories().size()))};
            QObject::connect(model.get(), &LdapModel::limitChanged, model.get(), [&](int v) { signals_ << u"limit %1"_s.arg(v); });
            QObject::connect(model.get(), &LdapModel::saved, model.get(), [&] { signals_ << u"saved"_s; });
            QObject::connect(model.get(), &LdapModel::debugChanged, model.get(), [&](bool v) { signals_ << u"debug %1"_s.arg(v); });
            // The default is already 50, so this call is silent; the first 7 signals and the
            // second does not, which leaves a single "limit 7".
            model->setLimit(50);
            model->setLimit(7);
            model->setLimit(7);
            values << QString::number(model->getLimit());
            // Debug is off by default, so this does nothing. Switching it on saves the model,
            // which raises the directory count from 0 to 1 and puts "saved" ahead of "debug 1".
            model->setDebug(false);
            model->setDebug(true);
            values << QString::number(int(m_core->getRemoteContactDirectories().size()));
            return values;
        });
        QCOMPARE(read, (QStringList{u"1"_s, u"1"_s, u"2000"_s, u"5"_s, u"50"_s, u"0"_s, u"0"_s, u"7"_s, u"1"_s}));
        QCOMPARE(signals_, (QStringList{u"limit 7"_s, u"saved"_s, u"debug 1"_s}));
    }

    // save() puts a new directory in place of the old one with its timeout, limit and minimum,
    // drops the LDAP contact cache, writes the server to the configuration without its bind
    // password and keeps that in the keychain.
    void saveReplacesTheDirectory() {
        LogCapture logs;
        auto model = savedDirectory(ldaps(), true, true);
        const QStringList got = inSdk([&] {
            const auto before = model->getDirectory();
            model->setLimit(9);
            model->setTimeout(3);
            model->setMinCharacters(2);
            // Called for its effect only: the cache list has to exist before save(), or its
            // absence afterwards would prove nothing.
            ToolModel::getLdapFriendList();
            model->save();
            const auto after = model->getDirectory();
            const auto all = m_core->getRemoteContactDirectories();
            // Comparisons are turned into "1" or "0" so that one list holds everything. A single
            // directory that equals the new one shows that the old one has left the core.
            return QStringList{QString::number(before != after), QString::number(after->getLimit()),
                               QString::number(after->getTimeout()), QString::number(after->getMinCharacters()),
                               QString::number(int(all.size())), QString::number(all.front() == after),
                               QString::number(m_core->getFriendListByName("ldap_friends") == nullptr)};
        });
        QCOMPARE(got, (QStringList{u"1"_s, u"9"_s, u"3"_s, u"2"_s, u"1"_s, u"1"_s, u"1"_s}));
        const QString dump = inSdk([&] { return QString::fromStdString(m_core->getConfig()->dump()); });
        QVERIFY(dump.contains(u"[ldap_0]"_s));
        QVERIFY(dump.contains(ldaps()));
        QVERIFY(!dump.contains(SlapdServer::adminPassword()));
        for (const QString &line : logs.lines())
            QVERIFY2(!line.contains(SlapdServer::adminPassword()), qPrintable(line));
        NativeSecureKeyStore store;
        // The id is built from the server address and the bind DN, so it must get the same two
        // values the model was saved with.
        const auto kept = store.read(DirectorySecrets::ldapSecretKeyId(ldaps(), SlapdServer::adminDn()));
        QCOMPARE(kept.status, SecureKeyStore::Ok);
        QCOMPARE(kept.bytes, SlapdServer::adminPassword().toUtf8());

        // At start the directory read back from the configuration gets its password again.
        const QString restored = inSdk([&] {
            // Blanking the password imitates a directory read from the configuration, which holds
            // no secret. The restore has to reach this same parameter object through the core for
            // the text read back to be right.
            const auto params = model->getDirectory()->getLdapParams();
            params->setPassword("");
            DirectorySecrets::restoreLdapPasswords(store, m_core);
            return QString::fromStdString(params->getPassword());
        });
        QCOMPARE(restored, SlapdServer::adminPassword());
        inSdk([&] { model.reset(); });
    }

    // Searches over LDAPS and StartTLS, bound or anonymous, find the entries: SIP addresses as
    // given or completed with the SIP domain, numbers kept; the contacts join "ldap_friends".
    void searchFindsEntries_data() {
        QTest::addColumn<bool>("ldapsAddress");
        QTest::addColumn<bool>("bind");
        QTest::newRow("ldaps, bound") << true << true;
        QTest::newRow("StartTLS, bound") << false << true;
        QTest::newRow("StartTLS, anonymous") << false << false;
    }
    void searchFindsEntries() {
        QFETCH(bool, ldapsAddress);
        QFETCH(bool, bind);
        auto model = savedDirectory(ldapsAddress ? ldaps() : ldap(), true, bind);
        const QStringList found = ldapSearch(u"Diaz"_s);
        QCOMPARE(found, (QStringList{u"Dana Diaz|sip:dana@example.org,sip:+15550101@example.org|+1 555 0101"_s,
                                     u"Eli Diaz|sip:0102@example.org|0102"_s}));
        QCOMPARE(inSdk([&] { return int(ToolModel::getLdapFriendList()->getFriends().size()); }), 2);
        if (bind)
            QVERIFY(m_server.output().contains(u"BIND dn=\"%1\""_s.arg(SlapdServer::adminDn())));
        inSdk([&] { model.reset(); });
    }

    // Nothing is found, and no password leaves, when the connection is not verified TLS; a
    // refused bind finds nothing; the searched text cannot change the filter. Read from the
    // server's own log: what reached it.
    void refusedSearches_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("newBinds");
        QTest::addColumn<int>("newSearches");
        QTest::newRow("bind over plain LDAP") << u"plain"_s << u"Diaz"_s << 0 << 0;
        QTest::newRow("certificate of no trusted authority") << u"untrusted"_s << u"Diaz"_s << 0 << 0;
        QTest::newRow("wrong bind password") << u"wrongpw"_s << u"Diaz"_s << 1 << 0;
        // Put into the filter unescaped, this text would turn (cn=*%s*) into (cn=**)(cn=**) and
        // match everybody. Taken literally it matches nobody, and the one new search shows that
        // the query did reach the server.
        QTest::newRow("filter characters in the text") << u"ldaps"_s << u"*)(cn=*"_s << 0 << 1;
    }
    void refusedSearches() {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(int, newBinds);
        QFETCH(int, newSearches);
        // Carries the admin's DN, so an anonymous bind is not counted.
        const QString bind = u"BIND dn=\"%1\""_s.arg(SlapdServer::adminDn());
        const QString search = u"SRCH base=\"%1\""_s.arg(SlapdServer::baseDn());
        // The server's output keeps growing over the whole run, so only the difference from these
        // counts belongs to this row.
        const int bindsBefore = m_server.output().count(bind);
        const int searchesBefore = m_server.output().count(search);
        std::shared_ptr<LdapModel> model;
        if (kind == u"plain"_s) {
            model = savedDirectory(ldap(), false, true);
        } else if (kind == u"wrongpw"_s) {
            model = savedDirectory(ldaps(), true, true, u"not-it"_s);
        } else if (kind == u"untrusted"_s) {
            // Makes the client trust a certificate that did not sign the server's; it is set
            // before the directory is saved and searched.
            inSdk([&] { m_core->getConfig()->setString("ldap", "root_ca", m_certificates.rogueCertificate().toStdString()); });
            model = savedDirectory(ldaps(), true, true);
        } else {
            model = savedDirectory(ldaps(), true, false);
        }
        QCOMPARE(ldapSearch(text), QStringList());
        // Back to the right CA for the searches that follow; for the other kinds the value is
        // unchanged.
        inSdk([&] { m_core->getConfig()->setString("ldap", "root_ca", m_certificates.caFile().toStdString()); });
        // The log may reach the test later than the search result does, hence the retrying
        // comparison.
        QTRY_COMPARE(m_server.output().count(bind), bindsBefore + newBinds);
        QTRY_COMPARE(m_server.output().count(search), searchesBefore + newSearches);
        // The refusal of the wrong password shows in the server's log as err=49.
        if (newBinds > 0)
            QTRY_VERIFY(m_server.output().contains(u"err=49"_s));
        // The same server lists every entry for a plain text all of them hold.
        if (newSearches > 0)
            QCOMPARE(ldapSearch(u"i"_s).size(), 3);
        inSdk([&] { model.reset(); });
    }

    // A search typed over an earlier one still waiting for the server delivers its own answer
    // only: the earlier one's is dropped.
    void latestSearchWins() {
        auto directory = savedDirectory(ldaps(), true, false);
        auto model = inSdk([&] { return Utils::makeQObject_ptr<MagicSearchModel>(m_core->createMagicSearch()); });
        // Collects one list of names per delivery, so a late answer would show as an extra element
        // and not be merged into the first.
        QList<QStringList> deliveries;
        inSdk([&] {
            QObject::connect(model.get(), &MagicSearchModel::searchResultsReceived, model.get(),
                             [&](const std::list<std::shared_ptr<tavrel::SearchResult>> &results) {
                                 QStringList names;
                                 for (const auto &result : results)
                                     if (const auto contact = result->getFriend())
                                         names << QString::fromStdString(contact->getName());
                                 deliveries << names;
                             });
            // Both searches start within one inSdk() call, so the second replaces the first before
            // the test can see any answer.
            model->search(u"Diaz"_s, 4, TavrelEnums::MagicSearchAggregation::Friend, -1);
            model->search(u"Fox"_s, 4, TavrelEnums::MagicSearchAggregation::Friend, -1);
        });
        QTRY_COMPARE(inSdk([&] { return int(deliveries.size()); }), 1);
        // A late answer of the first search would arrive by now as a second delivery.
        QCOMPARE(ldapSearch(u"Eli"_s), (QStringList{u"Eli Diaz|sip:0102@example.org|0102"_s}));
        // The search for "Eli" used a model of its own and adds nothing here; its round trip to
        // the server only gave the dropped "Diaz" answer time to turn up.
        QCOMPARE(inSdk([&] { return deliveries; }), (QList<QStringList>{{u"Finn Fox"_s}}));
        inSdk([&] {
            model.reset();
            directory.reset();
        });
    }

    // remove() takes the directory out of the core; a later save() registers it again.
    void removeThenSave() {
        auto model = savedDirectory(ldaps(), true, false);
        QStringList order;
        const QList<int> counts = inSdk([&] {
            // Connected after savedDirectory() has already saved once, so only the signals of the
            // calls below are recorded.
            QObject::connect(model.get(), &LdapModel::removed, model.get(), [&] { order << u"removed"_s; });
            QObject::connect(model.get(), &LdapModel::saved, model.get(), [&] { order << u"saved"_s; });
            model->remove();
            const int afterRemove = int(m_core->getRemoteContactDirectories().size());
            model->save();
            return QList<int>{afterRemove, int(m_core->getRemoteContactDirectories().size())};
        });
        QCOMPARE(counts, (QList<int>{0, 1}));
        QCOMPARE(order, (QStringList{u"removed"_s, u"saved"_s}));
        inSdk([&] { model.reset(); });
    }
};

int main(int argc, char *argv[]) {
    return runWithApp<TestLdapModel>(argc, argv);
}

#include "tst_LdapModel.moc"
