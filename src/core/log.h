#pragma once
// The engine's one log ("log.txt" in the writable container), warnings and fatal errors.

#include <cstddef>
#include <string>

#define VELK_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))

int LogPrintf(const char* format, ...) VELK_PRINTF(1, 2);
void LogWarning(const char* file, int line, const char* format, ...) VELK_PRINTF(3, 4);
// Logs, shows the error in dev_mode, then ends the process through the crash path.
// Nothing unwinds: script frames above it are never returned through.
[[noreturn]] void LogError(const char* file, int line, const char* format, ...) VELK_PRINTF(3, 4);
// What LogError logs for a message, whole: the separator line, then "ERROR AT <file
// name>, LINE <n>:" and the message, each line ended. For a fatal error that a signal
// handler reports, which can format nothing.
std::string FatalErrorLogText(const char* file, int line, const std::string& message);
// Where a program sets it, a fatal error is handed to it, whole, before anything is
// written, and the process goes on if it throws (the fuzz programs end one input so).
using FatalErrorRedirect = void (*)(const std::string& text);
void SetFatalErrorRedirect(FatalErrorRedirect redirect);
void ResetLogFile();
// A source path's file name, without the directories of the machine that built it.
const char* SourceFileName(const char* path);
// This thread's warnings and fatal errors are logged only: message boxes belong to the
// main thread (the sound thread calls it).
void SetThreadLogOnly();

// The log file, kept by the storage, which installs these (no file until then).
struct LogFileHooks {
    bool (*append)(const char* text, std::size_t size);
    void (*remove)();
    // The file's full path; empty while there is no writable container.
    std::string (*path)();
};
void SetLogFileHooks(const LogFileHooks& hooks);
std::string LogFilePath();

// The developer console sits above the core: it installs this to take the log's echo
// (kind 3, under the log lock) and the scripts' print (kind 0). Nothing until then.
inline constexpr int kConsolePrint = 0;
inline constexpr int kConsoleLogEcho = 3;
using ConsoleSink = void (*)(const char* text, int kind);
void SetConsoleSink(ConsoleSink sink);
void PrintToConsole(const char* text, int kind);

#define VELK_WARNING(...) LogWarning(__FILE__, __LINE__, __VA_ARGS__)
#define VELK_ERROR(...) LogError(__FILE__, __LINE__, __VA_ARGS__)
