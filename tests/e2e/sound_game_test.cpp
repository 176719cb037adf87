// Sound through the real executable: OpenAL Soft's wave writer records what the engine
// played (in real time), and the recording is measured here. Levels are read with a
// tolerance and timings with a margin, since the machine may be busy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <future>
#include <fstream>
#include <iterator>
#include <numbers>

#include "fixtures/sound_fixtures.h"
#include "fixtures/temp_dir.h"
#include "game_run.h"

namespace {

namespace fs = std::filesystem;

const fs::path kE2eDir = VELK_E2E_DIR;

// Reads size bytes little-endian, the last byte most significant: bytes 44 AC 00 00 give 0xAC44,
// which is 44100.
uint32_t Word(const std::string& bytes, std::size_t at, int size) {
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
    return value;
}

// The recording mixed to mono, and each of its channels, as floats; 16-bit or float samples.
struct Recording {
    // Samples per second from the "fmt " chunk; it stays 0 when no such chunk was read, which the
    // tests assert against.
    int rate = 0;
    std::vector<float> samples;
    // One vector per channel in frame order; channels[0] takes the first sample of each frame.
    std::vector<std::vector<float>> channels;
};

Recording ReadRecording(const std::string& bytes) {
    Recording out;
    int channels = 0, bits = 0;
    bool isFloat = false;
    // Chunks start after the 12-byte RIFF header, and each needs at least its 8-byte tag-and-size
    // header to be read.
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::string tag = bytes.substr(at, 4);
        std::size_t size = Word(bytes, at + 4, 4);
        if (tag == "fmt ") {
            const uint32_t format = Word(bytes, at + 8, 2);
            channels = static_cast<int>(Word(bytes, at + 10, 2));
            out.rate = static_cast<int>(Word(bytes, at + 12, 4));
            bits = static_cast<int>(Word(bytes, at + 22, 2));
            // Format 1 is integer PCM and 3 is float; 0xFFFE is the extensible form, whose
            // sub-format code sits 24 bytes into the chunk's data.
            isFloat = format == 3 || (format == 0xFFFE && Word(bytes, at + 32, 2) == 3);
        } else if (tag == "data") {
            // Sizes are written when the device closes; a recording cut short has none.
            if (size == 0 || at + 8 + size > bytes.size()) size = bytes.size() - at - 8;
            // Stereo 16-bit gives 2 * 16 / 8 = 4 bytes a frame; if no "fmt " chunk came first,
            // channels is 0 and the loop below reads nothing.
            const std::size_t frameBytes = static_cast<std::size_t>(channels * bits / 8);
            out.channels.resize(static_cast<std::size_t>(channels));
            for (std::size_t f = at + 8; frameBytes && f + frameBytes <= at + 8 + size; f += frameBytes) {
                float sum = 0;
                for (int c = 0; c < channels; ++c) {
                    // Channel c of a 16-bit frame starts c * 2 bytes into the frame.
                    const uint32_t raw = Word(bytes, f + static_cast<std::size_t>(c * bits / 8), bits / 8);
                    float value = 0;
                    if (isFloat) {
                        // A 32-bit float sample's bit pattern is copied as it stands.
                        std::memcpy(&value, &raw, sizeof value);
                    } else {
                        // The cast to int16_t restores the sign: raw 0xFFFF becomes -1, then -1 /
                        // 32768.
                        value = static_cast<float>(static_cast<int16_t>(raw)) / 32768.0f;
                    }
                    sum += value;
                    out.channels[static_cast<std::size_t>(c)].push_back(value);
                }
                // The mono mix is the mean of the channels, so a tone on one side of a stereo file
                // shows at half its amplitude here.
                out.samples.push_back(sum / static_cast<float>(channels));
            }
            // Only the first "data" chunk is read; later chunks are ignored.
            break;
        }
        // RIFF pads chunks to an even size: a size of 7 advances 8 + 7 + 1 = 16 bytes.
        at += 8 + size + (size & 1);
    }
    return out;
}

// The level of one frequency in a Hann-windowed stretch, as an amplitude.
double Level(const std::vector<float>& samples, int rate, std::size_t start, std::size_t length, double frequency) {
    // Correlates the stretch with a sine and a cosine at the frequency; it stops at the end of the
    // samples, and a start past the end gives 0.
    double re = 0, im = 0, weights = 0;
    for (std::size_t i = 0; i < length && start + i < samples.size(); ++i) {
        // The Hann weight is 0 at the first sample and rises to 1 halfway through.
        const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(length));
        const double phase = 2 * std::numbers::pi * frequency * static_cast<double>(start + i) / rate;
        re += w * samples[start + i] * std::cos(phase);
        im += w * samples[start + i] * std::sin(phase);
        weights += w;
    }
    // Doubling the weighted correlation over the sum of weights makes a steady sine of amplitude
    // 0.4 at the frequency read about 0.4.
    return weights > 0 ? 2 * std::hypot(re, im) / weights : 0;
}

double Level(const Recording& r, std::size_t start, std::size_t length, double frequency) {
    return Level(r.samples, r.rate, start, length, frequency);
}

// Each test plays in its own copy of the shared "common" game folder with audio turned on.
class SoundGame : public testing::Test {
protected:
    void SetUp() override {
        fs::copy(kE2eDir / "common", copy_.path(), fs::copy_options::recursive);
        std::string config = ReadWholeFile(copy_ / "config.cfg");
        // "disable_audio = true" is exactly 20 characters; the common config must contain it, or
        // find gives npos and replace throws std::out_of_range.
        config.replace(config.find("disable_audio = true"), 20, "disable_audio = false");
        copy_.Write("config.cfg", config);
    }
    // OpenAL Soft's wave driver records to out.wav as 44.1 kHz stereo 16-bit, which ReadRecording
    // then parses; the expectation is kept so the test can check the log against it.
    GameResult Run(const std::string& script, const std::string& expect) {
        copy_.Write("data/init.lua", script);
        copy_.Write("alsoft.conf", "[general]\nfrequency = 44100\nsample-type = int16\nchannels = stereo\n[wave]\nfile = " +
                                       (copy_ / "out.wav").string() + "\n");
        expectation_ = ParseExpectation(expect + "\ntime-limit 60\nenv ALSOFT_DRIVERS=wave\nenv ALSOFT_CONF=" +
                                        (copy_ / "alsoft.conf").string());
        return RunGame(VELK_EXECUTABLE, copy_.path(), expectation_);
    }
    static std::string Describe(const GameResult& result) {
        return "exit " + (result.exitStatus ? std::to_string(*result.exitStatus) : "signal") + "\n--- log.txt ---\n" +
               result.log + "\n--- output ---\n" + result.output;
    }

    // The game folder for this test; Run overwrites its init.lua, alsoft.conf and the expectation
    // on each call.
    TempDir copy_;
    GameExpectation expectation_;
};

// Steps of the game's own clock: a beep, then one track, then a cross-fade to another.
// The sound thread may start the beep late on a busy machine: the game waits for it.
constexpr const char* kCrossFadeGame = R"(
local start, step = nil, 0
function boot() end
function init() snd_load() end
function update(dt)
  local t = timer_time()
  start = start or t
  local e = t - start
  if step == 0 and e > 0.3 then snd_play_sound('beep') step = 1
  elseif step == 1 and (snd_is_sound_playing('beep') or e > 1.1) then
    log('beep playing: ' .. tostring(snd_is_sound_playing('beep')))
    step = 2
  elseif step == 2 and e > 1.2 then snd_play_music('music/low') step = 3
  elseif step == 3 and e > 3.4 then snd_play_music('music/high') step = 4
  elseif step == 4 and e > 5.4 then
    log('volumes ' .. snd_sound_volume() .. ' ' .. snd_music_volume())
    snd_stop_music(false)
    step = 5
  end
end
function music_stopped(name) log('music stopped: ' .. name) sys_exit() end
function render() end
)";

TEST_F(SoundGame, ASoundPlaysAtItsPitchAndACrossFadeIsLinear) {
    WavSpec beep;
    beep.rate = 22050;
    // A half-second 660 Hz beep at 22050 Hz, half the device's 44100 Hz, so only correct
    // resampling keeps its pitch.
    copy_.Write("data/sounds/beep.wav", MakeWav(beep, TonePcm16(1, 22050, 22050 / 2, 660, 0.5)));
    copy_.Write("data/music/low.ogg", EncodeOgg(1, 22050, ToneFloats(1, 22050, 22050 * 4, 440, 0.4)));
    copy_.Write("data/music/high.ogg", EncodeOgg(1, 22050, ToneFloats(1, 22050, 22050 * 4, 1000, 0.4)));
    const GameResult result = Run(kCrossFadeGame,
                                  "log beep playing: true\nlog volumes 100 100\nline music stopped: music/high\n"
                                  "no-log music stopped: music/low");
    ASSERT_EQ(result.exitStatus, 0) << Describe(result);
    ASSERT_EQ(CheckLog(expectation_, result.log), std::vector<std::string>{}) << Describe(result);

    const Recording r = ReadRecording(ReadWholeFile(copy_ / "out.wav"));
    ASSERT_GT(r.rate, 0);
    // The game's own clock runs past 5.4 s before it stops the music, so a full recording is
    // longer than 4 s.
    ASSERT_GT(r.samples.size(), static_cast<std::size_t>(r.rate) * 4) << "the recording runs to the exit";
    // At 44100 Hz the window is 1764 samples and the hop 882, so neighbouring windows overlap by
    // half.
    const std::size_t window = static_cast<std::size_t>(r.rate) / 25;  // 40 ms
    const std::size_t hop = window / 2;
    std::vector<double> beep660, beep330, beep1320, low, high;
    for (std::size_t at = 0; at + window <= r.samples.size(); at += hop) {
        beep660.push_back(Level(r, at, window, 660));
        beep330.push_back(Level(r, at, window, 330));
        beep1320.push_back(Level(r, at, window, 1320));
        low.push_back(Level(r, at, window, 440));
        high.push_back(Level(r, at, window, 1000));
    }
    // The time between windows: 882 / 44100 gives 0.02 s.
    const double seconds = static_cast<double>(hop) / r.rate;

    // The beep: 660 Hz, not an octave off as a sample rate read wrong would give.
    const auto loudest = std::max_element(beep660.begin(), beep660.end()) - beep660.begin();
    EXPECT_GT(beep660[loudest], 0.1);
    // A sample rate read wrongly would move the beep's peak to 330 or 1320 Hz, an octave down or
    // up.
    EXPECT_LT(beep330[loudest], beep660[loudest] / 10);
    EXPECT_LT(beep1320[loudest], beep660[loudest] / 10);

    // Steady levels: the low track alone before the cross-fade, the high one alone after.
    const double lowFull = *std::max_element(low.begin(), low.end());
    const double highFull = *std::max_element(high.begin(), high.end());
    ASSERT_GT(lowFull, 0.05);
    ASSERT_GT(highFull, 0.05);
    // begin is the first window where the high track reaches 5% of its peak, which is where the
    // cross-fade starts.
    std::size_t begin = 0;
    while (begin < high.size() && high[begin] < 0.05 * highFull) ++begin;
    std::size_t end = begin;
    while (end < low.size() && low[end] > 0.05 * lowFull) ++end;
    // The low track must have faded out before the recording ends.
    ASSERT_LT(end, low.size());
    const double length = static_cast<double>(end - begin) * seconds;
    EXPECT_NEAR(length, 1.0, 0.35) << "the cross-fade lasts about a second";
    for (std::size_t i = begin; i < end; ++i) {
        const double down = low[i] / lowFull, up = high[i] / highFull;
        // In a linear cross-fade the two normalised levels sum to about 1 at each point.
        EXPECT_NEAR(down + up, 1.0, 0.1) << "at " << i * seconds << " s";
        // The rising level tracks elapsed fraction: halfway through, say i = 145 with begin 120
        // and end 170, up should be near 0.5.
        EXPECT_NEAR(up, static_cast<double>(i - begin) / static_cast<double>(end - begin), 0.2) << "at " << i * seconds << " s";
    }
}

// NaN and infinite volumes are silence: nothing reaches the recording, OpenAL refuses
// no gain, and the getters read 0.
TEST_F(SoundGame, NonFiniteVolumesAreSilent) {
    WavSpec beep;
    beep.rate = 22050;
    // Four seconds long, so it still plays when asked a second after it started.
    copy_.Write("data/sounds/beep.wav", MakeWav(beep, TonePcm16(1, 22050, 4 * 22050, 660, 0.5)));
    const std::string script = R"(
local start, step = nil, 0
function boot() end
function init() snd_load() end
function update(dt)
  local t = timer_time()
  start = start or t
  if step == 0 and t - start > 0.3 then
    snd_play_sound('beep', false, 0/0) snd_music_volume(-1/0) snd_sound_volume(1/0) step = 1
  elseif step == 1 and t - start > 1.3 then
    log('volumes ' .. snd_sound_volume() .. ' ' .. snd_music_volume() .. ', beep ' ..
        tostring(snd_is_sound_playing('beep')))
    sys_exit()
  end
end
function render() end
)";
    // Both non-finite volumes must read back as 0 while the beep still counts as playing.
    const GameResult result = Run(script, "line volumes 0 0, beep true\nno-log OpenAL error");
    ASSERT_EQ(result.exitStatus, 0) << Describe(result);
    ASSERT_EQ(CheckLog(expectation_, result.log), std::vector<std::string>{}) << Describe(result);
    const Recording r = ReadRecording(ReadWholeFile(copy_ / "out.wav"));
    ASSERT_GT(r.rate, 0);
    ASSERT_GT(r.samples.size(), static_cast<std::size_t>(r.rate)) << "the recording runs to the exit";
    // The largest absolute sample of the mono mix, which must stay below 0.001.
    const float loudest = std::abs(*std::max_element(r.samples.begin(), r.samples.end(),
                                                     [](float a, float b) { return std::abs(a) < std::abs(b); }));
    EXPECT_LT(loudest, 0.001f);
}

// Files of more than two channels are mixed to stereo in Vorbis channel order: each
// channel carries its own tone, and every tone is found on its own side(s) and nowhere else
// (a tone on the wrong side would be ~0.09; a busy machine's drop-outs leak ~0.004).
struct ChannelTone {
    double frequency;
    // The sides of the stereo recording on which this channel's tone is expected.
    bool left, right;
};
struct MixCase {
    const char* name;
    std::vector<ChannelTone> tones;  // one per channel, 0 Hz for a silent channel
};

TEST_F(SoundGame, ManyChannelOggsAreMixedToStereoInVorbisOrder) {
    const std::vector<MixCase> cases = {
        {"quad", {{440, true, false}, {1000, false, true}, {550, true, false}, {1300, false, true}}},
        {"5.1",
         {{440, true, false}, {660, true, true}, {1000, false, true}, {550, true, false}, {1300, false, true}, {0, false, false}}},
    };
    for (const MixCase& mix : cases) {
        SCOPED_TRACE(mix.name);
        // Two seconds of 22050 Hz audio per file; the game exits after 1.5 s of its own clock.
        const int rate = 22050, frames = rate * 2, channels = static_cast<int>(mix.tones.size());
        std::vector<float> pcm(static_cast<std::size_t>(frames * channels));
        for (int c = 0; c < channels; ++c) {
            const double frequency = mix.tones[static_cast<std::size_t>(c)].frequency;
            if (frequency == 0) continue;
            const std::vector<float> tone = ToneFloats(1, rate, frames, frequency, 0.3);
            // Samples are interleaved: frame f of channel c goes to f * channels + c, so in 5.1
            // frame 2 of channel 1 is index 13.
            for (int f = 0; f < frames; ++f) pcm[static_cast<std::size_t>(f * channels + c)] = tone[static_cast<std::size_t>(f)];
        }
        copy_.Write("data/music/many.ogg", EncodeOgg(channels, rate, pcm));
        const GameResult result = Run(R"(
local start
function boot() end
function init() snd_play_music('music/many') end
function update(dt)
  start = start or timer_time()
  if timer_time() - start > 1.5 then sys_exit() end
end
function render() end
)", "no-log OpenAL error");
        ASSERT_EQ(result.exitStatus, 0) << Describe(result);
        const Recording r = ReadRecording(ReadWholeFile(copy_ / "out.wav"));
        // alsoft.conf asks for stereo, so the recording has two channels.
        ASSERT_EQ(r.channels.size(), 2u);
        const std::size_t window = static_cast<std::size_t>(r.rate) / 25;
        for (const ChannelTone& tone : mix.tones) {
            if (tone.frequency == 0) continue;
            for (const bool leftSide : {true, false}) {
                const std::vector<float>& side = r.channels[leftSide ? 0 : 1];
                double loudest = 0;
                // Windows of 40 ms advance by half a window, and the loudest window's level counts
                // for each side.
                for (std::size_t at = 0; at + window <= side.size(); at += window / 2)
                    loudest = std::max(loudest, Level(side, r.rate, at, window, tone.frequency));
                const bool expected = leftSide ? tone.left : tone.right;
                if (expected) {
                    EXPECT_GT(loudest, 0.03) << tone.frequency << " Hz " << (leftSide ? "left" : "right");
                } else {
                    // Both thresholds lie between the leak of a busy machine and the level of a
                    // tone on the wrong side.
                    EXPECT_LT(loudest, 0.012) << tone.frequency << " Hz " << (leftSide ? "left" : "right");
                }
            }
        }
    }
}

// Damaged Ogg files through the real game, audio on: each ends the game either cleanly
// (the stream just ends) or with the stream's fatal error naming it; never with a crash.
// As music (streamed) and as a sound (read whole at load).
GameResult PlayDamaged(const std::string& bytes, bool asMusic) {
    TempDir game;
    // Each call builds its own folder, so the parallel runs below never share files.
    fs::copy(kE2eDir / "common", game.path(), fs::copy_options::recursive);
    std::string config = ReadWholeFile(game / "config.cfg");
    config.replace(config.find("disable_audio = true"), 20, "disable_audio = false");
    game.Write("config.cfg", config);
    game.Write(asMusic ? "data/music/damaged.ogg" : "data/sounds/damaged.ogg", bytes);
    game.Write("data/init.lua", std::string(R"(
local start
function boot() end
function init() snd_load() )") + (asMusic ? "snd_play_music('music/damaged')" : "snd_play_sound('damaged')") + R"( end
function update(dt)
  start = start or timer_time()
  if timer_time() - start > 0.5 then sys_exit() end
end
function render() end
)");
    // The null driver plays nothing and records nothing; the long limit leaves room for four games
    // at once on a slow machine.
    return RunGame(VELK_EXECUTABLE, game.path(), ParseExpectation("time-limit 120\nenv ALSOFT_DRIVERS=null"));
}

TEST(DamagedOggGame, EndsCleanlyOrWithTheStreamError) {
    const std::string ogg = EncodeOgg(1, 22050, ToneFloats(1, 22050, 22050, 440, 0.4));
    const std::vector<DamagedOgg> damaged = DamagedOggs(ogg);
    // DamagedOggs must give more than ten variants of the one good file.
    ASSERT_GT(damaged.size(), 10u);
    struct Run {
        std::string label;
        std::future<GameResult> result;
    };
    // At most four games run at once: when four are in flight, the oldest is waited on before the
    // next starts.
    constexpr std::size_t kAtOnce = 4;
    std::vector<Run> running;
    int streamErrors = 0;
    const auto check = [&streamErrors](Run& run) {
        const GameResult result = run.result.get();
        // A signal, such as a crash, fails this run; the ASSERT leaves only the lambda, so the
        // other runs are still checked.
        ASSERT_TRUE(result.exitStatus.has_value()) << run.label << ": signal " << result.signal << "\n" << result.output;
        const int status = *result.exitStatus;
        // Exit status 3 is taken as the stream's fatal error, which must name the OggStream in the
        // log.
        EXPECT_TRUE(status == 0 || status == 3) << run.label << ": exit " << status << "\n" << result.log;
        if (status == 3) {
            ++streamErrors;
            EXPECT_NE(result.log.find("OggStream(\""), std::string::npos) << run.label << "\n" << result.log;
        }
    };
    for (const DamagedOgg& file : damaged) {
        for (const bool asMusic : {true, false}) {
            if (running.size() == kAtOnce) {
                check(running.front());
                running.erase(running.begin());
            }
            running.push_back({file.label + (asMusic ? " (music)" : " (sound)"),
                               std::async(std::launch::async, PlayDamaged, file.bytes, asMusic)});
        }
    }
    // Waits on the games still running once all have been started.
    for (Run& run : running) check(run);
    // At least one damaged file must reach the stream's error rather than ending cleanly.
    EXPECT_GT(streamErrors, 0) << "some damage reaches the stream's error";
}

TEST_F(SoundGame, WithoutADeviceTheGameRunsSilentAndEnds) {
    const std::string script = R"(
function boot() end
function init() snd_load() snd_play_sound('x') snd_play_music('m') end
function update() log('silent ' .. snd_sound_volume() .. ' ' .. tostring(snd_is_sound_playing('x'))) sys_exit() end
function render() end
)";
    copy_.Write("data/init.lua", script);
    // A driver name OpenAL Soft does not have, so no device opens; Run is not used, so no wave
    // recording is set up.
    expectation_ = ParseExpectation("log silent 0 false\nenv ALSOFT_DRIVERS=nothing");
    const GameResult result = RunGame(VELK_EXECUTABLE, copy_.path(), expectation_);
    EXPECT_EQ(result.exitStatus, 0) << Describe(result);
    EXPECT_EQ(CheckLog(expectation_, result.log), std::vector<std::string>{}) << Describe(result);
    // The thread gives up on its own time, before or after the frame: order is not fixed.
    EXPECT_EQ(CheckLog(ParseExpectation("log Failed to alcOpenDevice"), result.log), std::vector<std::string>{})
        << Describe(result);
}

}  // namespace
