// The known-secrets list and the memory scrubber: a remembered secret never survives in memory
// in either encoding, credential values and long numbers are zeroed at every byte alignment a
// UTF-16 string may have, and diagnostic values and short numbers stay for the analysis.
#include "tool/crash/SentryScrub.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Takes each UTF-16 code unit apart by shifts, low byte first, so the result does not depend on
// the byte order of the host: 'A' gives 41 00.
QByteArray utf16le(const QString &text) {
    QByteArray bytes;
    for (QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

// The buffer with the bytes that must be zero given as '#' in the expectation, spelled in the
// same layout; a UTF-16LE layout doubles every character.
enum class Layout { Bytes, Utf16Even, Utf16Odd };

// The odd layout puts one control byte in front, so each code unit starts at an odd offset in the
// buffer. A scrubber that looked at even offsets alone would miss the text there.
QByteArray laidOut(const QString &text, Layout layout) {
    switch (layout) {
    case Layout::Bytes:
        return text.toLatin1();
    case Layout::Utf16Even:
        return utf16le(text);
    case Layout::Utf16Odd:
        return QByteArray(1, '\x01') + utf16le(text);
    }
    return {};
}

// A '#' is first laid out like any character, 23 or 23 00, then its low byte is overwritten; the
// high byte is zero already. In the odd layout the character at index 3 is cleared at offset 1 + 2
// * 3 = 7.
QByteArray expected(const QString &pattern, Layout layout) {
    QByteArray bytes = laidOut(pattern, layout);
    const qsizetype offset = layout == Layout::Utf16Odd ? 1 : 0;
    const qsizetype stride = layout == Layout::Bytes ? 1 : 2;
    for (qsizetype k = 0; k < pattern.size(); ++k)
        if (pattern.at(k) == u'#')
            bytes[offset + stride * k] = '\0';
    return bytes;
}

} // namespace

Q_DECLARE_METATYPE(Layout)

class TestSentryMemoryScrub : public QObject {
    Q_OBJECT
private slots:
    // The secrets list and the primed flag are shared by the whole process. Rows compare the full
    // list, so a secret left by an earlier row would fail the next one.
    void init() { SentryScrub::resetPriming(); }
    void cleanupTestCase() { SentryScrub::resetPriming(); }

    void remembering_data() {
        QTest::addColumn<QStringList>("given");
        QTest::addColumn<QByteArrayList>("kept");
        // The length counts after trimming: five characters here, but only three remain, which is
        // too short to keep.
        QTest::newRow("three characters") << QStringList{u" abc "_s} << QByteArrayList{};
        QTest::newRow("four characters trimmed") << QStringList{u" abcd "_s} << QByteArrayList{"abcd"};
        QTest::newRow("twice, once") << QStringList{u"abcd"_s, u"efgh"_s, u"abcd"_s} << QByteArrayList{"abcd", "efgh"};
    }
    void remembering() {
        QFETCH(QStringList, given);
        QFETCH(QByteArrayList, kept);
        for (const QString &text : given)
            SentryScrub::rememberSecret(text);
        QCOMPARE(SentryScrub::knownSecrets(), kept);
    }

    // The oldest registration goes first, and a repeated one does not refresh it.
    void eviction() {
        // Together with the 63 below this makes 64 entries, a full list. Registering it again must
        // not move it to the end, or the 65th would push out secret-0 instead.
        SentryScrub::rememberSecret(u"first-secret"_s);
        for (int k = 0; k < 63; ++k)
            SentryScrub::rememberSecret(u"secret-%1"_s.arg(k));
        SentryScrub::rememberSecret(u"first-secret"_s);
        SentryScrub::rememberSecret(u"the-65th"_s);
        const QByteArrayList known = SentryScrub::knownSecrets();
        QCOMPARE(known.size(), 64);
        QVERIFY(!known.contains("first-secret"));
        QCOMPARE(known.last(), QByteArray("the-65th"));
        // Gone in memory, too: the UTF-16 form left with it.
        QByteArray memory = utf16le(u"first-secret"_s);
        // An unchanged buffer also shows that no pattern rule matches this text by itself.
        const QByteArray before = memory;
        SentryScrub::scrubMemory(memory);
        QCOMPARE(memory, before);
    }

    void priming_data() {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<QByteArrayList>("kept");
        QTest::newRow("prefixes dropped") << QStringList{u"pw:hunter22"_s, u"ha1:0a1b2c3d"_s, u"carol"_s} << true
                                          << QByteArrayList{"hunter22", "0a1b2c3d", "carol"};
        // Prefixes are compared with case, so this value is remembered whole.
        QTest::newRow("capital prefix kept") << QStringList{u"PW:abcd"_s} << true << QByteArrayList{"PW:abcd"};
        QTest::newRow("prefix alone") << QStringList{u"pw:"_s, u"ha1:  "_s} << false << QByteArrayList{};
        // An empty store that was read completely still counts as primed.
        QTest::newRow("nothing stored") << QStringList{} << true << QByteArrayList{};
    }
    void priming() {
        QFETCH(QStringList, stored);
        QFETCH(bool, complete);
        QFETCH(QByteArrayList, kept);
        QVERIFY(!SentryScrub::secretsPrimed());
        SentryScrub::primeFromDurableStorage(stored, complete);
        QCOMPARE(SentryScrub::knownSecrets(), kept);
        QCOMPARE(SentryScrub::secretsPrimed(), complete);
        // A later call sets the flag anew in either direction; it does not stick once true.
        SentryScrub::primeFromDurableStorage({}, !complete);
        QCOMPARE(SentryScrub::secretsPrimed(), !complete);
    }

    void rememberedSecretsZeroed() {
        // The accented letter sets the encodings apart: two bytes in UTF-8, one code unit in
        // UTF-16. The 11 characters take 12 and 22 bytes.
        SentryScrub::rememberSecret(u"S3cr\u00e9tV@lue"_s);
        const QByteArray utf8 = u"S3cr\u00e9tV@lue"_s.toUtf8();
        const QByteArray wide = utf16le(u"S3cr\u00e9tV@lue"_s);
        QByteArray memory = QByteArray("\xff\x01") + utf8 + QByteArray("\x02\x03") + wide + QByteArray("\xfe");
        const qsizetype size = memory.size();
        SentryScrub::scrubMemory(memory);
        QCOMPARE(memory.size(), size);
        QVERIFY(!memory.contains(utf8));
        QVERIFY(!memory.contains(wide));
        // Comparing the whole buffer proves that the marker bytes next to each secret survive.
        QCOMPARE(memory, QByteArray("\xff\x01") + QByteArray(utf8.size(), '\0') + QByteArray("\x02\x03")
                             + QByteArray(wide.size(), '\0') + QByteArray("\xfe"));
        QByteArray empty;
        SentryScrub::scrubMemory(empty);
        QVERIFY(empty.isEmpty());
    }

    // '#' marks each character whose bytes must come out zero.
    void patterns_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("zeroed");
        QTest::addColumn<Layout>("layout");
        // The rows pin the limits. A quoted value loses its quotes too. The phone number has 11
        // digits: the first seven go, the last four and the blanks stay. Six digits stay, and so
        // does the timestamp. A mixed run of 20 characters is zeroed and one of 19 is not, while
        // the 22 characters of plain repetition stay.
        const QList<std::pair<QString, QString>> cases{
            {u"x pwd=abc123;"_s, u"x pwd=######;"_s},
            {u"nonce=\"n0nce\" "_s, u"nonce=####### "_s},
            {u"response=r3sp "_s, u"response=#### "_s},
            {u"Authorization: Bearer t0k3n "_s, u"Authorization: Bearer ##### "_s},
            {u"a=ice-pwd:xyz9 "_s, u"a=ice-pwd:#### "_s},
            {u"<sip:bob:pa55@host>"_s, u"<sip:bob:####@host>"_s},
            {u"call +33 6 12 34 56 78 now"_s, u"call +## # ## ## 56 78 now"_s},
            {u"pin 123456 ok"_s, u"pin 123456 ok"_s},
            {u"ts=1700000000 ok"_s, u"ts=1700000000 ok"_s},
            {u"run aaaaaaaaaaBBBBBBBBBB11 ok"_s, u"run aaaaaaaaaaBBBBBBBBBB11 ok"_s},
            {u"key Xk9mQ2vL7pR4tZ8wN3yB ok"_s, u"key #################### ok"_s},
            {u"key Xk9mQ2vL7pR4tZ8wN3y ok"_s, u"key Xk9mQ2vL7pR4tZ8wN3y ok"_s},
        };
        // Each case becomes three rows, one for each layout, from a single expectation.
        for (const auto &[text, zeroed] : cases) {
            QTest::addRow("bytes: %s", qPrintable(text)) << text << zeroed << Layout::Bytes;
            QTest::addRow("UTF-16 even: %s", qPrintable(text)) << text << zeroed << Layout::Utf16Even;
            QTest::addRow("UTF-16 odd: %s", qPrintable(text)) << text << zeroed << Layout::Utf16Odd;
        }
    }
    void patterns() {
        QFETCH(QString, text);
        QFETCH(QString, zeroed);
        QFETCH(Layout, layout);
        QByteArray memory = laidOut(text, layout);
        SentryScrub::scrubMemory(memory);
        QCOMPARE(memory, expected(zeroed, layout));
    }

    // A control byte ends a run: a random-looking secret split by one is judged as two runs.
    void controlByteSplitsRuns() {
        // The parts are 10 and 11 characters long, each under the 20 that would be zeroed, though
        // 21 together. The hex escape ends before the R, which is no hex digit.
        QByteArray memory("key Xk9mQ2vL7p\x01R4tZ8wN3yBq ok");
        const QByteArray before = memory;
        SentryScrub::scrubMemory(memory);
        QCOMPARE(memory, before);
    }
};

QTEST_GUILESS_MAIN(TestSentryMemoryScrub)
#include "tst_SentryMemoryScrub.moc"
