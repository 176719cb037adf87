/*
 * Tests FileSystemContainer, which serves the files under one root folder on disk. Init fixes the
 * root with its on-disk case, and every later name is resolved against it one component at a time,
 * case-blind, with an exact spelling preferred. LoadFile, Stat, List and QueryFileDescription read
 * through that lookup. Save, OpenFile, CreateDirectory, RemoveDirectory, DeleteFiles and Rename
 * write through it, and all of them refuse names that leave the root. Save replaces a file only
 * after the whole write succeeds, and its first call also clears stale temporary files. The
 * fixture gives each test a fresh temporary root, and Load and Entries read results back.
 */
#include "storage/file_system_container.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <vector>

#include <filesystem>
#include <string>

#include "core/config.h"
#include "core/crash.h"
#include "fixtures/dead_pid.h"
#include "fixtures/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Exactly size bytes are copied, so zero bytes inside the data are kept and the zero byte LoadFile
// adds at the end is left out.
std::string Text(const FileData& data, int32_t size) { return std::string(data.get(), static_cast<std::size_t>(size)); }

// The names are sorted so that comparisons do not depend on the order in which the directory is
// read.
std::vector<std::string> Entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The file-size limit makes writes fail as a full disk would (EFBIG instead of ENOSPC).
// It holds for every file, the death test's captured output included: keep it above that.
void LimitFileSize(rlim_t bytes) {
    // SIGXFSZ is ignored so that going over the limit makes the write fail with an error instead
    // of the signal killing the process. Both the soft and the hard limit are set to bytes.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, bytes};
    setrlimit(RLIMIT_FSIZE, &limit);
}

class FileSystemContainerTest : public testing::Test {
protected:
    // Each test gets a new container on its own temporary root. The folder already exists, so Init
    // is called without creating.
    void SetUp() override { ASSERT_TRUE(container.Init(dir.path().string(), false)); }

    std::string Load(const std::string& name) {
        int32_t size = -1;
        const FileData data = container.LoadFile(name, &size);
        // A missing or unreadable file gives "<null>". This differs from the empty string a
        // zero-length result gives, as in the header-only file below.
        return data ? Text(data, size) : "<null>";
    }

    TempDir dir;
    FileSystemContainer container;
};

TEST(FileSystemContainerInit, NeedsAnExistingDirectoryUnlessCreating) {
    const TempDir dir;
    dir.Write("file", "x");
    FileSystemContainer container;
    // Init fails for a path that does not exist or that is a file. With creating on, it makes
    // every missing folder, and Root ends in a single slash even when the argument already had
    // one.
    EXPECT_FALSE(container.Init((dir / "missing").string(), false));
    EXPECT_FALSE(container.Init((dir / "file").string(), false));
    ASSERT_TRUE(container.Init((dir / "made/deep").string() + "/", true));
    EXPECT_EQ(container.Root(), (dir / "made/deep").string() + "/");
    EXPECT_TRUE(fs::is_directory(dir / "made/deep"));
}

TEST(FileSystemContainerInit, TheRootTakesTheCaseOnDisk) {
    const TempDir dir;
    fs::create_directories(dir / "Data");
    FileSystemContainer container;
    ASSERT_TRUE(container.Init((dir / "DATA").string(), false));
    // The requested "DATA" matches the folder "Data" case-blind, and Root stores the spelling on
    // disk.
    EXPECT_EQ(container.Root(), (dir / "Data").string() + "/");
}

// Only data that begins with the two bytes written to header.bin is unscrambled. A single first
// byte, or a second byte that differs, leaves the file as it was. The header on its own
// unscrambles to an empty result.
TEST_F(FileSystemContainerTest, LoadFileUnscramblesOnlyDataWithTheHeader) {
    dir.Write("plain.txt", "plain");
    dir.Write("scrambled.bin", std::string("\x00\x0F\x03\x51\x1A\x54\x01", 7));
    dir.Write("one.bin", std::string("\x00", 1));
    dir.Write("header.bin", std::string("\x00\x0F", 2));
    dir.Write("almost.bin", std::string("\x00\x0E\x01", 3));
    fs::create_directories(dir / "folder");

    EXPECT_EQ(Load("plain.txt"), "plain");
    EXPECT_EQ(Load("scrambled.bin"), "hello");
    EXPECT_EQ(Load("one.bin"), std::string("\x00", 1));
    EXPECT_EQ(Load("header.bin"), "");
    EXPECT_EQ(Load("almost.bin"), std::string("\x00\x0E\x01", 3));
    EXPECT_EQ(Load("folder"), "<null>");
    EXPECT_EQ(Load("missing.txt"), "<null>");
    FileInfo info;
    // A folder can be looked up but not loaded. Stat finds it and reports its size as -1.
    EXPECT_TRUE(container.Stat("folder", info));
    EXPECT_EQ(info.size, -1);
    EXPECT_FALSE(container.Stat("folder/", info));  // as in archives: "dir/" names no file
    EXPECT_FALSE(container.Stat("", info));
}

TEST_F(FileSystemContainerTest, LoadedDataEndWithAZeroByte) {
    dir.Write("text.txt", "abc");
    int32_t size = 0;
    const FileData data = container.LoadFile("text.txt", &size);
    ASSERT_TRUE(data);
    EXPECT_EQ(size, 3);
    // A zero byte is written after the size bytes, so data[3] can be read for a 3-byte file and
    // the data can be used as a C string.
    EXPECT_EQ(data[3], '\0');
}

TEST_F(FileSystemContainerTest, NamesInAnotherCaseAreFoundComponentByComponent) {
    dir.Write("Data/Sounds/Init.LUA", "boot");
    FileInfo info;
    EXPECT_TRUE(container.Stat("data/sounds/init.lua", info));
    EXPECT_EQ(info.size, 4);
    EXPECT_EQ(Load("DATA/sounds/INIT.lua"), "boot");
    // Backslashes work as separators. A component that matches no entry in any case ("sound"
    // against "Sounds") makes the lookup fail.
    EXPECT_EQ(Load("data\\Sounds\\init.lua"), "boot");
    EXPECT_EQ(Load("data/sound/init.lua"), "<null>");
    EXPECT_TRUE(container.OpenFile("data/SOUNDS/init.lua", false));
}

TEST_F(FileSystemContainerTest, AnExactNameWinsOverOtherCases) {
    dir.Write("a.txt", "lower");
    dir.Write("A.TXT", "upper");
    EXPECT_EQ(Load("a.txt"), "lower");
    EXPECT_EQ(Load("A.TXT"), "upper");
    // With no exact match, the candidates are compared byte by byte. "A.TXT" sorts before "a.txt"
    // because capitals come first, so "a.TXT" gets the upper-case file.
    EXPECT_EQ(Load("a.TXT"), "upper");  // no exact match: the smallest name of the same letters
}

TEST_F(FileSystemContainerTest, FilesAddedAfterALookupAreFound) {
    dir.Write("Levels/One.txt", "1");
    EXPECT_EQ(Load("levels/one.txt"), "1");
    EXPECT_EQ(Load("levels/two.txt"), "<null>");
    dir.Write("Levels/Two.txt", "2");
    // A failed lookup is not remembered: the file written after the miss is found on the next
    // call.
    EXPECT_EQ(Load("levels/two.txt"), "2");
}

TEST_F(FileSystemContainerTest, ListFollowsTheDirectorySearchRules) {
    dir.Write("Sub/readme", "12");
    dir.Write("Sub/a.ogg", "123");
    fs::create_directories(dir / "Sub/inner");
    FileInfoMap all;
    // "*.*" also matches the extensionless readme. With the last argument true, the folder inner
    // is listed too, with size -1, for a count of 3.
    EXPECT_EQ(container.List("sub/*.*", all, true, true), 3);
    EXPECT_EQ(all["readme"].size, 2);
    EXPECT_EQ(all["a.ogg"].size, 3);
    EXPECT_EQ(all["inner"].size, -1);

    FileInfoMap filesOnly;
    // With folders left out, "*" finds only the two files.
    EXPECT_EQ(container.List("Sub/*", filesOnly, true, false), 2);
    FileInfo first;
    EXPECT_FALSE(container.Stat("sub/*.OGG", first)) << "a name, not a search";

    FileInfoMap known{{"a.ogg", FileInfo{99}}};
    // a.ogg is already in the map: it keeps size 99 and is not counted, so the count is the number
    // of names that were added.
    EXPECT_EQ(container.List("Sub/*.OGG", known, true, false), 0);
    EXPECT_EQ(known["a.ogg"].size, 99);
}

TEST_F(FileSystemContainerTest, SaveCreatesFoldersAndScramblesOnRequest) {
    // The Save flags are used here in the order overwrite, binary, scramble. The path's missing
    // folders are created. With scrambling on, the file on disk holds the same bytes as
    // scrambled.bin above and loads back as plain text.
    ASSERT_TRUE(container.Save("a/b/c.txt", "hello", 5, true, true, true));
    EXPECT_EQ(dir.Read("a/b/c.txt"), std::string("\x00\x0F\x03\x51\x1A\x54\x01", 7));
    EXPECT_EQ(Load("a/b/c.txt"), "hello");

    ASSERT_TRUE(container.Save("a/b/c.txt", "new", 3, true, true, false));
    EXPECT_EQ(dir.Read("a/b/c.txt"), "new");
}

TEST_F(FileSystemContainerTest, TextAppendsKeepEarlierLinesAndEndThemWithCarriageReturns) {
    // Overwrite off appends to the file. Binary off turns each "\n" into "\r\n".
    ASSERT_TRUE(container.Save("log.txt", "one\n", 4, false, false, false));
    ASSERT_TRUE(container.Save("log.txt", "two\n", 4, false, false, false));
    EXPECT_EQ(dir.Read("log.txt"), "one\r\ntwo\r\n");
    // With binary on, the appended "\n" is written as it is.
    ASSERT_TRUE(container.Save("log.txt", "\n", 1, false, true, false));
    EXPECT_EQ(dir.Read("log.txt"), "one\r\ntwo\r\n\n");
}

TEST_F(FileSystemContainerTest, SaveToANameThatCanNotBeOpenedIsFatal) {
    fs::create_directories(dir / "taken");
    EXPECT_EXIT(
        {
            g_config.create_log = true;
            container.Save("taken", "x", 1, true, true, false);
        },
        testing::ExitedWithCode(kExitFatal),
                "Storage:File: Save - can't open .*taken");
    EXPECT_TRUE(fs::is_directory(dir / "taken"));
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"taken"}) << "no temporary file is left";
}

TEST_F(FileSystemContainerTest, SaveThatFailsHalfWayKeepsThePreviousContent) {
    const struct {
        const char* failure;
        std::size_t size;
        rlim_t limit;
        const char* message;
    } cases[] = {
        {"a write cut short", 1 << 16, 1000, "Storage:File: Saving .*save.dat - [0-9]+ bytes written, expected 65536"},
        {"a flush that fails", 3000, 1000, "Storage:File: Saving .*save.dat - can't flush to disk"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failure);
        // The file is written again for each case, so the second case starts from the same content
        // whatever the first one left.
        dir.Write("saves/save.dat", "previous content");
        const std::string data(c.size, 'n');
        EXPECT_EXIT(
            {
                g_config.create_log = true;
                LimitFileSize(c.limit);
                container.Save("saves/save.dat", data.data(), data.size(), true, true, false);
            },
            testing::ExitedWithCode(kExitFatal), c.message);
        EXPECT_EQ(dir.Read("saves/save.dat"), "previous content");
        EXPECT_EQ(Entries(dir / "saves"), std::vector<std::string>{"save.dat"}) << "no temporary file is left";
    }
}

TEST_F(FileSystemContainerTest, TheFirstSaveRemovesTheTemporaryFilesOfItsKilledWriters) {
    const std::string dead = std::to_string(DeadPid());
    const std::string live = std::to_string(getppid());
    // Temporary names take the form ".<name>.<pid>.<counter>.tmp". The counters 0 and 17 show that
    // any number counts when the pid belongs to a dead process.
    const std::vector<std::string> stale = {".save.dat." + dead + ".0.tmp", ".save.dat." + dead + ".17.tmp"};
    const std::vector<std::string> kept = {
        ".save.dat." + live + ".0.tmp",                    // its writer still runs
        ".save.dat." + std::to_string(getpid()) + ".3.tmp",  // this process's own
        ".other.dat." + dead + ".0.tmp",                   // another file's
        ".save.dat.old." + dead + ".0.tmp",                // the file "save.dat.old"'s
        ".save.dat." + dead + ".0.tmp.bak",
        ".save.dat." + dead + ".x.tmp",
        ".save.dat." + dead + ".tmp",
        ".save.dat.0" + dead + ".0.tmp",
        ".save.dat.-" + dead + ".0.tmp",
        "save.dat." + dead + ".0.tmp",
        "save.dat",
    };
    for (const std::string& name : stale) dir.Write("saves/" + name, "partial");
    for (const std::string& name : kept) dir.Write("saves/" + name, "other");
    // A folder with a stale temporary name, with a folder inside it, must survive the clean-up.
    fs::create_directories(dir / "saves" / (".save.dat." + dead + ".1.tmp" + "/inside"));

    ASSERT_TRUE(container.Save("saves/save.dat", "whole", 5, true, true, false));
    std::vector<std::string> expected = kept;
    expected.push_back(".save.dat." + dead + ".1.tmp");  // a folder is never a temporary file
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Entries(dir / "saves"), expected);
    EXPECT_EQ(dir.Read("saves/save.dat"), "whole");
    // The kept files' content is untouched, not just their names.
    EXPECT_EQ(dir.Read("saves/" + kept[0]), "other");

    // Later saves in the same run leave the folder alone: per-frame saves search it once.
    dir.Write("saves/" + stale[0], "partial");
    ASSERT_TRUE(container.Save("saves/save.dat", "again", 5, true, true, false));
    EXPECT_TRUE(fs::exists(dir / "saves" / stale[0]));
}

TEST_F(FileSystemContainerTest, TheLongestNameASystemAllowsCanBeSavedAgain) {
    // 255 bytes is the longest single name that common Linux file systems accept. Saving twice
    // replaces the file, and no other entry is left behind.
    const std::string name(255, 'n');
    for (const char* content : {"first", "second"}) {
        ASSERT_TRUE(container.Save(name, content, std::strlen(content), true, true, false));
        EXPECT_EQ(dir.Read(name), content);
    }
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{name});
}

TEST_F(FileSystemContainerTest, AReadOnlyFileIsNotReplaced) {
    // Root ignores the read-only mode, so the open would succeed and the test could not check
    // anything.
    if (geteuid() == 0) GTEST_SKIP() << "root may write any file";
    dir.Write("locked.sav", "kept");
    fs::permissions(dir / "locked.sav", fs::perms::owner_read);
    // Unlike Save, which exits on an open failure as the directory test shows, TrySave reports the
    // failure as OpenFailed and the old file stays.
    const FileSystemContainer::SaveOutcome outcome = container.TrySave("locked.sav", "new", 3, true, true, false);
    EXPECT_EQ(outcome.status, FileSystemContainer::SaveStatus::OpenFailed);
    EXPECT_EQ(dir.Read("locked.sav"), "kept");
}

TEST_F(FileSystemContainerTest, OverwriteReplacesTheFileAsItIsOnDisk) {
    dir.Write("Slot.SAV", "old");
    fs::permissions(dir / "Slot.SAV", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // "slot.sav" resolves to the existing "Slot.SAV". The file keeps its on-disk name and
    // permissions, and no second entry in another case appears.
    ASSERT_TRUE(container.Save("slot.sav", "one\ntwo\n", 8, true, false, false));
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"Slot.SAV"}) << "the same file to a case-blind game";
    EXPECT_EQ(dir.Read("Slot.SAV"), "one\r\ntwo\r\n") << "text mode ends lines with carriage returns";
    EXPECT_EQ(fs::status(dir / "Slot.SAV").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(FileSystemContainerTest, DirectoriesAreCreatedOnceAndRemovedWithTheirContents) {
    EXPECT_TRUE(container.CreateDirectory("saves/slot1"));
    // Creating a folder that already exists fails, and so does an empty name.
    EXPECT_FALSE(container.CreateDirectory("saves/slot1"));
    EXPECT_FALSE(container.CreateDirectory(""));

    dir.Write("saves/slot1/deep/er/file.dat", "x");
    dir.Write("saves/locked.dat", "x");
    fs::permissions(dir / "saves/locked.dat", fs::perms::owner_read);
    // Without the recursive flag, a folder that is not empty is not removed.
    EXPECT_FALSE(container.RemoveDirectory("saves", false));
    EXPECT_TRUE(fs::exists(dir / "saves/locked.dat"));
    // The recursive flag removes the whole tree, the read-only file included.
    EXPECT_TRUE(container.RemoveDirectory("saves", true));
    EXPECT_FALSE(fs::exists(dir / "saves"));
    // Removing a folder that is already gone fails.
    EXPECT_FALSE(container.RemoveDirectory("saves", true));
}

TEST_F(FileSystemContainerTest, RemovingATreeNeverFollowsSymbolicLinks) {
    const TempDir outside;
    outside.Write("keep/precious.txt", "mine");
    dir.Write("tree/file.txt", "x");
    fs::create_directory_symlink(outside / "keep", dir / "tree/link");
    fs::create_directory_symlink(outside / "keep", dir / "toplink");

    // A symbolic link named as the folder to remove is refused. Inside a tree, a link is removed
    // without its target being emptied, so precious.txt survives.
    EXPECT_FALSE(container.RemoveDirectory("toplink", true));
    EXPECT_TRUE(container.RemoveDirectory("tree", true));
    EXPECT_FALSE(fs::exists(dir / "tree"));
    EXPECT_EQ(outside.Read("keep/precious.txt"), "mine");
}

TEST_F(FileSystemContainerTest, DeleteFilesRemovesTheMatchesOfAPattern) {
    dir.Write("a.tmp", "");
    dir.Write("B.TMP", "");
    dir.Write("keep.txt", "");
    dir.Write("sub/c.tmp", "");
    fs::create_directories(dir / "dir.tmp");
    // The pattern matches files in one folder only, case-blind, so "B.TMP" counts. The folder
    // dir.tmp and the file in sub are not matched, giving 2.
    EXPECT_EQ(container.DeleteFiles("*.tmp"), 2);
    EXPECT_TRUE(fs::exists(dir / "keep.txt"));
    EXPECT_TRUE(fs::exists(dir / "dir.tmp"));
    EXPECT_TRUE(fs::exists(dir / "sub/c.tmp"));
    EXPECT_EQ(container.DeleteFiles("sub/*.tmp"), 1);
    EXPECT_FALSE(fs::exists(dir / "sub/c.tmp"));
}

TEST_F(FileSystemContainerTest, RenameNeverReplacesAnExistingFile) {
    dir.Write("old.sav", "old");
    dir.Write("new.sav", "new");
    dir.Write("Other.sav", "other");
    EXPECT_FALSE(container.Rename("old.sav", "new.sav"));
    // "other.sav" names the existing "Other.sav" case-blind, so this rename would replace it and
    // is refused.
    EXPECT_FALSE(container.Rename("old.sav", "other.sav"));  // the same file to a case-blind game
    EXPECT_EQ(dir.Read("new.sav"), "new");
    EXPECT_TRUE(container.Rename("old.sav", "moved.sav"));
    EXPECT_EQ(dir.Read("moved.sav"), "old");
    EXPECT_FALSE(fs::exists(dir / "old.sav"));
    EXPECT_FALSE(container.Rename("missing.sav", "x.sav"));
}

TEST_F(FileSystemContainerTest, WritableOperationsStayInsideTheRoot) {
    const fs::path root = dir / "root";
    FileSystemContainer inner;
    ASSERT_TRUE(inner.Init(root.string(), true));
    dir.Write("victim.txt", "safe");
    dir.Write("root/inside.txt", "in");
    // Each name either escapes the root (parent steps, an absolute path, a backslash root, a drive
    // prefix) or names the root itself. Every writing call must refuse it, and DeleteFiles must
    // delete nothing.
    for (const std::string name : {"../victim.txt", "a/../../victim.txt", "..\\victim.txt", "/tmp/x", "\\x", "C:x",
                                   "", ".", "./"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(inner.Save(name, "bad", 3, true, true, false));
        EXPECT_FALSE(inner.OpenFile(name, true));
        EXPECT_FALSE(inner.DeleteFile(name));
        EXPECT_FALSE(inner.RemoveDirectory(name, true));
        EXPECT_FALSE(inner.Rename("inside.txt", name));
        EXPECT_FALSE(inner.Rename(name, "stolen.txt"));
        EXPECT_EQ(inner.DeleteFiles(name), 0);
    }
    EXPECT_EQ(dir.Read("victim.txt"), "safe");
    EXPECT_EQ(dir.Read("root/inside.txt"), "in");
    // A "." step inside the path does not leave the root, so this save is allowed.
    EXPECT_TRUE(inner.Save("fine/./name.txt", "ok", 2, true, true, false));
}

TEST_F(FileSystemContainerTest, OpenFileReadsFilesOnlyAndWritesIntoNewFolders) {
    fs::create_directories(dir / "folder");
    // Opening for reading refuses a folder and a missing name.
    EXPECT_FALSE(container.OpenFile("folder", false));
    EXPECT_FALSE(container.OpenFile("missing", false));
    {
        // Opening for writing creates the missing folder "shots". The block ends the stream before
        // the file is read back, and the read-back expects the bytes to be on disk.
        const FileStream out = container.OpenFile("shots/one.bmp", true);
        ASSERT_TRUE(out);
        std::fputs("BM", out.get());
    }
    EXPECT_EQ(dir.Read("shots/one.bmp"), "BM");
}

TEST_F(FileSystemContainerTest, QueryFileDescriptionGivesThePathOnDisk) {
    dir.Write("Video/Intro.ogv", "12345");
    FileDescription description;
    ASSERT_TRUE(container.QueryFileDescription("video/intro.ogv", &description));
    // The name keeps the requested spelling while the path uses the case on disk. Offset 0 and the
    // file's size mean the data is the whole loose file.
    EXPECT_EQ(description.name, "video/intro.ogv");
    EXPECT_EQ(description.path, (dir / "Video/Intro.ogv").string());
    EXPECT_EQ(description.offset, 0);
    EXPECT_EQ(description.size, 5);
    EXPECT_FALSE(container.QueryFileDescription("video/missing.ogv", &description));
}

}  // namespace
