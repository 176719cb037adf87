/*
 * Tests the crash and fatal-error path: the argument list built for the crash sender, and, in
 * child processes, the report file, the log line, the exit status and the arguments the sender
 * actually received, for segfaults, aborts, fatal errors, uncaught exceptions, nested crashes and
 * forked children. CrashPathTest makes a temporary folder with a "saved games" container and a
 * shell script as sender that writes its arguments, one per line, to a file it renames into place.
 * Arm runs inside each death-test child to configure and install the path; the parent then reads
 * the recorded arguments and the report.
 */
#include "core/crash.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "core/config.h"
#include "core/log.h"
#include "fixtures/temp_dir.h"
#include "platform/linux/crash_guard.h"
#include "storage/storage.h"

namespace {

using Arguments = std::vector<std::string>;

// The product code leads only when both the log and sending errors are on, otherwise "LOCAL"; the
// log path follows whenever the log is on, and the dump path only when the dump was also written.
// The paths hold a space yet stay one argument each.
TEST(CrashSender, ArgumentVectors) {
    const struct {
        bool createLog, sendErrors, dumpWritten;
        Arguments expected;
    } cases[] = {
        {false, true, true, {"LOCAL"}},
        {false, false, false, {"LOCAL"}},
        {true, false, true, {"LOCAL", "/w d/log.txt"}},
        {true, true, true, {"my game", "/w d/log.txt", "/w d/crash.dmp"}},
        {true, true, false, {"my game", "/w d/log.txt"}},
    };
    for (const auto& c : cases) {
        const CrashSenderInput input{c.createLog, c.sendErrors, c.dumpWritten, "my game", "/w d/log.txt", "/w d/crash.dmp"};
        EXPECT_EQ(CrashSenderArguments(input), c.expected) << c.createLog << c.sendErrors << c.dumpWritten;
    }
}

// The crash path in a child process, with a sender that records the arguments it got,
// one per line.
class CrashPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitConfigDefaults();
        dump = (dir / "saved games/crash.dmp").string();
        log = (dir / "saved games/log.txt").string();  // as the writable container names it
        recorded = dir / "sender.args";
        std::filesystem::create_directories(dir / "saved games");
        // The script writes a .tmp file and renames it, so SenderArguments never reads a list that
        // is half written.
        const auto sender = dir.Write("bugpost", "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"" +
                                                     recorded.string() + ".tmp\"\nmv \"" + recorded.string() +
                                                     ".tmp\" \"" + recorded.string() + "\"\n");
        // Owner read, write and execute: the sender must be runnable.
        std::filesystem::permissions(sender, std::filesystem::perms::owner_all);
    }
    void TearDown() override { InitConfigDefaults(); }

    // Runs in the child.
    void Arm(bool createLog, bool sendErrors) const {
        g_config.create_log = createLog;
        g_config.send_errors = sendErrors;
        g_config.product_code = "game code";
        // The child inherits the crash state of the test process, and a report is made once per
        // process, so the state is cleared first.
        ResetCrashStateForTests();
        InitStorage();
        AddDirectoryStorage((dir / "saved games").string(), true, false);
        SetCrashDumpPath(dump);
        SetCrashSenderProgram((dir / "bugpost").string());
        InstallCrashPath();
    }

    // The sender runs on after the crashed child is gone.
    std::string SenderArguments() const {
        // Waits up to 500 x 10 ms = 5 s, since the sender finishes after the child that started it
        // is gone.
        for (int i = 0; i < 500 && !std::filesystem::exists(recorded); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(recorded);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::string Dump() const {
        std::ifstream in(dump);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    TempDir dir;
    std::string dump, log;
    std::filesystem::path recorded;
};

#ifdef VELK_SANITIZED
// In a sanitized build the sanitizer reports the segfault itself and no report of ours is written.
TEST_F(CrashPathTest, SegfaultIsLeftToTheSanitizer) {
    EXPECT_DEATH(
        {
            Arm(true, true);
            std::raise(SIGSEGV);
        },
        "AddressSanitizer");
    EXPECT_FALSE(std::filesystem::exists(dump)) << "no crash report of ours";
}
#else
TEST_F(CrashPathTest, SegfaultWritesTheReportAndStartsTheSenderWithTheDump) {
    EXPECT_EXIT(
        {
            Arm(true, true);
            std::raise(SIGSEGV);
        },
        testing::ExitedWithCode(kExitCrash), "");
    // Product code, log and dump, in that order: both switches were on and a dump was written.
    EXPECT_EQ(SenderArguments(), "game code\n" + log + "\n" + dump + "\n");
    const std::string report = Dump();
    EXPECT_NE(report.find("reason: signal 11 (SEGV)"), std::string::npos) << report.substr(0, 200);
    EXPECT_NE(report.find("registers:\n  rip 0x"), std::string::npos);
    EXPECT_NE(report.find("backtrace:\n  #0 0x"), std::string::npos);
    EXPECT_NE(report.find("memory map:\n"), std::string::npos);
    EXPECT_NE(report.find("test_core +0x"), std::string::npos) << "frames name their module and offset";
}
#endif

TEST_F(CrashPathTest, WithoutCreateLogNoDumpAndTheSenderRunsLocal) {
    EXPECT_EXIT(
        {
            Arm(false, true);
            std::abort();
        },
        testing::ExitedWithCode(kExitCrash), "");
    // With the log off nothing names a log or dump, so "LOCAL" is the only argument.
    EXPECT_EQ(SenderArguments(), "LOCAL\n");
    EXPECT_FALSE(std::filesystem::exists(dump));
}

TEST_F(CrashPathTest, FatalErrorWithSendErrorsOffGivesLocalAndTheLog) {
    EXPECT_EXIT(
        {
            Arm(true, false);
            VELK_ERROR("boom");
        },
        testing::ExitedWithCode(kExitFatal), "ERROR AT crash_test.cpp");
    // Sending is off, so "LOCAL" replaces the product code, but the log path is still passed.
    EXPECT_EQ(SenderArguments(), "LOCAL\n" + log + "\n");
    EXPECT_NE(Dump().find("reason: fatal error"), std::string::npos);
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wterminate"
// An empty dump path writes no report, and the sender gets the code and the log but no dump.
TEST_F(CrashPathTest, FatalErrorBeforeTheDumpPathIsSetStillGivesTheSenderTheLog) {
    EXPECT_EXIT(
        {
            Arm(true, true);
            SetCrashDumpPath("");
            VELK_ERROR("script error in init.lua");
        },
        testing::ExitedWithCode(kExitFatal), "");
    EXPECT_EQ(SenderArguments(), "game code\n" + log + "\n");
    EXPECT_FALSE(std::filesystem::exists(dump));
}

TEST_F(CrashPathTest, UncaughtExceptionRunsTheCrashPath) {
    EXPECT_EXIT(
        {
            Arm(true, true);
            []() noexcept { throw std::runtime_error("nobody catches this"); }();
        },
        testing::ExitedWithCode(kExitCrash), "");
    EXPECT_NE(Dump().find("reason: terminate"), std::string::npos);
}
#pragma GCC diagnostic pop

// Calling CreateExceptionReport directly uses up the once-per-process report, so the SIGILL that
// follows is not handled again and kills the process.
TEST_F(CrashPathTest, ASecondCrashInsideTheFirstPassesOnToTheSystem) {
    EXPECT_EXIT(
        {
            Arm(true, true);
            CreateExceptionReport(CrashInfo{SIGSEGV, nullptr, nullptr, nullptr}, true, dump);
            std::raise(SIGILL);  // one the guard handles in every build
        },
        testing::KilledBySignal(SIGILL), "");
}

// Gives an empty string when the file is missing.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Start-up has no place for the report yet; the log still says what happened.
TEST_F(CrashPathTest, ACrashBeforeTheDumpPathIsSetStillLeavesALineInTheLog) {
    // The crash line goes both to standard error and into the log.
    EXPECT_EXIT(
        {
            Arm(true, true);
            SetCrashDumpPath("");
            std::abort();
        },
        testing::ExitedWithCode(kExitCrash), "CRASH: signal 6 \\(ABRT\\) at 0x");
    EXPECT_NE(ReadFile(log).find("CRASH: signal 6 (ABRT) at 0x"), std::string::npos) << ReadFile(log);
    EXPECT_FALSE(std::filesystem::exists(dump));
}

// Predicates for SetCrashAsFatalError: Always makes every crash count as the prepared fatal error,
// Never none.
bool Always() { return true; }
bool Never() { return false; }

// A crash whose cause is known (the display gone under a library) is that fatal error:
// its text as prepared, the fatal error's status and report, and no crash line.
TEST_F(CrashPathTest, ACrashWhoseCauseAppliesIsThatFatalError) {
    // The directories are dropped: "src/app/where.cpp" becomes "where.cpp".
    const std::string text = FatalErrorLogText("src/app/where.cpp", 12, "Lost the connection to the display :9");
    EXPECT_EQ(text, "\n----------\nERROR AT where.cpp, LINE 12:\nLost the connection to the display :9\n");
    EXPECT_EXIT(
        {
            Arm(true, true);
            SetCrashAsFatalError(text, Always);
            std::abort();
        },
        testing::ExitedWithCode(kExitFatal), "Lost the connection to the display :9");
    const std::string logged = ReadFile(log);
    EXPECT_NE(logged.find(text), std::string::npos) << logged;
    EXPECT_EQ(logged.find("CRASH:"), std::string::npos) << logged;
    EXPECT_NE(Dump().find("reason: fatal error\n"), std::string::npos);

    // With Never the abort stays a crash, with the crash status and the signal as the reason.
    EXPECT_EXIT(
        {
            Arm(true, true);
            SetCrashAsFatalError(text, Never);
            std::abort();
        },
        testing::ExitedWithCode(kExitCrash), "CRASH: signal 6");
    EXPECT_NE(Dump().find("reason: signal 6 (ABRT)"), std::string::npos);
}

// A child forked from the game (SDL's message box runs in one) is not the game: a crash
// there ends the child alone, with no report, no sender and no line in the log.
TEST_F(CrashPathTest, ACrashInAForkedChildEndsOnlyTheChild) {
    // The expected 134 can only come through WIFEXITED, so the crash path in the forked child must
    // end it with exit(128 + signal), not by the signal.
    EXPECT_EXIT(
        {
            Arm(true, true);
            const pid_t child = fork();
            if (child == 0) std::abort();
            int status = 0;
            waitpid(child, &status, 0);
            std::_Exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
        },
        testing::ExitedWithCode(128 + SIGABRT), "");
    EXPECT_EQ(ReadFile(log).find("CRASH:"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dump));
    EXPECT_FALSE(std::filesystem::exists(recorded));
}

// Reset so that no earlier report in this process counts.
TEST_F(CrashPathTest, ReportIsOncePerProcessAndSkippedWithoutCreateLog) {
    ResetCrashStateForTests();
    const CrashInfo info{0, nullptr, nullptr, "test"};
    // With the log off no file is written, yet 1 comes back.
    EXPECT_EQ(CreateExceptionReport(info, false, dump), 1);
    EXPECT_FALSE(std::filesystem::exists(dump));
    EXPECT_EQ(CreateExceptionReport(info, true, dump), 1);
    EXPECT_TRUE(std::filesystem::exists(dump));
    // The second report in one process returns 0; one without the log still returns 1.
    EXPECT_EQ(CreateExceptionReport(info, true, dump), 0);
    EXPECT_EQ(CreateExceptionReport(info, false, dump), 1);
    ResetCrashStateForTests();
    // A folder that does not exist makes the report unwritable, yet 1 still comes back.
    EXPECT_EQ(CreateExceptionReport(info, true, (dir / "missing/folder/crash.dmp").string()), 1)
        << "an unwritable report still runs the handler";
    ResetCrashStateForTests();
}

}  // namespace
