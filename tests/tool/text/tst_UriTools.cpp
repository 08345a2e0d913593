#include "tool/text/UriTools.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// "+" marks a matched piece, "-" a piece left as text.
QStringList marked(const UriTools::Pieces &pieces) {
    QStringList out;
    for (const auto &piece : pieces)
        out << (piece.first ? u"+"_s : u"-"_s) + piece.second;
    return out;
}

QString joined(const UriTools::Pieces &pieces) {
    QString out;
    for (const auto &piece : pieces)
        out += piece.second;
    return out;
}

int matchedCount(const UriTools::Pieces &pieces) {
    return int(std::count_if(pieces.cbegin(), pieces.cend(), [](const auto &p) { return p.first; }));
}
} // namespace

// The rows fix the shape of the result as well as the matching. Plain text between two matches is
// one piece, and no empty piece appears before a leading match, after a trailing one or between
// two that touch: "bob@alice@carol" gives three pieces.
class TestUriTools : public QObject {
    Q_OBJECT
private slots:
    void iri_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("pieces");
        QTest::newRow("comma after link is a sub-delim")
            << u"see https://example.com/a, then more"_s
            << QStringList{u"-see "_s, u"+https://example.com/a,"_s, u"- then more"_s};
        // Parentheses are not balanced: the opening one stands before the scheme and stays text,
        // while the closing one is taken like any other link character.
        QTest::newRow("closing parenthesis and full stop belong to the link")
            << u"(https://example.com/x)."_s
            << QStringList{u"-("_s, u"+https://example.com/x)."_s};
        QTest::newRow("semicolon after link") << u"go http://x.org; now"_s
                                              << QStringList{u"-go "_s, u"+http://x.org;"_s, u"- now"_s};
        QTest::newRow("exclamation mark after link")
            << u"wow http://x.org!"_s << QStringList{u"-wow "_s, u"+http://x.org!"_s};
        QTest::newRow("www in any case") << u"visit WwW.Example.com/path today"_s
                                         << QStringList{u"-visit "_s, u"+WwW.Example.com/path"_s,
                                                        u"- today"_s};
        QTest::newRow("label with colon and space") << u"Note: call me"_s
                                                    << QStringList{u"-Note: call me"_s};
        QTest::newRow("scheme alone") << u"sip:"_s << QStringList{u"-sip:"_s};
        // Unlike "sip:" above, this counts as a link with nothing after it, so code that handles a
        // matched piece can meet one without a host.
        QTest::newRow("scheme and slashes only") << u"http://"_s << QStringList{u"+http://"_s};
        QTest::newRow("sip address") << u"call sip:alice@example.com now"_s
                                     << QStringList{u"-call "_s, u"+sip:alice@example.com"_s,
                                                    u"- now"_s};
        QTest::newRow("sips in upper case") << u"SIPS:bob@pbx"_s << QStringList{u"+SIPS:bob@pbx"_s};
        QTest::newRow("tel link") << u"tel:+4930123456"_s << QStringList{u"+tel:+4930123456"_s};
        QTest::newRow("mailto link") << u"mailto:alice@example.com"_s
                                     << QStringList{u"+mailto:alice@example.com"_s};
        QTest::newRow("ipv4 host with port and path")
            << u"http://192.168.0.1:8080/path?q=1#top"_s
            << QStringList{u"+http://192.168.0.1:8080/path?q=1#top"_s};
        QTest::newRow("bracketed ipv6 host") << u"http://[2001:db8::1]/x"_s
                                             << QStringList{u"+http://"_s, u"-[2001:db8::1]/x"_s};
        // parseIri leaves a bare address alone, while parseMention cuts "@example.com" out of the
        // same text.
        QTest::newRow("address without scheme") << u"alice@example.com"_s
                                                << QStringList{u"-alice@example.com"_s};
        QTest::newRow("line break ends a link") << u"http://a.com\nnext"_s
                                                << QStringList{u"+http://a.com"_s, u"-\nnext"_s};
        // Even an empty text gives one piece, plain and empty, not an empty list.
        QTest::newRow("empty text") << QString() << QStringList{u"-"_s};
        QTest::newRow("two links") << u"http://a.com and sip:b@c"_s
                                   << QStringList{u"+http://a.com"_s, u"- and "_s, u"+sip:b@c"_s};
        QTest::newRow("non-ascii path") << u"https://例え.jp/パス→x y"_s
                                        << QStringList{u"+https://例え.jp/パス→x"_s, u"- y"_s};
        // The emoji is a surrogate pair, two UTF-16 units, and a cut between them would leave
        // invalid text on both sides.
        QTest::newRow("supplementary character") << u"http://a.com/😀 ok"_s
                                                 << QStringList{u"+http://a.com/😀"_s, u"- ok"_s};
        QTest::newRow("private-use character in query")
            << u"http://a.com/?q\uE000"_s << QStringList{u"+http://a.com/?q\uE000"_s};
        // Only schemes a user can open safely make links.
        QTest::newRow("word colon word") << u"Re:Meeting tomorrow"_s
                                         << QStringList{u"-Re:Meeting tomorrow"_s};
        QTest::newRow("drive path") << u"C:/Users/x"_s << QStringList{u"-C:/Users/x"_s};
        QTest::newRow("javascript") << u"javascript:alert(1)"_s
                                    << QStringList{u"-javascript:alert(1)"_s};
        QTest::newRow("file") << u"open file:///etc/passwd"_s
                              << QStringList{u"-open file:///etc/passwd"_s};
        QTest::newRow("data") << u"data:text/html;base64,PHNjcmlwdD4="_s
                              << QStringList{u"-data:text/html;base64,PHNjcmlwdD4="_s};
        QTest::newRow("ftp") << u"ftp://host/file"_s << QStringList{u"-ftp://host/file"_s};
        // "+" is legal inside a scheme name, so "javascript+http" is one unknown scheme and the
        // "http" at its end must not match alone.
        QTest::newRow("safe scheme inside a longer word")
            << u"evilhttp://x.com javascript+http://y"_s
            << QStringList{u"-evilhttp://x.com javascript+http://y"_s};
        QTest::newRow("safe scheme after a digit or underscore")
            << u"1http://x.com _http://y.com"_s << QStringList{u"-1http://x.com _http://y.com"_s};
        // Only an ASCII word goes on into a scheme; a word of another script does not.
        QTest::newRow("link right after a cyrillic word")
            << u"приветhttp://a.b"_s << QStringList{u"-привет"_s, u"+http://a.b"_s};
        QTest::newRow("link right after a japanese word")
            << u"見てwww.example.jp/x"_s << QStringList{u"-見て"_s, u"+www.example.jp/x"_s};
        // A scheme counts only when written in ASCII: "ſ" (U+017F) folds to "s" and "K"
        // (U+212A) to "k" under Unicode case folding, which would dress a lookalike as a link.
        QTest::newRow("long s in sip") << u"call ſip:alice@pbx"_s << QStringList{u"-call ſip:alice@pbx"_s};
        // The shorter "http" does not fit either: the next character is "ſ", not a colon.
        QTest::newRow("long s in https") << u"httpſ://example.com/x"_s
                                         << QStringList{u"-httpſ://example.com/x"_s};
        // A rejected lookalike stays in the plain piece and does not stop the search for later
        // links.
        QTest::newRow("long s in sips, then a real link") << u"ſipſ:a@b sips:c@d"_s
                                                          << QStringList{u"-ſipſ:a@b "_s, u"+sips:c@d"_s};
        // Case is ignored for matching, but the pieces keep the spelling of the text.
        QTest::newRow("schemes in mixed case") << u"HtTpS://a.b wWw.c.d MailTo:e@f TeL:1"_s
                                               << QStringList{u"+HtTpS://a.b"_s, u"- "_s, u"+wWw.c.d"_s, u"- "_s,
                                                              u"+MailTo:e@f"_s, u"- "_s, u"+TeL:1"_s};
    }
    void iri() {
        QFETCH(QString, text);
        QFETCH(QStringList, pieces);
        const UriTools::Pieces result = UriTools::parseIri(text);
        QCOMPARE(marked(result), pieces);
        QCOMPARE(joined(result), text);
    }

    // A bidirectional control would make a link read otherwise than it opens: the link ends
    // before it and the rest is text, for both link expressions.
    void linkEndsBeforeBidiControl_data() {
        QTest::addColumn<QChar>("control");
        for (const char16_t control : {u'\u061C', u'\u200E', u'\u200F', u'\u202A', u'\u202B', u'\u202C', u'\u202D',
                                       u'\u202E', u'\u2066', u'\u2067', u'\u2068', u'\u2069'})
            QTest::newRow(qPrintable(u"U+"_s + QString::number(control, 16).toUpper())) << QChar(control);
    }
    void linkEndsBeforeBidiControl() {
        QFETCH(QChar, control);
        // With U+202E as the control, a reader would see the tail "txt.exe" as "exe.txt". The tail
        // holds no scheme, so it stays one plain piece that begins with the control.
        const QString text = u"see http://example.com/"_s + control + u"txt.exe"_s;
        const QStringList expected{u"-see "_s, u"+http://example.com/"_s, u"-"_s + control + u"txt.exe"_s};
        QCOMPARE(marked(UriTools::parseIri(text)), expected);
        QCOMPARE(marked(UriTools::parseUri(text)), expected);
        const QString inHost = u"http://exa"_s + control + u"mple.com"_s;
        QCOMPARE(marked(UriTools::parseIri(inHost)),
                 (QStringList{u"+http://exa"_s, u"-"_s + control + u"mple.com"_s}));
    }

    // The characters around the controls still belong to a link.
    void linkKeepsNeighboursOfBidiControls_data() {
        // U+200D, U+202F and U+206A lie directly beside the controls U+200E, U+202E and U+2069, so
        // a character range that is one too wide fails here.
        QTest::addColumn<QString>("link");
        QTest::newRow("zero-width joiner") << u"http://a.com/\U0001F468\u200D\U0001F469"_s;
        QTest::newRow("hyphen U+2010") << u"http://a.com/a\u2010b"_s;
        QTest::newRow("narrow no-break space U+202F") << u"http://a.com/a\u202Fb"_s;
        QTest::newRow("word joiner U+2060") << u"http://a.com/a\u2060b"_s;
        QTest::newRow("U+206A") << u"http://a.com/a\u206Ab"_s;
    }
    void linkKeepsNeighboursOfBidiControls() {
        QFETCH(QString, link);
        // The added " x" shows that the link ends at the space and not merely because the text
        // does.
        QCOMPARE(marked(UriTools::parseIri(link + u" x"_s)), (QStringList{u"+"_s + link, u"- x"_s}));
    }

    // parseUri is the narrower expression: beyond ASCII it takes letters such as "é" but stops at
    // symbols and private-use characters. parseIri takes those too, as its rows "non-ascii path"
    // and "private-use character in query" show.
    void uriStopsAtNonAsciiSymbols_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("pieces");
        QTest::newRow("arrow") << u"http://a.com/→b"_s
                               << QStringList{u"+http://a.com/"_s, u"-→b"_s};
        QTest::newRow("private-use in query") << u"http://a.com/?q\uE000"_s
                                              << QStringList{u"+http://a.com/?q"_s, u"-\uE000"_s};
        QTest::newRow("letters are word characters") << u"http://a.com/été"_s
                                                     << QStringList{u"+http://a.com/été"_s};
        QTest::newRow("unsafe scheme") << u"javascript:x"_s << QStringList{u"-javascript:x"_s};
        QTest::newRow("lookalike scheme") << u"ſip:alice@pbx httpſ://x.y"_s
                                          << QStringList{u"-ſip:alice@pbx httpſ://x.y"_s};
    }
    void uriStopsAtNonAsciiSymbols() {
        QFETCH(QString, text);
        QFETCH(QStringList, pieces);
        const UriTools::Pieces result = UriTools::parseUri(text);
        QCOMPARE(marked(result), pieces);
        QCOMPARE(joined(result), text);
    }

    void mention_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("pieces");
        QTest::newRow("takes a full stop") << u"hi @alice."_s
                                           << QStringList{u"-hi "_s, u"+@alice."_s};
        QTest::newRow("underscore") << u"@under_score x"_s
                                    << QStringList{u"+@under_score"_s, u"- x"_s};
        // The at sign needs no space or word boundary before it, so the domain of an address
        // becomes a mention.
        QTest::newRow("address without scheme") << u"alice@example.com"_s
                                                << QStringList{u"-alice"_s, u"+@example.com"_s};
        QTest::newRow("no mention") << u"no mention"_s << QStringList{u"-no mention"_s};
        QTest::newRow("lone at sign") << u"@ x"_s << QStringList{u"-@ x"_s};
        // The class is letters, digits, ".", "_" and "-": no range from "." to "_".
        QTest::newRow("hyphen belongs to the name") << u"@jean-luc here"_s
                                                    << QStringList{u"+@jean-luc"_s, u"- here"_s};
        QTest::newRow("colon ends the name") << u"@alice: hello"_s
                                             << QStringList{u"+@alice"_s, u"-: hello"_s};
        QTest::newRow("second at sign starts a new mention")
            << u"bob@alice@carol"_s << QStringList{u"-bob"_s, u"+@alice"_s, u"+@carol"_s};
        QTest::newRow("slash ends the name") << u"@a/b"_s << QStringList{u"+@a"_s, u"-/b"_s};
        // In ASCII, "." is 2E and "_" is 5F, and the characters after "x", apart from the letters,
        // lie between them. An unescaped ".-_" in the character class would form that range and
        // take them all into the name.
        QTest::newRow("markup ends the name") << u"@x<b>[y]\\z^"_s
                                              << QStringList{u"+@x"_s, u"-<b>[y]\\z^"_s};
        QTest::newRow("question and equals end the name")
            << u"@x?y=1;"_s << QStringList{u"+@x"_s, u"-?y=1;"_s};
        // Only ASCII letters make a mention; lookalikes that fold into them do not.
        QTest::newRow("long s") << u"hi @ſam"_s << QStringList{u"-hi @ſam"_s};
        QTest::newRow("kelvin sign") << u"hi @\u212Aelvin"_s << QStringList{u"-hi @\u212Aelvin"_s};
        // The name stops before U+212A, and the "e" after it stays in the plain piece, as it has
        // no at sign of its own.
        QTest::newRow("lookalike ends the name") << u"@sa\u212Ae"_s << QStringList{u"+@sa"_s, u"-\u212Ae"_s};
        QTest::newRow("upper case") << u"@Sam"_s << QStringList{u"+@Sam"_s};
    }
    void mention() {
        QFETCH(QString, text);
        QFETCH(QStringList, pieces);
        const UriTools::Pieces result = UriTools::parseMention(text);
        QCOMPARE(marked(result), pieces);
        QCOMPARE(joined(result), text);
    }

    void parseWithOwnExpression() {
        // The digits are matched greedily, so "22" is one piece and not two, and the text ends
        // with a match and no empty piece after it.
        const UriTools::Pieces pieces = UriTools::parse(u"a1b22"_s, QRegularExpression(u"\\d+"_s));
        QCOMPARE(marked(pieces), (QStringList{u"-a"_s, u"+1"_s, u"-b"_s, u"+22"_s}));
    }

    // An expression that matches the empty text must not spin forever.
    void emptyMatchEndsCutting() {
        // "x*" matches the empty text before "a", which takes no character and so cannot move the
        // cut forward. The whole text is expected as one plain piece.
        const UriTools::Pieces pieces = UriTools::parse(u"abc"_s, QRegularExpression(u"x*"_s));
        QCOMPARE(marked(pieces), QStringList{u"-abc"_s});
    }

    // A lone surrogate is invalid UTF-16: the text comes back whole, without a crash.
    void invalidUtf16KeepsText() {
        // 0xD800 is the first half of a surrogate pair, and a space follows instead of the second
        // half. Whether the link before it is found is left open; only the text must survive.
        const QString text = u"http://a.com "_s + QChar(0xD800) + u" tail"_s;
        QCOMPARE(joined(UriTools::parseIri(text)), text);
    }

    // Long texts full of matches: no stack overflow from recursion, no copy per match.
    void longTextFullOfMatches_data() {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<bool>("mentions");
        QTest::newRow("links") << u"see http://a.b/c "_s << false;
        QTest::newRow("mentions") << u"@user "_s << true;
        QTest::newRow("adjacent mentions") << u"@u"_s << true;
    }
    void longTextFullOfMatches() {
        QFETCH(QString, unit);
        QFETCH(bool, mentions);
        const int repeats = int(100000 / unit.size()) + 1;
        const QString text = unit.repeated(repeats);
        QVERIFY(text.size() >= 100000);
        const UriTools::Pieces pieces =
            mentions ? UriTools::parseMention(text) : UriTools::parseIri(text);
        // One match per unit, also for "@u@u", where the next at sign ends the name before it.
        QCOMPARE(matchedCount(pieces), repeats);
        QCOMPARE(joined(pieces), text);
    }

    void longSingleLinkIsOnePiece() {
        // One match of more than 100000 characters: a limit on match length or backtracking would
        // show as a cut link or as plain text.
        const QString text = u"http://a.com/"_s + u"x"_s.repeated(100000);
        const UriTools::Pieces pieces = UriTools::parseIri(text);
        QCOMPARE(pieces.size(), 1);
        // QCOMPARE returns from the test on failure, so first() is not reached with an empty list.
        QVERIFY(pieces.first().first);
        QCOMPARE(pieces.first().second, text);
    }
};

QTEST_GUILESS_MAIN(TestUriTools)
#include "tst_UriTools.moc"
