// The crash dump filter, on dumps that llvm's yaml2obj writes and read back with its obj2yaml:
// only the kept streams leave, without names, environment or parameters; a stack leaves only
// for the crashing thread, only when the known secrets are primed, and then with nothing but
// the words that point into a loaded module; a malformed dump is refused untouched.
#include "MinidumpYaml.h"
#include "tool/crash/SentryMinidump.h"
#include "tool/crash/SentryScrub.h"

#include <QRegularExpression>
#include <QTest>
#include <QtEndian>

using namespace Qt::StringLiterals;
using namespace MinidumpYaml;

Q_DECLARE_METATYPE(MinidumpYaml::Arch)

namespace {

QStringList streamTypes(const QString &yaml) {
    QStringList types;
    static const QRegularExpression type(u"^  - Type:\\s+(\\w+)$"_s, QRegularExpression::MultilineOption);
    auto it = type.globalMatch(yaml);
    while (it.hasNext())
        types << it.next().captured(1);
    return types;
}

// The hex content obj2yaml gives for the stack of the thread with that id.
struct ThreadStack {
    QString start;
    QString content;
};
ThreadStack stackOf(const QString &yaml, const QString &threadId) {
    const QRegularExpression block(
        u"- Thread Id:\\s+%1\\n(?:.*\\n)*?\\s+Stack:\\n\\s+Start of Memory Range: (0x[0-9A-F]+)\\n\\s+Content:\\s+'?([0-9A-F]*)'?"_s
            .arg(threadId));
    const auto m = block.match(yaml);
    return m.hasMatch() ? ThreadStack{m.captured(1), m.captured(2)} : ThreadStack{};
}

QByteArray word(quint64 value, int width) {
    QByteArray w(width, '\0');
    for (int k = 0; k < width; ++k)
        w[k] = char(value >> (8 * k));
    return w;
}

int wordWidth(Arch arch) {
    return arch == Arch::X86 ? 4 : 8;
}

QByteArray utf16le(const QString &text) {
    QByteArray bytes;
    for (QChar c : text)
        bytes.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    return bytes;
}

constexpr quint64 ReturnAddress = ModuleBase + 0x1234;

// A stack as a crash leaves it: a return address into the module every few words, between them
// a remembered secret in both encodings, a ten-digit number and 32 bytes of key material; and
// what the filter must leave of it: the return addresses in place, zero everywhere else.
void crashStack(Arch arch, QByteArray &stack, QByteArray &kept) {
    const int width = wordWidth(arch);
    stack.clear();
    kept.clear();
    QByteArray key;
    for (int k = 0; k < 32; ++k)
        key.append(char(0x9E ^ (k * 37)));
    const QList<QByteArray> data{"S3cretOfAlice", utf16le(u"S3cretOfAlice"_s), "4155550123", key};
    for (const QByteArray &item : data) {
        stack += word(ReturnAddress, width);
        kept += word(ReturnAddress, width);
        QByteArray padded = item;
        padded.append((width - padded.size() % width) % width, '\x7f');
        stack += padded;
        kept += QByteArray(padded.size(), '\0');
    }
    // A word just outside the module is data, not an address.
    stack += word(ModuleBase + ModuleSize, width);
    kept += QByteArray(width, '\0');
}

QByteArray make(const Dump &dump) {
    QString error;
    const QByteArray bytes = toBytes(yaml(dump), &error);
    if (bytes.isEmpty())
        qWarning().noquote() << error;
    return bytes;
}

} // namespace

class TestSentryMinidump : public QObject {
    Q_OBJECT
private slots:
    void init() { SentryScrub::resetPriming(); }
    void cleanupTestCase() { SentryScrub::resetPriming(); }

    void kept_data() {
        QTest::addColumn<Arch>("arch");
        QTest::addColumn<bool>("primed");
        for (const auto &[name, arch] : {std::pair{"x86", Arch::X86}, {"amd64", Arch::Amd64}, {"arm64", Arch::Arm64}}) {
            QTest::addRow("%s, not primed", name) << arch << false;
            QTest::addRow("%s, primed", name) << arch << true;
        }
    }
    void kept() {
        QFETCH(Arch, arch);
        QFETCH(bool, primed);
        SentryScrub::rememberSecret(u"S3cretOfAlice"_s);
        SentryScrub::primeFromDurableStorage({}, primed);
        Dump dump;
        dump.arch = arch;
        QByteArray keptStack;
        crashStack(arch, dump.stack, keptStack);
        // Some bytes below the stack pointer, which never leave.
        dump.stack.prepend(QByteArray(0x40, '\x42'));
        keptStack.prepend(QByteArray(0x40, '\0'));
        dump.sp = dump.stackStart + 0x43; // rounded down to a multiple of 8: 0x40
        QByteArray bytes = make(dump);
        QVERIFY(!bytes.isEmpty());
        QVERIFY(SentryMinidump::scrub(bytes));

        QString error;
        const QString out = toYaml(bytes, &error);
        QVERIFY2(!out.isEmpty(), qPrintable(error));
        QStringList expected{u"SystemInfo"_s, u"ThreadList"_s, u"ModuleList"_s, u"Exception"_s, u"MiscInfo"_s};
        if (primed)
            expected << u"MemoryList"_s;
        QCOMPARE(streamTypes(out), expected);
        // Nothing names the user, the host or a path; every module is "module".
        QVERIFY2(!out.contains(u"alice"_s, Qt::CaseInsensitive), qPrintable(out));
        QCOMPARE(out.count(u"Module Name:     module\n"_s), 2);
        QVERIFY(!out.contains(u"7F0000001000"_s));
        // The build id whole; the PDB record without its file name.
        QVERIFY(out.contains(u"CodeView Record: 4C457042A1B2C3D4E5F60718"_s));
        QVERIFY(out.contains(u"CodeView Record: 5253445300112233445566778899AABBCCDDEEFF0100000000\n"_s));
        // The exception without its parameters.
        QVERIFY(out.contains(u"Exception Code:  0xB"_s));
        QVERIFY(out.contains(u"Exception Address: 0x401234"_s));
        QVERIFY(!out.contains(u"Parameter 0"_s));
        QVERIFY(!out.contains(u"DEAD"_s));
        // The first version of misc info: process id and times, nothing later.
        QVERIFY2(out.contains(u"180000000300000039300000640000000700000008000000"_s), qPrintable(out));

        const ThreadStack crashing = stackOf(out, u"0x10"_s);
        const ThreadStack other = stackOf(out, u"0x11"_s);
        QCOMPARE(other.start, u"0x0"_s);
        QCOMPARE(other.content, QString());
        if (!primed) {
            QCOMPARE(crashing.start, u"0x0"_s);
            QCOMPARE(crashing.content, QString());
            return;
        }
        QCOMPARE(crashing.start, u"0x7FFD0040"_s);
        QCOMPARE(crashing.content, QString::fromLatin1(keptStack.mid(0x40).toHex().toUpper()));
        QVERIFY(out.contains(u"Start of Memory Range: 0x7FFD0040"_s));
        // A second pass changes nothing.
        QByteArray again = bytes;
        QVERIFY(SentryMinidump::scrub(again));
        QCOMPARE(again, bytes);
    }

    void stackWindow_data() {
        QTest::addColumn<int>("stackSize");
        QTest::addColumn<quint64>("spOffset");
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("keptSize");
        QTest::newRow("stack pointer above the stack") << 256 << quint64(0x1000) << QString() << 0;
        QTest::newRow("stack pointer below the stack") << 256 << quint64(-0x100) << u"0x7FFD0000"_s << 256;
        QTest::newRow("capped at 512 KiB") << 600 * 1024 << quint64(8) << u"0x7FFD0008"_s << 512 * 1024;
    }
    void stackWindow() {
        QFETCH(int, stackSize);
        QFETCH(quint64, spOffset);
        QFETCH(QString, start);
        QFETCH(int, keptSize);
        SentryScrub::primeFromDurableStorage({}, true);
        Dump dump;
        dump.stack = QByteArray(stackSize, '\0');
        dump.sp = dump.stackStart + spOffset;
        QByteArray bytes = make(dump);
        QVERIFY(SentryMinidump::scrub(bytes));
        QString error;
        const QString out = toYaml(bytes, &error);
        QVERIFY2(!out.isEmpty(), qPrintable(error));
        QCOMPARE(streamTypes(out).contains(u"MemoryList"_s), keptSize > 0);
        const ThreadStack crashing = stackOf(out, u"0x10"_s);
        QCOMPARE(crashing.start, start.isEmpty() ? u"0x0"_s : start);
        QCOMPARE(crashing.content.size(), 2 * keptSize);
    }

    // Each refusal leaves the buffer as it was.
    void refused_data() {
        QTest::addColumn<QByteArray>("bytes");
        Dump dump;
        const QByteArray whole = make(dump);
        QByteArray header(32, '\0');
        qToLittleEndian<quint32>(0x504D444D, header.data());
        qToLittleEndian<quint32>(0xA793, header.data() + 4);
        qToLittleEndian<quint32>(32, header.data() + 12);
        QTest::newRow("31 bytes") << whole.left(31);
        QTest::newRow("no streams") << header;
        QByteArray badVersion = whole;
        badVersion[4] = 0x12;
        QTest::newRow("wrong version") << badVersion;

        QString error;
        QTest::newRow("no system info") << toBytes(uR"(--- !minidump
Streams:
  - Type: LinuxMaps
    Text: 'x'
)"_s, &error);
        // The directory's last entry is the dropped memory list: its location past the end.
        QByteArray pastEnd = whole;
        const quint32 directory = qFromLittleEndian<quint32>(pastEnd.constData() + 12);
        const quint32 streams = qFromLittleEndian<quint32>(pastEnd.constData() + 8);
        qToLittleEndian<quint32>(quint32(pastEnd.size()) - 4, pastEnd.data() + directory + 12 * (streams - 1) + 8);
        QTest::newRow("dropped stream past the end") << pastEnd;

        QString twoLists = yaml(dump);
        twoLists.append(u"  - Type: ThreadList\n    Threads: []\n"_s);
        QTest::newRow("two thread lists") << toBytes(twoLists, &error);
        Dump arm64 = dump;
        arm64.arch = Arch::Arm64;
        QString arm = yaml(arm64);
        arm.replace(u"Processor Arch: ARM64"_s, u"Processor Arch: ARM"_s);
        QTest::newRow("ARM") << toBytes(arm, &error);
        QString noControl = yaml(dump);
        // Context flags of the class without the control registers.
        noControl.replace(QString::fromLatin1(context(Arch::Amd64, dump.sp).toHex().toUpper()),
                          QString::fromLatin1(context(Arch::Amd64, dump.sp).toHex().toUpper()).replace(96, 8, u"00001000"_s));
        QTest::newRow("context without control registers") << toBytes(noControl, &error);
        QString shortPdb = yaml(dump);
        shortPdb.replace(QRegularExpression(u"CodeView Record: 52534453\\w+"_s), u"CodeView Record: 525344530011"_s);
        QTest::newRow("short PDB record") << toBytes(shortPdb, &error);
        QString longBuildId = yaml(dump);
        longBuildId.replace(u"4C457042A1B2C3D4E5F60718"_s, u"4C457042"_s + QString(130, u'A'));
        QTest::newRow("build id over 68 bytes") << toBytes(longBuildId, &error);
    }
    void refused() {
        QFETCH(QByteArray, bytes);
        QVERIFY(!bytes.isEmpty());
        const QByteArray before = bytes;
        QVERIFY(!SentryMinidump::scrub(bytes));
        QCOMPARE(bytes, before);
    }
};

QTEST_GUILESS_MAIN(TestSentryMinidump)
#include "tst_SentryMinidump.moc"
