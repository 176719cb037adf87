/*
 * Tests the reading of the start files, config.cfg, language.txt and version.txt, from the working
 * directory. A fixture moves into a fresh temporary directory, starts storage and resets g_config
 * before each test, and undoes all three afterwards, so one test's config cannot reach the next.
 * LoadConfig fills g_config from the file and keeps warnings for keys and values it reads past; a
 * missing or unparsable file exits with kExitFatal.
 */
#include "core/config.h"
#include "formats/start_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/crash.h"
#include "fixtures/data_directory.h"
#include "fixtures/temp_dir.h"
#include "storage/storage.h"

namespace {

// Runs each test in a fresh start directory with the defaults set.
class StartDirectory : public testing::Test {
protected:
    // previous_ is declared after dir_, so it is initialised before the body changes directory and
    // still holds the caller's directory.
    StartDirectory() : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir_.path());
        InitStorage();
        InitConfigDefaults();
    }
    // The body runs before the members are destroyed, so the working directory has left dir_
    // before dir_ goes away.
    ~StartDirectory() override {
        ShutdownStorage();
        std::filesystem::current_path(previous_);
        InitConfigDefaults();
    }

    // Writes config.cfg into the start directory, then reads it with LoadConfig.
    void LoadConfigText(const std::string& text) {
        dir_.Write("config.cfg", text);
        LoadConfig();
    }

    TempDir dir_;

private:
    std::filesystem::path previous_;
};

}  // namespace

TEST_F(StartDirectory, EmptyConfigKeepsEveryDefault) {
    LoadConfigText("");
    // The default writable directory joins the default author and product name with a slash.
    EXPECT_EQ(g_config, EngineConfig{});
    EXPECT_EQ(g_config.writable_directory, "Vaspen Games/Velk Engine");
}

// Unless writable_directory is given, it is built as author/name; a given value wins even when
// written before product_name, and a quoted name keeps its space.
TEST_F(StartDirectory, WritableDirectoryFollowsAuthorAndNameUnlessGiven) {
    struct Case {
        const char* text;
        const char* writable;
    };
    const Case cases[] = {
        {"product_name X", "Vaspen Games/X"},
        {"product_author Me", "Me/Velk Engine"},
        {"product_author Me product_name \"My Game\"", "Me/My Game"},
        {"writable_directory Saves product_name X", "Saves"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // LoadConfig only sets keys that are present, so the defaults are reset before each row.
        InitConfigDefaults();
        LoadConfigText(c.text);
        EXPECT_EQ(g_config.writable_directory, c.writable);
    }
}

// Every key is set away from its default; fps_limit "30abc" keeps its leading digits, 30.
TEST_F(StartDirectory, EveryKeyIsRead) {
    LoadConfigText(R"(
        dev_mode true  portable true  portable_directory p  product_author a  product_name n
        product_code c  writable_directory w  language_directory l  fps_limit 30abc
        icon_file i.png  icon_id 7  autoupdate true  create_log true  send_errors false
        confirm_exit true  ios_simulation true  true_text true  tex_force_power_of_2 false
        tex_force_dxt true  tex_16bit true  bit16 true  zbuffer true  vsync true  full_screen true
        width 640  height 480  window_width 800  window_height 600  opengl true  disable_audio true
    )");
    EngineConfig expected;
    expected.dev_mode = expected.portable = expected.autoupdate = expected.create_log = true;
    expected.confirm_exit = expected.ios_simulation = expected.true_text = expected.tex_force_dxt = true;
    expected.tex_16bit = expected.bit16 = expected.zbuffer = expected.vsync = expected.full_screen = true;
    expected.opengl = expected.disable_audio = true;
    expected.send_errors = expected.tex_force_power_of_2 = false;
    expected.portable_directory = "p";
    expected.product_author = "a";
    expected.product_name = "n";
    expected.product_code = "c";
    expected.writable_directory = "w";
    expected.language_directory = "l";
    expected.icon_file = "i.png";
    expected.fps_limit = 30;
    expected.icon_id = 7;
    expected.width = 640;
    expected.height = 480;
    expected.window_width = 800;
    expected.window_height = 600;
    EXPECT_EQ(g_config, expected);
}

// Only the exact text true counts as true: TRUE, 1, yes and True all read false, so only
// send_errors and opengl change here; the unknown key dxdiag changes nothing.
TEST_F(StartDirectory, OnlyTheExactTextTrueIsTrue) {
    LoadConfigText("dev_mode TRUE vsync 1 zbuffer yes send_errors True opengl true dxdiag true");
    EngineConfig expected;
    expected.send_errors = false;
    expected.opengl = true;
    EXPECT_EQ(g_config, expected);
}

// What the getters read past without a word: each is kept as a warning for the log.
TEST_F(StartDirectory, ValuesOfTheWrongFormAndUnknownKeysAreNoted) {
    struct Case {
        const char* text;
        std::vector<std::string> warnings;
    };
    // Equals signs and quoted values read without warnings, while an oversized number is clamped
    // to 2147483647 and named in the warning.
    const Case cases[] = {
        {"width = 1024 true_text = true vsync false fps_limit -30 product_name \"My Game\" dxdiag yes", {}},
        {"custom_data_sources [ a b ]", {}},
        {"width = 1024px", {"config.cfg: width = \"1024px\" is not a whole number: 1024 is used"}},
        {"height = tall", {"config.cfg: height = \"tall\" is not a whole number: 0 is used"}},
        {"icon_id 99999999999", {"config.cfg: icon_id = \"99999999999\" is not a whole number: 2147483647 is used"}},
        {"true_text = yes", {"config.cfg: true_text = \"yes\" is neither true nor false: false is used"}},
        {"dev_mode TRUE", {"config.cfg: dev_mode = \"TRUE\" is neither true nor false: false is used"}},
        // "#" is no comment: "narrow" takes "height" as its value, and 240 is lost.
        {"width = 320 # narrow\nheight = 240\n",
         {"config.cfg: unknown key \"narrow\" (its value \"height\"): a stray word shifts every later key and value "
          "by one"}},
        {"sound { volume 3 }", {"config.cfg: unknown key \"sound\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        InitConfigDefaults();
        LoadConfigText(c.text);
        EXPECT_EQ(ConfigWarnings(), c.warnings);
    }
}

// The list comes back sorted as text, so dir10 and dir11 come before dir2.
TEST_F(StartDirectory, CustomDataSourcesComeInKeyTextOrder) {
    std::string list = "custom_data_sources [";
    for (int i = 0; i < 12; ++i) list += " dir" + std::to_string(i);
    LoadConfigText(list + " ]");
    const std::vector<std::string> expected = {"dir0", "dir1", "dir10", "dir11", "dir2", "dir3",
                                               "dir4", "dir5", "dir6",  "dir7",  "dir8", "dir9"};
    EXPECT_EQ(g_config.custom_data_sources, expected);
}

TEST_F(StartDirectory, ConfigFileNamedOnTheCommandLine) {
    dir_.Write("other.cfg", "product_code other");
    // A config file set before LoadConfig is read in place of config.cfg.
    g_config.config_file = "other.cfg";
    LoadConfig();
    EXPECT_EQ(g_config.product_code, "other");
}

TEST_F(StartDirectory, MissingOrMalformedConfigIsFatal) {
    EXPECT_EXIT(LoadConfig(), testing::ExitedWithCode(kExitFatal), "Can't load config file \\(config.cfg\\)\\.");
    // Shown in the error box even though dev_mode, read after the error, is never set.
    EXPECT_EXIT(LoadConfigText("dev_mode true\ncreate_log true\na [ }"), testing::ExitedWithCode(kExitFatal),
                "\\[ERROR\\] ERROR AT vstore.cpp, LINE [0-9]+:\nError parsing <config.cfg>, line 3");
}

// The language code is trimmed of blanks and line ends; a missing or empty file returns false and
// leaves it unchanged, while blanks only load an empty code.
TEST_F(StartDirectory, LanguageFile) {
    struct Case {
        const char* name;
        const char* content;  // null: no file
        bool loaded;
        const char* language;
    };
    const Case cases[] = {
        {"missing", nullptr, false, "en"},
        {"empty", "", false, "en"},
        {"code and line end", "de\r\n", true, "de"},
        {"padded", " \t pl \n", true, "pl"},
        {"blanks only", "  \n\t", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(dir_ / "language.txt");
        if (c.content) dir_.Write("language.txt", c.content);
        std::string language = "en";
        EXPECT_EQ(LoadLanguageFile(language), c.loaded);
        EXPECT_EQ(language, c.language);
    }
}

// The first word is the number and the second the date, split on blanks and line ends; a word that
// is not a number gives 0, and missing or empty files return false and change nothing.
TEST_F(StartDirectory, VersionFile) {
    struct Case {
        const char* name;
        const char* content;  // null: no file
        bool loaded;
        unsigned int number;
        const char* date;
    };
    const Case cases[] = {
        {"missing", nullptr, false, 0, "0000-00-00"},
        {"empty", "", false, 0, "0000-00-00"},
        {"blanks only", " \n ", true, 0, "0000-00-00"},
        {"number only", "42", true, 42, "0000-00-00"},
        {"number and date", "42 2024-05-01", true, 42, "2024-05-01"},
        {"extra words, line ends", "\n 7\n\n2023-01-02 beta\n", true, 7, "2023-01-02"},
        {"not a number", "abc 2024-05-01", true, 0, "2024-05-01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(dir_ / "version.txt");
        if (c.content) dir_.Write("version.txt", c.content);
        unsigned int number = 0;
        std::string date = "0000-00-00";
        EXPECT_EQ(LoadVersionFile(number, date), c.loaded);
        EXPECT_EQ(number, c.number);
        EXPECT_EQ(date, c.date);
    }
}

// Files in a data directory are never found as start files: only the working directory's own files
// count.
TEST_F(StartDirectory, StartFilesNeverComeFromDataContainers) {
    const DataDirectory data;
    data.Write("config.cfg", "product_code from_data");
    data.Write("language.txt", "de");
    std::string language = "en";
    EXPECT_FALSE(LoadLanguageFile(language));
    EXPECT_EQ(language, "en");
    EXPECT_EXIT(LoadConfig(), testing::ExitedWithCode(kExitFatal), "Can't load config file");
    LoadConfigText("product_code from_start");
    EXPECT_EQ(g_config.product_code, "from_start");
}
