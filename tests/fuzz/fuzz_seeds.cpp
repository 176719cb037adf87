// Writes the seed corpus of every binary-reader target: small valid files of each kind,
// made by the test fixtures' writers. Usage: fuzz_seeds <corpus folder>
#include <cstdio>
#include <filesystem>
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fixtures/fnt_fixture.h"
#include "fixtures/image_fixtures.h"
#include "fixtures/pack_writer.h"
#include "fixtures/sound_fixtures.h"
#include "fixtures/temp_dir.h"
#include "fixtures/theora_video.h"
#include "fixtures/zip_writer.h"
#include "fuzz_fonts.h"
#include "storage/storage.h"

namespace {

namespace fs = std::filesystem;

// Each seed becomes seed-0, seed-1 and so on in the folder, which is made with its parents if
// missing; files of those names are overwritten.
void WriteSeeds(const fs::path& folder, const std::vector<std::string>& seeds) {
    fs::create_directories(folder);
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        std::ofstream out(folder / ("seed-" + std::to_string(i)), std::ios::binary);
        out.write(seeds[i].data(), static_cast<std::streamsize>(seeds[i].size()));
    }
}

std::vector<std::string> PackSeeds() {
    // An empty pack, one with nested paths and an empty file, and one whose entries carry an extra
    // flag, including a two-byte binary body.
    return {BuildPack({}),
            BuildPack({{"a.txt", "alpha"}, {"b/c.txt", "see"}, {"b/d.txt", ""}}),
            BuildPack({{"secret.lua", "return 42 -- scrambled", true}, {"plain.txt", "plain"}, {"x", std::string("\0\x0F", 2), false}})};
}

// Shared by the plain archives: a directory entry, a repeating text, a run of one byte and an
// empty file.
const ZipFixtureEntries kZipEntries = {
    {"dir/", ""}, {"dir/a.txt", "hello hello hello"}, {"b.bin", std::string(40, 'z')}, {"empty", ""}};

// The writer takes a path, so the archive is written into a temporary folder and read back as
// bytes.
std::string ZipBytes(void (*write)(const std::string&)) {
    const TempDir folder;
    const std::string path = (folder / "seed.zip").string();
    write(path);
    return folder.Read("seed.zip");
}

std::vector<std::string> ZipSeeds() {
    // The writers are called with both values of their last flag.
    return {ZipBytes([](const std::string& path) { WriteZip(path, kZipEntries, true); }),
            ZipBytes([](const std::string& path) { WriteZip(path, kZipEntries, false); }),
            ZipBytes([](const std::string& path) {
                WriteEncryptedZip(path, {{"a.txt", "hello hello hello"}, {"sub/b.txt", "bee"}}, kArchivePassword, true);
            }),
            ZipBytes([](const std::string& path) {
                WriteEncryptedZip(path, {{"a.txt", "hello hello hello"}, {"sub/b.txt", "bee"}}, kArchivePassword, false);
            })};
}

// Gives count blocks of blockSize bytes in a fixed pattern, (i * 31 + b * 17) & 255: block 1, byte
// 2 is 65.
std::string DxtBlocks(int count, std::size_t blockSize) {
    std::string blocks;
    for (int i = 0; i < count; ++i)
        for (std::size_t b = 0; b < blockSize; ++b) blocks += static_cast<char>((i * 31 + b * 17) & 255);
    return blocks;
}

std::vector<std::string> DdsSeeds() {
    const auto rgba = PatternPixels(5, 3, 4);
    // A 5 by 3 image spans two 4 by 4 blocks across and one down, hence two blocks: 8 bytes each
    // for DXT1, 16 for DXT3 and DXT5.
    return {EncodeDds(5, 3, rgba, true), EncodeDds(5, 3, rgba, false), EncodeDdsBlocks("DXT1", 5, 3, DxtBlocks(2, 8)),
            EncodeDdsBlocks("DXT3", 5, 3, DxtBlocks(2, 16)), EncodeDdsBlocks("DXT5", 5, 3, DxtBlocks(2, 16))};
}

std::vector<std::string> ImageSeeds() {
    std::vector<std::string> seeds;
    // PNG is tried with one to four channels, the other formats with one, three and four.
    for (const int channels : {1, 2, 3, 4})
        seeds.push_back(EncodeImage(FixtureFormat::Png, 5, 3, channels, PatternPixels(5, 3, channels)));
    for (const FixtureFormat format : {FixtureFormat::Jpg, FixtureFormat::Tga, FixtureFormat::TgaRle, FixtureFormat::Bmp})
        for (const int channels : {1, 3, 4})
            seeds.push_back(EncodeImage(format, 5, 3, channels, PatternPixels(5, 3, channels)));
    // The DDS files are also written to their own folder by main.
    const auto dds = DdsSeeds();
    seeds.insert(seeds.end(), dds.begin(), dds.end());
    // Without quantisation tables: refused before the decoder sees it.
    seeds.push_back(WithoutJpegSegments(EncodeImage(FixtureFormat::Jpg, 5, 3, 3, PatternPixels(5, 3, 3)), 0xDB));
    // Broken JPEGs whose later bytes are another format's header, one with a number no int holds.
    seeds.push_back(JpegHidingHeader("P6\n20000 100\n255\n"));
    seeds.push_back(JpegHidingHeader("P6\n99999999999 100\n255\n"));
    return seeds;
}

std::vector<std::string> IconSeeds() {
    // A bare PNG, an icon holding one PNG and one 24-bit bitmap entry, and one holding a 32-bit
    // bitmap only, all 9 by 5.
    const auto rgba = PatternPixels(9, 5, 4);
    const std::string png = EncodeImage(FixtureFormat::Png, 9, 5, 4, rgba);
    return {png, EncodeIco({{9, 5, 32, png}, {9, 5, 24, EncodeIconBitmap(9, 5, rgba, 24)}}),
            EncodeIco({{9, 5, 32, EncodeIconBitmap(9, 5, rgba, 32)}})};
}

std::vector<std::string> SpriteSheetSeeds() {
    // Lines of a name and six numbers, a scale directive, a blank and a comment line, a line short
    // of numbers, and negative, huge and zero values with CRLF line ends.
    return {"idle 0 0 64 64 32 60\nwalk 64 0 64 64 32 60\n", "@scale 2\nmain 0 0 32 32 16 16\n\n# comment\nshort 1 2 3\n",
            "a -1 -2 100000 0 -5 7\r\n@scale 0.5\r\n"};
}

std::vector<std::string> FntSeeds() {
    FntFont overrides = BoxFont(20);
    // Extra glyphs for the same brackets and hash sign that the fnt target's text uses, plus two
    // entity names.
    for (const char* c : {"(", ")", "[", "]", "#", "&nbsp;", "&quot;"}) overrides.glyphs.push_back({c, 1, 0, 10, 7, 0, 0, 6, 10});
    overrides.glyphMargin = 2;
    overrides.extraLines = "(settings (space_length 6) (line_spacing 2) (paragraph_spacing 4))\n";
    // The third description is written by hand, with a glyph whose x1 is less than its x0 and an
    // advance far past its size.
    return {FntDescription(BoxFont(12)), FntDescription(overrides),
            "<font size='10'>\n<glyph page='0' x='1' y='9' advance='300' x0='20' y0='0' x1='0' y1='10'>\n<char c='W' g='0'>\n"};
}

// The glyph source target patches a real face: a seed is a 4-byte offset and the face's
// own bytes there, one per table, so that mutations start inside every table.
std::vector<std::string> FreeTypeSeeds() {
    std::ifstream in(kRealFace, std::ios::binary);
    const std::string face{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Reads bytes big-endian, as the face's tables store numbers, and stops at the face's end, so
    // a short face yields only the bytes it has.
    const auto word = [&](std::size_t at, int bytes) {
        uint32_t value = 0;
        for (int i = 0; i < bytes && at + i < face.size(); ++i) value = value << 8 | static_cast<uint8_t>(face[at + i]);
        return value;
    };
    const auto patch = [&](uint32_t offset, std::size_t length) {
        std::string seed;
        // The offset goes first in little-endian order, the order the freetype target reads it
        // back in.
        for (int i = 0; i < 4; ++i) seed += static_cast<char>(offset >> (8 * i) & 255);
        // Clamping the start keeps substr from throwing when a table's offset lies past the end.
        return seed + face.substr(std::min<std::size_t>(offset, face.size()), length);
    };
    // The table count sits at byte 4 of the face's header; the first seed is the 12-byte header
    // plus a 16-byte record per table, so 10 tables give 172 bytes.
    const uint32_t tables = word(4, 2);
    std::vector<std::string> seeds = {patch(0, 12 + 16 * tables)};
    // Within a record, the table's offset is at byte 8 and its length at byte 12; each table's
    // bytes are capped at 2048.
    for (uint32_t i = 0; i < tables; ++i) seeds.push_back(patch(word(12 + 16 * i + 8, 4), std::min<uint32_t>(word(12 + 16 * i + 12, 4), 2048)));
    return seeds;
}

std::vector<std::string> TheoraSeeds() {
    // A 21 by 13 picture at (3, 5) inside a 32 by 32 frame.
    const TheoraVideoSpec cropped{.frameWidth = 32, .frameHeight = 32, .pictureWidth = 21, .pictureHeight = 13,
                                  .pictureX = 3, .pictureY = 5, .frames = 3};
    std::vector<std::string> seeds = {MakeOggWithoutTheora(), MakeTheoraVideo(cropped)};
    for (const int chroma : {420, 422, 444}) {
        // One video per chroma layout, noisy except for 4:2:0.
        const TheoraVideoSpec spec{.frameWidth = 16, .frameHeight = 16, .pictureWidth = 16, .pictureHeight = 16,
                                   .frames = 4, .chroma = chroma, .noisy = chroma != 420, .quality = 20};
        seeds.push_back(MakeTheoraVideo(spec));
    }
    return seeds;
}

// Short files: a Vorbis file's set-up headers alone take a few kilobytes of an input.
std::vector<std::string> OggSeeds() {
    // Mono, stereo and six-channel tones at low rates.
    std::vector<std::string> seeds = {EncodeOgg(1, 8000, ToneFloats(1, 8000, 600, 440, 0.5)),
                                      EncodeOgg(2, 11025, ToneFloats(2, 11025, 900, 660, 0.4)),
                                      EncodeOgg(6, 8000, ToneFloats(6, 8000, 300, 220, 0.3))};
    const auto damaged = DamagedOggs(seeds[0]);
    // Only every seventh damaged file is kept: the first, eighth, fifteenth and so on.
    for (std::size_t i = 0; i < damaged.size(); i += 7) seeds.push_back(damaged[i].bytes);
    // A Vorbis link chained to one that is not: the library's failed open keeps 8 bytes
    // (its leak, suppressed).
    seeds.push_back(seeds[0] + EncodeOggWithoutVorbis(1));
    return seeds;
}

std::vector<std::string> WavSeeds() {
    // In order: a plain mono tone, 8-bit stereo at the unsigned midpoint, a stereo tone with one
    // trailing byte, a header claiming a data size of 1000, and an extra chunk between the others.
    return {MakeWav({}, TonePcm16(1, 8000, 40, 440, 0.5)),
            MakeWav({.channels = 2, .rate = 22050, .bits = 8}, std::string(30, '\x80')),
            MakeWav({.channels = 2}, TonePcm16(2, 8000, 9, 440, 0.5) + "x"),
            MakeWav({.dataSize = 1000}, TonePcm16(1, 8000, 10, 440, 0.5)),
            MakeWav({.betweenChunks = "LIST\4\0\0\0abcd"}, TonePcm16(1, 8000, 10, 440, 0.5))};
}

// "face.ttf" and "input.ttf" are the faces beside the input.
std::vector<std::string> Fn2Seeds() {
    // The last seed gives layers as named entries, with an outline and an alpha outside the ranges
    // the fn2 target accepts after reading (outline up to 64, alpha up to 1).
    return {"font = \"face.ttf\"\nlayers = [\n  { color = \"#000000\" outline = 2 }\n  { color = \"#ffffff\" }\n]\n",
            "font = \"face\"\nfont_scale = 1.5\nlayers = [\n  { color = \"#000000\" x = 3 y = 3 blur = 2 alpha = 0.6 }\n"
            "  { color = \"#102050\" outline = 3 }\n  { color = { start = \"#fff6b0\" end = \"#ff9a20\" } }\n]\n",
            "clip_top = \"2px\" clip_right = \"1dp\" clip_bottom = \"0.5em\" clip_left = 3\n"
            "word_spacing = \"0.25em\" letter_spacing = \"-1px\" line_spacing = \"4dp\" paragraph_spacing = \"1em\"\n",
            "layers = { a = { color = \"80ff0000\" blur = \"1em\" } b = { outline = 100 alpha = 7 } }\n"};
}

// "dot" (with the sprites "a" and "b"), "mask.tga" and "emitter.txt" are beside the input.
std::vector<std::string> ParticleSeeds() {
    // A full single generator, one loaded from a file beside another with a burst, a mask-shaped
    // one, and one with sprites and a sub-rectangle.
    return {"(generator\n  (texture dot)\n  (blending add)\n  (particle_limit 400)\n  (flow 0 160)\n"
            "  (starting_velocity 0 140 260)\n  (starting_direction 0 -20 20)\n  (starting_rotation 0 0 360)\n"
            "  (gravity 180)\n  (particle_spin 0 240)\n  (particle_scale [0 0.7] [1.8 0.15])\n"
            "  (particle_alpha [0 0] [0.1 1] [1.8 0])\n  (particle_color [0 1 0.9 0.5] [1.8 1 0.3 0.1]))\n",
            "(generator emitter.txt)\n(generator (texture dot) (particle_limit 20) (burst [0 5] [2 0]) (looped 0)"
            " (explosion_parts 3) (relative_direction 1) (relative_rotation 1))\n",
            "(generator (texture dot) (particle_limit 30) (shape_maskGreen mask.tga 10) (generator_angle 45) (flow 0 50)"
            " (radial_acceleration -5 5) (tangential_acceleration 3))\n",
            "(generator (texture dot) (particle_limit 5) (sprite b a) (coords 0 0 0.5 0.5) (blending subtr) (burst 0 9))\n"};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        // Returns 2 when the corpus folder is missing or extra arguments are given.
        return 2;
    }
    const fs::path root = argv[1];
    WriteSeeds(root / "pack", PackSeeds());
    WriteSeeds(root / "zip", ZipSeeds());
    WriteSeeds(root / "image", ImageSeeds());
    WriteSeeds(root / "dds", DdsSeeds());
    WriteSeeds(root / "spritesheet", SpriteSheetSeeds());
    WriteSeeds(root / "fnt", FntSeeds());
    WriteSeeds(root / "icon", IconSeeds());
    // The collision mask target reads the same images.
    WriteSeeds(root / "collision_mask", ImageSeeds());
    WriteSeeds(root / "freetype", FreeTypeSeeds());
    WriteSeeds(root / "theora", TheoraSeeds());
    WriteSeeds(root / "ogg", OggSeeds());
    WriteSeeds(root / "wav", WavSeeds());
    WriteSeeds(root / "fn2", Fn2Seeds());
    WriteSeeds(root / "particle", ParticleSeeds());
    return 0;
}
