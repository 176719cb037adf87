// Frames of a real game through the velk executable while it makes web requests against
// servers on 127.0.0.1, beside the web step measured in this process on the same loads:
//   - for each load (no requests; the game's first https request; 300 plain requests in
//     one frame; 300 https requests in one frame, to a self-signed server; one 64 MB reply
//     with its length, and one of 60 MB in chunks and one ended by the close, from a fast
//     plain server), at 60 frames a second and unlimited: the game's longest frame from
//     the one that starts the requests until all have ended, and, driving the web
//     requests here with frames of the same rate, the largest main-thread web step of a
//     frame (the starts and the update) and the largest single libcurl call;
//   - the frames per second with N requests in flight to a server that never answers;
//   - on a network whose resolver never answers, how long releasing a request that is
//     being looked up takes and how long the game takes to end after sys_exit.
#include <curl/curl.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "e2e/game_run.h"
#include "e2e/web_load_games.h"
#include "fixtures/deaf_network.h"
#include "fixtures/loopback_http_server.h"
#include "fixtures/loopback_tls_server.h"
#include "fixtures/temp_dir.h"
#include "fixtures/thread_cpu_time.h"
#include "net/net_manager.h"

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration span) { return std::chrono::duration<double, std::milli>(span).count(); }

// The longest of some spans, in wall and in processor time.
struct Longest {
    double wall = 0;
    double cpu = 0;
    void Note(Clock::time_point start, double startCpu) {
        wall = std::max(wall, Milliseconds(Clock::now() - start));
        cpu = std::max(cpu, ThreadCpuMilliseconds() - startCpu);
    }
    std::string Text() const {
        char text[48];
        std::snprintf(text, sizeof text, "%6.2f ms (cpu %5.2f)", wall, cpu);
        return text;
    }
};

// The libcurl calls that can do a transfer's work, from the wrappers below.
Longest g_longest_call;

template <typename Call>
auto Timed(Call call) {
    const Clock::time_point start = Clock::now();
    const double startCpu = ThreadCpuMilliseconds();
    const auto result = call();
    g_longest_call.Note(start, startCpu);
    return result;
}

}  // namespace

// The build links these in place of libcurl's own (--wrap), for this process's calls.
extern "C" {
CURLMcode __real_curl_multi_socket_action(CURLM* multi, curl_socket_t socket, int flags, int* running);
CURLcode __real_curl_easy_pause(CURL* easy, int bitmask);

CURLMcode __wrap_curl_multi_socket_action(CURLM* multi, curl_socket_t socket, int flags, int* running) {
    return Timed([&] { return __real_curl_multi_socket_action(multi, socket, flags, running); });
}

CURLcode __wrap_curl_easy_pause(CURL* easy, int bitmask) {
    return Timed([&] { return __real_curl_easy_pause(easy, bitmask); });
}
}

namespace {

std::string g_executable = VELK_EXECUTABLE;

constexpr std::size_t kBigReply = 64u * 1024u * 1024u;
constexpr std::size_t kUnsizedReply = 60u * 1024u * 1024u;

std::string Config(int fps) {
    return "create_log = true\nportable = true\ndisable_audio = true\nproduct_name = \"Velk Net Bench\"\n"
           "width = 320\nheight = 240\nfps_limit = " +
           std::to_string(fps) + "\n";
}

GameResult Run(const TempDir& game, const std::string& constants, const std::string& script, int fps = 0,
               const std::function<bool()>& beforeStart = {}) {
    game.Write("config.cfg", Config(fps));
    game.Write("language.txt", "en\n");
    game.Write("version.txt", "1 2026-01-01\n");
    game.Write("data/init.lua", constants + "\n" + script);
    GameExpectation expectation;
    expectation.timeLimit = 60;
    expectation.beforeStart = beforeStart;
    return RunGame(g_executable, game.path(), expectation);
}

// The first group of the first match, or "?" when the log has none.
std::string Logged(const GameResult& result, const std::string& pattern) {
    std::smatch match;
    return std::regex_search(result.log, match, std::regex(pattern)) ? match[1].str() : "?";
}

// The plain server answers "/big" with the 64 MB reply, a path under "/chunked" or
// "/unsized" with the 60 MB one sent that way, anything else with "hello".
struct Servers {
    LoopbackTlsServer tls;
    const std::string big = Letters(kBigReply);
    const std::string unsized = Letters(kUnsizedReply);
    LoopbackHttpServer plain{[this](const HttpExchange& request) { return Answer(request.target); }};

    HttpAnswer Answer(const std::string& target) const {
        if (target.starts_with("/chunked")) return {HttpAnswer::Kind::kChunked, unsized};
        if (target.starts_with("/unsized")) return {HttpAnswer::Kind::kUnsized, unsized};
        if (target == "/big") return {HttpAnswer::Kind::kReply, big};
        return {HttpAnswer::Kind::kReply, "hello"};
    }
};

struct Load {
    const char* name;
    int count;           // requests started in one frame; with `size`, the one large reply
    bool https;
    const char* prefix;  // the plain server's path before the game's own
    std::size_t size;    // the large reply's bytes; 0 for `count` small replies
};

constexpr Load kLoads[] = {
    {"no requests", 0, true, "", 0},
    {"first https request", 1, true, "", 0},
    {"300 plain in one frame", 300, false, "", 0},
    {"300 https in one frame", 300, true, "", 0},
    {"one 64 MB reply", 1, false, "", kBigReply},
    {"60 MB chunked reply", 1, false, "/chunked", kUnsizedReply},
    {"60 MB reply to the close", 1, false, "/unsized", kUnsizedReply},
};

// The address the load's game prefixes its paths with.
std::string ServerOf(const Servers& servers, const Load& load) {
    return load.https ? servers.tls.Url("") : servers.plain.Url(load.prefix);
}

// The game's longest frame, and how its requests ended.
std::string GameFrames(const Servers& servers, const Load& load, int fps) {
    const TempDir game;
    const std::string server = " SERVER = '" + ServerOf(servers, load) + "'";
    if (load.size) {
        const GameResult result = Run(game, "SIZE = " + std::to_string(load.size) + server, kBigReplyGame, fps);
        return Logged(result, "worst frame (\\d+) ms") + " ms  (" + Logged(result, "reply (\\w+ \\d+ bytes, \\w+)") +
               ")";
    }
    const GameResult result = Run(game, "COUNT = " + std::to_string(load.count) + server, kHttpsRequestsGame, fps);
    return Logged(result, "worst frame (\\d+) ms") + " ms  (" + Logged(result, "(errors \\d+ of \\d+)") + ")";
}

// The same load driven here, frame by frame as the engine does (the update, then the
// script's starts): the largest web step of a frame.
std::string WebSteps(const Servers& servers, const Load& load, int fps) {
    if (load.count == 0) return "-";
    g_longest_call = {};
    std::vector<int32_t> ids;
    const Clock::duration period = fps > 0 ? std::chrono::microseconds(1000000 / fps) : Clock::duration{};
    Longest step;
    const Clock::time_point limit = Clock::now() + std::chrono::seconds(60);
    for (int frame = 1; Clock::now() < limit; ++frame) {
        const Clock::time_point start = Clock::now();
        const double startCpu = ThreadCpuMilliseconds();
        // As the engine does: the manager is made by the first request.
        if (NetManager* const net = FindNetManager()) net->Update();
        if (frame == 10) {
            const std::string url = ServerOf(servers, load) + (load.size ? "/big" : "/");
            for (int i = 0; i < load.count; ++i)
                ids.push_back(GetNetManager().Get(url.c_str(), nullptr, nullptr));
        }
        step.Note(start, startCpu);
        const bool busy = std::any_of(ids.begin(), ids.end(), [](int32_t id) {
            return GetNetManager().Status(id) == WebRequestState::kRunning;
        });
        if (frame > 10 && !busy) break;
        std::this_thread::sleep_until(start + period);
    }
    DestroyNetManager();
    return step.Text() + ", call " + g_longest_call.Text();
}

void LoadTable() {
    const Servers servers;
    std::printf("%-24s %4s  %-38s %s\n", "load", "fps", "velk: longest frame",
                "here: largest web step of a frame, largest libcurl call");
    for (const int fps : {60, 0}) {
        for (const Load& load : kLoads) {
            std::printf("%-24s %4s  %-38s %s\n", load.name, fps ? "60" : "any", GameFrames(servers, load, fps).c_str(),
                        WebSteps(servers, load, fps).c_str());
            std::fflush(stdout);
        }
    }
}

void InFlight(int count) {
    const LoopbackHttpServer server([](const HttpExchange&) { return HttpAnswer{HttpAnswer::Kind::kSilent, {}}; });
    const TempDir game;
    const GameResult result =
        Run(game, "COUNT = " + std::to_string(count) + " SERVER = '" + server.Url("") + "'", kManyRequestsGame);
    std::smatch match;
    const std::regex frames("frames (\\d+) in (\\d+) ms, worst (\\d+) ms");
    if (!std::regex_search(result.log, match, frames)) {
        std::printf("GETs in flight to a silent server: %4d  the game did not finish (%s)\n", count,
                    Logged(result, "(started \\d+ busy \\d+)").c_str());
        return;
    }
    const double ms = std::stod(match[2]) / std::stod(match[1]);
    std::printf("GETs in flight to a silent server: %4d  %.3f ms a frame, worst %s ms  (%s)\n", count, ms,
                match[3].str().c_str(), Logged(result, "a second later: (started \\d+ busy \\d+)").c_str());
}

void DeafLookup() {
    const TempDir network;
    // Short enough that a build which waits for the lookup still ends within the run.
    WriteDeafNetworkFiles(network.path(), 5, 1);
    if (!DeafNetworkAvailable(network.path())) {
        std::printf("lookup that never answers: no network namespace can be made here\n");
        return;
    }
    const TempDir game;
    const std::filesystem::path folder = network.path();
    const GameResult result = Run(game, "", kDeafLookupsGame, 0, [folder] { return EnterDeafNetwork(folder); });
    const auto ended = std::chrono::duration_cast<std::chrono::milliseconds>(result.ended.time_since_epoch()).count();
    const std::string exitAt = Logged(result, "exit at (\\d+)");
    const std::string exitMs =
        exitAt == "?" ? "?" : std::to_string(ended % (int64_t{1} << 32) - std::stoll(exitAt));
    std::printf("lookup that never answers: release %s ms, game gone %s ms after sys_exit\n",
                Logged(result, "released true in (\\d+) ms").c_str(), exitMs.c_str());
}

}  // namespace

// An argument names the executable to run in place of this build's (to set builds side by
// side); it must be an absolute path. The web steps are always this build's.
int main(int argc, char** argv) {
    if (argc > 1) g_executable = argv[1];
    LoadTable();
    for (const int count : {0, 400, 1500}) InFlight(count);
    DeafLookup();
    return 0;
}
