/*
 * Compares each hand-written reader with the regular expression it stands in for, using
 * QRegularExpression as the reference. The data function crosses all readers with all texts, so
 * one text written for a single reader is also tried on the others. The test then searches from
 * each offset of the text and requires the same answer: no match, or the same bounds and the same
 * captured groups. A reader and its pattern in the table must therefore change together.
 */
#include "tool/privacy/AsciiMatch.h"

#include <QRegularExpression>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace Redaction;

namespace {

using Reader = bool (*)(QStringView, qsizetype, AsciiMatch &);

// findIpv4 takes one argument more than the other readers; this wrapper and the next fix it, so
// that both fit the Reader pointer of the table.
bool ipv4(QStringView text, qsizetype from, AsciiMatch &m) {
    return findIpv4(text, from, false, m);
}
bool ipv4KeepingEscapes(QStringView text, qsizetype from, AsciiMatch &m) {
    return findIpv4(text, from, true, m);
}

// The phone shape as the file rules write it, with the separators of an ASCII text.
const QString PhoneShape = uR"re((?:[*#]\d{1,3}[*#]?)?(?:(?:\+?1[ .-]?)?(?:\(\d{3}\)[ ]?|\d{3}[ .-])\d{3}[ .-]\d{4}|\+\d{1,3}[ ](?:\(0\))?\d(?:[ .-]\d{2}){4}|\+\d{1,3}[ .-]\(\d{2,4}\)[ .-](?:\d{3}[ .-]\d{2}[ .-]\d{2}|\d{3,4}[ .-]\d{4})|\+\d{1,3}[ .-]\d{2,4}[ .-]\d{3}[ .-]\d{2}[ .-]\d{2}|\+\d{1,3}[ .-]\d{2,4}[ .-]\d{3,4}[ .-]\d{3,4}|\+\d{1,3}[ ]\d{2,4}[ ]\d{4,8}|(?:0\d{1,4}|\(0\d{1,4}\))(?:[ .-]\d{3,4}[ .-]\d{3,4}|[ .-]\d{6,8}|(?:[ .-]\d{2}){3,4})|\+?\d{7,}))re"_s;

// One reader with the expression that defines its result. The name only labels the test rows; the
// pattern and its options are compiled again for each row.
struct ReaderCase {
    const char *name;
    Reader read;
    QString pattern;
    QRegularExpression::PatternOptions options;
};

// The order of a pattern's groups is part of the contract, as the test compares them by number.
// The free-number pattern opens with an empty group 1 and ends with group 2, the dashed digits
// glued to the number; PhoneShape between them must keep to non-capturing groups or these numbers
// would shift. The possessive *+ stops the engine from giving dashed digits back: in
// "0612345678-12-34x" it takes "-12-34", meets the x and drops the number, where a plain * would
// settle for "0612345678-12".
const QList<ReaderCase> &readers() {
    static const QList<ReaderCase> cases = {
        {"address user", findAddressUser, uR"re(\b((?:sips?|tel):)([^\s<>@\"]+)@)re"_s,
         QRegularExpression::CaseInsensitiveOption},
        {"scheme address", findSchemeAddress, uR"re((?:sips?|tel):[^\s<>\"]+)re"_s, QRegularExpression::CaseInsensitiveOption},
        {"tel number", findTelNumber, uR"re(\btel:([^\s<>\"]+))re"_s, QRegularExpression::CaseInsensitiveOption},
        {"quoted name", findQuotedNameBeforeAddress,
         uR"re("((?:\\[\s\S]|[^"\\])*)"(?=[ \t]*<[ \t]*(?:sips?|tel):))re"_s, QRegularExpression::CaseInsensitiveOption},
        {"display name", findDisplayName,
         uR"re(\b(from|to|contact|remote-party-id|p-asserted-identity|p-preferred-identity|diversion|referred-by)([ \t]*:[ \t]*)("(?:\\[^\r\n]|[^"\\\r\n])*\p{Nd}(?:\\[^\r\n]|[^"\\\r\n])*"|[^"<>\r\n,;:]*\p{Nd}[^"<>\r\n,;:]*?(?=[ \t]*<)))re"_s,
         QRegularExpression::CaseInsensitiveOption},
        {"origin user", findOriginUser, uR"re((?<![\w])(o=)([^\s]+)(?=[ \t]+\d+[ \t]+\d+))re"_s, {}},
        {"origin session", findOriginSession, uR"re((?<![\w])o=[^\s]+[ \t]+(\d+[ \t]+\d+))re"_s, {}},
        {"timing", findTimingLine, uR"re((?<![\w])t=(\d+[ \t]+\d+))re"_s, {}},
        {"media port", findMediaPort, uR"re((?<![\w])m=[a-z]+[ \t]+(\d+(?:/\d+)?))re"_s,
         QRegularExpression::CaseInsensitiveOption},
        {"candidate", findCandidatePriority,
         uR"re((?<![\w])a=candidate:[^\s]+[ \t]+\d{1,5}[ \t]+[A-Za-z][A-Za-z0-9._-]*[ \t]+(\d{1,10})(?![\w.*+-]))re"_s,
         QRegularExpression::CaseInsensitiveOption},
        {"ipv4", ipv4, uR"re((?<![\w.])(?:[0-9]{1,3}\.){3}[0-9]{1,3}(?![0-9]|\.\S))re"_s, {}},
        {"ipv4 keeping escapes", ipv4KeepingEscapes,
         uR"re((?<![\w.])(?!(?<=%)[0-9A-Fa-f]{2})(?:[0-9]{1,3}\.){3}[0-9]{1,3}(?![0-9]|\.\S))re"_s, {}},
        {"free number", findFreeNumber, uR"re((?<![\w.:])(?!(?<=\*)\**\d{4}(?!\d))()re"_s + PhoneShape + uR"re()((?:-\d+)*+)(?![\w*]|\.\d))re"_s,
         {}},
    };
    return cases;
}

// Texts that reach each reader's edges: runs cut short or too long, letter cases, escapes,
// characters that end a run, look-behinds at the very start, NUL inside the text.
const QStringList &texts() {
    static const QStringList list = {
        u"From: <sip:0612345678@pbx.example.com>;tag=x"_s,
        u"SIPS:alice@h sips:@h sip:s@h xsip:a@b tel:+4930@x sips:a b@c sip:a\"b@c SiP:A<b@c"_s,
        u"sip:a@b@c sip::@x tel:1 tel:2@ sip:"_s,
        u"P-Asserted-Identity: <tel:+4930123456789> TEL:+1;x=y xtel:2 _tel:3 9tel:4 .tel:5 tel: tel:<6 tel:7\t8 "
        u"Tel:9\r0 tel:\v1 tel:\f2 tel:\"3 tel:a>b tel:tel:4 te:5 tel;6 tel:"_s,
        u"To: \"+33 6 12 34 56 78\" <sip:+33612345678@pbx.example.com>"_s,
        u"\"a\" \"b\" <sip:x@y> \"c\\\"d\" < SIP:z \"e\\\r\" <tel:1> \"f\r\" <sip: \"\" <sips:x \"g\"<sipsx:"_s,
        u"\"unclosed <sip:x@y> \"x\\\\\" <tel:1"_s,
        u"\"a\\\"b\" <sip:x> \"c\\\\\" \"d\" <tel:1> \"e\"\"f\" <sip:y> \\\"\\\"\n\" <sips:z>"_s,
        u"From: \"Agent 204\" <sip:agent204@pbx.example.com>;tag=a9Zk2"_s,
        u"FROM:Agent 204 <sip:a@b> To : 12  \t <sip:x> reply-to:\t 5 a \t<x> xto: 1 <y> to: a <1> contact:1;<x> "
        u"Contact: 1:2 <x> p-asserted-identity: +49 30 <tel:1> P-Preferred-Identity:\"7\" diversion: \"\\1\" "
        u"referred-by: \"a\\\"1\" remote-party-id: \"1\r\" <x> from: \"1 to: 2 <x>"_s,
        u"to: \"\\\r1\" to:\"a\\"_s,
        u"to: 1 2 3   <x to:1\n<x from: 9\t<"_s,
        u"to:: 1 <x> :to: 2 <y> to:to: 3 <z> from\t\t: \"4\" <a> x:referred-by : 5 <b> :p-preferred-identity:6<c> to:"_s,
        u"o=agent204 3829102931 3829102932 IN IP4 192.168.1.20"_s,
        u"xo=a 1 2 o= 1 2 o=a 1 o=a\t1\t2 o=a 1 2o=b 3 4 o=c\n1 2 o=d  12  34 o=e 1 x"_s,
        u"t=3829102931 3829102932 t=1 x t=1\t 2 at=1 2 t= 1 2 T=1 2"_s,
        u"m=audio 40120 RTP/SAVP 0 M=Video 9/2 m=1 2 m=a 3/ m=a\t4/5x xm=a 6 m=a7"_s,
        u"a=candidate:1 1 UDP 2130706431 192.168.1.20 40120 typ host"_s,
        u"A=CANDIDATE:x 123456 udp 1 a=candidate:f 12345 u-d.p_9 12345678901 a=candidate:f 1 u 1.2 "
        u"a=candidate:f 1 u 12* a=candidate: 1 u 1 a=candidate:f 1 9u 1 a=candidate:f 1 u 42"_s,
        u"192.168.1.20:5061 1.2.3.4.5 1.2.3.4. 1.2.3.4.x 1234.1.1.1 1.1.1.1234 a1.2.3.4 .1.2.3.4 %25.1.1.1 "
        u"%2a1.1.1 %1.2.3.4 %a1.2.3.4 0.0.0.0 999.1.1.1 1.2.3"_s,
        u"10.0.0.1token 10.0.0.1. Retrying 10.0.0.1.\t"_s,
        u"abcdef1.2.3.4 a.b.c.d 1.2.3. 1.2.34 x 12.34.56.78"_s,
        u"1.2.3.4"_s,
        u"ab 1.2.3.4"_s,
        u"call +1 (555) 123-4567 or 555.123.4567 or 1-555-123-4567 or +15551234567x"_s,
        u"+33 6 12 34 56 78 +33 (0)6 12 34 56 78 +44 (20) 7946 0958 +49 30 123 45 67 +49-30-1234-5678 "
        u"+49 30 12345678 +4930123456789"_s,
        u"0612345678 06 12 34 56 78 06.12.34.56.78 (030) 1234 5678 030-12345678 01 23 45 06 12 34 56 7"_s,
        u"*31#0612345678 #31*+33612345678 *21*0612345678# *67 555-123-4567 ********5678 **1234 *12345"_s,
        u"x0612345678 _0612345678 .0612345678 :0612345678 0612345678* 0612345678.5 0612345678.x 12345678901234567890"_s,
        u"1234567 123456 +123456 +1234567 (0612345678 (06)12345678 06-1234-567"_s,
        // Digit groups glued to a number by dashes, and what after them takes the number back.
        u"09005-88460799-25588578 0612345678-12-34x 0612345678-5.5 030-12345678-9a 0612345678--1 0612345678-"_s,
        QString(u"sip:a\0b@c 19\0002.168.1.1 o=a\0b 1 2 0612\0345678 \"x\0\" <sip:y"_s),
        u"sip:alice@%31.2.3.4 %2B4930123456789 +49 30 tel:+33-6"_s,
    };
    return list;
}

// Puts the bounds of a match into one string, so that a single comparison covers them and a
// failure prints them. Ends are exclusive: for the address user in "sip:a@b" the match is "sip:a@"
// and group 1 "sip:", written [0,6) group [0,4).
QString describe(qsizetype start, qsizetype end, qsizetype groupStart, qsizetype groupEnd) {
    return u"[%1,%2) group [%3,%4)"_s.arg(start).arg(end).arg(groupStart).arg(groupEnd);
}

} // namespace

// Each hand reader must find what its expression finds in an ASCII text, from every start: a
// reader that ends a run one character early or late, takes a match the engine would give back,
// or misses a look-behind lets a number, a user or an address through the log redaction, or
// masks what the expression keeps.
class TestAsciiMatch : public QObject {
    Q_OBJECT

private slots:
    // The columns carry the reader's index and not the case itself, since a plain int needs no
    // meta type of its own.
    void readsAsTheExpression_data() {
        QTest::addColumn<int>("reader");
        QTest::addColumn<QString>("text");
        for (qsizetype r = 0; r < readers().size(); ++r)
            for (qsizetype t = 0; t < texts().size(); ++t)
                QTest::addRow("%s %lld", readers().at(r).name, t) << int(r) << texts().at(t);
    }
    void readsAsTheExpression() {
        QFETCH(int, reader);
        QFETCH(QString, text);
        const ReaderCase &c = readers().at(reader);
        const QRegularExpression re(c.pattern, c.options);
        // An invalid expression matches nothing, and a reader that finds nothing would then agree
        // with it.
        QVERIFY2(re.isValid(), qPrintable(re.errorString()));
        // The end of the text is a start too, where no characters are left to read. A start in the
        // middle differs from a shorter text: the look-behinds still see what precedes it, so the
        // digits of "x0612345678" do not match from offset 1, because of the x.
        for (qsizetype from = 0; from <= text.size(); ++from) {
            const QRegularExpressionMatch expected = re.match(text, from);
            // New for each start, so no group found from an earlier offset can pass for a result
            // of this one.
            AsciiMatch found(text);
            found.clear();
            const bool hasMatch = c.read(text, from, found);
            // Group 0 is the whole match. Patterns without a group, such as the scheme address,
            // compare it twice.
            const int group = re.captureCount() >= 1 ? 1 : 0;
            // "none" takes the place of the bounds when there is no match, so a match found by one
            // side only shows up as a plain difference.
            const QString want = expected.hasMatch() ? describe(expected.capturedStart(), expected.capturedEnd(),
                                                                 expected.capturedStart(group), expected.capturedEnd(group))
                                                     : u"none"_s;
            // The captures are read only after the reader has reported a match.
            const QString got = hasMatch ? describe(found.capturedStart(), found.capturedEnd(), found.capturedStart(group),
                                                    found.capturedEnd(group))
                                         : u"none"_s;
            QVERIFY2(got == want, qPrintable(u"from %1: %2, expected %3"_s.arg(from).arg(got, want)));
            // Later groups are compared by their text. For "09005-88460799-25588578" the free
            // number's group 2 must be "-25588578". The condition on hasMatch skips the loop when
            // both sides found nothing.
            for (int g = 2; hasMatch && g <= re.captureCount(); ++g)
                QCOMPARE(found.capturedView(g), expected.capturedView(g));
        }
    }
};

// The test only handles strings and needs no event loop, so it runs without an application object.
QTEST_APPLESS_MAIN(TestAsciiMatch)
#include "tst_AsciiMatch.moc"
