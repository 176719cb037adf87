// Every folder under games/ is one test: its files are laid over common/ (the start
// files every game needs) in a temporary copy, the engine runs there, and its
// "expect.txt" says what the exit status and "user/log.txt" must show.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "fixtures/image_fixtures.h"
#include "fixtures/temp_dir.h"
#include "fixtures/zip_writer.h"
#include "game_run.h"
#include "graphics/image_loader.h"
#include "storage/storage.h"

namespace {

namespace fs = std::filesystem;

const fs::path kE2eDir = VELK_E2E_DIR;

std::vector<std::string> GameNames() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(kE2eDir / "games"))
        if (entry.is_directory()) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string Describe(const GameResult& result) {
    std::string text = result.timedOut ? "timed out; " : "";
    text += result.exitStatus ? "exit status " + std::to_string(*result.exitStatus)
                              : "signal " + std::to_string(result.signal);
    return text + "\n--- log.txt ---\n" + result.log + "\n--- output ---\n" + result.output;
}

class Game : public testing::TestWithParam<std::string> {};

TEST_P(Game, RunsAsExpected) {
    const fs::path source = kE2eDir / "games" / GetParam();
    const GameExpectation expectation = ParseExpectation(ReadWholeFile(source / "expect.txt"));
    const TempDir copy;
    const auto options = fs::copy_options::recursive | fs::copy_options::overwrite_existing;
    fs::copy(kE2eDir / "common", copy.path(), options);
    fs::copy(source, copy.path(), options);

    const GameResult result = RunGame(VELK_EXECUTABLE, copy.path(), expectation);
    std::vector<std::string> faults = CheckLog(expectation, result.log);
    const bool statusOk = expectation.exitStatus ? result.exitStatus == expectation.exitStatus
                                                 : result.exitStatus && *result.exitStatus != 0;
    if (!statusOk) faults.insert(faults.begin(), "wrong exit status");
    std::string summary;
    for (const std::string& fault : faults) summary += fault + "\n";
    EXPECT_TRUE(faults.empty() && !result.timedOut) << summary << Describe(result);
}

INSTANTIATE_TEST_SUITE_P(E2e, Game, testing::ValuesIn(GameNames()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

// The example game that `make run` starts, as it stands (it never ends by itself).
TEST(Demo, BootsAndRunsFrames) {
    const TempDir copy;
    fs::copy(kE2eDir / "../../examples/demo", copy.path(), fs::copy_options::recursive);
    const GameExpectation expectation =
        ParseExpectation("terminate-when demo: 30 frames\nlog demo: boot\nlog demo: init\nlog demo: 30 frames\n"
                         "log demo: destroyed");
    const GameResult result = RunGame(VELK_EXECUTABLE, copy.path(), expectation);
    EXPECT_EQ(result.exitStatus, 0) << Describe(result);
    EXPECT_EQ(CheckLog(expectation, result.log), std::vector<std::string>{}) << Describe(result);
}

// Games whose scripts are not where a plain copy would put them.
class GameData : public testing::Test {
protected:
    void SetUp() override { fs::copy(kE2eDir / "common", copy_.path(), fs::copy_options::recursive); }
    GameResult Run(const GameExpectation& expectation) { return RunGame(VELK_EXECUTABLE, copy_.path(), expectation); }

    const std::string script_ = "function boot() log('booted from ' .. where) end\n"
                                "function init() end\nfunction update() sys_exit() end\nfunction render() end\n";
    TempDir copy_;
};

TEST_F(GameData, StartsFromAnEncryptedArchiveAlone) {
    WriteEncryptedZip((copy_ / "data.pak").string(), {{"init.lua", "where = 'pak'\n" + script_}}, kArchivePassword, false);
    const GameExpectation expectation = ParseExpectation("log booted from pak");
    const GameResult result = Run(expectation);
    EXPECT_EQ(result.exitStatus, 0) << Describe(result);
    EXPECT_EQ(CheckLog(expectation, result.log), std::vector<std::string>{}) << Describe(result);
}

TEST_F(GameData, FindsScriptsNamedInAnotherCase) {
    copy_.Write("Data/Init.LUA", "where = 'mixed case'\n" + script_);
    const GameExpectation expectation = ParseExpectation("log booted from mixed case");
    const GameResult result = Run(expectation);
    EXPECT_EQ(result.exitStatus, 0) << Describe(result);
    EXPECT_EQ(CheckLog(expectation, result.log), std::vector<std::string>{}) << Describe(result);
}

// A wrong password: the error names the entry, the archive and the cause.
TEST_F(GameData, AZipEntryThatCannotBeDecryptedIsNamedWithItsArchive) {
    copy_.Write("data/init.lua", "function boot() end\nfunction init() log('script: loading') "
                                 "file_load('gfx/snowball.png') end\nfunction update() end\nfunction render() end\n");
    WriteEncryptedZip((copy_ / "data.pak").string(), {{"gfx/snowball.png", "pixels"}}, "another game key", false);
    GameExpectation expectation = ParseExpectation("exit 3\nlog script: loading");
    expectation.logLines.push_back({"Storage:Zip: Can't open file gfx/snowball.png in " + (copy_ / "data.pak").string() +
                                        ": the entry could not be decrypted",
                                    false});
    const GameResult result = Run(expectation);
    EXPECT_EQ(result.exitStatus, 3) << Describe(result);
    EXPECT_EQ(CheckLog(expectation, result.log), std::vector<std::string>{}) << Describe(result);
}

// A game that lacks one of the functions every game defines is told which one, after the
// usual first line of a script error (its source position without directories).
struct MissingEntryPoint {
    const char* name;
    const char* context;
};

class GameWithout : public GameData, public testing::WithParamInterface<MissingEntryPoint> {};

TEST_P(GameWithout, IsToldWhichFunctionItLacks) {
    std::string script = "log('script: loaded')\n";
    for (const char* name : {"boot", "init", "update", "render"})
        if (std::string(name) != GetParam().name) script += "function " + std::string(name) + "() end\n";
    copy_.Write("data/init.lua", script);
    const GameExpectation expectation = ParseExpectation(
        std::string("exit 3\nlog script: loaded\nlog LUA ERROR [2 - Runtime error],  [C source]: ") + GetParam().context +
        " <lua_base.cpp:\nline the game defines no '" + GetParam().name + "' function\n");
    const GameResult result = Run(expectation);
    EXPECT_EQ(result.exitStatus, 3) << Describe(result);
    EXPECT_EQ(CheckLog(expectation, result.log), std::vector<std::string>{}) << Describe(result);
}

INSTANTIATE_TEST_SUITE_P(E2e, GameWithout,
                         testing::Values(MissingEntryPoint{"boot", "LuaBoot"}, MissingEntryPoint{"init", "LuaInit"},
                                         MissingEntryPoint{"update", "LuaUpdate"},
                                         MissingEntryPoint{"render", "LuaRender"}),
                         [](const testing::TestParamInfo<MissingEntryPoint>& info) { return info.param.name; });

// A game whose mistakes are warned about in dev_mode only: its folder laid over common/,
// run with dev_mode (the parameter) and without, until it logs its last line.
class WarningsGame : public testing::TestWithParam<bool> {
protected:
    void Lay(const char* folder) const {
        const auto options = fs::copy_options::recursive | fs::copy_options::overwrite_existing;
        fs::copy(kE2eDir / "common", copy_.path(), options);
        fs::copy(kE2eDir / folder, copy_.path(), options);
        // First, as a stray word shifts every pair after it.
        if (GetParam()) copy_.Write("config.cfg", "dev_mode = true\n" + ReadWholeFile(copy_ / "config.cfg"));
    }
    void Run(const std::string& lastLine) {
        const GameExpectation expectation = ParseExpectation("log " + lastLine);
        result_ = RunGame(VELK_EXECUTABLE, copy_.path(), expectation);
        ASSERT_EQ(result_.exitStatus, 0) << Describe(result_);
        EXPECT_EQ(CheckLog(expectation, result_.log), std::vector<std::string>{}) << Describe(result_);
    }
    // Each text is in the log once in dev_mode; in a release build as often as `release`.
    void ExpectEachOnceInDevMode(const std::vector<std::string>& texts, std::size_t release = 0) const {
        const std::size_t expected = GetParam() ? 1 : release;
        for (const std::string& text : texts) EXPECT_EQ(Count(text), expected) << text << "\n" << Describe(result_);
    }
    std::size_t Count(const std::string& text) const {
        std::size_t n = 0;
        for (std::size_t at = result_.log.find(text); at != std::string::npos; at = result_.log.find(text, at + 1)) ++n;
        return n;
    }

    TempDir copy_;
    GameResult result_;
};

// TrueText requests that draw nothing: a font name without a size and a text larger than
// the text cache, however often they are asked for.
class TrueTextWarnings : public WarningsGame {};

TEST_P(TrueTextWarnings, SaidOnceInDevModeOnly) {
    Lay("true_text_warnings");
    Run("warnings: 5 frames");
    ExpectEachOnceInDevMode({"the font \"ui\" has no size", "the font \"hud \" has no size", "the text \"AAAA",
                             "more than the text cache holds (1024 x "});
    EXPECT_EQ(Count("WARNING"), GetParam() ? 3u : 0u) << Describe(result_);
}

INSTANTIATE_TEST_SUITE_P(E2e, TrueTextWarnings, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "DevMode" : "Release"; });

// Mistakes that draw or do nothing, made every frame: key names the key tables do not
// know, a misspelt particle key, objects with mouse callbacks never given finalize_setup;
// and a configuration value of the wrong form and a stray word in it, which a release
// build logs as plain lines (`dev_mode = yes` would go unexplained otherwise). Each
// warning names what to fix.
class DevModeWarnings : public WarningsGame {};

TEST_P(DevModeWarnings, SaidOnceInDevModeOnly) {
    Lay("dev_mode_warnings");
    copy_.Write("data/dot.png", EncodeImage(FixtureFormat::Png, 2, 2, 4, std::vector<uint8_t>(16, 0xFF)));
    Run("warnings: 5 frames, pressed false");
    const std::vector<std::string> configuration = {
        "config.cfg: true_text = \"yes\" is neither true nor false: false is used",
        "config.cfg: width = \"320px\" is not a whole number: 320 is used",
        "config.cfg: unknown key \"narrow\" (its value \"vsync\"): a stray word shifts every later key",
    };
    ExpectEachOnceInDevMode(configuration, 1);
    const std::vector<std::string> warnings = {
        "No key is named \"pgup\": it never reads as pressed (key names are lower case, as \"pageup\"",
        "No key is named \"PgDn\"",
        "Particle file fx/sparks.txt: unknown key \"brust\" is ignored",
        "GameObject \"button\" is drawn with on_mouse_in, on_left_click but was never given finalize_setup",
    };
    ExpectEachOnceInDevMode(warnings);
    EXPECT_EQ(Count("WARNING"), GetParam() ? configuration.size() + warnings.size() : 0u) << Describe(result_);
}

INSTANTIATE_TEST_SUITE_P(E2e, DevModeWarnings, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "DevMode" : "Release"; });

// Script mistakes that change nothing in what a release build says, each named with the
// script line it came from: setup keys no class reads, a sprite past its image's edge,
// mouse callbacks that can never fire (named with the line that set the object up, not
// the draw's), and method arguments read as nothing. What converts ('12') is no mistake.
class ScriptMistakes : public WarningsGame {};

TEST_P(ScriptMistakes, SaidOnceInDevModeOnlyWithTheirLine) {
    Lay("script_mistakes");
    copy_.Write("data/sheet.png", EncodeImage(FixtureFormat::Png, 8, 8, 4, std::vector<uint8_t>(256, 0xFF)));
    copy_.Write("data/sheet.txt", "inside 0 0 8 8 4 4\noutside 4 4 8 8 0 0\nleft -1 0 2 2 0 0\n");
    Run("mistakes: 3 frames");
    EXPECT_EQ(Count("mistakes: scale_x 12, x 0"), 1u) << Describe(result_);
    // The log's lines end with CR LF; a warning's last line names the script line.
    const auto at = [](int line) { return "\r\nat [string \"init.lua\"]:" + std::to_string(line); };
    const std::vector<std::string> warnings = {
        "GameObject setup: unknown key \"scael\" is ignored (a misspelt key reads as absent)" + at(15),
        "BitmapComponent setup: unknown key \"alhpa\" is ignored (a misspelt key reads as absent)" + at(19),
        "Sprite sheet sheet.txt: sprite \"outside\" (4 4 8 8) lies outside its image of 8 x 8 pixels" + at(19),
        "Sprite sheet sheet.txt: sprite \"left\" (-1 0 2 2) lies outside its image of 8 x 8 pixels" + at(19),
        "GameObject \"hero\" is drawn with on_mouse_in but was never given finalize_setup, so none of them fires" + at(15),
        "GameObject \"hero\" has on_left_click but its BoxShapeComponent was never sized by prepare_components, so it "
        "is never hit and none of them fires" +
            at(15),
        "Interpolated value \"abc\": \"abc\" is neither a key frame (time=value) nor an option before the first key "
        "frame (loop, ping, cosine, accelerate, decelerate): it is ignored" +
            at(25),
        "2 arguments given where 1 are read: the rest are ignored" + at(26),
        "Argument 1 is table, not a number nor key frames: it is ignored" + at(27),
        "Interpolated value \"0=0 1=10 cosine loop\": \"loop\" is neither",
        "setup key \"y\" is a table, not a number nor key frames: it is ignored" + at(29),
        "Argument 1 is string \"wide\", not a number: it is ignored" + at(33),
    };
    ExpectEachOnceInDevMode(warnings);
    EXPECT_EQ(Count("WARNING"), GetParam() ? warnings.size() : 0u) << Describe(result_);
}

INSTANTIATE_TEST_SUITE_P(E2e, ScriptMistakes, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "DevMode" : "Release"; });

// A scene drawn through the graphics API and the bitmap components, saved by the script's
// own screenshot and read back here.
class ScreenshotGame : public testing::Test {
protected:
    // An opaque image of equal cells side by side, one colour (0xRRGGBB) each.
    void WriteImage(const std::string& name, int width, int height, const std::vector<uint32_t>& cellColours) const {
        const int cell = width / static_cast<int>(cellColours.size());
        std::vector<uint8_t> pixels;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const uint32_t c = cellColours[static_cast<std::size_t>(x / cell)];
                pixels.insert(pixels.end(), {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8),
                                             static_cast<uint8_t>(c), 0xFF});
            }
        copy_.Write("data/" + name, EncodeImage(FixtureFormat::Png, width, height, 4, pixels));
    }
    // 0xRRGGBB of a pixel of the saved picture.
    uint32_t At(int x, int y) const {
        if (x < 0 || y < 0 || x >= shot_.width || y >= shot_.height) return 0xDEADBEEFu;
        const uint32_t rgba = shot_.pixels[static_cast<std::size_t>(y) * shot_.width + x];  // bytes R, G, B, A
        return (rgba & 0xFFu) << 16 | (rgba & 0xFF00u) | (rgba >> 16 & 0xFFu);
    }

    TempDir copy_;
    DecodedImage shot_;
};

TEST_F(ScreenshotGame, PixelsOfTheSceneSavedByTheScript) {
    const auto options = fs::copy_options::recursive | fs::copy_options::overwrite_existing;
    fs::copy(kE2eDir / "common", copy_.path(), options);
    fs::copy(kE2eDir / "screenshot", copy_.path(), options);
    WriteImage("hero.png", 16, 16, {0xFFFF00});
    WriteImage("strip.png", 16, 8, {0x0000FF, 0xFF00FF});
    copy_.Write("data/strip.txt", "f1 0 0 8 8 4 4\nf2 8 0 8 8 4 4\n");
    const GameExpectation expectation = ParseExpectation("log gfx: screenshot taken");
    const GameResult result = RunGame(VELK_EXECUTABLE, copy_.path(), expectation);
    ASSERT_EQ(result.exitStatus, 0) << Describe(result);
    const std::string bytes = ReadWholeFile(copy_ / "user/shot.bmp");
    ASSERT_NE(TryDecodeImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), shot_), 0)
        << Describe(result);
    ASSERT_EQ(shot_.width, 320);
    ASSERT_EQ(shot_.height, 240);
    EXPECT_EQ(At(5, 5), 0x000040u) << "background box";
    EXPECT_EQ(At(60, 60), 0xFFFFFFu) << "the canvas drawn into, then drawn";
    EXPECT_EQ(At(46, 46), 0x00FF00u);
    EXPECT_EQ(At(60, 160), 0xFF0000u) << "half size, tinted";
    EXPECT_EQ(At(50, 150), 0x000040u);
    EXPECT_EQ(At(200, 60), 0xFFFF00u) << "bitmap component";
    EXPECT_EQ(At(209, 60), 0x000040u);
    EXPECT_EQ(At(260, 60), 0x0000FFu) << "the animation's first frame";
    EXPECT_EQ(At(263, 63), 0xFFFF00u) << "a grid drawn after the animation covers it";
    EXPECT_EQ(At(275, 75), 0xFFFF00u);
    EXPECT_EQ(At(194, 154), 0xFFFF00u) << "animated grid";
    EXPECT_EQ(At(200, 170), 0x000040u);
}

// Debug-font text drawn by the script before and after the window is re-created, with
// TrueText off and on, in dev_mode: it still draws, and no texture is left unreleased.
class SimpleTextGame : public ScreenshotGame, public testing::WithParamInterface<bool> {};

TEST_P(SimpleTextGame, DrawsAcrossARecreationAndReleasesItsTexture) {
    const auto options = fs::copy_options::recursive | fs::copy_options::overwrite_existing;
    fs::copy(kE2eDir / "common", copy_.path(), options);
    fs::copy(kE2eDir / "simple_text", copy_.path(), options);
    if (GetParam()) {
        std::ofstream(copy_ / "config.cfg", std::ios::app) << "true_text = true\n";
    }
    const GameExpectation expectation = ParseExpectation(
        "log text: init\nlog Toggling full screen\nlog text: screenshot taken\nno-log Texture is not released\n"
        "no-log WARNING");
    const GameResult result = RunGame(VELK_EXECUTABLE, copy_.path(), expectation);
    ASSERT_EQ(result.exitStatus, 0) << Describe(result);
    EXPECT_EQ(CheckLog(expectation, result.log), std::vector<std::string>{}) << Describe(result);
    EXPECT_EQ(result.output.find("not released properly"), std::string::npos) << Describe(result);
    const std::string bytes = ReadWholeFile(copy_ / "user/shot.bmp");
    ASSERT_NE(TryDecodeImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), shot_), 0)
        << Describe(result);
    // Window pixels: four capitals from x 10 on the row about y 20, one more after 2100
    // characters of no width at y 50.
    const auto inkIn = [&](int left, int top, int right, int bottom) {
        int ink = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) ink += At(x, y) != 0 && At(x, y) != 0xDEADBEEFu;
        return ink;
    };
    EXPECT_GT(inkIn(10, 16, 42, 32), 40) << "HHHH";
    EXPECT_GT(inkIn(10, 46, 18, 62), 10) << "the capital in the second chunk";
    EXPECT_EQ(inkIn(42, 16, 100, 32), 0);
    EXPECT_EQ(inkIn(18, 46, 100, 62), 0);
}

INSTANTIATE_TEST_SUITE_P(TrueText, SimpleTextGame, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "On" : "Off"; });

TEST(Expectation, ReadsEveryDirective) {
    const GameExpectation e = ParseExpectation(
        "# comment\n\nexit nonzero\nlog first line  \nline  second\nno-log never\ntime-limit 5\nterminate-after 1.5\n"
        "terminate-when  frame 3\nenv A_B=c=d\nenv EMPTY=\n");
    EXPECT_FALSE(e.exitStatus);
    EXPECT_EQ(e.logLines, (std::vector<GameExpectation::LogLine>{{"first line  ", false}, {"second", true}}));
    EXPECT_EQ(e.absentLines, std::vector<std::string>{"never"});
    EXPECT_EQ(e.timeLimit, 5);
    EXPECT_EQ(e.terminateAfter, 1.5);
    EXPECT_EQ(e.terminateWhen, "frame 3");
    EXPECT_EQ(e.environment, (std::vector<std::pair<std::string, std::string>>{{"A_B", "c=d"}, {"EMPTY", ""}}));
    EXPECT_EQ(ParseExpectation("exit 3").exitStatus, 3);
    EXPECT_THROW(ParseExpectation("exits 0"), std::runtime_error);
    EXPECT_THROW(ParseExpectation("exit maybe"), std::runtime_error);
    EXPECT_THROW(ParseExpectation("time-limit -1"), std::runtime_error);
    EXPECT_THROW(ParseExpectation("env NOVALUE"), std::runtime_error);
    EXPECT_THROW(ParseExpectation("env =x"), std::runtime_error);
}

TEST(Expectation, LogLinesMatchInOrderOnePerLine) {
    GameExpectation e;
    e.logLines = {{"b", false}, {"a", false}};
    e.absentLines = {"z"};
    EXPECT_EQ(CheckLog(e, "a\nb\na\n"), std::vector<std::string>{});
    EXPECT_EQ(CheckLog(e, "a\nb\n"), std::vector<std::string>{"missing (in order): a"});
    EXPECT_EQ(CheckLog(e, "b a z"), (std::vector<std::string>{"missing (in order): a", "present: z"}));
    e.logLines = {{"42", true}};
    EXPECT_EQ(CheckLog(e, "x42\n"), std::vector<std::string>{"missing (in order): 42"});
    EXPECT_EQ(CheckLog(e, "x42\r\n42\r\n"), std::vector<std::string>{});
}

}  // namespace
