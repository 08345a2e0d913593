// Header values that list several entries (Contact, Route, Record-Route), split the way
// RFC 3261 section 7.3.1 allows them to be combined; compact names and folded lines; the
// expected values are written out by hand.
#include "sdk/engine/SipMessage.h"

#include <QTest>

using namespace tavrel;

// Checks the SipMessage parsing helpers through tables of header text and expected results,
// without any network or dialog. The splitting and tag tests hand a bare header value to a static
// function, while the folding and method tests wrap their input in a small OPTIONS request and
// send it through SipMessage::parse. Each table belongs to the test of the same name without
// _data, and the rows share no state.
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
        // The parameter after the bracket stays with its entry; only the comma outside quotes and
        // brackets separates.
        QTest::newRow("comma in a quoted name") << "\"Doe, John\" <sip:john@x>;expires=60, <sip:j@y>"
                                                << QStringList{"\"Doe, John\" <sip:john@x>;expires=60", "<sip:j@y>"};
        // The header text is "a\", b": the backslash keeps the inner quote from closing the name,
        // so the comma after it is still quoted. The value comes back with its backslash, not
        // unescaped.
        QTest::newRow("escaped quote in a name") << "\"a\\\", b\" <sip:a@x>, <sip:b@y>"
                                                 << QStringList{"\"a\\\", b\" <sip:a@x>", "<sip:b@y>"};
        QTest::newRow("comma inside angle brackets") << "<sip:a@x;p=1,2>, <sip:b@y>"
                                                     << QStringList{"<sip:a@x;p=1,2>", "<sip:b@y>"};
        // The commas cut this into four pieces, three of them blank; the one left is also trimmed.
        QTest::newRow("empty entries left out") << " , <sip:a@x>,, " << QStringList{"<sip:a@x>"};
        // No entry at all is expected, not one empty entry.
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

    // The dialog tag is the header's own parameter, never one inside the URI or the quoted name.
    void tagOf_data() {
        // An empty tag in a row means that the header has none; tagOf reports that with an empty
        // string.
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("tag");
        QTest::newRow("name-addr") << "<sip:bob@example.com>;tag=a6c85cf" << "a6c85cf";
        // Without brackets the parameters are the header's.
        QTest::newRow("addr-spec") << "sip:bob@example.com;tag=1928301774" << "1928301774";
        // The search must go past x=1 and not stop at the first parameter.
        QTest::newRow("addr-spec, tag after another parameter") << "sip:bob@example.com;x=1;tag=88" << "88";
        QTest::newRow("more parameters") << "\"Bob\" <sip:bob@example.com>;x=1;tag=314159;y=2" << "314159";
        // The closing bracket ends the URI, so a tag before it is the URI's. Taking it would match
        // a message to the wrong dialog.
        QTest::newRow("tag inside the URI only") << "<sip:bob@example.com;tag=uri>" << "";
        QTest::newRow("tag in the quoted name only") << "\"a;tag=fake\" <sip:bob@example.com>" << "";
        QTest::newRow("none") << "<sip:bob@example.com>" << "";
        // Malformed input yields an empty tag as well, so a caller cannot tell it from a header
        // without one.
        QTest::newRow("not an address") << "<<<" << "";
    }
    void tagOf() {
        QFETCH(QString, header);
        QFETCH(QString, tag);
        QCOMPARE(QString::fromStdString(SipMessage::tagOf(header.toStdString())), tag);
    }

    // Every compact name reads as its long one (RFC 3261 section 7.3.3 and the extensions'
    // own), and a folded line joins the header above it with one space (section 7.3.1).
    void compactAndFoldedHeaders_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::newRow("c") << "c: text/plain" << "Content-Type" << "text/plain";
        QTest::newRow("e") << "e: gzip" << "Content-Encoding" << "gzip";
        QTest::newRow("f") << "f: <sip:a@x>;tag=1" << "From" << "<sip:a@x>;tag=1";
        QTest::newRow("i") << "i: abc@x" << "Call-ID" << "abc@x";
        QTest::newRow("k") << "k: norefersub" << "Supported" << "norefersub";
        QTest::newRow("m") << "m: <sip:a@x>" << "Contact" << "<sip:a@x>";
        QTest::newRow("s") << "s: hello" << "Subject" << "hello";
        // The capital T shows that compact names are read without regard to case.
        QTest::newRow("t") << "T: <sip:b@y>" << "To" << "<sip:b@y>";
        QTest::newRow("v") << "v: SIP/2.0/UDP x;branch=z9hG4bK1" << "Via" << "SIP/2.0/UDP x;branch=z9hG4bK1";
        QTest::newRow("o") << "o: refer" << "Event" << "refer";
        QTest::newRow("u") << "u: refer, message-summary" << "Allow-Events" << "refer, message-summary";
        QTest::newRow("r") << "r: <sip:c@z>" << "Refer-To" << "<sip:c@z>";
        QTest::newRow("b") << "b: <sip:a@x>" << "Referred-By" << "<sip:a@x>";
        QTest::newRow("x") << "x: 1800" << "Session-Expires" << "1800";
        // Two blanks before "two" and a tab before "three" each shrink to one space.
        QTest::newRow("folded") << "Subject: one\r\n  two\r\n\tthree" << "Subject" << "one two three";
        // With nothing after the colon, the joining space must not end up at the front of the
        // value.
        QTest::newRow("folded after the colon") << "Contact:\r\n <sip:a@x>" << "Contact" << "<sip:a@x>";
    }
    // The line under test sits between the request line and Max-Forwards. Reading Max-Forwards
    // afterwards shows that unfolding did not swallow the next header, and the value is looked up
    // by the long name even when the compact one was sent.
    void compactAndFoldedHeaders() {
        QFETCH(QString, line);
        QFETCH(QString, name);
        QFETCH(QString, value);
        const auto message =
            SipMessage::parse("OPTIONS sip:a@x SIP/2.0\r\n" + line.toStdString() + "\r\nMax-Forwards: 70\r\n\r\n");
        QVERIFY(message);
        QCOMPARE(QString::fromStdString(message->header(name.toStdString())), value);
        QCOMPARE(message->header("Max-Forwards"), std::string("70"));
    }

    // The folded line comes right after the request line, so there is no header it could continue,
    // and the whole message is refused.
    void foldedFirstLineIsRefused() {
        QVERIFY(!SipMessage::parse("OPTIONS sip:a@x SIP/2.0\r\n folded: x\r\n\r\n"));
    }

    // A request's method is a token: a status line with a tab for its blank reads as no request
    // (written out again it would be a response).
    void methodIsAToken_data() {
        QTest::addColumn<QByteArray>("startLine");
        QTest::addColumn<bool>("parsed");
        QTest::newRow("method") << QByteArray("OPTIONS sip:a@x SIP/2.0") << true;
        // Hyphen, dot and tilde are allowed in a token, so an unknown method is not refused for
        // them.
        QTest::newRow("extension method with marks") << QByteArray("X-Ping.1~ sip:a@x SIP/2.0") << true;
        // Split at the blanks, this has three parts like a request line, with the tab inside the
        // first; only the check of the method's characters refuses it.
        QTest::newRow("version as a method") << QByteArray("SIP/2.0\t200OK sip:a@x SIP/2.0") << false;
        QTest::newRow("separator in a method") << QByteArray("INV@ITE sip:a@x SIP/2.0") << false;
    }
    // Only the start line differs between rows; the rest is a valid message, so a refusal comes
    // from the method.
    void methodIsAToken() {
        QFETCH(QByteArray, startLine);
        QFETCH(bool, parsed);
        QCOMPARE(SipMessage::parse(startLine.toStdString() + "\r\nMax-Forwards: 70\r\n\r\n").has_value(), parsed);
    }
};

// Runs without a GUI application. The moc file is included below because the Q_OBJECT class is
// defined in this source file.
QTEST_GUILESS_MAIN(TestSipMessage)
#include "tst_SipMessage.moc"
