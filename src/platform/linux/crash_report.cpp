/*
 * Builds plain-text crash output using only static buffers and direct system calls. ReportWriter
 * gathers bytes in a fixed 4 KB buffer, writes them to one descriptor, and formats numbers as hex
 * or decimal itself; the Write helpers build their sections through it. WriteCrashReportFile first
 * reads /proc/self/maps into a static array. It then writes the cause, the registers, a backtrace
 * whose frames FindModule resolves against that same array, and the raw map. AppendCrashLogLine
 * and AppendLogText write one text to standard error and then to an optional log file.
 */
#include "platform/linux/crash_report.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace {

constexpr int kMaxFrames = 64;
// The memory map is cut at this size less one byte, which is kept for the terminating zero that
// FindModule scans up to.
constexpr std::size_t kMapsSize = 256 * 1024;

// Static: a crash may come from a blown stack or a broken heap.
char g_maps[kMapsSize];

class ReportWriter {
public:
    explicit ReportWriter(int fd) : fd_(fd) {}
    // Destruction writes out whatever is still buffered.
    ~ReportWriter() { Flush(); }
    ReportWriter(const ReportWriter&) = delete;
    ReportWriter& operator=(const ReportWriter&) = delete;

    ReportWriter& Text(const char* text) { return Bytes(text, std::strlen(text)); }
    ReportWriter& Bytes(const char* bytes, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) {
            // A full buffer is written out before the next byte is stored, so input of any length
            // passes through the 4096 bytes.
            if (used_ == sizeof buffer_) Flush();
            buffer_[used_++] = bytes[i];
        }
        return *this;
    }
    ReportWriter& Hex(uintptr_t value) {
        // The array holds "0x" plus two digits per byte, 18 characters on a 64-bit build. Digits
        // are filled from the right with no leading zeros, and the do-while writes one digit even
        // for zero, giving 0x0.
        char digits[2 + 2 * sizeof value];
        std::size_t n = sizeof digits;
        do {
            digits[--n] = "0123456789abcdef"[value & 0xF];
            value >>= 4;
        } while (value && n > 2);
        digits[--n] = 'x';
        digits[--n] = '0';
        return Bytes(digits + n, sizeof digits - n);
    }
    ReportWriter& Decimal(long value) {
        char digits[24];
        std::size_t n = sizeof digits;
        const bool negative = value < 0;
        // Negating in unsigned arithmetic gives the magnitude even for the most negative long,
        // whose positive value a long cannot hold; -42 gives 42, and the minus sign is added in
        // front afterwards.
        unsigned long magnitude = negative ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
        do {
            digits[--n] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude);
        if (negative) digits[--n] = '-';
        return Bytes(digits + n, sizeof digits - n);
    }
    bool Failed() const { return failed_; }

private:
    void Flush() {
        std::size_t done = 0;
        while (done < used_) {
            const ssize_t n = write(fd_, buffer_ + done, used_ - done);
            // A write that returns zero or an error abandons the rest of the buffer and marks the
            // writer failed for good; the buffer is emptied either way, so later bytes are still
            // attempted.
            if (n <= 0) {
                failed_ = true;
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        used_ = 0;
    }

    int fd_;
    char buffer_[4096];
    std::size_t used_ = 0;
    bool failed_ = false;
};

// Returns the number of bytes read, or zero if the file cannot be opened; the array is
// zero-terminated at that size whenever the open succeeds.
std::size_t ReadMemoryMap() {
    const int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    std::size_t size = 0;
    ssize_t n = 0;
    while (size < kMapsSize - 1 && (n = read(fd, g_maps + size, kMapsSize - 1 - size)) > 0) size += static_cast<std::size_t>(n);
    close(fd);
    g_maps[size] = '\0';
    return size;
}

// Reads lowercase hex digits, as the maps file writes them, and leaves p on the first other
// character, such as the '-' or space after an address.
uintptr_t ParseHex(const char*& p) {
    uintptr_t value = 0;
    for (;; ++p) {
        const char c = *p;
        if (c >= '0' && c <= '9') value = value * 16 + static_cast<uintptr_t>(c - '0');
        else if (c >= 'a' && c <= 'f') value = value * 16 + static_cast<uintptr_t>(c - 'a' + 10);
        else return value;
    }
}

// "start-end perms offset dev inode path": the module and its offset for an address.
bool FindModule(uintptr_t address, const char*& path, std::size_t& pathLength, uintptr_t& offset) {
    for (const char* line = g_maps; *line;) {
        const char* end = std::strchr(line, '\n');
        if (!end) end = line + std::strlen(line);
        const char* p = line;
        const uintptr_t start = ParseHex(p);
        if (*p == '-') ++p;
        const uintptr_t stop = ParseHex(p);
        // Ranges are half-open: stop is the first byte past the mapping.
        if (address >= start && address < stop) {
            p = std::strchr(p, ' ');
            // Skips the permissions field to reach the file offset; the ++p below steps over the
            // space in front of it.
            if (p && p < end) p = std::strchr(p + 1, ' ');
            const uintptr_t fileOffset = p && p < end ? ParseHex(++p) : 0;
            // The path runs from the line's first '/' to its end; a mapping with no '/', such as
            // anonymous memory, is reported as "?".
            const char* name = static_cast<const char*>(std::memchr(line, '/', static_cast<std::size_t>(end - line)));
            path = name ? name : "?";
            pathLength = name ? static_cast<std::size_t>(end - name) : 1;
            // For a mapping that starts at 0x400000 with file offset 0x1000, address 0x400010
            // gives offset 0x1010 within the file.
            offset = address - start + fileOffset;
            return true;
        }
        line = *end ? end + 1 : end;
    }
    return false;
}

// "signal 11 (SEGV)", or the reason.
void WriteWhat(ReportWriter& out, const CrashInfo& info) {
    // Signal zero marks a terminate or fatal error, which is described by its reason text instead.
    if (info.signal == 0) {
        out.Text(info.reason ? info.reason : "unknown");
        return;
    }
    // Returns the name without the SIG prefix, such as SEGV, or null for a number it does not
    // know.
    const char* name = sigabbrev_np(info.signal);
    out.Text("signal ").Decimal(info.signal).Text(" (").Text(name ? name : "?").Text(")");
}

void WriteCause(ReportWriter& out, const CrashInfo& info) {
    out.Text("Velk crash report\nreason: ");
    WriteWhat(out, info);
    out.Text("\nfault address: ").Hex(reinterpret_cast<uintptr_t>(info.fault_address)).Text("\n");
}

void WriteCrashLine(ReportWriter& out, const CrashInfo& info) {
    out.Text("CRASH: ");
    WriteWhat(out, info);
    if (info.signal != 0) out.Text(" at ").Hex(reinterpret_cast<uintptr_t>(info.fault_address));
    out.Text("\n");
}

// On standard error too, as every log line is.
template <typename Write>
bool AppendToLog(const char* logPath, Write write) {
    {
        // Standard error is written first and its failures are ignored; only the log file decides
        // the result.
        ReportWriter err(STDERR_FILENO);
        write(err);
    }
    // A null or empty path returns false, after the standard-error copy has been written.
    const int fd = logPath && *logPath ? open(logPath, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644) : -1;
    if (fd < 0) return false;
    bool failed = false;
    {
        ReportWriter out(fd);
        write(out);
        failed = out.Failed();
    }
    close(fd);
    return !failed;
}

void WriteRegisters(ReportWriter& out, const CrashInfo& info) {
    out.Text("registers:\n");
#if defined(__x86_64__)
    // Without a machine context, as for a terminate, only the heading is written.
    if (!info.machine_context) return;
    static const struct {
        const char* name;
        int index;
    } kRegisters[] = {{"rip", REG_RIP}, {"rsp", REG_RSP}, {"rbp", REG_RBP}, {"rax", REG_RAX}, {"rbx", REG_RBX},
                      {"rcx", REG_RCX}, {"rdx", REG_RDX}, {"rsi", REG_RSI}, {"rdi", REG_RDI}, {"r8", REG_R8},
                      {"r9", REG_R9},   {"r10", REG_R10}, {"r11", REG_R11}, {"r12", REG_R12}, {"r13", REG_R13},
                      {"r14", REG_R14}, {"r15", REG_R15}, {"eflags", REG_EFL}};
    // The values come from the context passed to the SA_SIGINFO handler, which holds the register
    // state at the fault.
    const auto* context = static_cast<const ucontext_t*>(info.machine_context);
    for (const auto& reg : kRegisters)
        out.Text("  ").Text(reg.name).Text(" ").Hex(static_cast<uintptr_t>(context->uc_mcontext.gregs[reg.index])).Text("\n");
#else
    (void)info;
#endif
}

void WriteBacktrace(ReportWriter& out) {
    void* frames[kMaxFrames];
    // Frames are taken from inside the report code, so the first entries are the report's own
    // calls and the handler's.
    const int count = backtrace(frames, kMaxFrames);
    out.Text("backtrace:\n");
    for (int i = 0; i < count; ++i) {
        const auto address = reinterpret_cast<uintptr_t>(frames[i]);
        out.Text("  #").Decimal(i).Text(" ").Hex(address);
        const char* path = nullptr;
        std::size_t pathLength = 0;
        uintptr_t offset = 0;
        if (FindModule(address, path, pathLength, offset)) out.Text(" ").Bytes(path, pathLength).Text(" +").Hex(offset);
        out.Text("\n");
    }
}

}  // namespace

void PrepareCrashReport() {
    void* frame[1];
    // The single frame is discarded; the call exists so that whatever backtrace loads on first use
    // is loaded now, outside any signal handler.
    backtrace(frame, 1);
}

bool WriteCrashReportFile(const char* path, const CrashInfo& info) {
    static const char kNotice[] = "writing minidump\r\n";
    // The notice is written before anything can fail, and its result is ignored.
    [[maybe_unused]] const ssize_t noticed = write(STDERR_FILENO, kNotice, sizeof kNotice - 1);
    // O_TRUNC replaces an earlier report. O_SYNC makes each write reach the file before returning,
    // so whatever was written survives if the process dies partway through.
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_SYNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool failed = false;
    {
        // The map is read before any writing starts, and the backtrace's module lookup uses this
        // same copy.
        const std::size_t mapsSize = ReadMemoryMap();
        ReportWriter out(fd);
        WriteCause(out, info);
        WriteRegisters(out, info);
        WriteBacktrace(out);
        out.Text("memory map:\n").Bytes(g_maps, mapsSize);
        failed = out.Failed();
    }
    close(fd);
    return !failed;
}

bool AppendCrashLogLine(const char* logPath, const CrashInfo& info) {
    return AppendToLog(logPath, [&](ReportWriter& out) { WriteCrashLine(out, info); });
}

bool AppendLogText(const char* logPath, const char* text) {
    return AppendToLog(logPath, [&](ReportWriter& out) { out.Text(text); });
}
