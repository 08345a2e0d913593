// Synthetic crash dumps written by llvm-14's yaml2obj from a YAML description, and dumps read
// back with its obj2yaml: a reader of the format that is not ours; test thread.
#pragma once

#include <QByteArray>
#include <QString>

namespace MinidumpYaml {

enum class Arch { X86, Amd64, Arm64 };

// A whole dump as the crash handler would write it: system info, one crashing thread (id 0x10)
// and one other, two modules (a build-id record and a PDB record with a file name), the
// exception, misc info of the larger later version, and streams the filter drops (maps, the
// environment, a memory list). The crashing thread's stack spans [stackStart, +stack.size())
// and its stack pointer is sp.
struct Dump {
    Arch arch = Arch::Amd64;
    quint64 stackStart = 0x7ffd0000;
    QByteArray stack = QByteArray(256, '\x55');
    quint64 sp = 0x7ffd0040;
    QString processorArch() const;
};
QString yaml(const Dump &dump);

// The bytes yaml2obj makes of the text; empty, with the tool's message in error, on failure.
QByteArray toBytes(const QString &yaml, QString *error);
// The YAML obj2yaml reads from the bytes; empty on failure.
QString toYaml(const QByteArray &bytes, QString *error);

// A context of the architecture with control (and integer) registers and the stack pointer.
QByteArray context(Arch arch, quint64 sp);

// Where the module of the dump lies, so that stack words can point into it.
constexpr quint64 ModuleBase = 0x400000;
constexpr quint64 ModuleSize = 0x10000;

} // namespace MinidumpYaml
