/*
 * Rewrites a minidump by building a second one, so that only what is deliberately copied reaches
 * the output. scrub checks the header and directory, picks the streams to keep and lets takeStack
 * prepare the crashing thread's stack; a Writer then fills zeroed records from the source, appends
 * them and patches later positions into records already written. The architecture must be set
 * before the stack or a context is read, and the directory's size must be fixed before anything is
 * appended. Trouble in takeStack only leaves the stack out; any other failure ends the rewrite
 * with the caller's buffer unchanged.
 */
#include "SentryMinidump.h"

#include "SentryScrub.h"

#include <QList>
#include <QtEndian>

#include <cstring>
#include <optional>

namespace {

// The limit also keeps checked offsets far below the quint32 maximum, so sums such as rva + 164
// cannot wrap.
constexpr quint64 kMaxDump = 268435456; // 256 MiB, input and output
constexpr quint64 kMaxStack = 524288;   // 512 KiB
constexpr quint32 kSignature = 0x504D444D; // "MDMP"
constexpr quint32 kVersion = 0xA793;

enum StreamType : quint32 {
    ThreadList = 3,
    ModuleList = 4,
    MemoryList = 5,
    Exception = 6,
    SystemInfo = 7,
    MiscInfo = 15,
};

enum Architecture : quint16 { X86 = 0, Amd64 = 9, Arm64 = 12 };

// None of these accessors checks bounds: the caller must have shown that the bytes lie within the
// buffer. memcpy permits unaligned offsets.
quint16 readU16(const QByteArray &b, quint64 at) {
    quint16 v;
    std::memcpy(&v, b.constData() + at, 2);
    return qFromLittleEndian(v);
}
quint32 readU32(const QByteArray &b, quint64 at) {
    quint32 v;
    std::memcpy(&v, b.constData() + at, 4);
    return qFromLittleEndian(v);
}
quint64 readU64(const QByteArray &b, quint64 at) {
    quint64 v;
    std::memcpy(&v, b.constData() + at, 8);
    return qFromLittleEndian(v);
}
void putU32(QByteArray &b, quint64 at, quint32 v) {
    v = qToLittleEndian(v);
    std::memcpy(b.data() + at, &v, 4);
}
void putU64(QByteArray &b, quint64 at, quint64 v) {
    v = qToLittleEndian(v);
    std::memcpy(b.data() + at, &v, 8);
}
void copy(QByteArray &to, quint64 toAt, const QByteArray &from, quint64 fromAt, quint64 length) {
    std::memcpy(to.data() + toAt, from.constData() + fromAt, length);
}

// A directory entry of the source, with rva counted from the start of the dump. Entries are kept
// only once their whole range is known to lie inside it.
struct Stream {
    quint32 type;
    quint32 dataSize;
    quint32 rva;
};

// size is both the least a source context must have and exactly what is written; classValue holds
// the flag bits that must match the architecture.
struct ContextLayout {
    quint32 size;
    quint32 flagsAt;
    quint32 classValue;
};

std::optional<ContextLayout> contextLayout(quint16 architecture) {
    switch (architecture) {
    case X86:
        return ContextLayout{716, 0, 0x00010000};
    case Amd64:
        return ContextLayout{1232, 48, 0x00100000};
    case Arm64:
        return ContextLayout{912, 0, 0x00400000};
    default:
        return std::nullopt;
    }
}

// Subtracts instead of adding, so a huge size cannot wrap: with 100 bytes, rva 90 and size 10
// pass, size 11 fails. An empty range at the very end passes.
bool inside(const QByteArray &dump, quint64 rva, quint64 size) {
    const quint64 total = quint64(dump.size());
    return rva <= total && total - rva >= size;
}

// Builds the output in the order of the append calls. The source must stay unchanged while streams
// are added, because records are still read from it. The stack fields mean something only when
// stackKept is set; a stackRva of 0 says the stack is not written yet, which is unambiguous
// because the header occupies position 0.
struct Writer {
    QByteArray out;
    const QByteArray *source = nullptr;
    quint16 architecture = 0;
    bool stackKept = false;
    quint32 crashingThreadId = 0;
    quint64 stackStart = 0;
    QByteArray stack;
    quint32 stackRva = 0;
    bool ok = true;

    // Pads to a multiple of 4 and returns where the bytes begin: at 33 bytes, 3 zeros go in and
    // the result is 36. Past the limit nothing is added, ok becomes false for good, and the
    // returned 0 is no position.
    quint32 append(const QByteArray &bytes) {
        const quint64 padding = (4 - quint64(out.size()) % 4) % 4;
        if (quint64(out.size()) + padding + quint64(bytes.size()) > kMaxDump) {
            ok = false;
            return 0;
        }
        out.append(qsizetype(padding), '\0');
        const quint32 at = quint32(out.size());
        out.append(bytes);
        return at;
    }

    // The reduced context of the location (size, rva) of the source; nullopt when unusable.
    std::optional<QByteArray> reducedContext(quint32 size, quint32 rva) const {
        const auto layout = contextLayout(architecture);
        // A longer context is accepted and its excess dropped; a shorter one would let the fixed
        // offsets below run past its end.
        if (!layout || size < layout->size || !inside(*source, rva, size))
            return std::nullopt;
        const quint32 flags = readU32(*source, rva + layout->flagsAt);
        // The class bits must agree with the system info stream, and bit 0 must be set because the
        // output always claims it.
        if ((flags & 0x00FF0000) != layout->classValue || !(flags & 1))
            return std::nullopt;
        QByteArray context(layout->size, '\0');
        // Ranges are half-open and keep their offsets: take(180, 204) copies 24 bytes. They
        // include the stack pointer that takeStack reads at 196, 152 or 256. Apart from the flags,
        // everything outside them stays zero.
        const auto take = [&](quint32 from, quint32 to) { copy(context, from, *source, rva + from, to - from); };
        quint32 written = layout->classValue | 1;
        switch (architecture) {
        case X86:
            take(180, 204);
            break;
        case Amd64:
            take(56, 58);
            take(66, 72);
            take(152, 160);
            take(248, 256);
            // These 8 bytes are valid only if the source sets bit 1, so the bytes and the claim go
            // together.
            if (flags & 2) {
                written |= 2;
                take(160, 168);
            }
            break;
        case Arm64:
            take(4, 8);
            take(240, 272);
            break;
        }
        putU32(context, layout->flagsAt, written);
        return context;
    }

    // Appends the reduced context and fills the location at `at` of out; false when unusable.
    bool appendContext(quint32 size, quint32 rva, quint32 locationAt) {
        // A missing context is no error: the location in the record simply stays zero.
        if (size == 0)
            return true;
        const auto context = reducedContext(size, rva);
        if (!context)
            return false;
        const quint32 where = append(*context);
        if (!ok)
            return false;
        // The location is patched in out, so the record that owns it must have been appended
        // before its context.
        putU32(out, locationAt, quint32(context->size()));
        putU32(out, locationAt + 4, where);
        return true;
    }

    // Entries are 12 bytes each and follow the 32-byte header: index 2 starts at 32 + 24 = 56. The
    // space must already exist in out.
    void writeDirectory(int index, quint32 type, quint32 size, quint32 rva) {
        const quint64 at = 32 + 12 * quint64(index);
        putU32(out, at, type);
        putU32(out, at + 4, size);
        putU32(out, at + 8, rva);
    }

    // Writes one stream as a zeroed record with chosen fields. The stream's range must already be
    // checked against the source; each case then makes sure that dataSize covers the offsets it
    // reads. A false result abandons the whole dump, not just this stream.
    bool add(const Stream &stream, int index) {
        const QByteArray &src = *source;
        const quint32 base = stream.rva;
        switch (stream.type) {
        case SystemInfo: {
            if (stream.dataSize < 56)
                return false;
            QByteArray record(56, '\0');
            copy(record, 0, src, base, 24);
            const quint32 at = append(record);
            if (!ok)
                return false;
            writeDirectory(index, stream.type, 56, at);
            // The version text is not copied, but readers take location 0 for a string there
            // (the header): it points to an empty string instead.
            const quint32 text = append(QByteArray(6, '\0'));
            if (!ok)
                return false;
            putU32(out, at + 24, text);
            return true;
        }
        case MiscInfo: {
            if (stream.dataSize < 24)
                return false;
            const quint32 sizeOfInfo = readU32(src, base);
            // The record states its own length, which may be less than the stream's; both must
            // cover the 24 bytes used here.
            if (sizeOfInfo < 24 || sizeOfInfo > stream.dataSize)
                return false;
            QByteArray record(24, '\0');
            // Higher flags are cleared because they would announce fields beyond the 24 bytes that
            // are written.
            const quint32 flags = readU32(src, base + 4) & 3;
            putU32(record, 0, 24);
            putU32(record, 4, flags);
            if (flags & 1)
                copy(record, 8, src, base + 8, 4);
            if (flags & 2)
                copy(record, 12, src, base + 12, 12);
            const quint32 at = append(record);
            if (!ok)
                return false;
            writeDirectory(index, stream.type, 24, at);
            return true;
        }
        case Exception: {
            if (stream.dataSize < 168)
                return false;
            // Only the thread id at 0 and the 8 bytes each at 8 and 24 are copied. The exception's
            // parameters stay zero, as does their count, since they can hold arbitrary values from
            // the process.
            QByteArray record(168, '\0');
            copy(record, 0, src, base, 4);
            copy(record, 8, src, base + 8, 8);
            copy(record, 24, src, base + 24, 8);
            const quint32 at = append(record);
            if (!ok)
                return false;
            writeDirectory(index, stream.type, 168, at);
            return appendContext(readU32(src, base + 160), readU32(src, base + 164), at + 160);
        }
        case ThreadList: {
            if (stream.dataSize < 4)
                return false;
            const quint32 count = readU32(src, base);
            // Dividing avoids an overflow of 48 * count: a stream of 100 bytes has room for (100 -
            // 4) / 48 = 2 threads, so a count of 3 is refused.
            if (count > (stream.dataSize - 4) / 48)
                return false;
            QByteArray record(4 + 48 * qsizetype(count), '\0');
            putU32(record, 0, count);
            for (quint32 t = 0; t < count; ++t) {
                const quint64 from = base + 4 + 48 * quint64(t);
                const quint64 to = 4 + 48 * quint64(t);
                // The first 16 bytes begin with the thread id. Stack start, size and position stay
                // zero for threads other than the crashing one.
                copy(record, to, src, from, 16);
                // The stack is appended ahead of the list because the entry needs its position.
                // Testing for 0 stores it once even if the thread id occurs again.
                if (stackKept && readU32(src, from) == crashingThreadId && stackRva == 0) {
                    stackRva = append(stack);
                    if (!ok)
                        return false;
                }
                if (stackKept && readU32(src, from) == crashingThreadId) {
                    putU64(record, to + 24, stackStart);
                    putU32(record, to + 32, quint32(stack.size()));
                    putU32(record, to + 36, stackRva);
                }
            }
            const quint32 at = append(record);
            if (!ok)
                return false;
            writeDirectory(index, stream.type, quint32(record.size()), at);
            // Contexts follow in a second pass, since their locations, 40 bytes into each entry,
            // are patched into the list just written.
            for (quint32 t = 0; t < count; ++t) {
                const quint64 from = base + 4 + 48 * quint64(t);
                if (!appendContext(readU32(src, from + 40), readU32(src, from + 44), at + 4 + 48 * t + 40))
                    return false;
            }
            return true;
        }
        case ModuleList: {
            if (stream.dataSize < 4)
                return false;
            const quint32 count = readU32(src, base);
            if (count > (stream.dataSize - 4) / 108)
                return false;
            QByteArray record(4 + 108 * qsizetype(count), '\0');
            putU32(record, 0, count);
            for (quint32 m = 0; m < count; ++m) {
                const quint64 from = base + 4 + 108 * quint64(m);
                const quint64 to = 4 + 108 * quint64(m);
                copy(record, to, src, from, 20);
                // Leaves out bytes 20 to 23, which hold the position of the module's name in the
                // source. Bytes 24 to 75 are copied unchanged, and those from 76 on stay zero
                // until a debug record is accepted below.
                copy(record, to + 24, src, from + 24, 52);
            }
            const quint32 at = append(record);
            if (!ok)
                return false;
            writeDirectory(index, stream.type, quint32(record.size()), at);
            // A string record of 4 + 12 + 2 = 18 bytes: the length in bytes without the
            // terminator, six UTF-16LE characters and a zero character. It stands in for the
            // module's path, which can contain a user name.
            static const QByteArray name = [] {
                QByteArray n(18, '\0');
                putU32(n, 0, 12);
                const char *text = "module";
                for (int k = 0; k < 6; ++k)
                    n[4 + 2 * k] = text[k];
                return n;
            }();
            for (quint32 m = 0; m < count; ++m) {
                const quint64 from = base + 4 + 108 * quint64(m);
                const quint64 entry = at + 4 + 108 * quint64(m);
                const quint32 nameAt = append(name);
                if (!ok)
                    return false;
                putU32(out, entry + 20, nameAt);
                const quint32 cvSize = readU32(src, from + 76);
                const quint32 cvRva = readU32(src, from + 80);
                if (cvSize == 0)
                    continue;
                // At least 4 bytes are needed because the signature is read next.
                if (cvSize < 4 || !inside(src, cvRva, cvSize))
                    return false;
                const quint32 signature = readU32(src, cvRva);
                QByteArray cv;
                if (signature == 0x53445352) { // "RSDS": signature, GUID and age; no file name
                    if (cvSize < 24)
                        return false;
                    // The appended zero ends an empty file name, so the record has 25 bytes and
                    // readers still find a terminated string.
                    cv = src.mid(cvRva, 24);
                    cv.append('\0');
                } else if (signature == 0x4270454C) { // "LEpB": the ELF build id
                    // Leaves 1 to 64 bytes for the id after the 4-byte signature.
                    if (cvSize < 5 || cvSize > 68)
                        return false;
                    cv = src.mid(cvRva, cvSize);
                } else {
                    // A record of another kind is dropped without refusing the dump; the module
                    // keeps a zero location.
                    continue;
                }
                const quint32 cvAt = append(cv);
                if (!ok)
                    return false;
                putU32(out, entry + 76, quint32(cv.size()));
                putU32(out, entry + 80, cvAt);
            }
            return true;
        }
        default:
            return false;
        }
    }
};

struct ImageRange {
    quint64 base;
    quint64 size;
};

// The address ranges of the loaded modules, from a module list whose count fits its data.
QList<ImageRange> moduleRanges(const QByteArray &dump, const std::optional<Stream> &modules) {
    QList<ImageRange> ranges;
    // An empty result is the strict case: with no ranges to match, keepModuleAddresses clears the
    // whole stack.
    if (!modules || modules->dataSize < 4)
        return ranges;
    const quint32 count = readU32(dump, modules->rva);
    if (count > (modules->dataSize - 4) / 108)
        return ranges;
    for (quint32 m = 0; m < count; ++m) {
        const quint64 entry = modules->rva + 4 + 108 * quint64(m);
        ranges.append({readU64(dump, entry), readU32(dump, entry + 8)});
    }
    return ranges;
}

// Keeps of the stack only the words that point into a loaded module (the return addresses a
// stack walk needs): every other word may be data, and binary key material has no pattern
// that the text scrub could find.
void keepModuleAddresses(QByteArray &stack, int width, const QList<ImageRange> &modules) {
    for (qsizetype at = 0; at < stack.size(); at += width) {
        const qsizetype length = std::min<qsizetype>(width, stack.size() - at);
        quint64 word = 0;
        // A last piece shorter than a word counts as the value 0, so nothing is read past the end.
        if (length == width)
            word = width == 4 ? readU32(stack, at) : readU64(stack, at);
        bool kept = false;
        // Comparing the distance from the base avoids an overflow of base + size. With base 0x1000
        // and size 0x200, the word 0x11FF is kept and 0x1200 is cleared.
        for (const ImageRange &module : modules)
            if (word >= module.base && word - module.base < module.size)
                kept = true;
        if (!kept)
            std::memset(stack.data() + at, 0, size_t(length));
    }
}

// The crashing thread's stack from its stack pointer up, scrubbed; nothing when any piece is
// missing or unusable.
void takeStack(Writer &writer, const QByteArray &dump, const std::optional<Stream> &exception,
               const std::optional<Stream> &threads, const std::optional<Stream> &modules) {
    // Without primed secrets the scrub could miss one it was never told about, so no stack is
    // taken at all.
    if (!SentryScrub::secretsPrimed() || !exception || exception->dataSize < 168 || !threads
        || threads->dataSize < 4)
        return;
    const quint32 contextSize = readU32(dump, exception->rva + 160);
    const quint32 contextRva = readU32(dump, exception->rva + 164);
    quint32 spAt = 0, width = 8;
    switch (writer.architecture) {
    case X86:
        spAt = 196, width = 4;
        break;
    case Amd64:
        spAt = 152;
        break;
    case Arm64:
        spAt = 256;
        break;
    }
    if (contextSize < spAt + width || !inside(dump, contextRva, contextSize))
        return;
    const quint64 sp = width == 4 ? readU32(dump, contextRva + spAt) : readU64(dump, contextRva + spAt);
    const quint32 threadId = readU32(dump, exception->rva);
    const quint32 count = readU32(dump, threads->rva);
    if (count > (threads->dataSize - 4) / 48)
        return;
    // The first entry with the exception's thread id decides; if its stack is unusable, no later
    // entry is tried.
    for (quint32 t = 0; t < count; ++t) {
        const quint64 entry = threads->rva + 4 + 48 * quint64(t);
        if (readU32(dump, entry) != threadId)
            continue;
        const quint64 rangeStart = readU64(dump, entry + 24);
        const quint32 size = readU32(dump, entry + 32);
        const quint32 rva = readU32(dump, entry + 36);
        // The last test keeps rangeStart + size from wrapping around further down.
        if (size == 0 || !inside(dump, rva, size) || rangeStart > ~quint64(0) - size)
            return;
        // Starts at the stack pointer rounded down to 8, but never before the recorded range. With
        // sp 0x1005, rangeStart 0x800 and size 0x1000, start is 0x1000, end is 0x1800, and 0x800
        // bytes are read from rva + 0x800. A pointer beyond the range yields nothing.
        const quint64 start = std::max(sp & ~quint64(7), rangeStart);
        const quint64 end = rangeStart + size;
        if (start >= end)
            return;
        // When the cap applies, the part nearest the stack pointer is kept, where the innermost
        // frames are.
        const quint64 length = std::min(end - start, kMaxStack);
        const quint64 from = rva + (start - rangeStart);
        if (!inside(dump, from, length))
            return;
        writer.stack = dump.mid(qsizetype(from), qsizetype(length));
        const QList<ImageRange> images = moduleRanges(dump, modules);
        keepModuleAddresses(writer.stack, int(width), images);
        SentryScrub::scrubMemory(writer.stack);
        // A word the scrub cut into is no address any more: it goes whole, so that a second
        // pass over the output finds nothing more to change.
        keepModuleAddresses(writer.stack, int(width), images);
        writer.stackKept = true;
        writer.crashingThreadId = threadId;
        writer.stackStart = start;
        return;
    }
}

} // namespace

// Validates everything before the first output byte is laid out, then adds the kept streams in
// their source order, with the memory list for the stack last.
bool SentryMinidump::scrub(QByteArray &dump) {
    const quint64 size = quint64(dump.size());
    if (size < 32 || size > kMaxDump)
        return false;
    if (readU32(dump, 0) != kSignature || (readU32(dump, 4) & 0xFFFF) != kVersion)
        return false;
    const quint32 streams = readU32(dump, 8);
    const quint32 directory = readU32(dump, 12);
    // A directory below 32 would overlap the header. The room for the entries is compared by
    // subtraction, which cannot wrap once directory <= size holds.
    if (streams < 1 || directory < 32 || directory > size || size - directory < 12 * quint64(streams))
        return false;
    QList<Stream> kept;
    std::optional<Stream> exception, threads, modules, systemInfo;
    for (quint32 s = 0; s < streams; ++s) {
        const quint64 at = directory + 12 * quint64(s);
        const Stream stream{readU32(dump, at), readU32(dump, at + 4), readU32(dump, at + 8)};
        // This covers streams that are dropped later too: one entry pointing outside refuses the
        // dump.
        if (!inside(dump, stream.rva, stream.dataSize))
            return false;
        switch (stream.type) {
        case ThreadList:
        case ModuleList:
        case Exception:
        case SystemInfo:
        case MiscInfo:
            // A repeated type is refused, because each optional holds one stream and the stack
            // must come from the same thread list that is written.
            for (const Stream &other : std::as_const(kept))
                if (other.type == stream.type)
                    return false;
            kept.append(stream);
            if (stream.type == Exception)
                exception = stream;
            else if (stream.type == ThreadList)
                threads = stream;
            else if (stream.type == ModuleList)
                modules = stream;
            else if (stream.type == SystemInfo) {
                if (stream.dataSize < 56)
                    return false;
                systemInfo = stream;
            }
            break;
        // Other types are left out, including the source's memory list; a new one is written below
        // for the stack alone.
        default:
            break;
        }
    }
    // Without this stream the architecture is unknown and no context could be interpreted.
    if (!systemInfo)
        return false;
    Writer writer;
    writer.source = &dump;
    writer.architecture = readU16(dump, systemInfo->rva);
    if (!contextLayout(writer.architecture))
        return false;
    // Must run before the directory is sized, since a kept stack adds one entry.
    takeStack(writer, dump, exception, threads, modules);

    const int directoryEntries = int(kept.size()) + (writer.stackKept ? 1 : 0);
    // The directory precedes all data and cannot grow later: five streams and a stack need 32 + 12
    // * 6 = 104 bytes.
    writer.out = QByteArray(32 + 12 * directoryEntries, '\0');
    putU32(writer.out, 0, kSignature);
    putU32(writer.out, 4, kVersion);
    putU32(writer.out, 8, quint32(directoryEntries));
    putU32(writer.out, 12, 32);
    putU32(writer.out, 20, readU32(dump, 20));
    for (int k = 0; k < kept.size(); ++k)
        if (!writer.add(kept.at(k), k))
            return false;
    if (writer.stackKept) {
        // The memory list shares the copy that the thread list points to; the stack is appended
        // here only if that has not happened.
        if (writer.stackRva == 0)
            writer.stackRva = writer.append(writer.stack);
        QByteArray list(20, '\0');
        putU32(list, 0, 1);
        putU64(list, 4, writer.stackStart);
        putU32(list, 12, quint32(writer.stack.size()));
        putU32(list, 16, writer.stackRva);
        const quint32 at = writer.append(list);
        writer.writeDirectory(directoryEntries - 1, MemoryList, 20, at);
    }
    // Catches a failed append of the stack or its list, which are not checked one by one above.
    if (!writer.ok)
        return false;
    // Replaced only now, because the Writer reads from dump up to this point and a failure must
    // leave it intact.
    dump = writer.out;
    return true;
}
