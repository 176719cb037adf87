// Storage through the real executable: saves into a writable folder that earlier, killed
// runs left temporary files in, a language shipped as a pack, and a home folder that
// can not be used.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fixtures/dead_pid.h"
#include "fixtures/pack_writer.h"
#include "fixtures/temp_dir.h"
#include "game_run.h"

namespace {

namespace fs = std::filesystem;

const fs::path kE2eDir = VELK_E2E_DIR;

std::vector<std::string> Entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(StorageGame, AFirstSaveRemovesOnlyTheSlotsTemporariesOfEndedRuns) {
    const TempDir copy;
    const auto options = fs::copy_options::recursive | fs::copy_options::overwrite_existing;
    fs::copy(kE2eDir / "common", copy.path(), options);
    fs::copy(kE2eDir / "games/stale_temporaries", copy.path(), options);
    const std::string dead = std::to_string(DeadPid());
    const std::string ofLiveWriter = ".slot.sav." + std::to_string(getpid()) + ".0.tmp";
    const std::string ofOtherFile = ".other.sav." + dead + ".0.tmp";
    for (const std::string& name : {".slot.sav." + dead + ".0.tmp", ".slot.sav." + dead + ".5.tmp", ofLiveWriter,
                                    ofOtherFile})
        copy.Write("user/saves/" + name, "partial");

    const GameExpectation expectation = ParseExpectation("log saved frame 30\nno-log ERROR");
    const GameResult result = RunGame(VELK_EXECUTABLE, copy.path(), expectation);
    ASSERT_EQ(result.exitStatus, 0) << DescribeGameResult(result);
    EXPECT_EQ(CheckLog(expectation, result.log), std::vector<std::string>{}) << DescribeGameResult(result);
    EXPECT_EQ(Entries(copy / "user/saves"), (std::vector<std::string>{ofOtherFile, ofLiveWriter, "slot.sav"}));
    EXPECT_EQ(ReadWholeFile(copy / "user/saves/slot.sav"), "frame 30");
}

// language.txt "ja", "lang/en/" and "lang_ja.pck" but no "lang/ja/": the Japanese strings
// come from the pack (the English folder once stood in for the missing folder, ahead of it).
TEST(StorageGame, ALanguagePackIsNotHiddenByTheEnglishFolder) {
    const TempDir copy;
    const auto options = fs::copy_options::recursive | fs::copy_options::overwrite_existing;
    fs::copy(kE2eDir / "common", copy.path(), options);
    fs::copy(kE2eDir / "language_pack", copy.path(), options);
    const std::string hello = "\xE3\x81\x93\xE3\x82\x93\xE3\x81\xAB\xE3\x81\xA1\xE3\x81\xAF";  // konnichiwa
    copy.Write("lang_ja.pck", BuildPack({{"strings.txt", "greeting = " + hello + "\n"}}));
    const GameExpectation expectation = ParseExpectation("log language ja: " + hello + "\nno-log ERROR");
    const GameResult result = RunGame(VELK_EXECUTABLE, copy.path(), expectation);
    ASSERT_EQ(result.exitStatus, 0) << DescribeGameResult(result);
    EXPECT_EQ(CheckLog(expectation, result.log), std::vector<std::string>{}) << DescribeGameResult(result);
}

// HOME unwritable (a file, where not even root can make a folder) or relative, as for a
// service account or a CI job: a portable game runs and saves; any other game ends with
// the fatal error naming the folder it tried, on standard error (there is no log yet).
struct HomeCase {
    const char* name;
    bool portable;
    bool relative;
};

void PrintTo(const HomeCase& c, std::ostream* out) { *out << c.name; }

class UnusableHome : public testing::TestWithParam<HomeCase> {};

TEST_P(UnusableHome, StopsOnlyAGameThatWritesUnderIt) {
    const TempDir copy;
    fs::copy(kE2eDir / "common", copy.path(), fs::copy_options::recursive);
    std::ofstream(copy / "config.cfg", std::ios::app) << "portable = " << (GetParam().portable ? "true" : "false") << "\n";
    copy.Write("data/init.lua", "function boot() file_save('saves/slot.sav', 'level 2') log('saved') end\n"
                                "function init() end\nfunction update() sys_exit() end\nfunction render() end\n");
    copy.Write("home_file", "not a folder");
    const std::string home = GetParam().relative ? "relative_home" : (copy / "home_file").string();
    GameExpectation expectation = ParseExpectation(GetParam().portable ? "log saved" : "exit 3");
    expectation.environment = {{"HOME", home}, {"XDG_DATA_HOME", ""}};
    const GameResult result = RunGame(VELK_EXECUTABLE, copy.path(), expectation);
    if (GetParam().portable) {
        ASSERT_EQ(result.exitStatus, 0) << DescribeGameResult(result);
        EXPECT_EQ(CheckLog(expectation, result.log), std::vector<std::string>{}) << DescribeGameResult(result);
        EXPECT_EQ(ReadWholeFile(copy / "user/saves/slot.sav"), "level 2");
        EXPECT_FALSE(fs::exists(copy / "relative_home"));
        return;
    }
    ASSERT_EQ(result.exitStatus, 3) << DescribeGameResult(result);
    const std::string named = GetParam().relative ? "\"relative_home/.local/share\" is not an absolute path"
                                                  : "the folder " + home + "/.local/share can not be made";
    EXPECT_NE(result.output.find("Storage: can't find the default place to write data: " + named), std::string::npos)
        << DescribeGameResult(result);
}

INSTANTIATE_TEST_SUITE_P(StorageGame, UnusableHome,
                         testing::Values(HomeCase{"PortableUnwritable", true, false},
                                         HomeCase{"PortableRelative", true, true},
                                         HomeCase{"InstalledUnwritable", false, false},
                                         HomeCase{"InstalledRelative", false, true}),
                         [](const testing::TestParamInfo<HomeCase>& info) { return info.param.name; });

}  // namespace
