#include "core/log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

#include "core/config.h"
#include "core/crash.h"
#include "core/log_context.h"
#include "platform/linux/message_box.h"

namespace {

constexpr std::size_t kLineLimit = 1020;

LogFileHooks g_file{};
FatalErrorRedirect g_fatalErrorRedirect = nullptr;
// Read by every thread that logs.
std::atomic<ConsoleSink> g_console{nullptr};
thread_local bool t_logOnly = false;

bool ShowsMessageBoxes() { return g_config.dev_mode && !t_logOnly; }

// The sound thread logs too: one lock keeps its lines whole in the file and on stderr.
std::mutex& LogMutex() {
    static std::mutex mutex;
    return mutex;
}

std::string FormatLimited(const char* format, va_list args) {
    char buffer[kLineLimit + 1];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    return buffer;
}

void WriteLine(std::string text) {
    if (!g_config.create_log) return;
    if (text.size() > kLineLimit) text.resize(kLineLimit);
    if (!text.empty() && text.back() != '\n') text += '\n';
    const std::lock_guard lock(LogMutex());
    if (g_file.append) g_file.append(text.data(), text.size());
    std::fwrite(text.data(), 1, text.size(), stderr);
    // Under the same lock, so the console gets the lines in the file's order.
    PrintToConsole(text.c_str(), kConsoleLogEcho);
}

// The heading and message within the line limit, then the facts of the context, which
// the cut leaves whole: they are what a long message would otherwise lose.
std::string WithContext(const std::string& heading, const std::string& message) {
    const std::string context = LogContextLines(message);
    std::string text = heading + message;
    const std::size_t room = context.size() < kLineLimit ? kLineLimit - context.size() : 0;
    if (text.size() > room) text.resize(room);
    if (!context.empty())
        while (!text.empty() && text.back() == '\n') text.pop_back();
    return (text + context).substr(0, kLineLimit);
}

constexpr const char* kErrorSeparator = "\n----------";

std::string ErrorText(const char* file, int line, const std::string& message) {
    return WithContext("ERROR AT " + std::string(SourceFileName(file)) + ", LINE " + std::to_string(line) + ":\n", message);
}

constexpr std::string_view kTracebackHeading = "stack traceback:";

// A fatal error raised by an engine function under a script call is traced as a script
// error is: in the log, since the box keeps to the error's own text.
void WriteScriptTraceback(const std::string& message) {
    if (message.find(kTracebackHeading) != std::string::npos) return;
    const std::string traceback = CurrentScriptTraceback();
    if (traceback.find(kTracebackHeading) != std::string::npos) WriteLine(traceback);
}

}  // namespace

int LogPrintf(const char* format, ...) {
    if (!g_config.create_log) return 0;
    va_list args;
    va_start(args, format);
    std::string text = FormatLimited(format, args);
    va_end(args);
    WriteLine(std::move(text));
    return 0;
}

void LogWarning(const char* file, int line, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string message = FormatLimited(format, args);
    va_end(args);
    // The file name only, as a fatal error gives it: the path is the build machine's.
    const std::string text =
        WithContext("WARNING AT " + std::string(SourceFileName(file)) + " LINE " + std::to_string(line) + ":\n", message);
    WriteLine(text);
    if (ShowsMessageBoxes()) ShowMessageBox(text, "WARNING", MessageBoxKind::Information);
}

void LogError(const char* file, int line, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string message = FormatLimited(format, args);
    va_end(args);
    const std::string text = ErrorText(file, line, message);
    if (g_fatalErrorRedirect) g_fatalErrorRedirect(text);
    WriteLine(kErrorSeparator);
    WriteLine(text);
    WriteScriptTraceback(message);
    if (ShowsMessageBoxes()) ShowMessageBox(text, "ERROR", MessageBoxKind::Error);
    // With neither a log nor a box the process would end without a word.
    else if (!g_config.create_log) std::fprintf(stderr, "%s\n", text.c_str());
    EndProcessAfterFatalError();
}

std::string FatalErrorLogText(const char* file, int line, const std::string& message) {
    std::string text = ErrorText(file, line, message);
    if (text.empty() || text.back() != '\n') text += '\n';
    return std::string(kErrorSeparator) + "\n" + text;
}

void SetFatalErrorRedirect(FatalErrorRedirect redirect) { g_fatalErrorRedirect = redirect; }

const char* SourceFileName(const char* path) {
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') name = p + 1;
    return name;
}

void ResetLogFile() {
    if (g_config.create_log && g_file.remove) g_file.remove();
}

void SetLogFileHooks(const LogFileHooks& hooks) {
    const std::lock_guard lock(LogMutex());
    g_file = hooks;
}

std::string LogFilePath() { return g_file.path ? g_file.path() : std::string(); }

void SetThreadLogOnly() { t_logOnly = true; }

void SetConsoleSink(ConsoleSink sink) { g_console.store(sink); }

void PrintToConsole(const char* text, int kind) {
    if (const ConsoleSink sink = g_console.load()) sink(text, kind);
}
