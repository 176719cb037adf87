// Web requests under load and on a deaf network, run by the real executable: hundreds of
// requests in flight leave the log and the saves their descriptors (or are refused with a
// reason), https requests started together hold up no frame, and a host name that is
// never answered holds up neither releasing its request nor the end of the game.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <regex>

#include "fixtures/deaf_network.h"
#include "fixtures/loopback_http_server.h"
#include "fixtures/loopback_tls_server.h"
#include "fixtures/temp_dir.h"
#include "game_run.h"
#include "web_load_games.h"
#include "net/net_manager.h"

namespace {

namespace fs = std::filesystem;

const fs::path kE2eDir = VELK_E2E_DIR;

// The game's text after a first line that defines its constants.
fs::path MakeGame(const TempDir& game, const std::string& constants, const char* script) {
    fs::copy(kE2eDir / "common", game.path(), fs::copy_options::recursive);
    game.Write("data/init.lua", constants + "\n" + script);
    return game.path();
}

// The number in the first log line that matches `pattern` (one group), or NaN.
double LoggedNumber(const std::string& log, const std::string& pattern) {
    std::smatch match;
    return std::regex_search(log, match, std::regex(pattern)) ? std::stod(match[1]) : std::nan("");
}

HttpAnswer NeverAnswer(const HttpExchange&) { return {HttpAnswer::Kind::kSilent, {}}; }

struct DescriptorCase {
    rlim_t soft;
    rlim_t hard;
};

GameResult RunManyRequests(const TempDir& game, const LoopbackHttpServer& server, const DescriptorCase& limit) {
    MakeGame(game, "COUNT = 400 SERVER = '" + server.Url("") + "'", kManyRequestsGame);
    GameExpectation expectation;
    expectation.timeLimit = 60;
    expectation.beforeStart = [limit] {
        const rlimit descriptors{limit.soft, limit.hard};
        return setrlimit(RLIMIT_NOFILE, &descriptors) == 0;
    };
    return RunGame(VELK_EXECUTABLE, game.path(), expectation);
}

// A limit of 1,024 (soft and hard, as `ulimit -n 1024` sets), and a soft limit of 256
// that start-up raises to its hard 1,024.
TEST(WebLoadGame, FourHundredRequestsInFlightLeaveTheLogAndTheSavesTheirDescriptors) {
    const LoopbackHttpServer server(NeverAnswer);
    for (const DescriptorCase limit : {DescriptorCase{1024, 1024}, DescriptorCase{256, 1024}}) {
        SCOPED_TRACE("soft limit " + std::to_string(limit.soft));
        const TempDir game;
        const GameResult result = RunManyRequests(game, server, limit);
        EXPECT_EQ(result.exitStatus, 0) << DescribeGameResult(result);
        GameExpectation expectation = ParseExpectation(
            "line started 400 busy 400\n"
            "line saved at once\n"
            "line a second later: started 400 busy 400\n"
            "line saved later\n");
        expectation.absentLines = {"refused", "connect"};
        EXPECT_EQ(CheckLog(expectation, result.log), std::vector<std::string>{}) << result.log;
    }
}

// Under a limit too low for them all, the requests past the bound are refused with a
// line that says why, and the game's own files still work.
TEST(WebLoadGame, RequestsPastTheDescriptorBoundAreRefusedWithTheReason) {
    const LoopbackHttpServer server(NeverAnswer);
    const TempDir game;
    const std::size_t bound = NetManager::TransfersWithin(512);
    ASSERT_LT(bound, 400u);
    const GameResult result = RunManyRequests(game, server, {512, 512});
    EXPECT_EQ(result.exitStatus, 0) << DescribeGameResult(result);
    const std::string started = std::to_string(bound);
    const std::string firstRefused = std::to_string(bound + 1);
    GameExpectation expectation = ParseExpectation(
        "line Net: request " + firstRefused + " refused: " + started +
        " requests are in flight, the most the limit of 512 open files leaves room for\n"
        "line Net: request 400 refused: " + started +
        " requests are in flight, the most the limit of 512 open files leaves room for\n"
        "line started " + started + " busy " + started + "\n"
        "line saved at once\n"
        "line a second later: started " + started + " busy " + started + "\n"
        "line saved later\n");
    expectation.absentLines = {"connect"};
    EXPECT_EQ(CheckLog(expectation, result.log), std::vector<std::string>{}) << result.log;
}

// Forty https requests in one frame to a server whose certificate signs itself: each
// ends as an error, and no frame stalls. Read once, the CA store costs tens of
// milliseconds; read for every request, as it once was, it cost over a second here. The
// bound leaves room for a busy machine that deschedules the game.
TEST(WebLoadGame, HttpsRequestsStartedTogetherHoldUpNoFrame) {
    const LoopbackTlsServer server;
    const TempDir game;
    MakeGame(game, "COUNT = 40 SERVER = '" + server.Url("") + "'", kHttpsRequestsGame);
    GameExpectation expectation = ParseExpectation(
        "line errors 40 of 40\n"
        "log first: SSL certificate problem\n"
        "time-limit 60\n");
    const GameResult result = RunGame(VELK_EXECUTABLE, game.path(), expectation);
    EXPECT_EQ(result.exitStatus, 0) << DescribeGameResult(result);
    EXPECT_EQ(CheckLog(expectation, result.log), std::vector<std::string>{}) << result.log;
    EXPECT_EQ(server.connections(), 40);
    const double worst = LoggedNumber(result.log, "worst frame (\\d+) ms");
    EXPECT_LT(worst, 250) << result.log;
}

// The lookups would take minutes; releasing one and ending the game with another wait
// for neither.
TEST(WebLoadGame, ALookupThatNeverAnswersHoldsUpNeitherTheReleaseNorTheEnd) {
    const TempDir network;
    WriteDeafNetworkFiles(network.path());
    if (!DeafNetworkAvailable(network.path())) GTEST_SKIP() << "no network namespace can be made here";
    const TempDir game;
    MakeGame(game, "", kDeafLookupsGame);
    GameExpectation expectation = ParseExpectation(
        "line after a second: busy\n"
        "log released true in\n"
        "line second: busy\n"
        "time-limit 60\n");
    const fs::path folder = network.path();
    expectation.beforeStart = [folder] { return EnterDeafNetwork(folder); };
    const GameResult result = RunGame(VELK_EXECUTABLE, game.path(), expectation);
    EXPECT_EQ(result.exitStatus, 0) << DescribeGameResult(result);
    EXPECT_EQ(CheckLog(expectation, result.log), std::vector<std::string>{}) << result.log;
    EXPECT_LT(LoggedNumber(result.log, "released true in (\\d+) ms"), 50) << result.log;
    // The game's clock is the monotonic clock's milliseconds, as the steady clock's here.
    const auto ended = std::chrono::duration_cast<std::chrono::milliseconds>(result.ended.time_since_epoch()).count();
    const double exitAt = LoggedNumber(result.log, "exit at (\\d+)");
    EXPECT_LT(static_cast<double>(ended % (int64_t{1} << 32)) - exitAt, 1000) << result.log;
}

}  // namespace
