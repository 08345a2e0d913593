#include "sdk/ModuleFolders.h"
#include "sdk/ldap/LdapModule.h"
#include "sdk/ldap/LdapSearch.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tavrel;

// The searched text goes into the LDAP filter only as a value: RFC 4515's escapes.
class TestLdapSearch : public QObject {
    Q_OBJECT

private slots:
    void filterFor_data() {
        QTest::addColumn<QByteArray>("filterTemplate");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("filter");
        // RFC 4515 section 4 examples.
        QTest::newRow("parentheses") << QByteArray("(o=%s)") << QByteArray("Parens R Us (for all your parenthetical needs)")
                                     << QByteArray("(o=Parens R Us \\28for all your parenthetical needs\\29)");
        QTest::newRow("star") << QByteArray("(cn=%s)") << QByteArray("*") << QByteArray("(cn=\\2a)");
        QTest::newRow("backslash") << QByteArray("(filename=%s)") << QByteArray("C:\\MyFile")
                                   << QByteArray("(filename=C:\\5cMyFile)");
        QTest::newRow("NUL") << QByteArray("(bin=%s)") << QByteArray("a\0b", 3) << QByteArray("(bin=a\\00b)");
        QTest::newRow("injection stays a value")
            << QByteArray("(|(cn=*%s*)(sn=*%s*))") << QByteArray("*)(cn=*")
            << QByteArray("(|(cn=*\\2a\\29\\28cn=\\2a*)(sn=*\\2a\\29\\28cn=\\2a*))");
        QTest::newRow("empty text between wildcards") << QByteArray("(|(cn=*%s*)(sn=*%s*))") << QByteArray()
                                                      << QByteArray("(|(cn=*)(sn=*))");
        QTest::newRow("UTF-8 kept") << QByteArray("(cn=%s)") << QByteArray("J\xc3\xb6rg") << QByteArray("(cn=J\xc3\xb6rg)");
    }
    void filterFor() {
        QFETCH(QByteArray, filterTemplate);
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, filter);
        QCOMPARE(QByteArray::fromStdString(LdapSearch::filterFor(filterTemplate.toStdString(), text.toStdString())), filter);
    }

    void attributeList() {
        const auto list = LdapSearch::attributeList(" mobile, telephoneNumber,,mobile ,sn");
        QCOMPARE(list, (std::vector<std::string>{"mobile", "telephoneNumber", "sn"}));
    }

    void withoutUserInfo_data() {
        QTest::addColumn<QByteArray>("url");
        QTest::addColumn<QByteArray>("kept");
        QTest::newRow("plain") << QByteArray("ldaps://dir.example.org:636/") << QByteArray("ldaps://dir.example.org:636/");
        QTest::newRow("user and password") << QByteArray("ldap://cn=x:s3cret@dir.example.org/o=x")
                                           << QByteArray("ldap://dir.example.org/o=x");
        QTest::newRow("@ in the path only") << QByteArray("ldap://dir.example.org/cn=a@b") << QByteArray("ldap://dir.example.org/cn=a@b");
        QTest::newRow("no authority end") << QByteArray("ldaps://u:p@host") << QByteArray("ldaps://host");
    }
    void withoutUserInfo() {
        QFETCH(QByteArray, url);
        QFETCH(QByteArray, kept);
        QCOMPARE(QByteArray::fromStdString(LdapSearch::withoutUserInfo(url.toStdString())), kept);
    }

    // An address that is no LDAP URL, or that holds credentials, is refused before anything is sent.
    void refusedAddress_data() {
        QTest::addColumn<QByteArray>("url");
        QTest::newRow("https") << QByteArray("https://127.0.0.1:9");
        QTest::newRow("user info") << QByteArray("ldaps://admin:pw@127.0.0.1:9");
    }
    void refusedAddress() {
        QFETCH(QByteArray, url);
        LdapSearch::Query query;
        query.server = url.toStdString();
        const auto answer = LdapSearch::run(query);
        QVERIFY(!answer.ok);
        QVERIFY(!answer.error.empty());
        QVERIFY(answer.entries.empty());
    }

    // The search lives in a module loaded at the first search; the build lays it where the SDK
    // looks, and a folder without it, or with another file under its name, is passed over with
    // the reason.
    void moduleFound() {
        const LdapModule::Found found = LdapModule::loadFrom(moduleFolders());
        QVERIFY2(found.functions, found.failure.c_str());
        QCOMPARE(found.functions->version, RURU_LDAP_INTERFACE_VERSION);
        QVERIFY(found.failure.empty());
        QCOMPARE(LdapModule::get(), found.functions);
    }
    void moduleRefused_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArray>("reason");
        QTest::newRow("missing") << QByteArray() << QByteArray("missing");
        QTest::newRow("not a shared object") << QByteArray(256, 'x') << QByteArray("invalid ELF header");
    }
    void moduleRefused() {
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, reason);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        if (!content.isEmpty()) {
            QFile file(folder.filePath(QString::fromLatin1(LdapModule::kFileName)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        const LdapModule::Found found = LdapModule::loadFrom({folder.path().toStdString()});
        QVERIFY(!found.functions);
        QVERIFY2(QByteArray::fromStdString(found.failure).contains(reason), found.failure.c_str());
        QVERIFY(QByteArray::fromStdString(found.failure).contains(folder.path().toUtf8()));
        QCOMPARE(LdapModule::loadFrom({}).failure, std::string("no folder to look in"));
    }
    // Through the module: a server that does not answer gives the library's reason, no entries.
    void unreachableServer() {
        LdapSearch::Query query;
        query.server = "ldap://127.0.0.1:9";
        query.startTls = false;
        query.filter = "(cn=%s)";
        query.text = "a";
        query.timeoutSeconds = 1;
        const auto answer = LdapSearch::run(query);
        QVERIFY(!answer.ok);
        QVERIFY2(QByteArray::fromStdString(answer.error).startsWith("The search failed: "), answer.error.c_str());
        QVERIFY(answer.entries.empty());
    }
};

QTEST_GUILESS_MAIN(TestLdapSearch)
#include "tst_LdapSearch.moc"
