// The dump layout the crash handler and the in-process writer share, read back by llvm's
// obj2yaml: every thread with its context, the crashing thread's stack from its stack pointer to
// the end of its mapping and no other thread's, the crashing thread's context in the exception,
// modules with their build ids; a buffer too small for the stack still gives a readable dump
// without it, one too small for the records none; and the build id among ELF notes.
#include "MinidumpYaml.h"
#include "tool/crash/kit/CrashDumpLayout.h"

#include <QRegularExpression>
#include <QTest>

#include <cstring>
#include <elf.h>

using namespace Qt::StringLiterals;

namespace {

// The test's own memory stands for the crashed process's.
bool readOwn(void *, uint64_t address, uint8_t *to, size_t size) {
    // The addresses come from threadOn and are real ones in this process, so a plain copy serves.
    std::memcpy(to, reinterpret_cast<const void *>(uintptr_t(address)), size);
    return true;
}
bool readNothing(void *, uint64_t, uint8_t *, size_t) {
    return false;
}

// The thread holds bare addresses into stack, so the array must stay alive and unchanged until the
// dump is written. The instruction pointer 0x401000 falls inside the module that layout()
// describes, at 0x400000 with size 0x10000.
CrashDumpLayout::Thread threadOn(uint32_t id, const QByteArray &stack, int offset) {
    CrashDumpLayout::Thread thread{};
    thread.id = id;
    const uint64_t start = uint64_t(uintptr_t(stack.constData()));
#if defined(__x86_64__)
    thread.registers.general[4] = start + uint64_t(offset);
    thread.registers.rip = 0x401000;
#else
    thread.registers.sp = start + uint64_t(offset);
    thread.registers.pc = 0x401000;
#endif
    thread.stackEnd = start + uint64_t(stack.size());
    return thread;
}

// An ELF note: three 32-bit words (name size, description size, type), then the name and the
// description, each padded to a multiple of 4. The sizes count the bytes without padding: a
// description of 65 bytes is followed by 3 zeros, while one of 20 gets none because of the outer %
// 4.
QByteArray note(uint32_t type, const QByteArray &name, const QByteArray &desc) {
    QByteArray bytes(12, '\0');
    const uint32_t sizes[3] = {uint32_t(name.size()), uint32_t(desc.size()), type};
    std::memcpy(bytes.data(), sizes, sizeof sizes);
    const auto padded = [](QByteArray b) { return b.append(QByteArray((4 - b.size() % 4) % 4, '\0')); };
    return bytes + padded(name) + padded(desc);
}

// Finds the line with exactly this id, then skips as few lines as it can to reach a Stack block.
// No match and empty content both give an empty string.
QString stackOf(const QString &yaml, const QString &threadId) {
    const QRegularExpression re(
        u"- Thread Id:\\s+%1\\n(?:.*\\n)*?\\s+Stack:\\n\\s+Start of Memory Range: 0x[0-9A-F]+\\n\\s+Content:\\s+'?([0-9A-F]*)'?"_s.arg(threadId));
    return re.match(yaml).captured(1);
}

} // namespace

// Qt Test runs each test slot once for every row of the slot of the same name ending in _data, or
// once if there is none.
class TestCrashDumpLayout : public QObject {
    Q_OBJECT
private slots:
    void layout_data() {
        QTest::addColumn<size_t>("capacity");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<bool>("stack");
        QTest::newRow("room for everything") << size_t(1 << 20) << true << true;
        // The stack copy is 4096 - 0x200 = 3584 bytes, which leaves 512 of this buffer, less than
        // a single thread's context needs. The records alone do fit.
        QTest::newRow("room for the records only") << size_t(4096) << true << false;
        QTest::newRow("no room for the records") << size_t(256) << false << false;
    }
    void layout() {
        QFETCH(size_t, capacity);
        QFETCH(bool, readable);
        QFETCH(bool, stack);
        QByteArray crashing(4096, '\0');
        // Neighbouring bytes differ by 7 and the pattern repeats only after 256, so a copy that
        // starts a few bytes off does not compare equal. It also never holds the run of 0x5A
        // looked for below.
        for (int k = 0; k < crashing.size(); ++k)
            crashing[k] = char(k * 7);
        const QByteArray other(2048, '\x5A');
        // The stack pointers are not multiples of 8: the copy starts at the word below.
        const CrashDumpLayout::Thread threads[] = {threadOn(0x21, other, 0x103), threadOn(0x20, crashing, 0x205)};
        CrashDumpLayout::Module module{};
        module.base = 0x400000;
        module.size = 0x10000;
        const uint8_t id[] = {0xDE, 0xAD, 0xBE, 0xEF, 0x01, 0x02, 0x03, 0x04};
        std::memcpy(module.buildId, id, sizeof id);
        module.buildIdSize = sizeof id;
        // The crashing thread is second in the array, so the writer has to find it by its id,
        // 0x20, and not by its place. Code 11 is the 0xB expected below.
        const CrashDumpLayout::Exception exception{0x20, 11, 1, 0x10};
        const CrashDumpLayout::Process process{4242, 4, 1700000000};

        // The nonzero fill shows up a field that the writer leaves unset and that would pass as
        // zero in a cleared buffer.
        QByteArray buffer(qsizetype(capacity), '\x77');
        const size_t size = CrashDumpLayout::write(reinterpret_cast<uint8_t *>(buffer.data()), capacity, threads, 2,
                                                   &module, 1, exception, process, &readOwn, nullptr);
        QCOMPARE(size > 0, readable);
        if (!readable)
            return;
        QString error;
        // Only the size the writer returned is read back, so the dump has to be complete within
        // it.
        const QString yaml = MinidumpYaml::toYaml(buffer.left(qsizetype(size)), &error);
        QVERIFY2(!yaml.isEmpty(), qPrintable(error));
        QVERIFY(yaml.contains(u"Thread Id:       0x20"_s));
        QVERIFY(yaml.contains(u"Thread Id:       0x21"_s));
        QVERIFY(yaml.contains(u"Exception Code:  0xB\n"_s));
        QVERIFY(yaml.contains(u"CodeView Record: 4C457042DEADBEEF01020304"_s));
        QVERIFY(yaml.contains(u"Number of Processors: 4\n"_s));
        // Misc info: its size, the process id's flag and the id.
        QVERIFY(yaml.contains(QRegularExpression(u"MiscInfo\\n\\s+Content:\\s+'?180000000100000092100000"_s)));
        // The stack pointer at offset 0x205 rounds down to 0x200, and the copy runs from there to
        // the end of the array. Without room for the stack the content is empty, which compares
        // equal to a null QString.
        QCOMPARE(stackOf(yaml, u"0x20"_s), stack ? QString::fromLatin1(crashing.mid(0x200).toHex().toUpper()) : QString());
        QVERIFY(stackOf(yaml, u"0x21"_s).isEmpty());
        QVERIFY(!yaml.contains(u"5A5A5A5A"_s));
    }

    // Memory that cannot be read leaves its stack out, not the dump.
    void unreadableStack() {
        QByteArray stack(1024, '\x33');
        const CrashDumpLayout::Thread thread = threadOn(7, stack, 0);
        const CrashDumpLayout::Exception exception{7, 6, 0, 0};
        // 64 KiB is ample for one thread and its 1 KiB stack, so the refused read is the one
        // reason for the stack to be absent.
        QByteArray buffer(1 << 16, '\0');
        const size_t size = CrashDumpLayout::write(reinterpret_cast<uint8_t *>(buffer.data()), size_t(buffer.size()), &thread,
                                                   1, nullptr, 0, exception, {1, 1, 0}, &readNothing, nullptr);
        QVERIFY(size > 0);
        QString error;
        const QString yaml = MinidumpYaml::toYaml(buffer.left(qsizetype(size)), &error);
        QVERIFY2(!yaml.isEmpty(), qPrintable(error));
        QVERIFY(stackOf(yaml, u"0x7"_s).isEmpty());
        QVERIFY(!yaml.contains(u"3333"_s));
    }

    void buildId_data() {
        QTest::addColumn<QByteArray>("notes");
        QTest::addColumn<QByteArray>("id");
        const QByteArray id = QByteArray::fromHex("00112233445566778899aabbccddeeff01234567");
        // The _ba literal keeps the embedded zero, so the name size is 4 as in a real note; a
        // conversion from a plain C string would stop before it.
        QTest::newRow("build id alone") << note(NT_GNU_BUILD_ID, "GNU\0"_ba, id) << id;
        // The reader has to step over 12 + 4 + 16 = 32 bytes of the first note to reach the id.
        QTest::newRow("after another note") << note(NT_GNU_ABI_TAG, "GNU\0"_ba, QByteArray(16, '\1'))
                                                   + note(NT_GNU_BUILD_ID, "GNU\0"_ba, id)
                                            << id;
        // The type number has a meaning only together with the owner's name, so the name must be
        // compared too.
        QTest::newRow("another owner's note of that type") << note(NT_GNU_BUILD_ID, "Go\0\0"_ba, id) << QByteArray();
        // The header still promises 20 bytes of id, but 16 are left.
        QTest::newRow("cut short") << note(NT_GNU_BUILD_ID, "GNU\0"_ba, id).chopped(4) << QByteArray();
        QTest::newRow("longer than any id") << note(NT_GNU_BUILD_ID, "GNU\0"_ba, QByteArray(65, '\2')) << QByteArray();
        // The description size reads as 0x7FFFFFFF, while the bytes end right after the name.
        QTest::newRow("a size past the end") << QByteArray::fromHex("04000000ffffff7f03000000474e5500") << QByteArray();
        QTest::newRow("empty") << QByteArray() << QByteArray();
    }
    void buildId() {
        QFETCH(QByteArray, notes);
        QFETCH(QByteArray, id);
        CrashDumpLayout::Module module{};
        const bool found =
            CrashDumpLayout::readBuildId(reinterpret_cast<const uint8_t *>(notes.constData()), size_t(notes.size()), module);
        QCOMPARE(found, !id.isEmpty());
        // The module starts zeroed, so in the rows without an id this also checks that a refused
        // note leaves the id size at 0.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(module.buildId), qsizetype(module.buildIdSize)), id);
    }
};

QTEST_GUILESS_MAIN(TestCrashDumpLayout)
#include "tst_CrashDumpLayout.moc"
