// The UI facade's helpers for names, initials, texts, numbers, parties and products.
#include "tst_Utils.h"

// A name is split into words at blanks and dots, and the first letter of each word is taken in
// upper case until enough are found.
void TestUtils::initials_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("letters");
    QTest::addColumn<QString>("initials");
    // This emoji lies outside the basic plane and takes two UTF-16 units, so code that picks
    // single QChars would cut it in half.
    const QString grin = u"\U0001F600"_s;
    QTest::newRow("empty") << QString() << 2 << QString();
    QTest::newRow("two words") << u"john smith"_s << 2 << u"JS"_s;
    QTest::newRow("one word") << u"john"_s << 2 << u"J"_s;
    QTest::newRow("four words, two kept") << u"John Ronald Reuel Tolkien"_s << 2 << u"JR"_s;
    QTest::newRow("hyphen is no separator") << u"jean-luc picard"_s << 2 << u"JP"_s;
    QTest::newRow("dot separates") << u"john.smith"_s << 2 << u"JS"_s;
    QTest::newRow("leading dots") << u"..john"_s << 2 << u"J"_s;
    QTest::newRow("separators only") << u"   "_s << 2 << QString();
    QTest::newRow("one letter asked") << u"john smith"_s << 1 << u"J"_s;
    // The number asked for is clamped to 1 or 2: zero still gives one letter, and the next row
    // asks for three and gets two.
    QTest::newRow("zero letters gives one") << u"john smith"_s << 0 << u"J"_s;
    QTest::newRow("never more than two") << u"a b c"_s << 3 << u"AB"_s;
    QTest::newRow("emoji second") << u"anna "_s + grin << 2 << u"A"_s + grin;
    // An emoji at the very start of the name stands alone, and the words after it add nothing. A
    // blank in front of it, as in a later row, turns it into an ordinary first letter.
    QTest::newRow("emoji first, alone") << grin + u" anna"_s << 2 << grin;
    QTest::newRow("non-BMP letter counts as one") << u"\U00010400x y"_s << 2 << u"\U00010400Y"_s;
    // The accent is a separate code point after the e. Only the base letter is kept, so the result
    // is E and not an accented one.
    QTest::newRow("combining mark dropped") << u"e\u0301mile zola"_s << 2 << u"EZ"_s;
    QTest::newRow("tab, vertical tab, form feed separate") << u"ann\tbo\u000Bcy\fdi"_s << 2 << u"AB"_s;
    QTest::newRow("mixed run of blanks and dots") << u" .\r\n. ann \t. bo"_s << 2 << u"AB"_s;
    // The no-break space joins ann and bo into one word, so the second initial comes from cy.
    QTest::newRow("no-break space is no separator") << u"ann\u00A0bo cy"_s << 2 << u"AC"_s;
    QTest::newRow("emoji after a blank is a letter") << u" "_s + grin + u" anna"_s << 2 << grin + u"A"_s;
    // A surrogate without its partner must not break the splitting and is passed through as it is.
    // The expected literal is written in two pieces because a hex escape takes in every hex digit
    // that follows, and B is one.
    QTest::newRow("lone surrogate is a letter") << u"\xD800 bo"_s << 2 << u"\xD800" u"B"_s;
}

void TestUtils::initials() {
    QFETCH(QString, name);
    QFETCH(int, letters);
    QFETCH(QString, initials);
    QCOMPARE(Utils::getInitials(name, letters), initials);
}

void TestUtils::nameParts_data() {
    QTest::addColumn<QString>("full");
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("family");
    QTest::newRow("three words") << u"John Ronald Smith"_s << u"John"_s << u"Ronald Smith"_s;
    // The split is at the first blank and the rest is taken as it stands, so the second blank
    // stays in front of the family name.
    QTest::newRow("two spaces") << u"Jean  Dupont"_s << u"Jean"_s << u" Dupont"_s;
    QTest::newRow("one word") << u"Cher"_s << u"Cher"_s << QString();
    QTest::newRow("empty") << QString() << QString() << QString();
    // A blank at position zero leaves nothing before it: the given name is empty and the whole
    // word becomes the family name.
    QTest::newRow("leading space") << u" Ann"_s << QString() << u"Ann"_s;
}

void TestUtils::nameParts() {
    QFETCH(QString, full);
    QFETCH(QString, given);
    QFETCH(QString, family);
    QCOMPARE(Utils::getGivenNameFromFullName(full), given);
    QCOMPARE(Utils::getFamilyNameFromFullName(full), family);
}

void TestUtils::personName_data() {
    QTest::addColumn<QString>("displayName");
    QTest::addColumn<bool>("person");
    QTest::newRow("formatted number") << u"(555) 012-3001"_s << false;
    QTest::newRow("international number") << u"+1 555 012 3001"_s << false;
    // Star and hash belong to dialled codes, so a text made of them and digits is not a person.
    QTest::newRow("code") << u"*21#"_s << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("name") << u"Ada Lovelace"_s << true;
    // One digit does not turn a name into a number; the letters decide.
    QTest::newRow("name with digits") << u"Agent 7"_s << true;
    QTest::newRow("not Latin") << u"\u674E\u660E"_s << true;
}

void TestUtils::personName() {
    QFETCH(QString, displayName);
    QFETCH(bool, person);
    QCOMPARE(Utils::isPersonName(displayName), person);
}

void TestUtils::boldTextPart_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("result");
    QTest::newRow("empty search") << u"Joanne"_s << QString() << u"Joanne"_s;
    QTest::newRow("no occurrence") << u"Joanne"_s << u"xy"_s << u"Joanne"_s;
    // The match ignores letter case, but the search text is what gets written into the result: ANN
    // replaces ann. The rich text encoder differs here, as it keeps the case of the text.
    QTest::newRow("as the caller wrote it") << u"Joanne"_s << u"ANN"_s << u"Jo<b>ANN</b>e"_s;
    QTest::newRow("at the start") << u"annie"_s << u"an"_s << u"<b>an</b>nie"_s;
    QTest::newRow("adjacent occurrences") << u"abab"_s << u"ab"_s << u"<b>ab</b><b>ab</b>"_s;
    // The dot is matched literally. Read as a pattern it would have marked every character.
    QTest::newRow("no regular expression") << u"a.c abc"_s << u"."_s << u"a<b>.</b>c abc"_s;
}

void TestUtils::boldTextPart() {
    QFETCH(QString, text);
    QFETCH(QString, search);
    QFETCH(QString, result);
    QCOMPARE(Utils::boldTextPart(text, search), result);
}

// Rich text for display: the escapes, the anchors with the link colour, the separated
// trailing comma, the space after a link and the web address without a scheme.
void TestUtils::richFormat_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("body");
    // The encoder puts this invisible separator, U+2063, in front of every escaped angle bracket.
    // Ampersands, quotes and line breaks do not get one.
    const QString sep = QString(QChar(0x2063));
    // The colour is in lower case although the test passes it in upper case. Target and shown text
    // are filled in with one arg call, so a percent sign in the first could not be taken for the
    // second placeholder.
    const QString a = u"<a style=\"color:#4aa8ff;\" href=\"%1\">%2</a>"_s;
    QTest::newRow("plain") << u"hello"_s << u"hello"_s;
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("escapes") << u"a & b <c> \"d\" 'e'\nf"_s
                             << u"a &amp; b "_s + sep + u"&lt;c"_s + sep + u"&gt; &quot;d&quot; &#039;e&#039;<br>f"_s;
    QTest::newRow("sip link") << u"call sip:alice@example.org now"_s
                              << u"call "_s + a.arg(u"sip:alice@example.org"_s, u"sip:alice@example.org"_s) + u" now"_s;
    // A link that ends the text is followed by one added blank. The row before has a link in the
    // middle, and there nothing is added.
    QTest::newRow("link last gets a space") << u"see https://example.org"_s
                                            << u"see "_s + a.arg(u"https://example.org"_s, u"https://example.org"_s) + u" "_s;
    // The target gets the http scheme so that it can be opened, while the reader still sees the
    // address as it was typed.
    QTest::newRow("web address without scheme")
        << u"see www.example.org"_s << u"see "_s + a.arg(u"http://www.example.org"_s, u"www.example.org"_s) + u" "_s;
    QTest::newRow("trailing comma") << u"https://example.org, then"_s
                                    << a.arg(u"https://example.org"_s, u"https://example.org"_s) + u", then"_s;
    // The comma is cut from the link and written after it. The blank for a link at the end then
    // follows the comma.
    QTest::newRow("comma at the end") << u"https://example.org,"_s
                                      << a.arg(u"https://example.org"_s, u"https://example.org"_s) + u", "_s;
    // The ampersand is escaped in the target as well as in the shown text, since both end up in
    // HTML.
    QTest::newRow("escaped inside a link") << u"https://example.org/?a=1&b=2"_s
                                           << a.arg(u"https://example.org/?a=1&amp;b=2"_s, u"https://example.org/?a=1&amp;b=2"_s) + u" "_s;
    QTest::newRow("unsafe scheme stays text") << u"javascript:alert(1)"_s << u"javascript:alert(1)"_s;
    // A carriage return with its line feed is one break, not two, and either one alone is a break
    // as well.
    QTest::newRow("line ends of any system") << u"one\r\ntwo\rthree\nfour"_s << u"one<br>two<br>three<br>four"_s;
    // Blanks and line breaks at the end are cut before the rest is formatted, so the paragraph
    // does not end in empty lines.
    QTest::newRow("line breaks and spaces at the end") << u"as sent by a peer\r\n\n  "_s << u"as sent by a peer"_s;
    QTest::newRow("blank lines inside stay") << u"one\n\ntwo"_s << u"one<br><br>two"_s;
    QTest::newRow("only spaces") << u" \r\n "_s << QString();
}

void TestUtils::richFormat() {
    QFETCH(QString, text);
    QFETCH(QString, body);
    // The pre-wrap style makes runs of blanks visible, so the encoder can leave them in the text
    // unchanged. Even an empty body gets the paragraph around it.
    QCOMPARE(Utils::encodeTextToRichFormat(text, QColor(u"#4AA8FF"_s)),
             u"<p style='white-space: pre-wrap;'>"_s + body + u"</p>"_s);
}

// Peer text never becomes markup: the bold part is found in the text as written (so a search
// for "lt" or "b" never splits what the escaping made), and only links the desktop may open
// become anchors.
void TestUtils::richFormatOptions_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("bold");
    QTest::addColumn<bool>("noLink");
    QTest::addColumn<QString>("body");
    const QString sep = QString(QChar(0x2063));
    const QString a = u"<a style=\"color:#4aa8ff;\" href=\"%1\">%2</a>"_s;
    QTest::newRow("bold in plain text") << u"Find me here"_s << u"me"_s << false << u"Find <b>me</b> here"_s;
    // Both spellings are found, and each keeps the letters of the text, unlike in boldTextPart.
    QTest::newRow("bold keeps the text's case") << u"ME and me"_s << u"me"_s << false << u"<b>ME</b> and <b>me</b>"_s;
    // Both letters b are found in the raw text and marked, while the brackets around them are
    // escaped. Result: an escaped bracket, a bold b, an escaped bracket, x, and the same again
    // with the slash.
    QTest::newRow("markup in the text stays text") << u"<b>x</b>"_s << u"b"_s << false
                                                   << sep + u"&lt;<b>b</b>"_s + sep + u"&gt;x"_s + sep + u"&lt;/<b>b</b>"_s + sep + u"&gt;"_s;
    QTest::newRow("searching lt splits no entity") << u"a < b"_s << u"lt"_s << false << u"a "_s + sep + u"&lt; b"_s;
    // The text's own ampersand is escaped first to last, giving "&amp;", and the letters amp after
    // it are ordinary text that the search marks. Searching the escaped form would have marked the
    // entity's letters too.
    QTest::newRow("an entity written out is text") << u"&amp;"_s << u"amp"_s << false << u"&amp;<b>amp</b>;"_s;
    QTest::newRow("image tag is text") << u"<img src=x onerror=alert(1)>"_s << QString() << false
                                       << sep + u"&lt;img src=x onerror=alert(1)"_s + sep + u"&gt;"_s;
    // Only the shown text carries the bold tags. Inside the target they would break the attribute.
    QTest::newRow("bold inside a link's text") << u"see https://example.org"_s << u"example"_s << false
                                               << u"see "_s + a.arg(u"https://example.org"_s, u"https://<b>example</b>.org"_s) + u" "_s;
    // Escaping still applies without links. No blank is added at the end, because that belongs to
    // an anchor.
    QTest::newRow("noLink keeps the link as escaped text") << u"https://example.org/?a&b"_s << QString() << true
                                                           << u"https://example.org/?a&amp;b"_s;
    QTest::newRow("file scheme") << u"file:///etc/passwd"_s << QString() << false << u"file:///etc/passwd"_s;
    // The scheme has to match as a whole: sipx begins like sip but is not opened.
    QTest::newRow("unknown scheme") << u"sipx:bob@example.org"_s << QString() << false << u"sipx:bob@example.org"_s;
}

void TestUtils::richFormatOptions() {
    QFETCH(QString, text);
    QFETCH(QString, bold);
    QFETCH(bool, noLink);
    QFETCH(QString, body);
    QCOMPARE(Utils::encodeTextToRichFormat(text, QColor(u"#4AA8FF"_s), bold, noLink), u"<p style='white-space: pre-wrap;'>"_s + body + u"</p>"_s);
}

// Mentions of the room's participants: matched by user name exactly, shown by the contact's
// name when there is one, target and shown text escaped, never inside a link.
void TestUtils::richFormatMentions_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("bold");
    QTest::addColumn<QString>("body");
    const QString sep = QString(QChar(0x2063));
    const QString a = u"<a style=\"color:#4aa8ff;\" href=\"%1\">%2</a>"_s;
    // The name ends at the exclamation mark, which stays outside the anchor. The target is the
    // participant's address behind a mention prefix, and the shown text is the contact's name with
    // the at sign kept.
    QTest::newRow("participant with a contact") << u"hi @alice!"_s << QString()
                                                << u"hi "_s + a.arg(u"mention:sip:alice@example.org"_s, u"@Alice Martin"_s) + u"!"_s;
    QTest::newRow("participant without a contact") << u"@bob, see"_s << QString()
                                                    << a.arg(u"mention:sip:bob@example.org"_s, u"@bob"_s) + u", see"_s;
    QTest::newRow("letter case counts") << u"@Alice"_s << QString() << u"@Alice"_s;
    QTest::newRow("no such participant") << u"@carol"_s << QString() << u"@carol"_s;
    QTest::newRow("a lone at sign") << u"a @ b"_s << QString() << u"a @ b"_s;
    // Both the address and the contact name of this participant contain markup. The expected
    // target is built by putting the separator in front of its escaped bracket, because the
    // encoder does so inside the attribute too.
    QTest::newRow("contact name is text, not markup")
        << u"@mallory"_s << QString()
        << a.arg(u"mention:sip:mallory@example.org?x=&quot;&gt;"_s.replace(u"&gt;"_s, sep + u"&gt;"_s),
                 u"@"_s + sep + u"&lt;img src=x"_s + sep + u"&gt;&amp;"_s);
    // The link claims its whole text first, so the at sign within it is not looked at again,
    // although alice is in the room.
    QTest::newRow("at sign inside a link stays the link's")
        << u"https://example.org/@alice"_s << QString()
        << a.arg(u"https://example.org/@alice"_s, u"https://example.org/@alice"_s) + u" "_s;
    // The blank between the two anchors is the text's own. A mention at the end of the text gets
    // no added blank, unlike a link.
    QTest::newRow("mention after a link") << u"sip:x@example.org @bob"_s << QString()
                                          << a.arg(u"sip:x@example.org"_s, u"sip:x@example.org"_s) + u" "_s
                                                 + a.arg(u"mention:sip:bob@example.org"_s, u"@bob"_s);
    // The name is marked in the shown text and in the plain words after it, but the bob in the
    // target stays untouched.
    QTest::newRow("bold in the shown name") << u"@bob and bob"_s << u"bob"_s
                                            << a.arg(u"mention:sip:bob@example.org"_s, u"@<b>bob</b>"_s) + u" and <b>bob</b>"_s;
    QTest::newRow("the first participant of that name")
        << u"@dup"_s << QString() << a.arg(u"mention:sip:dup@first.example.org"_s, u"@dup"_s);
}

void TestUtils::richFormatMentions() {
    QFETCH(QString, text);
    QFETCH(QString, bold);
    QFETCH(QString, body);
    // Each entry holds a user name, an address and a contact name. An empty contact name makes the
    // user name the shown text. The name dup occurs twice with different addresses to fix which
    // one is taken.
    const MentionTargets room{{u"alice"_s, u"sip:alice@example.org"_s, u"Alice Martin"_s},
                              {u"bob"_s, u"sip:bob@example.org"_s, QString()},
                              {u"mallory"_s, u"sip:mallory@example.org?x=\">"_s, u"<img src=x>&"_s},
                              {u"nobody"_s, QString(), QString()},
                              {u"dup"_s, u"sip:dup@first.example.org"_s, QString()},
                              {u"dup"_s, u"sip:dup@second.example.org"_s, QString()}};
    QCOMPARE(Utils::encodeTextToRichFormat(text, QColor(u"#4AA8FF"_s), bold, false, room),
             u"<p style='white-space: pre-wrap;'>"_s + body + u"</p>"_s);
}

// Whatever a peer sends, the only markup in the result is the encoder's own: its paragraph,
// line breaks, bold and anchors whose target the desktop may open (or a mention). A bidi
// override never ends up inside a link's target.
void TestUtils::richFormatHostile_data() {
    // The rows carry no expected output. The test method checks rules that must hold for any
    // input, so a new hostile text can be added without working out its exact encoding.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("bold");
    QTest::addColumn<bool>("noLink");
    QTest::newRow("script") << u"<script>alert(1)</script>"_s << QString() << false;
    QTest::newRow("anchor written out") << u"<a href=\"javascript:alert(1)\">x</a>"_s << QString() << false;
    QTest::newRow("javascript scheme") << u"javascript:alert(document.cookie)"_s << QString() << false;
    QTest::newRow("javascript in capitals") << u"JavaScript:alert(1)"_s << QString() << false;
    QTest::newRow("data scheme") << u"data:text/html,<b>x</b>"_s << QString() << false;
    QTest::newRow("file scheme") << u"see file:///home/user/.ssh/id_rsa"_s << QString() << false;
    // The quotes have to be escaped or left out of the link. A raw one would end the href
    // attribute and start a new one.
    QTest::newRow("quote breaks out of href") << u"https://example.org/\"onmouseover=\"x"_s << QString() << false;
    QTest::newRow("entity bold search") << u"&lt;b&gt;"_s << u"lt"_s << false;
    QTest::newRow("bold is a tag name") << u"<b>x</b>"_s << u"<b>"_s << false;
    QTest::newRow("image to loopback") << u"<img src=\"http://127.0.0.1:9/x.png\">"_s << QString() << false;
    QTest::newRow("right-to-left override in a link")
        << u"https://example.org/\u202Egnp.exe"_s << QString() << false;
    QTest::newRow("right-to-left override in text") << u"\u202E<b>evil</b>\u202C"_s << QString() << false;
    QTest::newRow("markup with noLink") << u"<i>x</i> https://example.org"_s << QString() << true;
    QTest::newRow("mention of markup") << u"@<b>"_s << QString() << false;
    // The line has 59 characters, so the text is 1,180,000 characters long and mixes markup,
    // links, mentions and bold parts. Work that grows with the square of the length would show
    // here as a very slow run.
    QTest::newRow("huge") << QString(u"<img src=x onerror=alert(1)> https://example.org/?a&b @bob\n"_s).repeated(20000)
                          << u"img"_s << false;
}

void TestUtils::richFormatHostile() {
    QFETCH(QString, text);
    QFETCH(QString, bold);
    QFETCH(bool, noLink);
    // The contact name is markup itself, so a mention that copied it unescaped would fail the last
    // check.
    const MentionTargets room{{u"bob"_s, u"sip:bob@example.org"_s, u"<i>Bob</i>"_s}};
    QString html = Utils::encodeTextToRichFormat(text, QColor(u"#4AA8FF"_s), bold, noLink, room);
    const QString open = u"<p style='white-space: pre-wrap;'>"_s;
    QVERIFY(html.startsWith(open) && html.endsWith(u"</p>"_s));
    // Takes off the opening tag and the four characters of the closing one, which leaves the body
    // alone.
    html = html.mid(open.size(), html.size() - open.size() - 4);
    // The pattern accepts only the encoder's exact anchor, with no quote or bracket in the target.
    // An anchor of any other shape does not match, stays in the text and fails the last check.
    static const QRegularExpression anchor(u"<a style=\"color:#4aa8ff;\" href=\"([^\"<>]*)\">"_s);
    for (auto match = anchor.globalMatch(html); match.hasNext();) {
        const QString target = match.next().captured(1);
        // A target is either a mention or a link that the same rule as for opening links lets
        // through.
        QVERIFY2(target.startsWith(u"mention:"_s) || Utils::isExternalLinkAllowed(target), qPrintable(target));
        QVERIFY2(!target.contains(QChar(0x202E)), "a bidi override inside a link's target");
    }
    // The known anchors go first and then the fixed tags. A bracket or quote that is left must
    // come from the peer's text.
    html.remove(anchor);
    for (const QString &tag : {u"</a>"_s, u"<br>"_s, u"<b>"_s, u"</b>"_s})
        html.remove(tag);
    // Only the first 200 characters are printed on failure, since the largest row would flood the
    // log.
    QVERIFY2(!html.contains(u'<') && !html.contains(u'>') && !html.contains(u'"'), qPrintable(html.left(200)));
}

void TestUtils::onlyEmojis_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("only");
    QTest::newRow("empty") << QString() << false;
    // Blanks do not count against the answer, so a text of blanks alone is accepted, while the
    // empty text is not.
    QTest::newRow("spaces and line feeds") << u"  \n \t"_s << true;
    QTest::newRow("smiling face with selector") << u"\U0001F600\uFE0F"_s << true;
    QTest::newRow("two emoji and a space") << u"\U0001F44D \u2764\uFE0F"_s << true;
    // The joiner between the two figures has to be accepted too, or every combined emoji would be
    // refused.
    QTest::newRow("joined family") << u"\U0001F469\u200D\U0001F467"_s << true;
    QTest::newRow("letter then emoji") << u"a\U0001F600"_s << false;
    // The sequence starts with an ordinary hash character, and that alone makes it text.
    QTest::newRow("keycap") << u"#\uFE0F\u20E3"_s << false;
    QTest::newRow("flag pair") << u"\U0001F1EB\U0001F1F7"_s << true;
    // Blanks and line feeds are skipped, but the no-break space is not among the skipped
    // characters.
    QTest::newRow("no-break space") << u"\U0001F600\u00A0"_s << false;
    // Half of a surrogate pair is no code point, so it cannot count as an emoji.
    QTest::newRow("lone high surrogate") << QString(QChar(0xD83D)) << false;
}

void TestUtils::onlyEmojis() {
    QFETCH(QString, text);
    QFETCH(bool, only);
    QCOMPARE(Utils::isOnlyEmojis(text), only);
    // The emoji hook hands every text back as it came, markup included.
    QCOMPARE(Utils::encodeEmojiToQmlRichFormat(text + u"<b>&amp;</b>"_s), text + u"<b>&amp;</b>"_s);
}

void TestUtils::emptyMessage_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("empty");
    QTest::newRow("nothing") << QString() << true;
    QTest::newRow("blanks") << u" \t\n\r "_s << true;
    QTest::newRow("a dot") << u"."_s << false;
    QTest::newRow("padded word") << u"  hi \n"_s << false;
}

void TestUtils::emptyMessage() {
    QFETCH(QString, text);
    QFETCH(bool, empty);
    QCOMPARE(Utils::isEmptyMessage(text), empty);
}

void TestUtils::addressToDisplay() {
    // The second entry has no label, so the lookup has to work from the address alone.
    const QVariantList addresses{QVariantMap{{u"label"_s, u"work"_s}, {u"address"_s, u"sip:Bob@x.org"_s}},
                                 QVariantMap{{u"address"_s, u"sip:bob@y.org"_s}}};
    QCOMPARE(Utils::getAddressToDisplay(addresses, u"bob"_s, u"default"_s), u"sip:bob@y.org"_s);
    QCOMPARE(Utils::getAddressToDisplay(addresses, u"Bob"_s, u"default"_s), u"sip:Bob@x.org"_s);
    QCOMPARE(Utils::getAddressToDisplay(addresses, u"carol"_s, u"default"_s), u"default"_s);
    // An empty name must not match the first address by accident; the default is returned.
    QCOMPARE(Utils::getAddressToDisplay(addresses, QString(), u"default"_s), u"default"_s);
    QCOMPARE(Utils::getAddressToDisplay({}, u"bob"_s, u"default"_s), u"default"_s);
    QCOMPARE(Utils::append({1, 2}, {3}), (QVariantList{1, 2, 3}));
}

void TestUtils::securityLetters() {
    // One call could hide a rare clash or a wrong character, so the same checks run fifty times.
    for (int round = 0; round < 50; ++round) {
        // Asks for four entries with the right code at index 2; the other three are decoys of the
        // same form.
        const QStringList list = Utils::generateSecurityLettersArray(4, 2, u"K7"_s);
        QCOMPARE(list.size(), 4);
        QCOMPARE(list.at(2), u"K7"_s);
        // A set drops duplicates, so a size of four proves that no decoy equals the code or
        // another decoy.
        QCOMPARE(QSet<QString>(list.begin(), list.end()).size(), 4);
        static const QRegularExpression code(u"^[A-Z0-9]{2}$"_s);
        for (const QString &entry : list)
            QVERIFY2(code.match(entry).hasMatch(), qPrintable(entry));
    }
    // Index 5 lies outside a list of three. The list is still filled, but the right code is
    // nowhere in it.
    const QStringList decoys = Utils::generateSecurityLettersArray(3, 5, u"K7"_s);
    QCOMPARE(decoys.size(), 3);
    QVERIFY(!decoys.contains(u"K7"_s));
    QVERIFY(Utils::generateSecurityLettersArray(0, 0, u"K7"_s).isEmpty());
    // A negative length is treated like zero and gives an empty list.
    QVERIFY(Utils::generateSecurityLettersArray(-2, 0, u"K7"_s).isEmpty());
}

void TestUtils::textTests_data() {
    // The kind chooses which of the three checks the row is for.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("user name") << u"username"_s << u"alice"_s << true;
    QTest::newRow("user name with scheme") << u"username"_s << u"sip:alice"_s << true;
    // Angle brackets and a sip or sips scheme may surround the name, but a domain after it is
    // refused, as the next rows show.
    QTest::newRow("user name in brackets") << u"username"_s << u"<sips:alice.b-2>"_s << true;
    QTest::newRow("user at domain") << u"username"_s << u"alice@example.org"_s << false;
    QTest::newRow("address at domain") << u"username"_s << u"sip:alice@example.org"_s << false;
    QTest::newRow("user name with a space") << u"username"_s << u"ali ce"_s << false;
    QTest::newRow("empty user name") << u"username"_s << QString() << false;
    QTest::newRow("leading zeros") << u"integer"_s << u"0042"_s << true;
    QTest::newRow("empty integer") << u"integer"_s << QString() << false;
    // Only digits are accepted, so a sign or a decimal point is refused.
    QTest::newRow("negative") << u"integer"_s << u"-1"_s << false;
    QTest::newRow("decimal") << u"integer"_s << u"1.5"_s << false;
    QTest::newRow("trailing letter") << u"integer"_s << u"12a"_s << false;
    // These count as digits in Unicode, so a check built on character classes could let them
    // through. Only 0 to 9 are accepted.
    QTest::newRow("Arabic-Indic digits") << u"integer"_s << u"\u0661\u0662"_s << false;
    QTest::newRow("web address") << u"url"_s << u"https://example.org/a?b=c"_s << true;
    QTest::newRow("empty url") << u"url"_s << QString() << false;
    // A port cannot exceed 65535, and that makes the whole address invalid.
    QTest::newRow("bad port") << u"url"_s << u"http://example.org:99999999/"_s << false;
}

void TestUtils::textTests() {
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    // Any kind other than the two named ones is checked as a web address, so a misspelt kind in a
    // new row would run the wrong check.
    if (kind == u"username"_s)
        QCOMPARE(Utils::isUsername(text), accepted);
    else if (kind == u"integer"_s)
        QCOMPARE(Utils::isInteger(text), accepted);
    else
        QCOMPARE(Utils::isValidURL(text), accepted);
}

void TestUtils::stringMatchFormat() {
    // A match anywhere in the text is enough; a caller who wants the whole text checked has to
    // anchor the pattern.
    QVERIFY(Utils::stringMatchFormat(u"call 0123"_s, QRegularExpression(u"[0-9]+"_s)));
    QVERIFY(!Utils::stringMatchFormat(u"call"_s, QRegularExpression(u"[0-9]+"_s)));
    // A pattern that does not compile gives false, not an error, even when the text equals the
    // pattern.
    QVERIFY(!Utils::stringMatchFormat(u"(("_s, QRegularExpression(u"(("_s)));
    QVERIFY(!Utils::stringMatchFormat(QString(), QRegularExpression(u"["_s)));
}

void TestUtils::decodeJwtPayload_data() {
    QTest::addColumn<QString>("token");
    QTest::addColumn<QJsonObject>("payload");
    // Base64url without padding, as tokens carry it: {"sub":"a"} is 11 bytes, 15 characters
    // unpadded (one "=" missing); {"a":1} is 7 bytes, 10 characters (two missing).
    QTest::newRow("one pad") << u"h.eyJzdWIiOiJhIn0.sig"_s << QJsonObject{{u"sub"_s, u"a"_s}};
    QTest::newRow("two pads") << u"h.eyJhIjoxfQ.sig"_s << QJsonObject{{u"a"_s, 1}};
    // The underscore in this payload belongs to the URL alphabet and is not valid in plain Base64.
    // The token also has no third part, so a missing signature does not stop the decoding.
    QTest::newRow("url alphabet") << u"h.eyJrIjoiPz8_In0"_s << QJsonObject{{u"k"_s, u"??\?"_s}};
    // This is the payload of an earlier row on its own. Without a dot there is no second part, so
    // nothing is decoded.
    QTest::newRow("no dot") << u"eyJhIjoxfQ"_s << QJsonObject();
    // Valid JSON that is not an object gives the same empty object as broken text, so a caller
    // cannot tell the two apart.
    QTest::newRow("not an object") << u"h.WzFd.s"_s << QJsonObject();
    QTest::newRow("not JSON") << u"h.bm90IGpzb24.s"_s << QJsonObject();
    QTest::newRow("empty payload") << u"h..s"_s << QJsonObject();
}

void TestUtils::decodeJwtPayload() {
    QFETCH(QString, token);
    QFETCH(QJsonObject, payload);
    QCOMPARE(Utils::decodeJwtPayload(token), payload);
}

void TestUtils::emojiCodepoints_data() {
    QTest::addColumn<uint>("code");
    QTest::addColumn<bool>("emoji");
    // The ranges are tested on both sides of their edges: 1F64F is in and 1F650 out, 1F67F is out
    // and 1F680 in. A bound that is off by one fails a row.
    QTest::newRow("end of emoticons") << 0x1F64Fu << true;
    QTest::newRow("start of transport") << 0x1F680u << true;
    QTest::newRow("gap after emoticons") << 0x1F650u << false;
    QTest::newRow("gap before transport") << 0x1F67Fu << false;
    QTest::newRow("start of extended") << 0x1FA70u << true;
    QTest::newRow("before extended") << 0x1FA6Fu << false;
    QTest::newRow("heart") << 0x2764u << true;
    QTest::newRow("hooked arrow") << 0x21A9u << true;
    // Not every symbol counts: the heart and the hooked arrow of the rows above do, this sign does
    // not.
    QTest::newRow("trade mark") << 0x2122u << false;
    // The joiner and the selector count although they show nothing by themselves, because they
    // occur inside emoji sequences.
    QTest::newRow("joiner") << 0x200Du << true;
    QTest::newRow("selector 16") << 0xFE0Fu << true;
    QTest::newRow("letter") << uint('A') << false;
}

void TestUtils::emojiCodepoints() {
    QFETCH(uint, code);
    QFETCH(bool, emoji);
    QCOMPARE(Utils::codepointIsEmoji(code), emoji);
}

void TestUtils::numbersAndParties() {
    QCOMPARE(Utils::maskPhone(u"+33 6 12 34 56 78"_s, false), u"+33 6 12 34 56 78"_s);
    // Only a difference is required, so the form of the mask can change without touching this
    // test.
    QVERIFY(Utils::maskPhone(u"+33612345678"_s, true) != u"+33612345678"_s);
    // An empty address, a named account and a plain number must give the same three keys.
    for (const QString &address : {QString(), u"sip:bob@example.org"_s, u"+33612345678"_s}) {
        const QVariantMap party = Utils::formatRemoteParty(address);
        QCOMPARE(party.size(), 3);
        // A missing key gives an invalid variant, whose type is not a string. Comparing types
        // therefore finds missing keys and wrong types at once, also where the text is empty.
        for (const char *key : {"primaryText", "secondaryText", "dialNumber"})
            QCOMPARE(party.value(QString::fromLatin1(key)).metaType(), QMetaType::fromType<QString>());
    }
    // The number is taken out of the SIP address, without scheme or domain.
    QCOMPARE(Utils::formatRemoteParty(u"sip:+33612345678@example.org"_s).value(u"dialNumber"_s).toString(),
             u"+33612345678"_s);
    // A user name that is not a number gives an empty result, while codes with star and hash, as
    // below, are kept.
    QCOMPARE(Utils::getDialNumber(u"sip:bob@example.org"_s), QString());
    QCOMPARE(Utils::getDialNumber(u"sip:+4930123@example.org"_s), u"+4930123"_s);
    QCOMPARE(Utils::getDialNumber(u"*86#"_s), u"*86#"_s);
    QCOMPARE(Utils::getUsername(u"sips:alice@example.org"_s), u"alice"_s);
    // Exactly one slash, so the text reads as a product name and one part after it.
    QCOMPARE(Utils::getApplicationProduct().count(u'/'), 1);
    QVERIFY(Utils::getApplicationProduct().startsWith(u"RururarEzov-Desktop/"_s));
    QVERIFY(!Utils::getOsProduct().contains(u' '));
    QCOMPARE(Utils::createDialPlanVariant(u"f"_s, u"t"_s), (QVariantMap{{u"flag"_s, u"f"_s}, {u"text"_s, u"t"_s}}));
    QCOMPARE(Utils::createDeviceVariant(u"i"_s, u"n"_s), (QVariantMap{{u"id"_s, u"i"_s}, {u"name"_s, u"n"_s}}));
    QCOMPARE(Utils::createFriendAddressVariant(u"l"_s, u"a"_s),
             (QVariantMap{{u"label"_s, u"l"_s}, {u"address"_s, u"a"_s}}));
    const QVariantMap device =
        Utils::createFriendDeviceVariant(u"n"_s, u"a"_s, TavrelEnums::SecurityLevel::EndToEndEncrypted);
    // A QVariantMap keeps its keys sorted, so this order is alphabetical and not the order of the
    // arguments.
    QCOMPARE(device.keys(), (QStringList{u"address"_s, u"name"_s, u"securityLevel"_s}));
    // The level is stored as the enum itself, so it comes back without passing through a number.
    QCOMPARE(device.value(u"securityLevel"_s).value<TavrelEnums::SecurityLevel>(),
             TavrelEnums::SecurityLevel::EndToEndEncrypted);
}

void TestUtils::constants() {
    Constants constants;
    // The list is compared in order, so moving a reaction fails as well as changing one.
    QCOMPARE(constants.property("reactionsList").toStringList(),
             (QStringList{u"\u2764\uFE0F"_s, u"\U0001F44D"_s, u"\U0001F602"_s, u"\U0001F62E"_s, u"\U0001F622"_s,
                          u"\U0001F620"_s}));
    QCOMPARE(constants.property("DefaultFont").toString(), u"Noto Sans"_s);
    QCOMPARE(constants.property("DefaultLocale").toString(), u"en_EN"_s);
    QCOMPARE(constants.property("maxMosaicParticipants").toInt(), 6);
    const auto uri = constants.property("uriRegExp").toRegularExpression();
    QVERIFY(uri.isValid());
    QVERIFY(uri.match(u"sip:alice.example:5061;transport=tls"_s).hasMatch());
    // The transport parameter is checked by value: tls passes above, an unlisted one makes the
    // whole address fail.
    QVERIFY(!uri.match(u"sip:alice;transport=sctp"_s).hasMatch());
    // Every property is read-only and constant.
    const QMetaObject *meta = constants.metaObject();
    // The offset skips the properties inherited from QObject. A new property on the class needs
    // this count raised.
    QCOMPARE(meta->propertyCount() - meta->propertyOffset(), 11);
    QVERIFY(!constants.property("DefaultSipDomain").toString().isEmpty());
    QVERIFY(constants.property("PrivatePolicyUrl").toString().endsWith(u"/legal/privacy"_s));
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        // A constant property has no change signal, and QML bindings read it once, so its value
        // must not change while the program runs.
        QVERIFY(meta->property(i).isConstant());
        QVERIFY(!meta->property(i).isWritable());
    }
}

// A typed display name: trimmed, refused with control characters or past 128 characters.
void TestUtils::displayNameProblem_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("refused");
    QTest::newRow("plain") << u"Desk 4"_s << false;
    QTest::newRow("blanks around") << u"  Desk 4  "_s << false;
    QTest::newRow("bell") << u"Desk\u00074"_s << true;
    QTest::newRow("new line") << u"Desk\n4"_s << true;
    QTest::newRow("bidi override") << u"Desk\u202E4"_s << true;
    // The text is 130 characters long and only fits once the blanks are cut, so the length has to
    // be measured after trimming.
    QTest::newRow("128 after trim") << (u" "_s + QString(128, u'a') + u" "_s) << false;
    QTest::newRow("129") << QString(129, u'a') << true;
}

void TestUtils::displayNameProblem() {
    QFETCH(QString, name);
    QFETCH(bool, refused);
    // An empty answer means that the name is accepted. The wording of a refusal is left open, and
    // only its presence is checked.
    QCOMPARE(!Utils::displayNameProblem(name).isEmpty(), refused);
}

// Month headings: each word's first letter upper case, also after a non-letter.
void TestUtils::capitalizeWords_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("month") << u"mars"_s << u"Mars"_s;
    // The accented first letter must become upper case too, and a word that starts with a digit
    // stays as it is.
    QTest::newRow("month and year") << u"décembre 2024"_s << u"Décembre 2024"_s;
    QTest::newRow("already") << u"March"_s << u"March"_s;
    QTest::newRow("empty") << QString() << QString();
}

void TestUtils::capitalizeWords() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(Utils::capitalizeWords(text), expected);
}

void TestUtils::ephemeralTime_data() {
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("text");
    // Some durations have a text in their own unit. The rows from here to the week cover them, and
    // any other value is given in seconds.
    QTest::newRow("a minute") << 60 << u"1 minute"_s;
    QTest::newRow("an hour") << 3600 << u"1 hour"_s;
    QTest::newRow("a day") << 86400 << u"1 day"_s;
    QTest::newRow("three days") << 259200 << u"3 days"_s;
    QTest::newRow("a week") << 604800 << u"1 week"_s;
    // Two days are a whole number of days, yet the value is not converted, unlike the three days
    // above. The choice goes by fixed values, not by division.
    QTest::newRow("two days has no unit of its own") << 172800 << u"172800 seconds"_s;
    // The fallback in seconds has a singular form of its own.
    QTest::newRow("one second") << 1 << u"1 second"_s;
    QTest::newRow("two minutes in seconds") << 120 << u"120 seconds"_s;
}

void TestUtils::ephemeralTime() {
    QFETCH(int, seconds);
    // QTEST reads the expected value from the named column itself, so the text is not fetched
    // beforehand.
    QTEST(Utils::getEphemeralFormatedTime(seconds), "text");
}
