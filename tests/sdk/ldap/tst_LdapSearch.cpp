#include "sdk/ldap/LdapSearch.h"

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

    // An address that is no LDAP URL is refused before anything is sent.
    void notAnLdapAddress() {
        LdapSearch::Query query;
        query.server = "https://127.0.0.1:9";
        const auto answer = LdapSearch::run(query);
        QVERIFY(!answer.ok);
        QVERIFY(answer.entries.empty());
    }
};

QTEST_GUILESS_MAIN(TestLdapSearch)
#include "tst_LdapSearch.moc"
