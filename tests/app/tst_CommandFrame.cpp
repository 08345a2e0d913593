/*
 * Checks CommandFrame from both ends against frames assembled here by hand, so an error shared by
 * encode and decode cannot cancel itself out. The decode and encode tests compare with frameOf.
 * The commandTexts tests pass program arguments through the splitter, with isCommandWord deciding
 * which words open a new command. The last test feeds a joined text back to CliModel's own parser,
 * which ties the quoting rules to the grammar.
 */
#include "app/CliModel.h"
#include "app/CommandFrame.h"

#include <QtEndian>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// A frame written by hand: "RCMD", a 32-bit big-endian length, the bytes.
QByteArray frameOf(const QByteArray &bytes, quint32 length) {
    // The length is a separate parameter so that a row can state a false one: 40 or 2 for the four
    // bytes of "show".
    QByteArray header("RCMD");
    // Four magic bytes plus four for the length; the resize must come first, since the next line
    // writes straight into bytes 4 to 7.
    header.resize(8);
    qToBigEndian(length, header.data() + 4);
    return header + bytes;
}
QByteArray frameOf(const QByteArray &bytes) {
    // Counts bytes, not characters: "ö" adds two. For "show" the length field is 00 00 00 04.
    return frameOf(bytes, quint32(bytes.size()));
}

// The predicate given to commandTexts: a word counts as a command when the parser finds a function
// name in it.
bool isCommandWord(const QString &word) {
    return !CliModel::parseFunctionName(word, true).isEmpty();
}
} // namespace

// What crosses the bus between two starts of the program: one whole frame is one command text,
// anything else is refused; and how a later start's words become the texts it hands over.
class TestCommandFrame : public QObject {
    Q_OBJECT

private slots:
    void decode_data() {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("text");
        QTest::newRow("command") << frameOf("call sip-address=sip:bob@example.com") << true
                                 << u"call sip-address=sip:bob@example.com"_s;
        QTest::newRow("non-ASCII name") << frameOf("call sip-address=\"sip:J\xc3\xb6rg@example.com\"") << true
                                        << u"call sip-address=\"sip:Jörg@example.com\""_s;
        QTest::newRow("unframed text") << QByteArray("show") << false << QString();
        QTest::newRow("truncated") << frameOf("show", 40) << false << QString();
        QTest::newRow("padded") << frameOf("show", 2) << false << QString();
        QTest::newRow("header only") << frameOf("") << false << QString();
        // The explicit size keeps the two zero bytes; without it the literal would end at the
        // first zero, after "RCMD".
        QTest::newRow("cut header") << QByteArray("RCMD\0\0", 6) << false << QString();
        // mid(4) drops only the magic, so length and text are still right and the refusal can come
        // from the first letter alone.
        QTest::newRow("wrong magic") << QByteArray("XCMD").append(frameOf("show").mid(4)) << false << QString();
        QTest::newRow("invalid UTF-8") << frameOf("call \xff\xfe") << false << QString();
        QTest::newRow("control character") << frameOf("show\nbye") << false << QString();
        QTest::newRow("escape sequence") << frameOf("show \x1b[2J") << false << QString();
        // The decoder used to skip a leading byte-order mark: the frame was taken for a text it
        // does not hold, one no start sends.
        QTest::newRow("byte-order mark") << frameOf("\xef\xbb\xbfshow") << false << QString();
        // The limit is inclusive: exactly MaxTextBytes passes, and one byte more is refused by the
        // next row.
        QTest::newRow("longest") << frameOf(QByteArray(CommandFrame::MaxTextBytes, 'a')) << true
                                 << QString(CommandFrame::MaxTextBytes, u'a');
        QTest::newRow("oversize") << frameOf(QByteArray(CommandFrame::MaxTextBytes + 1, 'a')) << false
                                  << QString();
    }
    void decode() {
        QFETCH(QByteArray, message);
        QFETCH(bool, accepted);
        QFETCH(QString, text);
        const std::optional<QString> decoded = CommandFrame::decode(message);
        QCOMPARE(decoded.has_value(), accepted);
        // A refused frame leaves the optional empty, and reading its value would be undefined.
        if (accepted)
            QCOMPARE(*decoded, text);
    }

    // What the sending side frames is what the hand-written reader above accepts, byte for byte;
    // what cannot cross is not framed at all.
    void encode() {
        QCOMPARE(CommandFrame::encode(u"show"_s), frameOf("show"));
        QCOMPARE(CommandFrame::encode(u"call sip-address=sip:Jörg@example.com"_s),
                 frameOf("call sip-address=sip:J\xc3\xb6rg@example.com"));
        // An empty result is how encode reports refusal; an empty text, a line break and an
        // oversize text all end this way.
        QVERIFY(CommandFrame::encode(QString()).isEmpty());
        QVERIFY(CommandFrame::encode(u"show\r\nbye"_s).isEmpty());
        QVERIFY(CommandFrame::encode(QString(CommandFrame::MaxTextBytes + 1, u'a')).isEmpty());
    }

    void printable() {
        QCOMPARE(CommandFrame::printable(u"call sip:bob@example.com"_s), u"call sip:bob@example.com"_s);
        // The literal is split before "c" because a hex escape takes every hex digit that follows:
        // "\x1bc" would be one character, 0x1bc.
        QCOMPARE(CommandFrame::printable(u"a\nb\x1b" "c"_s), u"a\\x{a}b\\x{1b}c"_s);
        QCOMPARE(CommandFrame::printable(QString(QChar(0xfffd))), u"�"_s);
    }

    void commandTexts_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("none") << QStringList{} << QStringList{};
        QTest::newRow("two words") << QStringList{u"call"_s, u"sip-address=sip:bob@example.com"_s}
                                   << QStringList{u"call sip-address=sip:bob@example.com"_s};
        // An argument that already holds a whole command passes unchanged, blank included, and
        // gains no quotes.
        QTest::newRow("one word") << QStringList{u"call sip-address=sip:bob@example.com"_s}
                                  << QStringList{u"call sip-address=sip:bob@example.com"_s};
        QTest::newRow("show") << QStringList{u"show"_s} << QStringList{u"show"_s};
        QTest::newRow("link") << QStringList{u"sip:carol@example.org"_s} << QStringList{u"sip:carol@example.org"_s};
        // Only the value after the equals sign is quoted, not the whole argument.
        QTest::newRow("value with blanks")
            << QStringList{u"call"_s, u"sip-address=sip:bob smith@example.com"_s}
            << QStringList{u"call sip-address=\"sip:bob smith@example.com\""_s};
        // A command word closes the text before it: "bye" stands alone and "call" collects the
        // argument after it.
        QTest::newRow("two commands") << QStringList{u"bye"_s, u"call"_s, u"sip-address=sip:a@b"_s}
                                      << QStringList{u"bye"_s, u"call sip-address=sip:a@b"_s};
        QTest::newRow("link after a command")
            << QStringList{u"call"_s, u"sip-address=sip:a@b"_s, u"tel:+15550100"_s}
            << QStringList{u"call sip-address=sip:a@b"_s, u"tel:+15550100"_s};
        QTest::newRow("words before any command") << QStringList{u"hello"_s, u"show"_s}
                                                  << QStringList{u"hello"_s, u"show"_s};
    }
    void commandTexts() {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, texts);
        QCOMPARE(CommandFrame::commandTexts(arguments, isCommandWord), texts);
    }

    // The grammar reads a joined command back into the arguments that were typed.
    void joinedCommandParsesBack_data() {
        QTest::addColumn<QString>("value");
        QTest::newRow("plain") << u"sip:bob@example.com"_s;
        QTest::newRow("blank") << u"sip:bob smith@example.com"_s;
        // The value holds the quoting character itself, so the joined text must mark it in a way
        // parseArgs undoes.
        QTest::newRow("quote") << u"sip:a\"b@example.com"_s;
    }
    void joinedCommandParsesBack() {
        QFETCH(QString, value);
        const QStringList texts =
            CommandFrame::commandTexts({u"call"_s, u"sip-address="_s + value}, isCommandWord);
        // Checked before first() is used, as a failed comparison leaves the test and an empty list
        // has no first element.
        QCOMPARE(texts.size(), 1);
        QCOMPARE(CliModel::parseFunctionName(texts.first(), true), u"call"_s);
        // Cutting off the four letters of "call" leaves a text that starts with the blank, which
        // parseArgs has to accept.
        const CliModel::Arguments arguments = CliModel::parseArgs(texts.first().mid(u"call"_s.size()));
        QCOMPARE(arguments.value(u"sip-address"_s), value);
    }
};

QTEST_GUILESS_MAIN(TestCommandFrame)
#include "tst_CommandFrame.moc"
