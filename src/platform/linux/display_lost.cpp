#include "platform/linux/display_lost.h"

#include <X11/Xlib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/linux/video_driver.h"

namespace {

// Descriptors looked at for the display's socket: it is opened early, so it is a low one.
constexpr int kDescriptorsScanned = 4096;
constexpr int kFirstTcpPort = 6000;
// A crash that finds the report under way on another thread leaves it this long to end
// the process.
constexpr timespec kReportGrace{2, 0};

// Read by signal handlers: plain values, set once before any display is opened.
DisplayLostHandler g_handler = nullptr;
DisplayErrorHandler g_error_handler = nullptr;
pid_t g_owner = 0;
bool g_answered = false;
char g_name[256] = "";
// The display's local socket ("/tmp/.X11-unix/XN"), or its TCP port for host:N.
char g_socket_path[sizeof(sockaddr_un::sun_path)] = "";
int g_tcp_port = -1;
std::atomic<long> g_reporter{0};
static_assert(std::atomic<long>::is_always_lock_free, "read from a signal handler");

long ThreadId() { return syscall(SYS_gettid); }

// "[host]:N[.S]": where the X library connects for it.
void NoteDisplayAddress(const char* name) {
    const char* colon = std::strrchr(name, ':');
    if (!colon) return;
    const int number = std::atoi(colon + 1);
    const std::size_t hostLength = static_cast<std::size_t>(colon - name);
    if (hostLength == 0 || (hostLength == 4 && std::strncmp(name, "unix", 4) == 0))
        std::snprintf(g_socket_path, sizeof g_socket_path, "/tmp/.X11-unix/X%d", number);
    else if (name[0] != '/')
        g_tcp_port = kFirstTcpPort + number;
}

bool Answers() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    XCloseDisplay(display);
    return true;
}

// Only the X display is probed: another video driver opens none.
bool UsesX() { return g_name[0] && std::strcmp(VideoDriver(), "x11") == 0; }

bool IsDisplayPeer(int fd) {
    sockaddr_storage peer{};
    socklen_t size = sizeof peer;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0) return false;
    if (peer.ss_family == AF_UNIX) {
        const auto& local = reinterpret_cast<const sockaddr_un&>(peer);
        // The abstract name starts with a zero byte, then the same path.
        const char* path = local.sun_path[0] ? local.sun_path : local.sun_path + 1;
        return g_socket_path[0] && std::strncmp(path, g_socket_path, sizeof g_socket_path) == 0;
    }
    if (peer.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(peer).sin_port) == g_tcp_port;
    if (peer.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(peer).sin6_port) == g_tcp_port;
    return false;
}

// The server closed its end: nothing more to read, ever.
bool AtEndOfFile(int fd) {
    char byte = 0;
    const ssize_t n = recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

bool ConnectionEnded() {
    const int savedErrno = errno;
    bool ended = false;
    for (int fd = 0; fd < kDescriptorsScanned && !ended; ++fd) ended = IsDisplayPeer(fd) && AtEndOfFile(fd);
    errno = savedErrno;
    return ended;
}

// True for the first caller in the process.
bool ClaimReport() {
    long none = 0;
    return g_reporter.compare_exchange_strong(none, ThreadId());
}

int OnConnectionLost(Display* display) {
    if (getpid() != g_owner) _exit(EXIT_FAILURE);
    if (!g_handler) return 0;  // the X library then exits as it always did
    while (!ClaimReport()) {
        // The report itself touched the display again: let the X library end it.
        if (g_reporter.load() == ThreadId()) return 0;
        // Another thread reports already, and ends the process.
        pause();
    }
    g_handler(display ? DisplayString(display) : g_name);
    return 0;
}

// "BadWindow (invalid Window parameter), request X_MapWindow (8.0), resource 0x200002": the
// request is named from the X library's error database (core requests only).
void DescribeError(Display* display, const XErrorEvent& error, char* text, std::size_t size) {
    char name[128] = "";
    XGetErrorText(display, error.error_code, name, sizeof name);
    char code[16];
    std::snprintf(code, sizeof code, "%d", error.request_code);
    char request[128] = "";
    XGetErrorDatabaseText(display, "XRequest", code, "", request, sizeof request);
    std::snprintf(text, size, "X error %s, request %s%s(%d.%d), resource 0x%lx", name, request, request[0] ? " " : "",
                  error.request_code, error.minor_code, error.resourceid);
}

int OnError(Display* display, XErrorEvent* error) {
    if (getpid() != g_owner) _exit(EXIT_FAILURE);
    // The first error ends the process; the ones its report may cause on the way are let be.
    if (!ClaimReport()) return 0;
    char text[512];
    DescribeError(display, *error, text, sizeof text);
    g_error_handler(text);
    return 0;
}

}  // namespace

void WatchDisplayConnection(DisplayLostHandler lost, DisplayErrorHandler error) {
    g_handler = lost;
    g_error_handler = error;
    g_owner = getpid();
    std::snprintf(g_name, sizeof g_name, "%s", XDisplayName(nullptr));
    NoteDisplayAddress(g_name);
    XSetIOErrorHandler(OnConnectionLost);
    XSetErrorHandler(OnError);
}

void NoteDisplayAnswers() { g_answered = UsesX() && Answers(); }

const char* WatchedDisplayName() { return g_name; }

void ReportDisplayIfGone() {
    if (!g_answered || getpid() != g_owner || Answers()) return;
    OnConnectionLost(nullptr);
}

bool CrashFromLostDisplay() {
    if (getpid() != g_owner || !ConnectionEnded()) return false;
    if (ClaimReport()) return true;
    // The reporter crashed itself: this is a crash of its own.
    if (g_reporter.load() == ThreadId()) return false;
    nanosleep(&kReportGrace, nullptr);
    return false;
}
