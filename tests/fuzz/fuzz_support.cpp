#include "fuzz_support.h"

#include <cstdarg>
#include <cstdio>

#include "core/log.h"
#include "storage/storage_container.h"

// The log, replaced whole (every function of core/log.cpp is here, so no call can bring
// that member in beside these): the engine has no hook for what a fatal error does, and
// here it throws, so that each input that the readers reject ends one run instead of the
// process. Nothing is written anywhere.
void LogError(const char*, int, const char* format, ...) {
    char message[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    throw FatalError(message);
}

// Formatting is still checked by the compiler at the call sites.
int LogPrintf(const char*, ...) { return 0; }
void LogWarning(const char*, int, const char*, ...) {}
void ResetLogFile() {}
const char* SourceFileName(const char* path) { return path; }
void SetThreadLogOnly() {}
void SetLogFileHooks(const LogFileHooks&) {}
std::string LogFilePath() { return {}; }
void SetConsoleSink(ConsoleSink) {}
void PrintToConsole(const char*, int) {}

void LoadAndCheck(const StorageContainer& container, const std::string& name) {
    FileInfo info;
    (void)container.Stat(name, info);
    int32_t size = -1;
    if (const FileData data = container.LoadFile(name, &size))
        if (size < 0 || data[static_cast<std::size_t>(size)] != '\0') __builtin_trap();
}
