/*
 * Feeds JSON documents to the edge-list parser and checks the exact error text of each refusal, or
 * the fields of the edge that comes out. The helpers build a valid document first and change one
 * thing in it, so a refused row points to a single rule. One bad edge or pin makes the whole list
 * fail. Two smaller checks the parser's rules build on, for pin text and for IP literals, are also
 * tested by themselves, with edge cases that the documents do not cover.
 */
#include "model/edge/ParsedEdgeList.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// 32 bytes take 44 base64 characters and end in one "=". The pin rows below cut and patch this
// text, so they rely on that length and on the padding at the end.
const QString kPin = QString::fromLatin1(QByteArray(32, '\x5a').toBase64());
const QString kPin2 = QString::fromLatin1(QByteArray(32, '\x07').toBase64());

// An edge that parses as it stands. Its name, port and default host are the values accepted() and
// its rows expect back, so a change here has to be made there too.
QJsonObject edge(const QString &code, const QString &host = u"edge-eu1.example.com"_s) {
    return {{u"code"_s, code}, {u"name"_s, u"Madrid A"_s}, {u"host"_s, host}, {u"port"_s, 5061},
            {u"spki_sha256"_s, QJsonArray{kPin}}};
}
// The version is a QJsonValue and not an int, so that rows can pass a string, null or a fraction.
QByteArray document(const QJsonArray &edges, const QJsonValue &version = 1) {
    return QJsonDocument(QJsonObject{{u"version"_s, version}, {u"edges"_s, edges}}).toJson();
}
// Replaces, adds or removes one key of the valid edge. Undefined takes the key out altogether,
// while Null leaves it in with a JSON null, and the parser is tested for both.
QByteArray withEdge(const QString &key, const QJsonValue &value) {
    QJsonObject e = edge(u"eu1"_s);
    if (value.isUndefined())
        e.remove(key);
    else
        e.insert(key, value);
    return document({e});
}
} // namespace

// The edge-list parser: every refusal with its text, and the accepted forms that must not be refused.
class TestParsedEdgeList : public QObject {
    Q_OBJECT

private slots:
    void refusals_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        const QString bad = u"edge eu1: bad code/name/host"_s;
        QTest::newRow("empty") << QByteArray() << u"not a JSON object"_s;
        QTest::newRow("array at top") << QByteArray("[1,2]") << u"not a JSON object"_s;
        QTest::newRow("invalid JSON") << QByteArray("{\"version\":") << u"not a JSON object"_s;
        // The edges array is empty as well, but the version is reported, so it is checked first.
        QTest::newRow("no version") << QByteArray("{\"edges\":[]}") << u"missing version"_s;
        // A number inside a string is not converted; it counts as no version at all.
        QTest::newRow("version string") << document({edge(u"eu1"_s)}, u"3"_s) << u"missing version"_s;
        QTest::newRow("version null") << document({edge(u"eu1"_s)}, QJsonValue::Null) << u"missing version"_s;
        QTest::newRow("version 0") << document({edge(u"eu1"_s)}, 0) << u"invalid version 0"_s;
        // The fraction is cut off towards zero before the message is built, so -1.5 shows as -1
        // and not as -2.
        QTest::newRow("version -1.5") << document({edge(u"eu1"_s)}, -1.5) << u"invalid version -1"_s;
        QTest::newRow("edges object") << QByteArray("{\"version\":1,\"edges\":{}}") << u"missing edges array"_s;
        QTest::newRow("no edges") << QByteArray("{\"version\":1}") << u"missing edges array"_s;
        QTest::newRow("edges empty") << document({}) << u"empty edges array"_s;
        QTest::newRow("edge a number") << document({3}) << u"edge is not an object"_s;
        // With no usable code, the message has nothing to name the edge by and leaves the place
        // blank. A code of the wrong type, in the next row, reads the same way.
        QTest::newRow("code empty") << withEdge(u"code"_s, u""_s) << u"edge : bad code/name/host"_s;
        QTest::newRow("code a number") << withEdge(u"code"_s, 7) << u"edge : bad code/name/host"_s;
        QTest::newRow("name missing") << withEdge(u"name"_s, QJsonValue::Undefined) << bad;
        // The host is trimmed, as the accepted rows show, and nothing is left of this one.
        QTest::newRow("host blank") << withEdge(u"host"_s, u"   "_s) << bad;
        QTest::newRow("host one label") << withEdge(u"host"_s, u"localhost"_s) << bad;
        QTest::newRow("host leading hyphen") << withEdge(u"host"_s, u"-edge.example.com"_s) << bad;
        QTest::newRow("host trailing dot") << withEdge(u"host"_s, u"edge.example.com."_s) << bad;
        QTest::newRow("host double dot") << withEdge(u"host"_s, u"edge..example.com"_s) << bad;
        QTest::newRow("host underscore") << withEdge(u"host"_s, u"edge_1.example.com"_s) << bad;
        // Shaped like a dotted name, but refused because the host has to be a name and not an
        // address. The next row shows that leading zeros do not get an address through.
        QTest::newRow("host IPv4") << withEdge(u"host"_s, u"1.2.3.4"_s) << bad;
        QTest::newRow("host IPv4 leading zero") << withEdge(u"host"_s, u"010.1.1.1"_s) << bad;
        QTest::newRow("host IPv6") << withEdge(u"host"_s, u"::1"_s) << bad;
        // 254 characters in all, one more than the longest host among the accepted rows.
        QTest::newRow("host 254") << withEdge(u"host"_s, QString(250, u'a') + u".com"_s) << bad;
        // The hosts differ, so it is the repeated code alone that is refused.
        QTest::newRow("duplicate code") << document({edge(u"eu1"_s), edge(u"eu1"_s, u"other.example.com"_s)})
                                        << u"duplicate code eu1"_s;
        QTest::newRow("port 0") << withEdge(u"port"_s, 0) << u"edge eu1: bad port"_s;
        QTest::newRow("port 65536") << withEdge(u"port"_s, 65536) << u"edge eu1: bad port"_s;
        // A fractional port is an error, unlike a fractional version, which is cut to a whole
        // number.
        QTest::newRow("port 5061.5") << withEdge(u"port"_s, 5061.5) << u"edge eu1: bad port"_s;
        QTest::newRow("port string") << withEdge(u"port"_s, u"5061"_s) << u"edge eu1: bad port"_s;
        QTest::newRow("port missing") << withEdge(u"port"_s, QJsonValue::Undefined) << u"edge eu1: bad port"_s;
        QTest::newRow("port huge") << withEdge(u"port"_s, 1e12) << u"edge eu1: bad port"_s;
        // The key may be absent, which gives a fallback port of 0, but once it is there it has to
        // hold a real port. Neither null nor an explicit 0 is taken as "none".
        QTest::newRow("fallback null") << withEdge(u"fallback_port"_s, QJsonValue::Null)
                                       << u"edge eu1: bad fallback_port"_s;
        QTest::newRow("fallback 0") << withEdge(u"fallback_port"_s, 0) << u"edge eu1: bad fallback_port"_s;
        QTest::newRow("pins missing") << withEdge(u"spki_sha256"_s, QJsonValue::Undefined)
                                      << u"edge eu1: missing spki_sha256"_s;
        QTest::newRow("pins empty") << withEdge(u"spki_sha256"_s, QJsonArray()) << u"edge eu1: missing spki_sha256"_s;
        QTest::newRow("pins a string") << withEdge(u"spki_sha256"_s, kPin) << u"edge eu1: missing spki_sha256"_s;
        // The first 43 characters, which means the pin without its closing "=".
        QTest::newRow("pin 43 chars") << withEdge(u"spki_sha256"_s, QJsonArray{kPin.left(43)})
                                      << u"edge eu1: malformed pin"_s;
        // One character is swapped and the length stays 44, so this tests the alphabet and not the
        // length.
        QTest::newRow("pin bad char") << withEdge(u"spki_sha256"_s, QJsonArray{u"*"_s + kPin.mid(1)})
                                      << u"edge eu1: malformed pin"_s;
        // The first pin is valid, and the bad second entry still fails the edge; it is not
        // skipped.
        QTest::newRow("pin a number") << withEdge(u"spki_sha256"_s, QJsonArray{kPin, 5})
                                      << u"edge eu1: malformed pin"_s;
        // Two good edges before it do not save the list. The third edge has no pins either, but
        // the port is what gets reported, so ports are checked before pins.
        QTest::newRow("third edge fails") << document({edge(u"a"_s, u"a.example.com"_s), edge(u"b"_s, u"b.example.com"_s),
                                                       QJsonObject{{u"code"_s, u"c"_s}, {u"name"_s, u"C"_s},
                                                                   {u"host"_s, u"c.example.com"_s}, {u"port"_s, 0}}})
                                          << u"edge c: bad port"_s;
    }
    void refusals() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        const ParsedEdgeList list = parseEdgeListJson(bytes);
        QVERIFY(!list.ok);
        QCOMPARE(list.error, error);
    }

    void accepted_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("fallbackPort");
        QTest::addColumn<QStringList>("validPins");
        // Blanks and a tab around the host are removed, and its capitals are kept.
        QJsonObject padded = edge(u"eu1"_s, u"  Edge-EU1.Example.COM \t"_s);
        QTest::newRow("trimmed host keeps case") << document({padded}) << 1 << u"Edge-EU1.Example.COM"_s << 5061 << 0
                                                 << QStringList{kPin};
        // Cut to 2, not rounded to 3.
        QTest::newRow("version 2.9") << document({edge(u"eu1"_s)}, 2.9) << 2 << u"edge-eu1.example.com"_s << 5061 << 0
                                     << QStringList{kPin};
        QTest::newRow("port 5061.0 and fallback") << withEdge(u"fallback_port"_s, 5062.0) << 1
                                                  << u"edge-eu1.example.com"_s << 5061 << 5062 << QStringList{kPin};
        // 999 is no valid part of an IPv4 address, so this is not an IP literal and passes as a
        // host name.
        QTest::newRow("999.1.1.1 is a name") << withEdge(u"host"_s, u"999.1.1.1"_s) << 1 << u"999.1.1.1"_s << 5061 << 0
                                             << QStringList{kPin};
        // Three labels of 63, one of 61 and three dots: 63 + 1 + 63 + 1 + 63 + 1 + 61 = 253. Both
        // figures are the DNS limits, for a label and for a whole name.
        const QString host253 = QString(63, u'a') + u'.' + QString(63, u'b') + u'.' + QString(63, u'c') + u'.' +
                                QString(61, u'd');
        QTest::newRow("host 253") << withEdge(u"host"_s, host253) << 1 << host253 << 5061 << 0 << QStringList{kPin};
        // "-" satisfies the check for a non-empty, well-formed pin list but is no key. The edge is
        // accepted and validPins() is empty, so an accepted edge may have no pin to compare with.
        QTest::newRow("placeholder only") << withEdge(u"spki_sha256"_s, QJsonArray{u"-"_s}) << 1
                                          << u"edge-eu1.example.com"_s << 5061 << 0 << QStringList();
        // The placeholder is left out of validPins(), and the real pins keep their order.
        QTest::newRow("placeholder among pins") << withEdge(u"spki_sha256"_s, QJsonArray{kPin, u"-"_s, kPin2}) << 1
                                                << u"edge-eu1.example.com"_s << 5061 << 0
                                                << QStringList{kPin, kPin2};
        // Unknown keys are ignored both inside an edge and at the top of the document, so a list
        // with added fields still loads.
        QJsonObject extra = edge(u"eu1"_s);
        extra.insert(u"region"_s, u"south"_s);
        QTest::newRow("unknown keys") << QJsonDocument(QJsonObject{{u"version"_s, 4}, {u"edges"_s, QJsonArray{extra}},
                                                                   {u"comment"_s, u"x"_s}})
                                             .toJson()
                                      << 4 << u"edge-eu1.example.com"_s << 5061 << 0 << QStringList{kPin};
    }
    void accepted() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, version);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(int, fallbackPort);
        QFETCH(QStringList, validPins);
        const ParsedEdgeList list = parseEdgeListJson(bytes);
        // Prints the parser's own error text on failure, which tells more than a false flag.
        QVERIFY2(list.ok, qPrintable(list.error));
        QVERIFY(list.error.isEmpty());
        QCOMPARE(list.version, version);
        QCOMPARE(list.edges.size(), 1);
        const Edge &e = list.edges.first();
        QCOMPARE(e.code, u"eu1"_s);
        QCOMPARE(e.name, u"Madrid A"_s);
        QCOMPARE(e.host, host);
        QCOMPARE(int(e.port), port);
        QCOMPARE(int(e.fallbackPort), fallbackPort);
        QCOMPARE(e.validPins(), validPins);
        // No document here has a key for this; a parsed edge is enabled by default.
        QVERIFY(e.enabled);
    }

    // Codes are compared exactly: two that differ in case are two edges, kept in order.
    void codesAreCaseSensitive() {
        const ParsedEdgeList list =
            parseEdgeListJson(document({edge(u"eu1"_s), edge(u"EU1"_s, u"other.example.com"_s)}));
        QVERIFY2(list.ok, qPrintable(list.error));
        QCOMPARE(list.edges.size(), 2);
        QCOMPARE(list.edges[0].code, u"eu1"_s);
        QCOMPARE(list.edges[1].code, u"EU1"_s);
    }

    void defaultEdge() {
        const Edge e;
        // The default belongs to the type, not to the parser: a document without a port is still
        // refused, as the "port missing" row shows.
        QCOMPARE(int(e.port), 5061);
        QCOMPARE(int(e.fallbackPort), 0);
        QVERIFY(e.enabled);
        QVERIFY(e.pins.isEmpty());
        // Holds only if Edge can be stored in a QVariant and taken out again as the same type.
        QVERIFY(QVariant::fromValue(e).canConvert<Edge>());
    }

    void spkiPin_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("pin") << kPin << true;
        // The placeholder passes as valid, so a true result does not mean the text is a usable
        // key. validPins() is what filters it out.
        QTest::newRow("placeholder") << u"-"_s << true;
        QTest::newRow("other single char") << u"x"_s << false;
        QTest::newRow("empty") << u""_s << false;
        // 33 bytes also give 44 characters, but without "=". The length alone would let this one
        // through, although it decodes to one byte too many.
        QTest::newRow("44 without padding") << QString::fromLatin1(QByteArray(33, '\x01').toBase64()) << false;
        // Replaces the character at index 20, so length and final padding are right and only the
        // position of the extra "=" is wrong.
        QTest::newRow("= in the middle") << kPin.left(20) + u'=' + kPin.mid(21) << false;
        // Length and padding are right again, but "_" belongs to the URL-safe variant of base64.
        // Only the standard alphabet, with "+" and "/", is valid.
        QTest::newRow("url alphabet") << QString(43, u'_') + u'=' << false;
        QTest::newRow("45 chars") << kPin + u'A' << false;
    }
    void spkiPin() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(isValidSpkiPin(text), valid);
    }

    void ipLiteral_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("literal");
        QTest::newRow("ipv4") << u"10.0.0.1"_s << true;
        QTest::newRow("ipv4 255") << u"255.255.255.255"_s << true;
        // The same text that the parser accepts as a host name above; the two results have to stay
        // in step.
        QTest::newRow("ipv4 above 255") << u"999.1.1.1"_s << false;
        QTest::newRow("ipv6") << u"2001:db8::1"_s << true;
        QTest::newRow("ipv6 loopback") << u"::1"_s << true;
        // A host with a port has a colon but is not an IPv6 address, and the next row shows that
        // several colons are not enough either.
        QTest::newRow("one colon") << u"host:5061"_s << false;
        QTest::newRow("colons, no address") << u"a:b:c"_s << false;
        QTest::newRow("name") << u"edge.example.com"_s << false;
        // These characters are the digits 1 to 4 in another script. Unicode counts them as digits,
        // so the check has to insist on ASCII ones.
        QTest::newRow("arabic-indic digits") << u"\u0661.\u0662.\u0663.\u0664"_s << false;
    }
    void ipLiteral() {
        QFETCH(QString, host);
        QFETCH(bool, literal);
        QCOMPARE(isIpLiteralHost(host), literal);
    }
};

QTEST_GUILESS_MAIN(TestParsedEdgeList)
#include "tst_ParsedEdgeList.moc"
