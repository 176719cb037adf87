// The real sound thread on the null device, driven only through the command queue.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "audio/music_stopped_notice.h"
#include "audio/sound_thread.h"
#include "core/config.h"
#include "fixtures/mounted_dir.h"
#include "fixtures/sound_fixtures.h"

extern char** environ;

namespace {

// Generous: the machine may be busy, and the thread ticks in real time.
bool WaitFor(const std::function<bool()>& done, double seconds = 20) {
    // Polls every 5 ms until done returns true or the time runs out.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class SoundThreadTest : public testing::Test {
protected:
    // Shutting down and clearing the stop flag keeps a running thread or an unread music notice
    // from reaching the next test.
    void TearDown() override {
        ShutdownSound();
        g_musicStoppedNotice.stopped.store(false);
    }
    MountedDir dir_;
};

TEST_F(SoundThreadTest, CommandsRunInOrderOnTheThread) {
    WavSpec spec;
    spec.rate = 11025;
    dir_.Write("sounds/hum.wav", MakeWav(spec, TonePcm16(1, 11025, 11025, 440, 0.5)));
    dir_.Write("music/jingle.ogg", EncodeOgg(1, 11025, ToneFloats(1, 11025, 2000, 440, 0.5)));
    StartSoundThread();
    // Loads every file under sounds/; the test then plays hum.wav by the name "hum".
    QueueLoadSounds("sounds/*");
    QueuePlaySound("hum", true, 0.5f);
    EXPECT_TRUE(WaitFor([] { return IsSoundPlayingNow("hum"); }));
    QueueSoundVolume(0.29f);
    QueueMusicVolume(0.5f);
    // Volume changes run on the thread, so the values are polled until the queued commands have
    // been carried out.
    EXPECT_TRUE(WaitFor([] { return CurrentSoundVolume() == 0.29f && CurrentMusicVolume() == 0.5f; }));
    QueueSoundsPaused(true);
    EXPECT_TRUE(WaitFor([] { return !IsSoundPlayingNow("hum"); }));
    QueueSoundsPaused(false);
    EXPECT_TRUE(WaitFor([] { return IsSoundPlayingNow("hum"); }));
    // A pattern: "h*" stops hum along with any other name that starts with h.
    QueueStopSound("h*");
    EXPECT_TRUE(WaitFor([] { return !IsSoundPlayingNow("hum"); }));

    // 2000 samples at 11025 Hz last under a fifth of a second, so the notice that the music
    // stopped arrives soon, carrying the name as queued.
    QueuePlayMusic("music/jingle", false, 1);
    std::string name;
    EXPECT_TRUE(WaitFor([&] { return TakeMusicStoppedNotice(name); }));
    EXPECT_EQ(name, "music/jingle");
    ShutdownSound();
    // Queries after shutdown find no sound system and answer 0 and false.
    EXPECT_EQ(CurrentSoundVolume(), 0) << "no system after shutdown";
    EXPECT_FALSE(IsSoundPlayingNow("hum"));
}

// A command still queued at shutdown must not keep it waiting; 20 s only bounds a hang.
TEST_F(SoundThreadTest, AShutdownRightAfterStartWaitsForNothing) {
    StartSoundThread();
    QueuePlaySound("nothing", false, 1);
    const auto start = std::chrono::steady_clock::now();
    ShutdownSound();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

// A library that calls exit() while sound plays (the X library on a lost display did)
// ends the process with its status: the running sound thread is stopped first, not left
// for its destructor to call std::terminate.
TEST_F(SoundThreadTest, ExitWhileTheThreadRunsKeepsItsStatus) {
    // The threadsafe style runs the death test in a freshly started process, which the running
    // sound thread requires.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    WavSpec spec;
    spec.rate = 11025;
    dir_.Write("sounds/hum.wav", MakeWav(spec, TonePcm16(1, 11025, 11025, 440, 0.5)));
    EXPECT_EXIT(
        {
            StartSoundThread();
            QueueLoadSounds("sounds/*");
            QueuePlaySound("hum", true, 1);
            WaitFor([] { return IsSoundPlayingNow("hum"); });
            std::exit(7);
        },
        testing::ExitedWithCode(7), "");
}

// Run by the test below in a fresh process: OpenAL keeps the driver of its first call.
TEST(SoundThreadChild, StartsAndStopsWithoutADevice) {
    // Only the spawned child below sets this variable, so a normal run skips this test.
    if (!std::getenv("VELK_SOUND_CHILD")) GTEST_SKIP() << "run in a child process only";
    ASSERT_STREQ(std::getenv("ALSOFT_DRIVERS"), "nothing");
    StartSoundThread();
    QueuePlaySound("x", false, 1);
    // With no driver no device opens, and the thread marks audio as disabled instead of hanging.
    ASSERT_TRUE(WaitFor([] { return AudioDisabled.load(); }));
    EXPECT_FALSE(IsSoundPlayingNow("x"));
    EXPECT_EQ(CurrentSoundVolume(), 0);
    QueueStopMusic(-1);
    ShutdownSound();
}

TEST(SoundThreadNoDevice, StartUpAndShutdownDoNotHang) {
    // The child gets only these variables: the marker, OpenAL's empty driver list and an empty
    // OpenAL config.
    std::vector<std::string> env = {"VELK_SOUND_CHILD=1", "ALSOFT_DRIVERS=nothing", "ALSOFT_CONF=/dev/null"};
    std::vector<char*> envp;
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    // Reruns this same test binary, filtered to the child test above.
    std::string program = "/proc/self/exe";
    std::string filter = "--gtest_filter=SoundThreadChild.*";
    char* argv[] = {program.data(), filter.data(), nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, envp.data()), 0);
    int status = 0;
    // WNOHANG lets WaitFor poll, so a hung child fails the test after 60 s instead of blocking it.
    const bool ended = WaitFor([&] { return waitpid(child, &status, WNOHANG) == child; }, 60);
    if (!ended) {
        // Kills and reaps the hung child, so no process outlives the test.
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    ASSERT_TRUE(ended) << "the child hung";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
