// Header values that list several entries (Contact, Route, Record-Route), split the way
// RFC 3261 section 7.3.1 allows them to be combined; the expected lists are written out by hand.
#include "sdk/engine/SipMessage.h"

#include <QTest>

using namespace tavrel;

class TestSipMessage : public QObject {
    Q_OBJECT

private slots:
    void listValues_data() {
        QTest::addColumn<QString>("header");
        QTest::addColumn<QStringList>("values");
        QTest::newRow("one") << "<sip:p1.example.com;lr>" << QStringList{"<sip:p1.example.com;lr>"};
        QTest::newRow("two routes") << "<sip:p1.example.com;lr>, <sip:p2.example.com;lr>"
                                    << QStringList{"<sip:p1.example.com;lr>", "<sip:p2.example.com;lr>"};
        QTest::newRow("no blank after the comma") << "<sip:a@x>,<sip:b@y>" << QStringList{"<sip:a@x>", "<sip:b@y>"};
        QTest::newRow("comma in a quoted name") << "\"Doe, John\" <sip:john@x>;expires=60, <sip:j@y>"
                                                << QStringList{"\"Doe, John\" <sip:john@x>;expires=60", "<sip:j@y>"};
        QTest::newRow("escaped quote in a name") << "\"a\\\", b\" <sip:a@x>, <sip:b@y>"
                                                 << QStringList{"\"a\\\", b\" <sip:a@x>", "<sip:b@y>"};
        QTest::newRow("comma inside angle brackets") << "<sip:a@x;p=1,2>, <sip:b@y>"
                                                     << QStringList{"<sip:a@x;p=1,2>", "<sip:b@y>"};
        QTest::newRow("empty entries left out") << " , <sip:a@x>,, " << QStringList{"<sip:a@x>"};
        QTest::newRow("empty header") << "" << QStringList{};
    }
    void listValues() {
        QFETCH(QString, header);
        QFETCH(QStringList, values);
        QStringList got;
        for (const auto &value : SipMessage::listValues(header.toStdString()))
            got << QString::fromStdString(value);
        QCOMPARE(got, values);
    }
};

QTEST_GUILESS_MAIN(TestSipMessage)
#include "tst_SipMessage.moc"
