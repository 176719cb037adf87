#include "platform/linux/display_lost.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A listener standing in for the X server of display ":N", on the abstract socket name
// that the X library tries first.
int ListenAsDisplay(int number) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
    std::memcpy(address.sun_path + 1, path.data(), path.size());
    const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(fd, 1) != 0) return -1;
    return fd;
}

int ConnectTo(int listener) {
    sockaddr_un address{};
    socklen_t size = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    return connect(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 ? fd : -1;
}

[[noreturn]] void Unexpected(const char*) { std::_Exit(90); }

// Each step's failure ends the child with its own status.
void CheckTheCrashTest() {
    const int number = 3000 + getpid() % 5000;
    setenv("DISPLAY", (":" + std::to_string(number) + ".0").c_str(), 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);  // nothing is probed
    WatchDisplayConnection(Unexpected, Unexpected);
    if (WatchedDisplayName() != ":" + std::to_string(number) + ".0") std::_Exit(1);
    const int listener = ListenAsDisplay(number);
    const int connection = ConnectTo(listener);
    const int accepted = accept(listener, nullptr, nullptr);
    if (listener < 0 || connection < 0 || accepted < 0) std::_Exit(2);
    if (CrashFromLostDisplay()) std::_Exit(3);  // the server is there
    int pair[2];
    socketpair(AF_UNIX, SOCK_STREAM, 0, pair);
    close(pair[1]);
    if (CrashFromLostDisplay()) std::_Exit(4);  // another peer gone is not the display
    close(accepted);
    close(listener);
    if (!CrashFromLostDisplay()) std::_Exit(5);  // the server is gone
    // Reported once: this thread has it already, so a crash of its own is a crash.
    if (CrashFromLostDisplay()) std::_Exit(6);
    std::_Exit(0);
}

TEST(DisplayLost, ACrashIsTheLostDisplayOnceTheDisplaysConnectionIsAtEndOfFile) {
    EXPECT_EXIT(CheckTheCrashTest(), testing::ExitedWithCode(0), "");
}

// Watching needs no display: a name that no server answers is only noted, and
// nothing is reported for it.
TEST(DisplayLost, ADisplayThatNeverAnsweredIsNotReportedAsLost) {
    EXPECT_EXIT(
        {
            setenv("DISPLAY", ":3999", 1);
            unsetenv("SDL_VIDEODRIVER");
            WatchDisplayConnection(Unexpected, Unexpected);
            NoteDisplayAnswers();
            ReportDisplayIfGone();
            std::_Exit(CrashFromLostDisplay() ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
