#pragma once
// Our crash report "crash.dmp": what happened, the registers, a backtrace with module
// offsets and the memory map, as plain text. Written with no memory allocation, so it can
// run inside a signal handler.

// What went wrong: a signal (with its fault address and machine context), or a reason
// text for a fatal error or a terminate.
struct CrashInfo {
    int signal = 0;
    const void* fault_address = nullptr;
    const void* machine_context = nullptr;
    const char* reason = nullptr;
};

// The log at logPath (none when empty) and standard error get a line for the crash,
// "CRASH: signal 11 (SEGV) at 0x0", or a text as it stands; without memory allocation too.
bool AppendCrashLogLine(const char* logPath, const CrashInfo& info);
bool AppendLogText(const char* logPath, const char* text);
bool WriteCrashReportFile(const char* path, const CrashInfo& info);
// Loads what the backtrace needs ahead of a crash.
void PrepareCrashReport();
