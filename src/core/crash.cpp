/*
 * Prepares everything the crash path needs ahead of time, because the signal or terminate handler
 * must not allocate. That covers the sender program path, the log path and two ready argument
 * vectors, one for a written dump and one without. The state lives in a static that is never
 * destroyed. EndProcessAfterCrash logs a line, writes at most one report, starts the sender at
 * most once and leaves through std::_Exit, while atomic flags let a second crash pass its signal
 * on. SetCrashDumpPath only stores the path; RefreshCrashSender must run afterwards for the
 * argument vectors to carry it.
 */
#include "core/crash.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "core/config.h"
#include "core/immortal.h"
#include "core/log.h"
#include "core/out_of_memory.h"
#include "platform/linux/crash_guard.h"
#include "platform/linux/crash_report.h"
#include "platform/linux/process_spawn.h"

namespace {

// An argument vector kept ready for execution: strings and the pointer array over them.
struct PreparedArguments {
    std::vector<std::string> strings;
    std::vector<char*> pointers;

    // Pointers are taken only after every string is pushed, so no later push can reallocate under
    // them. Any change to strings needs a new Set, and the trailing null ends the list as an argv
    // array requires.
    void Set(const std::string& program, std::vector<std::string> arguments) {
        strings.clear();
        strings.push_back(program);
        for (std::string& argument : arguments) strings.push_back(std::move(argument));
        pointers.clear();
        for (std::string& s : strings) pointers.push_back(s.data());
        pointers.push_back(nullptr);
    }
};

struct CrashState {
    std::string dump_path;
    std::string log_path;
    std::string sender_override;
    std::string sender_program;
    PreparedArguments with_dump;
    PreparedArguments without_dump;
    std::string fatal_text;
    // Null means no signal is ever treated as a fatal error.
    bool (*fatal_applies)() = nullptr;
    // Cleared by the first CreateExceptionReport call; any later call sees false and returns 0.
    std::atomic<bool> report_once{true};
    // Chooses between with_dump and without_dump in StartCrashSender.
    std::atomic<bool> dump_written{false};
    std::atomic<bool> sender_started{false};
};

CrashState& State() {
    // The value is never destroyed, so a crash during static destruction at exit still finds valid
    // strings.
    static Immortal<CrashState> state;
    return state.value;
}

// The override wins. Otherwise the result is the executable's directory plus the sender name, or
// empty when that directory is unknown, and then StartCrashSender spawns nothing.
std::string SenderProgram() {
    const CrashState& state = State();
    if (!state.sender_override.empty()) return state.sender_override;
    const std::string directory = ExecutableDirectory();
    return directory.empty() ? std::string() : directory + "/" + kCrashSenderName;
}

// The fatal error's report and sender, from a signal handler too: nothing is allocated.
[[noreturn]] void EndAsFatalError() {
    const CrashInfo info{0, nullptr, nullptr, "fatal error"};
    // CreateExceptionReport returns 0 only to a second report attempt, so the sender is not
    // started again when the crash path already ran.
    if (CreateExceptionReport(info, g_config.create_log, State().dump_path) == 1) StartCrashSender();
    std::_Exit(kExitFatal);
}

}  // namespace

std::vector<std::string> CrashSenderArguments(const CrashSenderInput& input) {
    // Example: with create_log off the result is {"LOCAL"} whatever the other fields hold. With
    // logging and sending on and a dump written, it is {product_code, log_path, dump_path}.
    if (!input.create_log) return {"LOCAL"};
    if (!input.send_errors) return {"LOCAL", input.log_path};
    if (input.dump_written) return {input.product_code, input.log_path, input.dump_path};
    return {input.product_code, input.log_path};
}

void SetCrashDumpPath(const std::string& dumpPath) { State().dump_path = dumpPath; }

void RefreshCrashSender() {
    CrashState& state = State();
    state.sender_program = SenderProgram();
    // Read now: a fatal error in start-up (a script error, say) comes after the writable
    // container is there but before the dump path is set.
    state.log_path = LogFilePath();
    // The first vector is built with dump_written true and the second with false, so the handler
    // only picks one and never builds arguments.
    CrashSenderInput input{g_config.create_log, g_config.send_errors, true, g_config.product_code, state.log_path,
                           state.dump_path};
    state.with_dump.Set(state.sender_program, CrashSenderArguments(input));
    input.dump_written = false;
    state.without_dump.Set(state.sender_program, CrashSenderArguments(input));
}

int CreateExceptionReport(const CrashInfo& info, bool createLog, const std::string& dumpPath) {
    if (!createLog) return 1;
    CrashState& state = State();
    // exchange returns the old value: the first caller proceeds and every later or concurrent one
    // gets 0.
    if (!state.report_once.exchange(false)) return 0;
    // An empty path or a failed write still returns 1 so the sender runs, but dump_written stays
    // false and the sender gets no dump argument.
    if (dumpPath.empty() || !WriteCrashReportFile(dumpPath.c_str(), info)) return 1;
    state.dump_written = true;
    return 1;
}

bool StartCrashSender() {
    CrashState& state = State();
    // Makes the start once-only across threads and between the crash and fatal-error paths.
    if (state.sender_started.exchange(true)) return false;
    PreparedArguments& arguments = state.dump_written ? state.with_dump : state.without_dump;
    // With no program path nothing is spawned, yet the call still counts as the one start.
    if (!state.sender_program.empty()) SpawnDetached(state.sender_program.c_str(), arguments.pointers.data());
    return true;
}

void SetCrashAsFatalError(std::string logText, bool (*applies)()) {
    CrashState& state = State();
    state.fatal_text = std::move(logText);
    state.fatal_applies = applies;
}

void InstallCrashPath() {
    RefreshCrashSender();
    InstallCrashGuard(EndProcessAfterCrash);
}

void EndProcessAfterCrash(const CrashInfo& info) {
    // Memory that ran out where no native function's guard stood (a thread, the frame
    // loop, a library's callback) is still the fatal error, not a crash.
    if (info.signal == 0 && IsOutOfMemory(std::current_exception())) VELK_ERROR("%s", OutOfMemoryText().c_str());
    const CrashState& state = State();
    // An empty path when logging is off.
    const char* logPath = g_config.create_log ? state.log_path.c_str() : "";
    if (info.signal != 0 && state.fatal_applies && state.fatal_applies()) {
        AppendLogText(logPath, state.fatal_text.c_str());
        EndAsFatalError();
    }
    AppendCrashLogLine(logPath, info);
    // A second crash on a signal is handed back to the system; one from the terminate route just
    // exits.
    if (CreateExceptionReport(info, g_config.create_log, state.dump_path) == 0) {
        if (info.signal != 0) PassSignalToSystem(info.signal);
        std::_Exit(kExitCrash);
    }
    StartCrashSender();
    std::_Exit(kExitCrash);
}

void EndProcessAfterFatalError() {
    std::fflush(nullptr);
    // Rebuilt here, outside any signal handler, so the vectors pick up the current configuration
    // and dump path.
    RefreshCrashSender();
    EndAsFatalError();
}

void SetCrashSenderProgram(const std::string& path) {
    State().sender_override = path;
    // The override only reaches the prepared vectors through this rebuild.
    RefreshCrashSender();
}

void ResetCrashStateForTests() {
    CrashState& state = State();
    // Only the once-only flags are reset; paths and argument vectors stay as they were.
    state.report_once = true;
    state.dump_written = false;
    state.sender_started = false;
}
