// Web requests under load and on a deaf network, run by the real executable: hundreds of
// requests in flight leave the log and the saves their descriptors (or are refused with a
// reason), https requests started together and a fast reply of 60 or 64 MB, with or
// without a stated length, hold up no frame, transfers paused by a frame's byte budget
// resume, neither they nor requests still waiting hold up the end, and a host name that is never answered holds up neither
// releasing its request nor the end of the game.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <regex>

#include "fixtures/deaf_network.h"
#include "fixtures/loopback_http_server.h"
#include "fixtures/loopback_tls_server.h"
#include "fixtures/private_mounts.h"
#include "fixtures/temp_dir.h"
#include "game_run.h"
#include "web_load_games.h"
#include "net/net_manager.h"

namespace {

namespace fs = std::filesystem;

const fs::path kE2eDir = VELK_E2E_DIR;

// The game's text after a first line that defines its constants; a frame limit when
// `fps` is not 0.
fs::path MakeGame(const TempDir& game, const std::string& constants, const std::string& script, int fps = 0) {
    fs::copy(kE2eDir / "common", game.path(), fs::copy_options::recursive);
    game.Write("data/init.lua", constants + "\n" + script);
    if (fps) {
        game.Write("config.cfg",
                   ReadWholeFile(kE2eDir / "common" / "config.cfg") + "fps_limit = " + std::to_string(fps) + "\n");
    }
    return game.path();
}

// The number in the first log line that matches `pattern` (one group), or NaN.
double LoggedNumber(const std::string& log, const std::string& pattern) {
    std::smatch match;
    return std::regex_search(log, match, std::regex(pattern)) ? std::stod(match[1]) : std::nan("");
}

// From the game's "exit at <ms>" log line to the process seen gone; NaN without the line.
double MillisecondsFromExitToGone(const GameResult& result) {
    // The game's clock is the monotonic clock's milliseconds, as the steady clock's here.
    const auto ended = std::chrono::duration_cast<std::chrono::milliseconds>(result.ended.time_since_epoch()).count();
    return static_cast<double>(ended % (int64_t{1} << 32)) - LoggedNumber(result.log, "exit at (\\d+)");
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

// Three hundred https requests in one frame to a server whose certificate signs itself:
// each ends with curl's own certificate error, and no frame stalls. The connections and
// handshakes are spread over frames; together, as they once were, they held up a frame
// for 60 to 170 ms on a quiet machine. The bound leaves room for a busy machine that
// deschedules the game.
TEST(WebLoadGame, HttpsRequestsStartedTogetherHoldUpNoFrame) {
    const LoopbackTlsServer server;
    const TempDir game;
    MakeGame(game, "COUNT = 300 SERVER = '" + server.Url("") + "'", kHttpsRequestsGame);
    GameExpectation expectation = ParseExpectation(
        "line errors 300 of 300, 0 not about the certificate\n"
        "log first: SSL certificate problem\n"
        "time-limit 60\n");
    const GameResult result = RunGame(VELK_EXECUTABLE, game.path(), expectation);
    EXPECT_EQ(result.exitStatus, 0) << DescribeGameResult(result);
    EXPECT_EQ(CheckLog(expectation, result.log), std::vector<std::string>{}) << result.log;
    EXPECT_EQ(server.connections(), 300);
    EXPECT_LT(LoggedNumber(result.log, "worst frame (\\d+) ms"), 400) << result.log;
}

// With the server's own certificate as the system's CA bundle, the handshake succeeds:
// https requests are checked against the certificates the engine read. (The server
// sends no reply after it, so the request stays busy.)
TEST(WebLoadGame, HttpsRequestsTrustTheSystemsCaBundle) {
    const LoopbackTlsServer server;
    const TempDir certificates;
    certificates.Write("ca-certificates.crt", server.certificate());
    const std::function<bool()> trustServer = [folder = certificates.path()] {
        return EnterPrivateMounts(false) && BindOver(folder, "/etc/ssl/certs");
    };
    if (!WorksInAChild(trustServer)) GTEST_SKIP() << "no mount namespace can be made here";
    const TempDir game;
    MakeGame(game, "SERVER = '" + server.Url("") + "'", kOneHttpsRequestGame);
    GameExpectation expectation = ParseExpectation(
        "line after a second: busy, nil\n"
        "time-limit 60\n");
    expectation.beforeStart = trustServer;
    const GameResult result = RunGame(VELK_EXECUTABLE, game.path(), expectation);
    EXPECT_EQ(result.exitStatus, 0) << DescribeGameResult(result);
    EXPECT_EQ(CheckLog(expectation, result.log), std::vector<std::string>{}) << result.log;
    EXPECT_EQ(server.handshakes(), 1);
}

// On a machine without a CA bundle (an empty folder over the system's certificates) an
// https request still ends with curl's own error, and the game goes on.
TEST(WebLoadGame, WithoutACaBundleHttpsRequestsEndWithCurlsOwnError) {
    const TempDir empty;
    const std::function<bool()> hideBundle = [folder = empty.path()] {
        return EnterPrivateMounts(false) && BindOver(folder, "/etc/ssl/certs");
    };
    if (!WorksInAChild(hideBundle)) GTEST_SKIP() << "no mount namespace can be made here";
    const LoopbackTlsServer server;
    const TempDir game;
    MakeGame(game, "COUNT = 3 SERVER = '" + server.Url("") + "'", kHttpsRequestsGame);
    GameExpectation expectation = ParseExpectation(
        "line errors 3 of 3, 0 not about the certificate\n"
        "line first: error setting certificate file: /etc/ssl/certs/ca-certificates.crt\n"
        "time-limit 60\n");
    expectation.beforeStart = hideBundle;
    const GameResult result = RunGame(VELK_EXECUTABLE, game.path(), expectation);
    EXPECT_EQ(result.exitStatus, 0) << DescribeGameResult(result);
    EXPECT_EQ(CheckLog(expectation, result.log), std::vector<std::string>{}) << result.log;
}

// A large reply from a server that sends as fast as the machine allows arrives whole, a
// few megabytes a frame: 64 MB (the bound) with its length, at 60 frames a second and
// without a limit, and 60 MB in chunks or ended by the close, whose buffer grows by
// doubling to the bound without a copy.
TEST(WebLoadGame, ALargeFastReplyArrivesWholeWithoutHoldingUpAFrame) {
    struct Case {
        const char* name;
        HttpAnswer::Kind kind;
        std::size_t size;
        int fps;
    };
    constexpr std::size_t kUnsizedBytes = 60u << 20;
    const Case cases[] = {
        {"sized", HttpAnswer::Kind::kReply, kMaxReplyBytes, 60},
        {"sized", HttpAnswer::Kind::kReply, kMaxReplyBytes, 0},
        {"chunked", HttpAnswer::Kind::kChunked, kUnsizedBytes, 60},
        {"ended by the close", HttpAnswer::Kind::kUnsized, kUnsizedBytes, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", fps_limit " + std::to_string(c.fps));
        const std::string body = Letters(c.size);
        const LoopbackHttpServer server([&](const HttpExchange&) { return HttpAnswer{c.kind, body}; });
        const TempDir game;
        MakeGame(game, "SIZE = " + std::to_string(c.size) + " SERVER = '" + server.Url("") + "'", kBigReplyGame,
                 c.fps);
        GameExpectation expectation = ParseExpectation(
            "line reply ok " + std::to_string(c.size) + " bytes, whole\n"
            "time-limit 60\n");
        const GameResult result = RunGame(VELK_EXECUTABLE, game.path(), expectation);
        EXPECT_EQ(result.exitStatus, 0) << DescribeGameResult(result);
        EXPECT_EQ(CheckLog(expectation, result.log), std::vector<std::string>{}) << result.log;
        EXPECT_LT(LoggedNumber(result.log, "worst frame (\\d+) ms"), 400) << result.log;
    }
}

// Forty replies of a megabyte at once take many frames' shares of bytes: the transfers
// pause, some holding their last bytes in libcurl on a connection the server keeps open
// and quiet, and every one is resumed and ends with its own reply whole.
TEST(WebLoadGame, TransfersPausedByTheByteBudgetResumeAndComplete) {
    constexpr std::size_t kSize = 1u << 20;
    const LoopbackHttpServer server([](const HttpExchange& request) {
        return HttpAnswer{HttpAnswer::Kind::kReplyHeld, request.target + Letters(kSize)};
    });
    const TempDir game;
    MakeGame(game, "COUNT = 40 SIZE = " + std::to_string(kSize) + " SERVER = '" + server.Url("") + "'",
             kHeldRepliesGame);
    GameExpectation expectation = ParseExpectation(
        "line held replies: 40 of 40 their own and whole, 0 busy\n"
        "time-limit 60\n");
    const GameResult result = RunGame(VELK_EXECUTABLE, game.path(), expectation);
    EXPECT_EQ(result.exitStatus, 0) << DescribeGameResult(result);
    EXPECT_EQ(CheckLog(expectation, result.log), std::vector<std::string>{}) << result.log;
}

// Ending the game with a transfer paused mid-reply and hundreds of https requests still
// waiting to be attached is as quick as ending it with none.
TEST(WebLoadGame, TheGameEndsAtOnceWithTransfersPausedAndWaiting) {
    const std::string body = Letters(kMaxReplyBytes);
    const LoopbackHttpServer big([&](const HttpExchange&) { return HttpAnswer{HttpAnswer::Kind::kReply, body}; });
    const LoopbackTlsServer server;
    const TempDir game;
    MakeGame(game, "COUNT = 300 BIG = '" + big.Url("") + "' SERVER = '" + server.Url("") + "'",
             kExitWhilePausedGame);
    GameExpectation expectation = ParseExpectation(
        "log big busy with\n"
        "log exit at\n"
        "time-limit 60\n");
    const GameResult result = RunGame(VELK_EXECUTABLE, game.path(), expectation);
    EXPECT_EQ(result.exitStatus, 0) << DescribeGameResult(result);
    EXPECT_EQ(CheckLog(expectation, result.log), std::vector<std::string>{}) << result.log;
    EXPECT_LT(MillisecondsFromExitToGone(result), 1000) << result.log;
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
    EXPECT_LT(MillisecondsFromExitToGone(result), 1000) << result.log;
}

}  // namespace
