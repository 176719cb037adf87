/*
 * Tests the storage layer, which searches a stack of mounted containers: directories, zip
 * archives, pack archives and a writable user folder. There is also a separate start-directory
 * container for the start files. Lookups such as LoadFile, FileExists, SearchFiles and
 * OpenFileDirectly go through the mounts in order. Mounts made with the script flag are put in
 * front, and start-up mounts keep the order in which they were added. MountWritableStorage,
 * MountLanguageStorage and MountDataStorage build the start-up stack from g_config and the
 * environment. The fixture runs each test in a temporary game folder, set as the current
 * directory, with XDG_DATA_HOME pointing into the same temporary folder.
 */
#include "storage/storage.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/config.h"
#include "core/crash.h"
#include "core/log.h"
#include "fixtures/pack_writer.h"
#include "fixtures/temp_dir.h"
#include "fixtures/zip_writer.h"
#include "platform/linux/storage_linux.h"
#include "storage/storage_mounts.h"

namespace {

namespace fs = std::filesystem;

// A game folder as the current directory and a private user data folder.
class StorageTest : public testing::Test {
protected:
    void SetUp() override {
        // g_config is global and the tests change it, so it is reset before each test and again in
        // TearDown.
        InitConfigDefaults();
        previous = fs::current_path();
        fs::create_directories(game());
        // Relative mount names such as "data" resolve against the current directory, which here is
        // the game folder.
        fs::current_path(game());
        setenv("XDG_DATA_HOME", (dir / "xdg").c_str(), 1);
        // InitStorage runs after the current directory and XDG_DATA_HOME are set, because the
        // start directory comes from the current directory.
        InitStorage();
    }

    void TearDown() override {
        // Storage is shut down before the old directory is restored, so no container is left
        // pointing at the removed temporary tree.
        ShutdownStorage();
        fs::current_path(previous);
        InitConfigDefaults();
    }

    fs::path game() const { return dir / "game"; }
    void WriteGameFile(const std::string& name, const std::string& bytes) const { dir.Write("game/" + name, bytes); }

    static std::string Load(const std::string& name) {
        int32_t size = -1;
        // The last argument false makes a missing file return null. With true it is fatal, as the
        // missing-files test shows.
        const FileData data = LoadFile(name, &size, false);
        return data ? std::string(data.get(), static_cast<std::size_t>(size)) : "<null>";
    }

    TempDir dir;
    fs::path previous;
};

TEST_F(StorageTest, TheStartDirectoryServesOnlyTheStartFiles) {
    WriteGameFile("config.cfg", "[width] 800");
    EXPECT_EQ(GetStartDirectory(), game().string());
    const FileSystemContainer* start = GetStartDirectoryContainer();
    ASSERT_TRUE(start);
    EXPECT_TRUE(start->Exists("config.cfg"));
    // config.cfg is found through the start-directory container but not through the mounted
    // search, which has no mount at this point.
    EXPECT_FALSE(FileExists("config.cfg"));
    EXPECT_EQ(Load("config.cfg"), "<null>");
}

TEST_F(StorageTest, TheUserDataFolderComesFromXdgDataHomeOrHome) {
    // Looked for only when a writable folder goes under it.
    EXPECT_EQ(GetUserDataFolder(), "");
    EXPECT_FALSE(fs::exists(dir / "xdg"));
    // The writable folder's name is relative, so it goes under the user data folder. Only at this
    // point is that folder looked up and created.
    ASSERT_TRUE(AddWritableStorage("Vaspen Games/Game"));
    EXPECT_EQ(GetUserDataFolder(), (dir / "xdg").string());
    EXPECT_EQ(GetWritablePath("save.dat"), (dir / "xdg/Vaspen Games/Game/save.dat").string());

    const char* home = std::getenv("HOME");
    const std::string savedHome = home ? home : "";
    unsetenv("XDG_DATA_HOME");
    setenv("HOME", (dir / "home").c_str(), 1);
    // With XDG_DATA_HOME unset, the folder falls back to HOME/.local/share and is created.
    EXPECT_EQ(GetDefaultWriteFolder(), (dir / "home/.local/share").string());
    EXPECT_TRUE(fs::is_directory(dir / "home/.local/share"));
    setenv("HOME", savedHome.c_str(), 1);
}

// A service account or a CI job: HOME unwritable (here a file, which even root can not
// make a folder in) or relative. A portable game never looks at it; any other game is
// told which folder could not be made.
TEST_F(StorageTest, AnUnusableHomeStopsOnlyAGameThatWritesUnderIt) {
    dir.Write("home_file", "not a folder");
    const std::string file = (dir / "home_file").string();
    struct Case {
        std::string home;
        std::string fatal;
    };
    const Case cases[] = {
        {file, "default place to write data: the folder " + file + "/.local/share can not be made"},
        {"relative", "default place to write data: \"relative/.local/share\" is not an absolute path"},
        // Writable: the portable game still leaves it alone.
        {(dir / "home").string(), ""},
    };
    const char* home = std::getenv("HOME");
    const std::string savedHome = home ? home : "";
    unsetenv("XDG_DATA_HOME");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.home);
        setenv("HOME", c.home.c_str(), 1);
        // Storage is restarted for each case, so a folder worked out under the previous HOME is
        // not reused.
        ShutdownStorage();
        InitStorage();
        g_config.portable = true;
        ASSERT_TRUE(MountWritableStorage());
        // A portable game writes under the game folder's "user" folder and never creates anything
        // under HOME.
        EXPECT_EQ(GetWritablePath("x"), (game() / "user/x").string());
        EXPECT_FALSE(fs::exists(dir / "home"));
        // The writable-HOME case only checks the portable path, since a non-portable game would
        // not fail there.
        if (c.fatal.empty()) continue;
        g_config.portable = false;
        g_config.create_log = true;
        EXPECT_EXIT(MountWritableStorage(), testing::ExitedWithCode(kExitFatal), c.fatal);
        g_config.create_log = false;
    }
    setenv("HOME", savedHome.c_str(), 1);
}

TEST_F(StorageTest, ScriptMountsComeFirstAndStartUpMountsKeepTheirOrder) {
    for (const char* folder : {"data", "more", "mod", "mod2"}) WriteGameFile(std::string(folder) + "/x.txt", folder);
    WriteGameFile("more/only_more.txt", "more");
    ASSERT_TRUE(AddWritableStorage("w"));
    dir.Write("xdg/w/x.txt", "writable");
    ASSERT_TRUE(AddDirectoryStorage("data", false, false));
    ASSERT_TRUE(AddDirectoryStorage(game() / "more", false, false));
    // The writable folder is searched ahead of both directory mounts. The absolute path to "more"
    // mounts like the relative "data".
    EXPECT_EQ(Load("x.txt"), "writable");
    EXPECT_EQ(Load("only_more.txt"), "more");

    // With the last argument true, each new mount goes in front of all the earlier ones, so mod2
    // now hides mod.
    ASSERT_TRUE(AddDirectoryStorage("mod", false, true));
    EXPECT_EQ(Load("x.txt"), "mod");
    ASSERT_TRUE(AddDirectoryStorage("mod2", false, true));
    EXPECT_EQ(Load("x.txt"), "mod2");

    // A mount whose source is missing fails and leaves the search order as it was.
    EXPECT_FALSE(AddDirectoryStorage("missing", false, true));
    EXPECT_FALSE(AddZipStorage("missing.pak", ""));
    EXPECT_FALSE(AddPackStorage("missing.pck", "", true));
    EXPECT_EQ(Load("x.txt"), "mod2");
}

TEST_F(StorageTest, SearchFilesReportsANameHeldTwiceOnceWithTheFirstSize) {
    WriteGameFile("data/sounds/a.ogg", "1");
    WriteGameFile("data/sounds/b.ogg", "22");
    dir.Write("game/data.pck", BuildPack({{"sounds/a.ogg", "333"}, {"sounds/c.ogg", "4444"}}));
    ASSERT_TRUE(AddDirectoryStorage("data", false, false));
    ASSERT_TRUE(AddPackStorage("data.pck", "", false));
    FileInfoMap found;
    // a.ogg is in both the directory and the pack, but it counts once, with the directory's size
    // of 1 because that mount was added first. Together with b.ogg and c.ogg the count is 3.
    EXPECT_EQ(SearchFiles("sounds/*", found, true, false), 3);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found["a.ogg"].size, 1);
    EXPECT_EQ(found["c.ogg"].size, 4);
    FileInfo info;
    EXPECT_TRUE(FileExists("sounds/c.ogg", &info));
    EXPECT_EQ(info.size, 4);
    EXPECT_FALSE(FileExists("sounds/d.ogg", &info));
}

TEST_F(StorageTest, RequiredFilesAndDirectOpensAreFatalWhenMissing) {
    dir.Write("game/data.pck", BuildPack({{"music/theme.ogg", "ogg"}}));
    WriteGameFile("data/voice.ogg", "v");
    ASSERT_TRUE(AddDirectoryStorage("data", false, false));
    ASSERT_TRUE(AddPackStorage("data.pck", "", false));
    // OpenFileDirectly opens only files that lie loose on disk. voice.ogg opens, but theme.ogg in
    // the pack is fatal even though LoadFile finds it.
    EXPECT_TRUE(OpenFileDirectly("voice.ogg"));
    EXPECT_EQ(Load("music/theme.ogg"), "ogg");
    const auto fatal = [](auto call) {
        // create_log is set inside the death statement, so the fatal message reaches stderr in the
        // child process.
        g_config.create_log = true;
        call();
    };
    EXPECT_EXIT(fatal([] { OpenFileDirectly("music/theme.ogg"); }), testing::ExitedWithCode(kExitFatal),
                "Storage: OpenFileDirectly - file not found: music/theme.ogg");
    EXPECT_EXIT(fatal([] { LoadFile("nope.txt", nullptr, true); }), testing::ExitedWithCode(kExitFatal),
                "Storage: LoadFile - file not found: nope.txt");
}

TEST_F(StorageTest, TheLogGoesToTheWritableContainerAndItsFailuresAreIgnored) {
    // Before any writable folder is mounted, a writable path is the bare name and appending to the
    // log fails.
    EXPECT_EQ(GetWritablePath("crash.dmp"), "crash.dmp");
    EXPECT_FALSE(AppendToLogFile("early\n", 6));
    g_config.create_log = true;
    ASSERT_TRUE(AddWritableStorage("w"));
    testing::internal::CaptureStderr();
    LogPrintf("first %d", 1);
    LogPrintf("second");
    // The captured stderr is thrown away here. Only the log file's lines, which end in "\r\n", are
    // checked.
    testing::internal::GetCapturedStderr();
    const std::string log = dir.Read("xdg/w/log.txt");
    EXPECT_NE(log.find("first 1\r\nsecond\r\n"), std::string::npos);

    ResetLogFile();
    EXPECT_FALSE(fs::exists(dir / "xdg/w/log.txt"));
    // A folder where log.txt should be makes every append fail. LogPrintf still writes to stderr
    // and does not stop the run.
    fs::create_directories(dir / "xdg/w/log.txt");  // a log that can not be written
    EXPECT_FALSE(AppendToLogFile("lost\n", 5));
    testing::internal::CaptureStderr();
    LogPrintf("still running");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("still running"), std::string::npos);
}

// '*' and '?' in a name stand only for themselves in every kind of container, so that
// FileExists and LoadFile agree (a directory once found "?.txt" as a wildcard and then
// failed to open it); SearchFiles keeps its patterns.
TEST_F(StorageTest, NamesWithWildcardsAreNamesInEveryContainer) {
    const ZipFixtureEntries files = {{"a.txt", "a"}, {"what?.sav", "question"}, {"x*.txt", "star"}};
    enum Kind { kDirectory, kZip, kPack };
    for (const Kind kind : {kDirectory, kZip, kPack}) {
        ShutdownStorage();
        InitStorage();
        // The directory case uses its own folder, "c0". The zip and pack cases use archive files
        // instead.
        const std::string folder = "c" + std::to_string(kind);
        if (kind == kDirectory) {
            for (const auto& [name, bytes] : files) WriteGameFile(folder + "/" + name, bytes);
            ASSERT_TRUE(AddDirectoryStorage(folder, false, false));
        } else if (kind == kZip) {
            WriteZip((game() / "c.zip").string(), files, false);
            ASSERT_TRUE(AddZipStorage("c.zip", ""));
        } else {
            std::vector<PackFixtureEntry> entries;
            for (const auto& [name, bytes] : files) entries.push_back({name, bytes});
            dir.Write("game/c.pck", BuildPack(entries));
            ASSERT_TRUE(AddPackStorage("c.pck", "", false));
        }
        for (const char* name : {"?.txt", "*.txt", "what*.sav", "x?.txt", "*"}) {
            EXPECT_FALSE(FileExists(name)) << kind << " " << name;
            EXPECT_EQ(Load(name), "<null>") << kind << " " << name;
        }
        EXPECT_TRUE(FileExists("what?.sav")) << kind;
        EXPECT_EQ(Load("what?.sav"), "question") << kind;
        EXPECT_EQ(Load("x*.txt"), "star") << kind;
        FileInfoMap found;
        // As a search pattern, "*.txt" matches both a.txt and x*.txt, giving 2.
        EXPECT_EQ(SearchFiles("*.txt", found, true, false), 2) << kind;
    }
}

TEST_F(StorageTest, LookupsFromAnotherThreadSurviveMounts) {
    WriteGameFile("data/base.txt", "base");
    for (int i = 0; i < 40; ++i) WriteGameFile("mods/" + std::to_string(i) + "/m.txt", std::to_string(i));
    ASSERT_TRUE(AddDirectoryStorage("data", false, false));
    std::atomic<bool> done{false};
    std::atomic<int> misses{0};
    // The reader keeps searching and loading while the main thread mounts 40 directories in front
    // of data. Any lookup that misses base.txt during a mount counts as a miss.
    std::thread reader([&] {
        while (!done) {
            FileInfoMap found;
            SearchFiles("*.txt", found, true, false);
            if (!FileExists("base.txt") || Load("base.txt") != "base") ++misses;
        }
    });
    for (int i = 0; i < 40; ++i) AddDirectoryStorage("mods/" + std::to_string(i), false, true);
    done = true;
    reader.join();
    EXPECT_EQ(misses, 0);
    // Each mod folder has its own m.txt. The last one mounted is searched first, so "39" wins.
    EXPECT_EQ(Load("m.txt"), "39");
}

class StartUpMountTest : public StorageTest {
protected:
    // The writable mount must succeed before the language and data mounts are added.
    void MountAll() {
        ASSERT_TRUE(MountWritableStorage());
        MountLanguageStorage();
        MountDataStorage();
    }
};

TEST_F(StartUpMountTest, DataSourcesAreSearchedInTheirOrder) {
    g_config.language = "de";
    WriteGameFile("lang/en/strings.txt", "english");
    WriteGameFile("data/which.txt", "data");
    dir.Write("game/lang_en.pck", BuildPack({{"which.txt", "lang_en"}, {"lang.txt", "lang_en"}}));
    dir.Write("game/data.pck", BuildPack({{"which.txt", "data.pck"}, {"pck.txt", "data.pck"}}));
    WriteZip((game() / "data_3.pak").string(), {{"patch.txt", "data_3"}, {"pck.txt", "data_3"}});
    WriteZip((game() / "data_1.pak").string(), {{"patch.txt", "data_1"}, {"one.txt", "data_1"}});
    WriteEncryptedZip((game() / "data.pak").string(), {{"init.lua", "print('boot')"}, {"one.txt", "data"}},
                      kArchivePassword, false);
    MountAll();

    // Trace of the search order: the data folder is ahead of lang_en.pck, which is ahead of
    // data.pck. Then come the numbered paks, data_3 before data_1, and last the encrypted
    // data.pak. The language has no folder of its own, so the English folder provides strings.txt.
    EXPECT_EQ(Load("strings.txt"), "english");  // "de" is missing: the English directory instead
    EXPECT_EQ(Load("which.txt"), "data");
    EXPECT_EQ(Load("lang.txt"), "lang_en");
    EXPECT_EQ(Load("pck.txt"), "data.pck");
    EXPECT_EQ(Load("patch.txt"), "data_3");
    EXPECT_EQ(Load("one.txt"), "data_1");
    int32_t size = 0;
    // init.lua is read from the encrypted data.pak with the required flag set, so the archive must
    // open with kArchivePassword or the run would exit.
    const FileData boot = LoadFile("init.lua", &size, true);
    EXPECT_EQ(std::string(boot.get(), static_cast<std::size_t>(size)), "print('boot')");
    // With no portable setting, the writable folder is the engine's default folder under
    // XDG_DATA_HOME.
    EXPECT_EQ(GetWritablePath("x"), (dir / "xdg/Vaspen Games/Velk Engine/x").string());
}

// The English folder stands in only for a language with neither a folder nor a pack of
// its own: a Japanese pack beside "lang/en" is not hidden by it. Custom sources never
// mount the pack, so there the folder still stands in.
TEST_F(StartUpMountTest, TheEnglishFolderStandsInOnlyForALanguageWithoutFolderOrPack) {
    g_config.language = "ja";
    const struct {
        bool folder, pack, custom;
        const char* strings;  // where "strings.txt" comes from
    } cases[] = {
        {false, true, false, "ja pack"},
        {true, true, false, "ja folder"},
        {false, false, false, "en folder"},
        {false, true, true, "en folder"},
    };
    for (const auto& c : cases) {
        ShutdownStorage();
        // The language folders and the Japanese pack are deleted between cases, so one case's
        // files cannot answer for the next.
        fs::remove_all(game() / "lang");
        fs::remove(game() / "lang_ja.pck");
        WriteGameFile("lang/en/strings.txt", "en folder");
        WriteGameFile("lang/en/only_en.txt", "en folder");
        WriteGameFile("mine/a.txt", "mine");
        if (c.folder) WriteGameFile("lang/ja/strings.txt", "ja folder");
        if (c.pack) dir.Write("game/lang_ja.pck", BuildPack({{"strings.txt", "ja pack"}}));
        dir.Write("game/lang_en.pck", BuildPack({{"strings.txt", "en pack"}, {"en_pack.txt", "en pack"}}));
        g_config.custom_data_sources = c.custom ? std::vector<std::string>{"mine"} : std::vector<std::string>{};
        InitStorage();
        MountAll();
        const std::string where = std::string(c.strings) + (c.folder ? " with the folder" : "");
        EXPECT_EQ(Load("strings.txt"), c.strings) << where;
        // only_en.txt comes from the English folder, so it loads only in the cases where that
        // folder stands in.
        EXPECT_EQ(Load("only_en.txt"), std::string(c.strings) == "en folder" ? "en folder" : "<null>") << where;
        // The English pack is mounted only without custom sources and without a Japanese pack.
        EXPECT_EQ(Load("en_pack.txt"), !c.custom && !c.pack ? "en pack" : "<null>") << where;
    }
}

TEST_F(StartUpMountTest, CustomSourcesReplaceEveryOtherSource) {
    g_config.portable = true;
    g_config.custom_data_sources = {"mine"};
    WriteGameFile("mine/a.txt", "mine");
    WriteGameFile("data/b.txt", "data");
    dir.Write("game/data.pck", BuildPack({{"c.txt", "pack"}}));
    MountAll();
    EXPECT_EQ(Load("a.txt"), "mine");
    // With custom sources, neither the data folder nor data.pck is searched, only "mine".
    EXPECT_EQ(Load("b.txt"), "<null>");
    EXPECT_EQ(Load("c.txt"), "<null>");
    EXPECT_EQ(GetWritablePath("x"), (game() / "user/x").string());
    // Portable mode writes under the game folder and creates "user" there during mounting.
    EXPECT_TRUE(fs::is_directory(game() / "user"));
}

TEST_F(StartUpMountTest, GameDataInAnyCaseIsFound) {
    WriteGameFile("Data/Init.LUA", "print('mixed')");
    WriteGameFile("Data/Sounds/Click.OGG", "ogg");
    MountAll();
    EXPECT_EQ(Load("init.lua"), "print('mixed')");
    EXPECT_TRUE(OpenFileDirectly("sounds/click.ogg"));
    FileInfoMap found;
    EXPECT_EQ(SearchFiles("sounds/*.ogg", found, true, false), 1);
    // The search reports the name as it is spelled on disk, "Click.OGG", not in the case of the
    // pattern.
    EXPECT_EQ(found.count("Click.OGG"), 1u);
}

}  // namespace
