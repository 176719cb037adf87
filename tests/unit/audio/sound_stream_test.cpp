// WAV and Ogg Vorbis files read as PCM streams, from files made here.
#include <AL/al.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "audio/ogg_stream.h"
#include "audio/wave_stream.h"
#include "core/config.h"
#include "core/crash.h"
#include "fixtures/mounted_dir.h"
#include "fixtures/sound_fixtures.h"

namespace {

// Every test writes its sound files into a mounted folder and opens them by path through
// CreateSoundStream, which picks WAV or Ogg Vorbis.
class SoundStreamTest : public testing::Test {
protected:
    // Resets the whole config, so the log switch turned on by Fatal never leaks into the next
    // test.
    void TearDown() override { g_config = EngineConfig{}; }
    // Fatal paths report on standard error only while the log is on.
    static void Fatal(const std::function<void()>& call) {
        g_config.create_log = true;
        call();
    }
    // Reads until read returns 0, appending only the bytes each call reports, so a short last read
    // adds no stale buffer bytes.
    std::string ReadAll(VSoundStream& stream, int chunk = 4096) {
        std::string out;
        std::string buffer(static_cast<std::size_t>(chunk), '\0');
        while (const int got = stream.read(buffer.data(), chunk)) out.append(buffer, 0, static_cast<std::size_t>(got));
        return out;
    }

    MountedDir dir;
};

// One malformed header: the field changed from a valid WavSpec and the text the fatal error must
// print.
struct BadWave {
    const char* label;
    std::function<void(WavSpec&)> change;
    const char* message;
};

// Each case needs its own death test, because a fatal error ends the process it runs in.
TEST_F(SoundStreamTest, WaveHeadersOutsideTheTableAreFatal) {
    const std::vector<BadWave> cases = {
        {"riff", [](WavSpec& s) { s.riff = "RIFX"; }, "Incompatible wave format"},
        {"wave", [](WavSpec& s) { s.wave = "AVI "; }, "Incompatible wave format"},
        {"fmt", [](WavSpec& s) { s.fmt = "fmt_"; }, "Incompatible wave format"},
        {"float samples", [](WavSpec& s) { s.tag = 3; }, "Incompatible wave format"},
        {"three channels", [](WavSpec& s) { s.channels = 3; }, "Incompatible wave format"},
        {"24 bits", [](WavSpec& s) { s.bits = 24; }, "Incompatible wave format"},
        {"rate 0", [](WavSpec& s) { s.rate = 0; }, "Incompatible wave format"},
        {"18-byte format chunk", [](WavSpec& s) { s.formatSize = 18, s.betweenChunks = std::string(2, '\0'); },
         "Wrong wave data"},
        {"LIST before data", [](WavSpec& s) { s.betweenChunks = std::string("LIST\4\0\0\0abcd", 12); }, "Wrong wave data"},
    };
    for (const BadWave& bad : cases) {
        WavSpec spec;
        bad.change(spec);
        // Sixty-four zero bytes of data are enough for a valid header to open, so only the changed
        // field can cause the failure.
        dir.Write("bad.wav", MakeWav(spec, std::string(64, '\0')));
        EXPECT_EXIT(Fatal([] { CreateSoundStream("bad.wav"); }), testing::ExitedWithCode(kExitFatal), bad.message)
            << bad.label;
    }
    // Thirty bytes cut the header before its format chunk ends; forty keep the header but lose the
    // data chunk, and the two give different messages.
    dir.Write("short.wav", MakeWav({}, "").substr(0, 30));
    EXPECT_EXIT(Fatal([] { CreateSoundStream("short.wav"); }), testing::ExitedWithCode(kExitFatal), "Wrong wave file");
    dir.Write("nodata.wav", MakeWav({}, "").substr(0, 40));
    EXPECT_EXIT(Fatal([] { CreateSoundStream("nodata.wav"); }), testing::ExitedWithCode(kExitFatal), "Wrong wave data");
}

// Each read hands out whole frames, whatever size it is asked for: a partial frame would
// shift every later sample by a byte or a channel.
TEST_F(SoundStreamTest, WaveReadsOfAnySizeGiveWholeFrames) {
    // dataSize left empty lets MakeWav declare the real data size; a value overrides it.
    struct ReadCase {
        uint16_t channels, bits;
        int chunk;
        std::optional<uint32_t> dataSize;
    };
    const ReadCase cases[] = {
        {2, 16, 6, 0x2603de},  // a size far past the file's 19 data bytes
        {2, 16, 3, std::nullopt},
        {1, 16, 7, std::nullopt},
        {2, 8, 5, std::nullopt},
        {1, 8, 1, std::nullopt},
    };
    for (const ReadCase& c : cases) {
        WavSpec spec;
        spec.channels = c.channels;
        spec.bits = c.bits;
        spec.dataSize = c.dataSize;
        std::string pcm;
        // Nineteen bytes fit a whole number of frames for no format except 8-bit mono, so every
        // other case has a partial frame at the end.
        for (int i = 0; i < 19; ++i) pcm += static_cast<char>(i * 13);
        dir.Write("frames.wav", MakeWav(spec, pcm));
        auto stream = CreateSoundStream("frames.wav");
        // Bytes per frame: 2 channels x 16 bits = 4, 1 x 16 or 2 x 8 = 2, 1 x 8 = 1.
        const int frame = c.channels * c.bits / 8;
        const std::string label = std::to_string(c.channels) + " x " + std::to_string(c.bits) + " bits, reads of " +
                                  std::to_string(c.chunk);
        std::string buffer(static_cast<std::size_t>(c.chunk), '\0');
        std::string out;
        while (const int got = stream->read(buffer.data(), c.chunk)) {
            ASSERT_EQ(got % frame, 0) << label;
            out.append(buffer, 0, static_cast<std::size_t>(got));
        }
        // Less than a frame holds no frame: nothing is read.
        EXPECT_EQ(out, c.chunk < frame ? "" : pcm.substr(0, stream->totalBytes)) << label;
        // The declared size is cut to whole frames and to the file: 19 - 19 % 4 = 16 for 16-bit
        // stereo, 18 for 16-bit mono or 8-bit stereo, all 19 for 8-bit mono, even when the header
        // claims far more.
        EXPECT_EQ(stream->totalBytes, 19 - 19 % frame) << label;
    }
}

TEST_F(SoundStreamTest, EightBitMonoOfOneSecond) {
    WavSpec spec;
    spec.bits = 8;
    spec.rate = 8000;
    // 8000 bytes of mid-scale 8-bit samples at 8000 Hz make 8000 one-byte frames, so one second
    // exactly.
    dir.Write("s.wav", MakeWav(spec, std::string(8000, '\x80')));
    const auto stream = CreateSoundStream("s.wav");
    EXPECT_EQ(stream->format, AL_FORMAT_MONO8);
    EXPECT_FLOAT_EQ(stream->length, 1.0f);
    EXPECT_EQ(stream->samples, 8000);
    EXPECT_EQ(stream->totalBytes, 8000);
    EXPECT_EQ(stream->path, "s.wav");
    EXPECT_EQ(ReadAll(*stream).size(), 8000u);
}

TEST_F(SoundStreamTest, WaveDataIsCutToWholeFramesAndToTheFile) {
    WavSpec spec;
    spec.channels = 2;
    const std::string pcm = TonePcm16(2, 8000, 100, 440, 0.5);
    // An odd size: the partial frame at the end is never handed out.
    spec.dataSize = 399;
    // The LIST chunk after the data lies inside the declared 399 bytes only partly; only whole
    // frames of the data itself must come out.
    dir.Write("odd.wav", MakeWav(spec, pcm) + "LIST\4\0\0\0tail");
    auto stream = CreateSoundStream("odd.wav");
    EXPECT_EQ(stream->format, AL_FORMAT_STEREO16);
    // 399 - 399 % 4 = 396 bytes, which is 99 stereo frames of 4 bytes.
    EXPECT_EQ(stream->totalBytes, 396);
    EXPECT_EQ(stream->samples, 99);
    EXPECT_EQ(ReadAll(*stream, 1000), pcm.substr(0, 396));
    stream->rewind();
    // Reads of 28 bytes are 7 whole frames, so a different chunk size after the rewind must still
    // give the same 396 bytes.
    EXPECT_EQ(ReadAll(*stream, 7 * 4), pcm.substr(0, 396)) << "a rewind starts at the first sample";

    // A size beyond the file is bounded by it; trailing chunks are never read.
    spec.dataSize = 1'000'000;
    dir.Write("long.wav", MakeWav(spec, pcm));
    stream = CreateSoundStream("long.wav");
    // 100 stereo frames of 2 bytes per channel: the file holds 400 data bytes, so a million
    // declared is cut to 400.
    EXPECT_EQ(stream->totalBytes, 400);
    EXPECT_EQ(ReadAll(*stream), pcm);
    spec.dataSize = 200;
    dir.Write("trail.wav", MakeWav(spec, pcm));
    stream = CreateSoundStream("trail.wav");
    // With 200 declared, the other 200 bytes of tone stay unread, as any chunk after the data
    // would.
    EXPECT_EQ(ReadAll(*stream), pcm.substr(0, 200));
}

// 11025 samples at 22050 Hz make 0.5 s; each sample is 2 bytes per channel, so 22050 bytes mono
// and 44100 stereo.
TEST_F(SoundStreamTest, OggSizesCountTwoBytesPerSampleAndChannel) {
    for (const int channels : {1, 2}) {
        dir.Write("t.ogg", EncodeOgg(channels, 22050, ToneFloats(channels, 22050, 11025, 440, 0.5)));
        auto stream = CreateSoundStream("t.ogg");
        EXPECT_EQ(stream->channels, channels);
        EXPECT_EQ(stream->format, channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16);
        EXPECT_EQ(stream->samples, 11025);
        EXPECT_EQ(stream->totalBytes, 11025 * channels * 2);
        EXPECT_FLOAT_EQ(stream->length, 0.5f);
        // A chunk of 1000 bytes per channel on the first pass and the default 4096 after the
        // rewind check that chunk size changes nothing.
        const std::string first = ReadAll(*stream, 1000 * channels);
        EXPECT_EQ(first.size(), static_cast<std::size_t>(stream->totalBytes));
        stream->rewind();
        EXPECT_EQ(ReadAll(*stream), first) << "the same samples after a rewind";
    }
}

TEST_F(SoundStreamTest, OggWithSixChannelsIsMixedToStereo) {
    dir.Write("surround.ogg", EncodeOgg(6, 22050, ToneFloats(6, 22050, 4410, 440, 0.3)));
    auto stream = CreateSoundStream("surround.ogg");
    EXPECT_EQ(stream->channels, 2);
    EXPECT_EQ(stream->format, AL_FORMAT_STEREO16);
    // Six channels come out as two: 4410 frames x 2 channels x 2 bytes = 17640 bytes.
    EXPECT_EQ(stream->totalBytes, 4410 * 4);
    const std::string pcm = ReadAll(*stream);
    EXPECT_EQ(pcm.size(), 4410u * 4);
    int peaks[2] = {0, 0};
    // Walks 16-bit little-endian samples; i / 2 is the sample index and its parity picks the left
    // or right peak.
    for (std::size_t i = 0; i + 1 < pcm.size(); i += 2)
        peaks[i / 2 % 2] = std::max(peaks[i / 2 % 2],
                                    std::abs(static_cast<int16_t>(static_cast<uint8_t>(pcm[i]) | pcm[i + 1] << 8)));
    // The same tone on every input channel keeps its level (0.3 of full scale) on both sides.
    for (const int peak : peaks) {
        EXPECT_GT(peak, 8500) << "the tone comes through the mix";
        // A tone at 0.3 of full scale peaks near 9830; one input channel counted twice would push
        // it near double, far past 11000.
        EXPECT_LT(peak, 11000) << "no channel is added twice";
    }
}

TEST_F(SoundStreamTest, TheExtensionAloneChoosesTheKind) {
    dir.Write("music.ogg/click.wav", MakeWav({}, TonePcm16(1, 8000, 10, 440, 0.5)));
    // Ten 16-bit mono samples are 20 bytes: the folder name ending in .ogg is ignored.
    EXPECT_EQ(CreateSoundStream("music.ogg/click.wav")->totalBytes, 20) << "a folder named .ogg holds a WAV";
    dir.Write("sounds.wav/beep.ogg", EncodeOgg(1, 8000, ToneFloats(1, 8000, 800, 440, 0.5)));
    EXPECT_EQ(CreateSoundStream("sounds.wav/beep.ogg")->samples, 800);
    // The match is case-sensitive and only the last extension counts, so "B.OGG" and "a.ogg.bak"
    // are unknown like a name with none.
    for (const char* path : {"noext", "B.OGG", "a.ogg.bak"}) {
        EXPECT_EXIT(Fatal([path] { CreateSoundStream(path); }), testing::ExitedWithCode(kExitFatal),
                    std::string("Unknown sound format for \"") + path)
            << path;
    }
}

TEST_F(SoundStreamTest, AnOggThatIsNotOneIsFatal) {
    // Starts with the Ogg page tag but has no valid stream, so opening fails with the decoder's
    // error code.
    dir.Write("fake.ogg", "OggS but not really a stream of pages at all");
    EXPECT_EXIT(Fatal([] { CreateSoundStream("fake.ogg"); }), testing::ExitedWithCode(kExitFatal),
                "OggStream\\(\"fake.ogg\"\\) failed: [0-9]+");
}

// Every damaged file either opens and reads to its end or stops with the stream's error.
TEST_F(SoundStreamTest, DamagedOggsEndCleanlyOrWithTheStreamError) {
    for (const int channels : {2, 6}) {
        const std::string ogg = EncodeOgg(channels, 22050, ToneFloats(channels, 22050, 22050, 440, 0.3));
        for (const DamagedOgg& damaged : DamagedOggs(ogg)) {
            dir.Write("damaged.ogg", damaged.bytes);
            // The child reads to the end, rewinds and reads again, then prints its byte count and
            // exits 0, so a clean pass is told apart from a crash.
            EXPECT_EXIT(Fatal([this] {
                            auto stream = CreateSoundStream("damaged.ogg");
                            const std::string pcm = ReadAll(*stream);
                            stream->rewind();
                            ReadAll(*stream, 1000);
                            std::fprintf(stderr, "read %zu\n", pcm.size());
                            std::exit(0);
                        }),
                        [](int status) {
                            // Either a clean exit or the fatal status passes; a signal, such as a
                            // crash inside the decoder, fails the case.
                            return WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == kExitFatal);
                        },
                        "read [0-9]+|OggStream\\(\"damaged.ogg\"\\) failed: [0-9]+")
                << damaged.label << " of " << channels << " channels";
        }
    }
}

}  // namespace
