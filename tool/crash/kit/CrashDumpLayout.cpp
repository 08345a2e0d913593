/*
 * Turns a crash's registers, modules and exception into a minidump in one buffer that the caller
 * owns, and supplies the parsers that collect its inputs. The dump is built front to back by a
 * bump writer: a block is reserved, its offset is stored in an earlier block, and the first block
 * that does not fit turns the later writes into no-ops. The stack comes last because it alone may
 * be missing. fromContext, readBuildId and StackWindow run before write, which takes their results
 * through Thread and Module.
 */
#include "CrashDumpLayout.h"

#include <cstring>

#ifdef RURU_CRASH_DUMPS
#include <elf.h>
#include <link.h>
#endif

namespace CrashDumpLayout {

namespace {

enum StreamType : uint32_t { ThreadListStream = 3, ModuleListStream = 4, ExceptionStream = 6, SystemInfoStream = 7, MiscInfoStream = 15 };
constexpr uint32_t StreamCount = 5;
constexpr uint32_t ThreadEntry = 48;
constexpr uint32_t ModuleEntry = 108;

#if defined(__x86_64__)
constexpr uint16_t Architecture = 9;
constexpr uint32_t ContextSize = 1232;
#else
constexpr uint16_t Architecture = 12;
constexpr uint32_t ContextSize = 912;
#endif

// A bump writer over the caller's buffer; every block at a multiple of 4, zero-filled.
struct Out {
    uint8_t *buffer;
    size_t capacity;
    size_t size = 0;
    // Sticky: once false, put writes nothing and tryReserve refuses, so callers can go on with a
    // useless offset and test once at the end.
    bool ok = true;

    // Distinct from 0, which is a real offset: the first block starts there.
    static constexpr uint32_t NoRoom = UINT32_MAX;
    // The offset of a block of that many bytes; 0 (and ok false) when it does not fit.
    uint32_t reserve(size_t bytes) {
        const uint32_t at = tryReserve(bytes);
        if (at != NoRoom)
            return at;
        ok = false;
        return 0;
    }
    // The same without failing the dump: NoRoom when it does not fit.
    uint32_t tryReserve(size_t bytes) {
        // With size 158 the block starts at 160, and the memset below clears the two padding bytes
        // too.
        const size_t start = (size + 3) & ~size_t(3);
        // The order matters: start is known to be within capacity before it is subtracted, so the
        // difference cannot wrap. The last test keeps offsets within 32 bits and apart from
        // NoRoom.
        if (!ok || start > capacity || bytes > capacity - start || start + bytes >= NoRoom)
            return NoRoom;
        std::memset(buffer + size, 0, start + bytes - size);
        size = start + bytes;
        return uint32_t(start);
    }
    // Copied bytewise because blocks are aligned to 4 only, while T may need 8.
    template <typename T> void put(uint32_t at, T value) {
        if (ok)
            std::memcpy(buffer + at, &value, sizeof value);
    }
};

// Fills a block already zeroed by reserve, so the registers not set here read as 0. On x86-64
// register k lies at 120 + 8 * k: rsp, k = 4, at 152, and r15 ends at 248, where rip follows.
void putContext(Out &out, uint32_t at, const Registers &r) {
#if defined(__x86_64__)
    out.put<uint32_t>(at + 48, 0x00100003); // control and integer registers
    out.put<uint16_t>(at + 56, r.cs);
    out.put<uint16_t>(at + 66, r.ss);
    out.put<uint32_t>(at + 68, uint32_t(r.eflags));
    for (int k = 0; k < 16; ++k)
        out.put<uint64_t>(at + 120 + 8 * k, r.general[k]);
    out.put<uint64_t>(at + 248, r.rip);
#else
    out.put<uint32_t>(at, 0x00400003);
    out.put<uint32_t>(at + 4, r.pstate);
    for (int k = 0; k < 29; ++k)
        out.put<uint64_t>(at + 8 + 8 * k, r.x[k]);
    out.put<uint64_t>(at + 240, r.fp);
    out.put<uint64_t>(at + 248, r.lr);
    out.put<uint64_t>(at + 256, r.sp);
    out.put<uint64_t>(at + 264, r.pc);
#endif
}

} // namespace

uint64_t Registers::stackPointer() const {
#if defined(__x86_64__)
    return general[4];
#else
    return sp;
#endif
}

#ifdef RURU_CRASH_DUMPS
Registers fromContext(const ucontext_t &context) {
    Registers r{};
#if defined(__x86_64__)
    const greg_t *g = context.uc_mcontext.gregs;
    // The kernel's register indices follow another order than the dump's, so each is looked up by
    // name; entry 4 must stay REG_RSP, since stackPointer() reads general[4].
    const int order[] = {REG_RAX, REG_RCX, REG_RDX, REG_RBX, REG_RSP, REG_RBP, REG_RSI, REG_RDI,
                         REG_R8,  REG_R9,  REG_R10, REG_R11, REG_R12, REG_R13, REG_R14, REG_R15};
    for (int k = 0; k < 16; ++k)
        r.general[k] = uint64_t(g[order[k]]);
    r.rip = uint64_t(g[REG_RIP]);
    r.eflags = uint64_t(g[REG_EFL]);
    // cs, gs, fs and ss in 16 bits each, low to high.
    r.cs = uint16_t(g[REG_CSGSFS] & 0xFFFF);
    // A packed value of 0x002B000000000033 gives cs 0x33 and ss 0x2B.
    r.ss = uint16_t((uint64_t(g[REG_CSGSFS]) >> 48) & 0xFFFF);
#else
    const mcontext_t &m = context.uc_mcontext;
    for (int k = 0; k < 29; ++k)
        r.x[k] = m.regs[k];
    r.fp = m.regs[29];
    r.lr = m.regs[30];
    r.sp = m.sp;
    r.pc = m.pc;
    r.pstate = uint32_t(m.pstate);
#endif
    return r;
}

// Walks the notes one by one and touches module only when it finds a usable id.
bool readBuildId(const uint8_t *notes, size_t size, Module &module) {
    size_t at = 0;
    while (size - at >= sizeof(ElfW(Nhdr))) {
        ElfW(Nhdr) note;
        std::memcpy(&note, notes + at, sizeof note);
        const size_t name = at + sizeof note;
        const size_t nameSize = (size_t(note.n_namesz) + 3) & ~size_t(3);
        const size_t descSize = (size_t(note.n_descsz) + 3) & ~size_t(3);
        // Each size is compared with what remains, not added first, so a huge size in a damaged
        // note cannot overflow. It also keeps the next position within size, which the loop's
        // subtraction relies on.
        if (nameSize > size - name || descSize > size - name - nameSize)
            return false;
        const size_t desc = name + nameSize;
        // The four bytes compared include the terminating NUL of the name.
        if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 && std::memcmp(notes + name, "GNU", 4) == 0) {
            if (note.n_descsz == 0 || note.n_descsz > MaxBuildId)
                return false;
            std::memcpy(module.buildId, notes + desc, note.n_descsz);
            module.buildIdSize = note.n_descsz;
            return true;
        }
        at = desc + descSize;
    }
    return false;
}
#else
bool readBuildId(const uint8_t *, size_t, Module &) {
    return false;
}
#endif

size_t write(uint8_t *buffer, size_t capacity, const Thread *threads, size_t threadCount, const Module *modules,
             size_t moduleCount, const Exception &exception, const Process &process, ReadMemory read, void *user) {
    Out out{buffer, capacity};
    // The directory follows the 32 header bytes directly: 32 + 12 * 5 = 92 bytes in all.
    const uint32_t header = out.reserve(32 + 12 * StreamCount);
    out.put<uint32_t>(header, 0x504D444D); // "MDMP"
    out.put<uint32_t>(header + 4, 0xA793);
    out.put<uint32_t>(header + 8, StreamCount);
    out.put<uint32_t>(header + 12, 32);
    out.put<uint32_t>(header + 20, process.time);
    const auto directory = [&](uint32_t index, uint32_t type, uint32_t size, uint32_t rva) {
        out.put<uint32_t>(header + 32 + 12 * index, type);
        out.put<uint32_t>(header + 36 + 12 * index, size);
        out.put<uint32_t>(header + 40 + 12 * index, rva);
    };

    // All entries are reserved in one piece before any context, as the list must be contiguous.
    // With two threads it takes 100 bytes from 92, and the first context starts at 192.
    const uint32_t threadList = out.reserve(4 + ThreadEntry * threadCount);
    out.put<uint32_t>(threadList, uint32_t(threadCount));
    // 0 means no thread matched: that offset belongs to the header, so no context can have it.
    uint32_t crashingContext = 0;
    for (size_t k = 0; k < threadCount && out.ok; ++k) {
        const uint32_t entry = threadList + 4 + ThreadEntry * uint32_t(k);
        const uint32_t context = out.reserve(ContextSize);
        putContext(out, context, threads[k].registers);
        out.put<uint32_t>(entry, threads[k].id);
        out.put<uint32_t>(entry + 40, ContextSize);
        out.put<uint32_t>(entry + 44, context);
        if (threads[k].id == exception.threadId)
            crashingContext = context;
    }
    directory(0, ThreadListStream, uint32_t(4 + ThreadEntry * threadCount), threadList);

    const uint32_t moduleList = out.reserve(4 + ModuleEntry * moduleCount);
    out.put<uint32_t>(moduleList, uint32_t(moduleCount));
    for (size_t k = 0; k < moduleCount && out.ok; ++k) {
        const uint32_t entry = moduleList + 4 + ModuleEntry * uint32_t(k);
        out.put<uint64_t>(entry, modules[k].base);
        out.put<uint32_t>(entry + 8, modules[k].size);
        // No path: a folder name may name the user, and the filter drops names in any case.
        out.put<uint32_t>(entry + 20, out.reserve(6));
        if (modules[k].buildIdSize) {
            const uint32_t cv = out.reserve(4 + modules[k].buildIdSize);
            out.put<uint32_t>(cv, 0x4270454C); // "LEpB": the GNU build id
            // This copy bypasses put and needs its own test: after a failed reserve cv is 0 and
            // the bytes would land in the header.
            if (out.ok)
                std::memcpy(buffer + cv + 4, modules[k].buildId, modules[k].buildIdSize);
            out.put<uint32_t>(entry + 76, 4 + modules[k].buildIdSize);
            out.put<uint32_t>(entry + 80, cv);
        }
    }
    directory(1, ModuleListStream, uint32_t(4 + ModuleEntry * moduleCount), moduleList);

    const uint32_t record = out.reserve(168);
    out.put<uint32_t>(record, exception.threadId);
    out.put<uint32_t>(record + 8, exception.signal);
    out.put<uint32_t>(record + 12, exception.code);
    out.put<uint64_t>(record + 24, exception.address);
    // The exception shares the context block of the crashing thread's entry instead of holding a
    // copy.
    if (crashingContext) {
        out.put<uint32_t>(record + 160, ContextSize);
        out.put<uint32_t>(record + 164, crashingContext);
    }
    directory(2, ExceptionStream, 168, record);

    const uint32_t system = out.reserve(56);
    out.put<uint16_t>(system, Architecture);
    out.put<uint8_t>(system + 6, uint8_t(process.processors > 255 ? 255 : process.processors));
    out.put<uint32_t>(system + 20, 0x8201); // Linux
    out.put<uint32_t>(system + 24, out.reserve(6));
    directory(3, SystemInfoStream, 56, system);

    const uint32_t misc = out.reserve(24);
    out.put<uint32_t>(misc, 24);
    out.put<uint32_t>(misc + 4, 1); // the process id is set
    out.put<uint32_t>(misc + 8, process.pid);
    directory(4, MiscInfoStream, 24, misc);
    // The one check for all the required blocks; from here on a failure costs only the stack.
    if (!out.ok)
        return 0;

    // The crashing thread's stack last, when it fits: the only memory a report may keep, so the
    // other threads' stacks are never written.
    for (size_t k = 0; k < threadCount; ++k) {
        const Thread &thread = threads[k];
        if (thread.id != exception.threadId)
            continue;
        uint64_t start = thread.registers.stackPointer() & ~uint64_t(7);
        if (thread.stackStart > start)
            start = thread.stackStart;
        // Also taken when the end is unknown (0): the dump then goes out without a stack.
        if (thread.stackEnd <= start)
            break;
        // The cut drops the high end: of 8 MiB, the 512 KiB nearest the stack pointer stay.
        const size_t size = size_t(thread.stackEnd - start < MaxStack ? thread.stackEnd - start : MaxStack);
        const size_t before = out.size;
        const uint32_t at = out.tryReserve(size);
        if (at == Out::NoRoom)
            break;
        if (!read(user, start, buffer + at, size)) {
            // Takes the block back, padding included; the thread's entry is filled only after a
            // successful read, so it still shows no stack.
            out.size = before;
            break;
        }
        const uint32_t entry = threadList + 4 + ThreadEntry * uint32_t(k);
        out.put<uint64_t>(entry + 24, start);
        out.put<uint32_t>(entry + 32, uint32_t(size));
        out.put<uint32_t>(entry + 36, at);
        break;
    }
    return out.size;
}

// Expects the lines in ascending address order, as the guard case looks only at the very next
// mapping.
bool StackWindow::feed(const char *line) {
    if (m_end)
        return false;
    const auto hex = [&line](uint64_t &v) {
        for (; *line; ++line) {
            const char d = *line;
            const int n = d >= '0' && d <= '9' ? d - '0' : d >= 'a' && d <= 'f' ? d - 'a' + 10 : -1;
            if (n < 0)
                break;
            v = v * 16 + uint64_t(n);
        }
    };
    uint64_t start = 0, end = 0;
    hex(start);
    // A line that does not begin with a range is skipped, and more are asked for.
    if (*line != '-')
        return true;
    ++line;
    hex(end);
    if (*line == ' ')
        ++line;
    const bool readable = *line == 'r';
    if (m_guardEnd) {
        // The mapping after the unreadable one the pointer lay in: the stack, when it follows
        // at once and can be read.
        if (start == m_guardEnd && readable) {
            m_start = start;
            m_end = end;
        }
        m_guardEnd = 0;
        return !m_end;
    }
    // The end is exclusive: an address equal to it belongs to the next mapping.
    if (m_address >= start && m_address < end) {
        if (readable)
            m_end = end;
        else
            m_guardEnd = end;
    }
    return !m_end;
}

} // namespace CrashDumpLayout
