/*
 * Checks that ZipContainer mounts archives the fixture writes and finds, loads and lists their
 * entries, both stored and deflated, with and without a password. It also checks
 * ReadCurrentZipEntry directly on archives whose directory sizes have been rewritten. The
 * parameterised fixture writes kEntries to a temporary directory and calls Init before each test,
 * and Load turns each LoadFile result into a comparable string. Fatal paths such as a wrong
 * password or a failed checksum run inside EXPECT_EXIT, which turns on logging in the child
 * process and matches the message printed before it exits with kExitFatal.
 */
#include "storage/zip_container.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "core/config.h"
#include "core/crash.h"
#include "fixtures/peak_memory.h"
#include "fixtures/temp_dir.h"
#include "fixtures/zip_writer.h"
#include "storage/storage.h"
#include "storage/zip_entry_reader.h"

namespace {

// LoadFile sets size only when it finds the entry, so size is read only when data is non-null; a
// missing entry becomes the text "<null>" so that it compares like any other result.
std::string Load(const ZipContainer& zip, const std::string& name) {
    int32_t size = -1;
    const FileData data = zip.LoadFile(name, &size);
    return data ? std::string(data.get(), static_cast<std::size_t>(size)) : "<null>";
}

// Builds deterministic text of exactly size bytes: it appends numbered lines until the text is
// long enough, then cuts it. The counter wraps at 97, so long texts repeat.
std::string Pattern(std::size_t size) {
    std::string text;
    for (std::size_t i = 0; text.size() < size; ++i) text += "line " + std::to_string(i % 97) + " of the text\n";
    text.resize(size);
    return text;
}

// Holds directory entries with empty content, a name that differs from "a.txt" only in case, raw
// bytes, and a second "b.txt" written last. Listing "*" for files therefore counts a.txt, b.txt,
// Mixed.TXT and scrambled.bin (4), and the size of b.txt is 3, from the first "bee".
const ZipFixtureEntries kEntries = {
    {"b.txt", "bee"},        {"a.txt", "ay"},       {"dir/", ""},      {"dir/c.ogg", "sea"},
    {"dir/sub/", ""},        {"dir/sub/d.ogg", "d"}, {"Mixed.TXT", "m"}, {"scrambled.bin", std::string("\x00\x0F\x41", 3)},
    {"b.txt", "second bee"},
};

// The bool parameter is the deflate argument of WriteZip: false writes stored entries and true
// writes deflated ones.
class ZipContainerTest : public testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        WriteZip((dir / "plain.zip").string(), kEntries, GetParam());
        ASSERT_TRUE(zip.Init((dir / "plain.zip").string(), kArchivePassword, ""));
    }

    TempDir dir;
    ZipContainer zip;
};

TEST_P(ZipContainerTest, LoadsEntriesByTheirExactBytes) {
    EXPECT_EQ(Load(zip, "a.txt"), "ay");
    EXPECT_EQ(Load(zip, "dir/c.ogg"), "sea");
    EXPECT_EQ(Load(zip, "Mixed.TXT"), "m");
    // Entry names are matched case-sensitively, so only the exact "Mixed.TXT" loads.
    EXPECT_EQ(Load(zip, "mixed.txt"), "<null>");
    EXPECT_EQ(Load(zip, "b.txt"), "bee");  // a name held twice: the first in archive order
    EXPECT_EQ(Load(zip, "scrambled.bin"), std::string("\x00\x0F\x41", 3));  // never unscrambled
    FileInfo info;
    EXPECT_TRUE(zip.Stat("dir/sub/d.ogg", info));
    EXPECT_EQ(info.size, 1);
    // Only the stored form "dir/sub/" names the directory; without its slash it is not found.
    EXPECT_FALSE(zip.Stat("dir/sub", info));
}

// Names are names: a wildcard once took the first entry it matched.
TEST_P(ZipContainerTest, NamesWithWildcardsFindOnlyThemselves) {
    FileInfo info;
    EXPECT_FALSE(zip.Stat("*.txt", info));
    EXPECT_EQ(Load(zip, "?.txt"), "<null>");
    EXPECT_EQ(Load(zip, "dir/*.ogg"), "<null>");
}

TEST_P(ZipContainerTest, ListReportsFilesAndDirectoriesByTheirLastPart) {
    FileInfoMap files;
    // The last two arguments select files and directories; with files only, "dir" is absent and
    // the duplicate b.txt counts once.
    EXPECT_EQ(zip.List("*", files, true, false), 4);
    EXPECT_EQ(files.count("a.txt"), 1u);
    EXPECT_EQ(files["b.txt"].size, 3);
    EXPECT_EQ(files.count("dir"), 0u);

    FileInfoMap inDir;
    EXPECT_EQ(zip.List("dir/*", inDir, true, true), 2);
    EXPECT_EQ(inDir["c.ogg"].size, 3);
    // Directories report a size of -1, which tells them apart from files, including empty files.
    EXPECT_EQ(inDir["sub"].size, -1);

    FileInfoMap directories;
    // Only "dir" lies directly at the top level; "dir/sub" is one level deeper.
    EXPECT_EQ(zip.List("*", directories, false, true), 1);
    EXPECT_EQ(directories["dir"].size, -1);
}

INSTANTIATE_TEST_SUITE_P(StoredAndDeflated, ZipContainerTest, testing::Bool());

// Both a path that does not exist and a file that begins with "PK" but is no archive must fail
// Init.
TEST(ZipContainer, FailsToMountWhatIsNoArchive) {
    const TempDir dir;
    dir.Write("fake.pak", "PK not really");
    ZipContainer zip;
    EXPECT_FALSE(zip.Init((dir / "missing.pak").string(), kArchivePassword, ""));
    EXPECT_FALSE(zip.Init((dir / "fake.pak").string(), kArchivePassword, ""));
}

// The archive is written as "Data.pak" and opened as "DATA.PAK", so the archive path is looked up
// without regard to case.
TEST(ZipContainer, TheArchiveFileNameMayDifferInCase) {
    const TempDir dir;
    WriteZip((dir / "Data.pak").string(), {{"a.txt", "a"}});
    ZipContainer data;
    ASSERT_TRUE(data.Init((dir / "DATA.PAK").string(), kArchivePassword, ""));
    EXPECT_EQ(Load(data, "a.txt"), "a");
}

// The name is 600 + 1 + 600 + 4 = 1205 bytes. Its 1023-byte prefix must not match, which shows the
// name is not cut short. Listing inside the 600-character directory returns just the last part of
// the name.
TEST(ZipContainer, NamesOf1024BytesAndMoreAreKeptWhole) {
    const TempDir dir;
    const std::string longName = std::string(600, 'x') + "/" + std::string(600, 'y') + ".txt";
    WriteZip((dir / "long.zip").string(), {{longName, "far"}, {"short", "s"}});
    ZipContainer zip;
    ASSERT_TRUE(zip.Init((dir / "long.zip").string(), kArchivePassword, ""));
    EXPECT_EQ(Load(zip, longName), "far");
    EXPECT_EQ(Load(zip, longName.substr(0, 1023)), "<null>");
    FileInfoMap found;
    EXPECT_EQ(zip.List(std::string(600, 'x') + "/*", found, true, false), 1);
    EXPECT_EQ(found.begin()->first, std::string(600, 'y') + ".txt");
}

// Each maker writes the same entries under kArchivePassword, once stored and once deflated. The
// entries include an empty one and a 20000-byte one, and each must load back byte for byte.
TEST(ZipContainer, PasswordProtectedEntriesLoadStoredOrDeflated) {
    const TempDir dir;
    const ZipFixtureEntries entries = {{"init.lua", "print('hi')"}, {"data/big.txt", Pattern(20000)}, {"empty", ""}};
    struct Maker {
        const char* what;
        std::function<void(const std::string&)> write;
    };
    const Maker makers[] = {
        {"info-zip stored", [&](const std::string& path) { WriteEncryptedZip(path, entries, kArchivePassword, true); }},
        {"info-zip deflated", [&](const std::string& path) { WriteEncryptedZip(path, entries, kArchivePassword, false); }},
    };
    for (const Maker& maker : makers) {
        SCOPED_TRACE(maker.what);
        const std::string path = (dir / (std::string(maker.what) + ".pak")).string();
        maker.write(path);
        ZipContainer zip;
        ASSERT_TRUE(zip.Init(path, kArchivePassword, ""));
        for (const auto& [name, bytes] : entries) EXPECT_EQ(Load(zip, name), bytes) << name;
    }
}

// Whether the header's check byte or only the checksum catches the password, the error
// names the entry, the archive and the cause.
TEST(ZipContainer, AWrongPasswordIsFatalAndSaysSo) {
    // The archive is encrypted with passwords other than kArchivePassword. Init still succeeds,
    // because nothing is decrypted until an entry is read. The regex part [^\n]* stands for the
    // temporary directory path.
    const TempDir dir;
    const std::string path = (dir / "data.pak").string();
    for (const char* password : {"another password", "x", "Qm6Zx6Vh4Sk8Bj2Di1Jm4Ro0Pu6Xz1Gy"}) {
        SCOPED_TRACE(password);
        // Removes the previous pass's archive, so each pass starts with no file at that path.
        std::filesystem::remove(path);
        WriteEncryptedZip(path, {{"gfx/snowball.png", Pattern(3000)}}, password, false);
        ZipContainer zip;
        ASSERT_TRUE(zip.Init(path, kArchivePassword, ""));
        EXPECT_EXIT(
            {
                g_config.create_log = true;
                zip.LoadFile("gfx/snowball.png", nullptr);
            },
            testing::ExitedWithCode(kExitFatal),
            "Storage:Zip: Can't open file gfx/snowball.png in [^\n]*/data.pak: the entry could not be decrypted");
    }
}

// The entry is stored, so its text appears as is in the archive bytes. XOR with 0x20 turns the 'o'
// at offset 4 of the content into 'O'. The directory stays intact, so Init succeeds, and only the
// read fails its checksum.
TEST(ZipContainer, DamagedDataFailTheChecksum) {
    const TempDir dir;
    const std::string content = "the original content of this entry";
    WriteZip((dir / "plain.zip").string(), {{"file.txt", content}}, false);
    std::string bytes = dir.Read("plain.zip");
    const std::size_t at = bytes.find(content);
    ASSERT_NE(at, std::string::npos);
    bytes[at + 4] ^= 0x20;
    dir.Write("damaged.zip", bytes);
    ZipContainer zip;
    ASSERT_TRUE(zip.Init((dir / "damaged.zip").string(), kArchivePassword, ""));
    EXPECT_EXIT(
        {
            g_config.create_log = true;
            zip.LoadFile("file.txt", nullptr);
        },
        testing::ExitedWithCode(kExitFatal), "Storage:Zip: Can't read from file file.txt");
}

// Writes value as four little-endian bytes at offset at; for example, 0x7FFFFF00 becomes 00 FF FF
// 7F.
void PutWord(std::string& bytes, std::size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i) & 0xFF);
}

// deflate selects how the entry is written; claimCompressed also overwrites the compressed-size
// fields, not just the uncompressed ones.
struct LyingSizes {
    const char* what;
    bool deflate;
    bool claimCompressed;
};

// The sizes in the directory are claims: a small archive whose entry says it holds nearly
// 2 GiB is unreadable, and reading it does not allocate that much first.
TEST(ZipEntryReader, ClaimedSizesBeyondTheDataAreUnreadable) {
    const LyingSizes cases[] = {{"stored, both sizes", false, true},
                                {"stored, uncompressed size", false, false},
                                {"deflated, uncompressed size", true, false}};
    // Just under 2^31, so the claim still fits in a signed 32-bit size.
    const uint32_t claim = 0x7FFFFF00u;
    for (const LyingSizes& c : cases) {
        SCOPED_TRACE(c.what);
        const TempDir dir;
        WriteZip((dir / "real.zip").string(), {{"file.txt", Pattern(300)}}, c.deflate);
        std::string bytes = dir.Read("real.zip");
        // Finds the central directory header by its signature. The local header starts at offset
        // 0, where its compressed and uncompressed sizes lie at 18 and 22; in the central header
        // they lie at +20 and +24.
        const std::size_t central = bytes.find("PK\x01\x02");
        ASSERT_NE(central, std::string::npos);
        PutWord(bytes, 22, claim);
        PutWord(bytes, central + 24, claim);
        if (c.claimCompressed) {
            PutWord(bytes, 18, claim);
            PutWord(bytes, central + 20, claim);
        }
        const std::string path = dir.Write("lying.zip", bytes).string();
        // In the child, exit code 2 means minizip could not open the archive or go to its first
        // entry. Exit 0 needs both a CannotRead status and peak mapped memory growing by less than
        // 256 * 1024 KB.
        EXPECT_EXIT(
            {
                const UnzipHandle archive(unzOpen64(path.c_str()));
                if (!archive || unzGoToFirstFile(archive.get()) != UNZ_OK) std::exit(2);
                const long before = PeakMappedKb();
                const ZipReadResult result = ReadCurrentZipEntry(archive.get(), kArchivePassword);
                std::exit(result.status == ZipReadStatus::CannotRead && PeakMappedKb() - before < 256 * 1024 ? 0 : 1);
            },
            testing::ExitedWithCode(0), "");
    }
}

}  // namespace
