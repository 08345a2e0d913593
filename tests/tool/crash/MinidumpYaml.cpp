/*
 * Turns a Dump into the YAML of a whole dump file, and pipes text or bytes through an llvm tool.
 * yaml fills one template, taking the raw register block from context as hex. toBytes and toYaml
 * share run, which returns the tool's output as hex text for them to decode. A tool that does not
 * start or exits with an error gives an empty string, and so an empty result.
 */
#include "MinidumpYaml.h"

#include <QProcess>
#include <QtEndian>

#include <cstring>

using namespace Qt::StringLiterals;

namespace MinidumpYaml {

namespace {
const QString Tools = u"/usr/lib/llvm-14/bin/"_s;

QString hex(const QByteArray &bytes) {
    return QString::fromLatin1(bytes.toHex().toUpper());
}

// The caller keeps at + sizeof v within b, as nothing here checks it. memcpy takes an offset of
// any alignment.
template <typename T> void put(QByteArray &b, int at, T v) {
    v = qToLittleEndian(v);
    std::memcpy(b.data() + at, &v, sizeof v);
}

QString run(const QString &tool, const QByteArray &input, QString *error) {
    QProcess process;
    process.start(Tools + tool, tool == u"yaml2obj"_s ? QStringList{u"-"_s, u"-o"_s, u"-"_s} : QStringList{u"-"_s});
    if (!process.waitForStarted()) {
        *error = tool + u" did not start"_s;
        return {};
    }
    process.write(input);
    // The tool reads its standard input to the end; with the channel left open it would wait for
    // more until the 60-second limit.
    process.closeWriteChannel();
    process.waitForFinished(60000);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *error = QString::fromLocal8Bit(process.readAllStandardError());
        return {};
    }
    // As hex, the zero and non-text bytes of a dump survive the trip through a QString.
    return QString::fromLatin1(process.readAllStandardOutput().toHex());
}
} // namespace

// Each block has the fixed size of its architecture's context record and is filled with 0x11, so a
// register not set here is nonzero. The flags word lies at 48 on Amd64 and at 0 on the others. X86
// keeps the low 32 bits of sp.
QByteArray context(Arch arch, quint64 sp) {
    switch (arch) {
    case Arch::X86: {
        QByteArray c(716, '\x11');
        put<quint32>(c, 0, 0x00010007);
        put<quint32>(c, 196, quint32(sp));
        return c;
    }
    case Arch::Amd64: {
        QByteArray c(1232, '\x11');
        put<quint32>(c, 48, 0x0010000F);
        put<quint64>(c, 152, sp);
        return c;
    }
    case Arch::Arm64: {
        QByteArray c(912, '\x11');
        put<quint32>(c, 0, 0x00400007);
        put<quint64>(c, 256, sp);
        return c;
    }
    }
    return {};
}

QString Dump::processorArch() const {
    switch (arch) {
    case Arch::X86:
        return u"X86"_s;
    case Arch::Amd64:
        return u"AMD64"_s;
    case Arch::Arm64:
        return u"ARM64"_s;
    }
    return {};
}

QString yaml(const Dump &dump) {
    // Both threads and the exception share this context. With the defaults its stack pointer is 64
    // bytes into the crashing thread's 256.
    const QString ctx = hex(context(dump.arch, dump.sp));
    // A PDB 7.0 record: signature, GUID, age, then a file name the filter must drop.
    const QString pdb = u"52534453"_s + u"00112233445566778899AABBCCDDEEFF"_s + u"01000000"_s
        + hex("C:\\Users\\alice\\app.pdb") + u"00"_s;
    // The first arg call fills %1 to %7 in one pass; each single arg after it takes the lowest
    // marker left, so the CPU lines must come before the misc info.
    return uR"(--- !minidump
Streams:
  - Type: SystemInfo
    Processor Arch: %1
    Platform ID: Linux
    CSD Version: 'Linux 6.1.0 host-of-alice'
    CPU:
%8
  - Type: ThreadList
    Threads:
      - Thread Id: 0x10
        Environment Block: 0x7f0000001000
        Context: '%2'
        Stack:
          Start of Memory Range: 0x%3
          Content: '%4'
      - Thread Id: 0x11
        Context: '%2'
        Stack:
          Start of Memory Range: 0x7ffe0000
          Content: '6F7468657220737461636B'
  - Type: ModuleList
    Modules:
      - Base of Image: 0x%5
        Size of Image: 0x%6
        Module Name: /home/alice/bin/rururarezov
        CodeView Record: 4C457042A1B2C3D4E5F60718
      - Base of Image: 0x7f1000000000
        Size of Image: 0x2000
        Module Name: 'C:\Users\alice\app.dll'
        CodeView Record: %7
  - Type: Exception
    Thread ID: 0x10
    Exception Record:
      Exception Code: 0xB
      Exception Flags: 0x0
      Exception Address: 0x401234
      Number of Parameters: 2
      Parameter 0: 0xDEAD
      Parameter 1: 0xBEEF
    Thread Context: '%2'
  - Type: MiscInfo
    Content: '%9'
  - Type: LinuxMaps
    Text: |
      400000-410000 r-xp 00000000 00:00 0 /home/alice/bin/rururarezov
  - Type: LinuxEnviron
    Content: '484F4D453D2F686F6D652F616C696365'
  - Type: MemoryList
    Memory Ranges:
      - Start of Memory Range: 0x600000
        Content: '70617373776F72643D68756E74657232'
)"_s.arg(dump.processorArch(), ctx, QString::number(dump.stackStart, 16), hex(dump.stack),
                  QString::number(ModuleBase, 16), QString::number(ModuleSize, 16), pdb)
        .arg(dump.arch == Arch::Arm64 ? u"      CPUID: 0x410FD083"_s
                                      : u"      Vendor ID: GenuineIntel\n      Version Info: 0x1\n      Feature Info: 0x2"_s)
        // Misc info of the later 232-byte version: process id, times, then processor and time
        // zone details that do not leave.
        .arg(u"E800000007000000393000006400000007000000080000000000000000000000"_s + QString(2 * (232 - 32), u'A'));
}

QByteArray toBytes(const QString &yaml, QString *error) {
    return QByteArray::fromHex(run(u"yaml2obj"_s, yaml.toUtf8(), error).toLatin1());
}

QString toYaml(const QByteArray &bytes, QString *error) {
    return QString::fromUtf8(QByteArray::fromHex(run(u"obj2yaml"_s, bytes, error).toLatin1()));
}

} // namespace MinidumpYaml
