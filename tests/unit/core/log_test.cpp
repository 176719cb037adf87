/*
 * Tests the logger through what it prints on standard error and writes to log.txt: the line limit
 * and line ends, the create_log and dev_mode switches, source files named by their last part, the
 * script position and subject added after warnings, positions captured per thread, threads that
 * only log, fatal errors that end the process, and whole lines from two threads. LogTest turns the
 * log on and restores the defaults after; Echo captures standard error around one call.
 * LogFileTest adds a temporary folder as writable storage, so log.txt lands where File can read
 * it.
 */
#include "core/log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/config.h"
#include "core/crash.h"
#include "core/log_context.h"
#include "core/string_utils.h"
#include "fixtures/temp_dir.h"
#include "storage/storage.h"

namespace {

class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitConfigDefaults();
        g_config.create_log = true;
    }
    void TearDown() override { InitConfigDefaults(); }

    template <typename Call>
    static std::string Echo(Call call) {
        testing::internal::CaptureStderr();
        call();
        return testing::internal::GetCapturedStderr();
    }
};

TEST_F(LogTest, LineLimitsAndLineEnds) {
    const std::string long_text(2000, 'x');
    // 2000 characters are cut to 1020, and a newline is added after them.
    EXPECT_EQ(Echo([&] { LogPrintf("%s", long_text.c_str()); }), std::string(1020, 'x') + "\n");
    EXPECT_EQ(Echo([] { LogPrintf("done\n"); }), "done\n");
    EXPECT_EQ(Echo([] { LogPrintf("done"); }), "done\n");
    // An empty message prints nothing, not even a newline.
    EXPECT_EQ(Echo([] { LogPrintf("%s", ""); }), "");
    // The format is expanded first: "%d%%" with 50 prints "50%".
    EXPECT_EQ(Echo([] { LogPrintf("%d%%", 50); }), "50%\n");
}

TEST_F(LogTest, NothingAtAllWithoutCreateLog) {
    g_config.create_log = false;
    EXPECT_EQ(Echo([] { LogPrintf("hello"); }), "");
    EXPECT_EQ(Echo([] { VELK_WARNING("hello"); }), "");
}

// The file name only, as an error gives it: the directories are the build machine's.
TEST_F(LogTest, WarningNamesTheSourceFileAndLogsPercentSignsAsText) {
    // Both separators count, so "a\b.cpp" gives "b.cpp"; the message passed through %s is printed
    // as text, its % signs unexpanded.
    EXPECT_EQ(Echo([] { LogWarning("/home/builder/velk/src/a\\b.cpp", 12, "%s", "100% %d"); }),
              "WARNING AT b.cpp LINE 12:\n100% %d\n");
}

TEST_F(LogTest, WarningInDevModeAlsoShowsTheBox) {
    g_config.dev_mode = true;
    // In dev mode the same text is shown a second time, as a box that the output marks
    // "[WARNING]".
    EXPECT_EQ(Echo([] { LogWarning("w.cpp", 1, "careful"); }),
              "WARNING AT w.cpp LINE 1:\ncareful\n[WARNING] WARNING AT w.cpp LINE 1:\ncareful\n");
}

std::string FakeScriptPosition() { return "[string \"init.lua\"]:12"; }

// The subject here is a C string that names itself.
std::string DescribeLabel(const void* subject) { return static_cast<const char*>(subject); }

// The script line and the subject follow the message, once each, whatever its length.
TEST_F(LogTest, WarningsNameTheScriptLineAndTheSubjectAfterTheirText) {
    SetScriptPositionSource(FakeScriptPosition);
    const LogSubject label(DescribeLabel, "TextComponent 'title'");
    struct Case {
        std::string message;
        std::string expected;
    };
    const std::string position = "[string \"init.lua\"]:12";
    const std::string tail = "\nat " + position + "\nin TextComponent 'title'\n";
    // A trailing newline is dropped before the tail; the "at" line is left out only when the
    // message already holds the position followed by a line end, so ":123" still gets it.
    const Case cases[] = {
        {"careful", "WARNING AT w.cpp LINE 1:\ncareful" + tail},
        {"ends its line\n", "WARNING AT w.cpp LINE 1:\nends its line" + tail},
        {"named already at " + position + "\n", "WARNING AT w.cpp LINE 1:\nnamed already at " + position +
                                                    "\nin TextComponent 'title'\n"},
        {"another line: " + position + "3", "WARNING AT w.cpp LINE 1:\nanother line: " + position + "3" + tail},
    };
    for (const Case& c : cases) EXPECT_EQ(Echo([&] { LogWarning("w.cpp", 1, "%s", c.message.c_str()); }), c.expected);
    const std::string line = Echo([] { LogWarning("w.cpp", 1, "%s", std::string(2000, 'x').c_str()); });
    // The tail survives a message over the limit: the x's are cut and the whole line stays at 1021
    // bytes.
    EXPECT_EQ(line.size(), 1021u);
    EXPECT_TRUE(line.ends_with("xx" + tail)) << line;
    SetScriptPositionSource(nullptr);
}

// A request carried out on another thread names the line it was made from.
TEST_F(LogTest, ACapturedPositionStandsForTheSourceOnItsThreadOnly) {
    SetScriptPositionSource(FakeScriptPosition);
    std::string seen;
    std::thread([&] {
        const std::string made = "[string \"init.lua\"]:40";
        // For its lifetime the captured text replaces the source on this thread only.
        const CapturedScriptPosition captured(made);
        seen = CurrentScriptPosition();
    }).join();
    EXPECT_EQ(seen, "[string \"init.lua\"]:40");
    EXPECT_EQ(CurrentScriptPosition(), FakeScriptPosition());
    SetScriptPositionSource(nullptr);
    // With no source set, the position is empty.
    EXPECT_EQ(CurrentScriptPosition(), "");
}

// The sound thread's warnings: boxes belong to the main thread.
TEST_F(LogTest, AThreadThatLogsOnlyShowsNoBoxEvenInDevMode) {
    g_config.dev_mode = true;
    const auto warnFromThread = [] {
        std::thread([] {
            // Marks this thread as log only, so dev mode shows no box for its warnings.
            SetThreadLogOnly();
            LogWarning("w.cpp", 1, "careful");
        }).join();
    };
    EXPECT_EQ(Echo(warnFromThread), "WARNING AT w.cpp LINE 1:\ncareful\n");
}

TEST_F(LogTest, ErrorLogsTheFileNameAndEndsTheProcessWithAFailure) {
    // The anchors make this the whole of standard error: a divider, the base file name and the
    // message, nothing else.
    EXPECT_EXIT(LogError("./src/core\\sub/thing.cpp", 42, "bad %s", "100%s"), testing::ExitedWithCode(kExitFatal),
                "^\n----------\nERROR AT thing.cpp, LINE 42:\nbad 100%s\n$");
}

TEST_F(LogTest, ErrorWithoutCreateLogStillEndsTheProcessAndShowsTheBoxInDevMode) {
    g_config.create_log = false;
    g_config.dev_mode = true;
    // With the log off in dev mode, only the box text appears.
    EXPECT_EXIT(VELK_ERROR("Can't load config file (%s).", "config.cfg"), testing::ExitedWithCode(kExitFatal),
                "^\\[ERROR\\] ERROR AT log_test.cpp, LINE [0-9]+:\nCan't load config file \\(config.cfg\\).\n$");
}

TEST_F(LogTest, ErrorWithNeitherLogNorBoxStillSaysWhyOnStandardError) {
    g_config.create_log = false;
    g_config.dev_mode = false;
    // With both off the text still reaches standard error, without the box marker or the divider.
    EXPECT_EXIT(VELK_ERROR("Cannot create application's window"), testing::ExitedWithCode(kExitFatal),
                "^ERROR AT log_test.cpp, LINE [0-9]+:\nCannot create application's window\n$");
}

TEST_F(LogTest, ErrorTextIsCutAtTheLineLimit) {
    const std::string long_text(2000, 'y');
    EXPECT_EXIT(LogError("f.cpp", 1, "%s", long_text.c_str()), testing::ExitedWithCode(kExitFatal),
                "ERROR AT f.cpp, LINE 1:\ny{996}\n$");
}

// The log as it lands in "log.txt" of a writable container.
class LogFileTest : public LogTest {
protected:
    void SetUp() override {
        LogTest::SetUp();
        InitStorage();
        ASSERT_TRUE(AddDirectoryStorage(dir.path().string(), true, false));
        // Swallows standard error, so the echo of each line does not clutter the test output.
        testing::internal::CaptureStderr();
    }
    void TearDown() override {
        testing::internal::GetCapturedStderr();
        ShutdownStorage();
        LogTest::TearDown();
    }
    // Empty while no log.txt exists.
    std::string File() const { return std::filesystem::exists(dir / "log.txt") ? dir.Read("log.txt") : ""; }
    TempDir dir;
};

TEST_F(LogFileTest, LinesAreAppendedAndResetRemovesTheFile) {
    LogPrintf("one");
    LogPrintf("two\n");
    // Lines end in "\r\n", and a line without a newline gets one.
    EXPECT_THAT(File(), ::testing::EndsWith("one\r\ntwo\r\n")) << "text mode";
    ResetLogFile();
    EXPECT_FALSE(std::filesystem::exists(dir / "log.txt"));
    g_config.create_log = false;
    LogPrintf("three");
    // Reset also removes the file while the log is off, and "three" was never written.
    ResetLogFile();
    EXPECT_FALSE(std::filesystem::exists(dir / "log.txt"));
}

// 200 lines of 300 characters from each of two threads: 400 lines, each all one letter, mean no
// line was split or interleaved.
TEST_F(LogFileTest, LinesFromTwoThreadsStayWhole) {
    ResetLogFile();
    const auto writer = [](char c) {
        const std::string line(300, c);
        for (int i = 0; i < 200; ++i) LogPrintf("%s", line.c_str());
    };
    std::thread sound(writer, 's');
    writer('m');
    sound.join();
    const std::vector<std::string> lines = SplitString(File(), "\r\n");
    ASSERT_EQ(lines.size(), 400u);
    for (const std::string& line : lines)
        ASSERT_TRUE(line == std::string(300, 's') || line == std::string(300, 'm')) << line.substr(0, 40);
}

}  // namespace
