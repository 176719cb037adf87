// Frames of a real game through the velk executable while it makes web requests against
// servers on 127.0.0.1: the longest frame from the one that starts N https requests to a
// self-signed server until all have ended; the frames per second with N requests in flight
// to a server that never answers; and, on a network whose resolver never answers, how
// long releasing a request that is being looked up takes and how long the game takes to
// end after sys_exit.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>

#include "e2e/game_run.h"
#include "e2e/web_load_games.h"
#include "fixtures/deaf_network.h"
#include "fixtures/loopback_http_server.h"
#include "fixtures/loopback_tls_server.h"
#include "fixtures/temp_dir.h"

namespace {

std::string g_executable = VELK_EXECUTABLE;

constexpr const char* kConfig =
    "create_log = true\nportable = true\ndisable_audio = true\nproduct_name = \"Velk Net Bench\"\n"
    "width = 320\nheight = 240\n";

GameResult Run(const TempDir& game, const std::string& constants, const char* script,
               const std::function<bool()>& beforeStart = {}) {
    game.Write("config.cfg", kConfig);
    game.Write("language.txt", "en\n");
    game.Write("version.txt", "1 2026-01-01\n");
    game.Write("data/init.lua", constants + "\n" + script);
    GameExpectation expectation;
    expectation.timeLimit = 40;
    expectation.beforeStart = beforeStart;
    return RunGame(g_executable, game.path(), expectation);
}

// The first group of the first match, or "?" when the log has none.
std::string Logged(const GameResult& result, const std::string& pattern) {
    std::smatch match;
    return std::regex_search(result.log, match, std::regex(pattern)) ? match[1].str() : "?";
}

void HttpsInOneFrame(int count) {
    const LoopbackTlsServer server;
    const TempDir game;
    const GameResult result =
        Run(game, "COUNT = " + std::to_string(count) + " SERVER = '" + server.Url("") + "'", kHttpsRequestsGame);
    std::printf("https GETs started in one frame: %4d  worst frame %s ms  (ended as errors: %s)\n", count,
                Logged(result, "worst frame (\\d+) ms").c_str(), Logged(result, "errors (\\d+) of").c_str());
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
    const GameResult result = Run(game, "", kDeafLookupsGame, [folder] { return EnterDeafNetwork(folder); });
    const auto ended = std::chrono::duration_cast<std::chrono::milliseconds>(result.ended.time_since_epoch()).count();
    const std::string exitAt = Logged(result, "exit at (\\d+)");
    const std::string exitMs =
        exitAt == "?" ? "?" : std::to_string(ended % (int64_t{1} << 32) - std::stoll(exitAt));
    std::printf("lookup that never answers: release %s ms, game gone %s ms after sys_exit\n",
                Logged(result, "released true in (\\d+) ms").c_str(), exitMs.c_str());
}

}  // namespace

// An argument names the executable to run in place of this build's (to set builds side by
// side); it must be an absolute path.
int main(int argc, char** argv) {
    if (argc > 1) g_executable = argv[1];
    for (const int count : {20, 40, 50}) HttpsInOneFrame(count);
    for (const int count : {0, 400, 1500}) InFlight(count);
    DeafLookup();
    return 0;
}
