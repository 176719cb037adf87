// Web requests against a server on 127.0.0.1 that each test starts and stops.
#include "net/net_manager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <thread>

#include "core/config.h"
#include "fixtures/loopback_http_server.h"
#include "fixtures/thread_cpu_time.h"

namespace {

using Clock = std::chrono::steady_clock;
using State = WebRequestState;

// Answers by path: "/close" and "/silent..." as named, "/bytes/N" N bytes, "/unsized/N" N
// bytes without a length, "/chunked/N" N bytes in chunks, "/zeros" a body holding zero
// bytes, "/empty" nothing; anything else "hello".
HttpAnswer AnswerByPath(const HttpExchange& request) {
    const std::string& path = request.target;
    if (path == "/close") return {HttpAnswer::Kind::kClose, {}};
    if (path.rfind("/silent", 0) == 0) return {HttpAnswer::Kind::kSilent, {}};
    if (path.rfind("/bytes/", 0) == 0) return {HttpAnswer::Kind::kReply, Letters(std::stoul(path.substr(7)))};
    if (path.rfind("/unsized/", 0) == 0) return {HttpAnswer::Kind::kUnsized, Letters(std::stoul(path.substr(9)))};
    if (path.rfind("/chunked/", 0) == 0) return {HttpAnswer::Kind::kChunked, Letters(std::stoul(path.substr(9)))};
    if (path == "/zeros") return {HttpAnswer::Kind::kReply, std::string("a\0b\0\0c", 6)};
    if (path == "/empty") return {HttpAnswer::Kind::kReply, {}};
    return {HttpAnswer::Kind::kReply, "hello"};
}

class NetManagerTest : public testing::Test {
protected:
    void TearDown() override {
        DestroyNetManager();
        InitConfigDefaults();
    }

    // Frames until the request leaves the running state (or a generous limit passes);
    // the longest update's processor time is kept.
    State Settle(int32_t id) {
        const auto limit = Clock::now() + std::chrono::seconds(30);
        while (net.Status(id) == State::kRunning && Clock::now() < limit) {
            const double start = ThreadCpuMilliseconds();
            net.Update();
            longestUpdateMs = std::max(longestUpdateMs, ThreadCpuMilliseconds() - start);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return net.Status(id);
    }
    std::string Body(int32_t id) {
        std::size_t length = 0;
        const char* bytes = net.Output(id, &length);
        return bytes ? std::string(bytes, length) : "(null)";
    }
    std::string Post(const std::vector<std::pair<std::string, std::string>>& fields) {
        const int32_t id = net.PostBegin(server.Url("/form").c_str(), nullptr, nullptr);
        for (const auto& [key, value] : fields) EXPECT_TRUE(net.PostValue(id, key, value));
        EXPECT_TRUE(net.PostEnd(id, true));
        EXPECT_EQ(Settle(id), State::kDone);
        return server.Requests().back().body;
    }

    LoopbackHttpServer server{AnswerByPath};
    NetManager& net = GetNetManager();
    double longestUpdateMs = 0;
};

TEST(RequestIds, RunFromOneAndWrapPastMinusOneToOne) {
    int32_t counter = 0;
    EXPECT_EQ(NextRequestId(counter), 1);
    EXPECT_EQ(NextRequestId(counter), 2);
    counter = INT32_MAX;
    EXPECT_EQ(NextRequestId(counter), INT32_MIN);
    counter = -2;
    EXPECT_EQ(NextRequestId(counter), -1);
    EXPECT_EQ(NextRequestId(counter), 1);
}

// What start-up reserves of the descriptor table: every descriptor the bound lets the
// game hold, and never past the limit, where nothing at all would be reserved.
TEST(DescriptorsAtBound, TheGamesAndTheTransfersWithinTheLimit) {
    static constexpr struct {
        std::size_t limit;
        std::size_t atBound;
    } kCases[] = {{20000, 20000}, {1024, 1024}, {1025, 1024}, {200, 200}, {3, 3}, {0, 0}};
    for (const auto& c : kCases) EXPECT_EQ(NetManager::DescriptorsAtBound(c.limit), c.atBound) << c.limit;
}

TEST(EscapeUrl, KeepsOnlyLettersAndDigits) {
    EXPECT_EQ(EscapeUrl("a b"), "a%20b");
    EXPECT_EQ(EscapeUrl("x=y"), "x%3Dy");
    EXPECT_EQ(EscapeUrl("Az09-._~"), "Az09%2D%2E%5F%7E");
    EXPECT_EQ(EscapeUrl("\xc3\xa9\x01"), "%C3%A9%01");
    EXPECT_EQ(EscapeUrl(std::string(1, '\0')), "%00");
    // Every byte escaped: three times the input, well past any doubling from the start.
    EXPECT_EQ(EscapeUrl(std::string(1000, ' ')), [] {
        std::string expected;
        for (int i = 0; i < 1000; ++i) expected += "%20";
        return expected;
    }());
}

TEST_F(NetManagerTest, GetKeepsItsBodyAcrossFramesUntilReleased) {
    const int32_t first = net.Get(server.Url("/").c_str(), nullptr, nullptr);
    const int32_t second = net.PostBegin(server.Url("/").c_str(), nullptr, nullptr);
    ASSERT_GT(first, 0);
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(net.Status(second), State::kIdle);
    ASSERT_EQ(Settle(first), State::kDone);
    for (int frame = 0; frame < 5; ++frame) net.Update();
    EXPECT_EQ(Body(first), "hello");
    EXPECT_EQ(server.Requests().front().method, "GET");
    EXPECT_EQ(server.Requests().front().Header("User-Agent"), "velk-engine");
    EXPECT_TRUE(net.Release(first));
    EXPECT_FALSE(net.Release(first));
    EXPECT_EQ(net.Status(first), State::kFailed);
    EXPECT_EQ(Body(first), "(null)");
}

TEST_F(NetManagerTest, UnknownIdsAreFailedAndRefused) {
    for (const int32_t id : {0, -1, 77, INT32_MAX}) {
        EXPECT_EQ(net.Status(id), State::kFailed);
        EXPECT_EQ(Body(id), "(null)");
        EXPECT_FALSE(net.PostValue(id, "k", "v"));
        EXPECT_FALSE(net.PostEnd(id, true));
        EXPECT_FALSE(net.Release(id));
    }
}

TEST_F(NetManagerTest, PostWithoutKeepIsGoneByTheUpdateThatEndsIt) {
    const int32_t id = net.PostBegin(server.Url("/").c_str(), nullptr, nullptr);
    ASSERT_TRUE(net.PostValue(id, "k", "v"));
    ASSERT_TRUE(net.PostEnd(id, false));
    EXPECT_FALSE(net.PostValue(id, "late", "field"));
    EXPECT_FALSE(net.PostEnd(id, false));
    EXPECT_EQ(Settle(id), State::kFailed);  // never seen done: deleted when it finished
    EXPECT_EQ(Body(id), "(null)");
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].body, "k=v");
}

TEST_F(NetManagerTest, FormFieldsAreEscapedAndJoined) {
    EXPECT_EQ(Post({{"a b", "x=y"}}), "a%20b=x%3Dy");
    EXPECT_EQ(Post({{"k", "1"}, {"", ""}, {"n", "\xc3\xa9"}}), "k=1&=&n=%C3%A9");
    EXPECT_EQ(server.Requests().back().method, "POST");
}

TEST_F(NetManagerTest, PostWithoutFieldsSendsAnEmptyBodyNotStandardInput) {
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    ASSERT_EQ(write(pipeFds[1], "from stdin", 10), 10);
    close(pipeFds[1]);
    const int savedInput = dup(0);
    dup2(pipeFds[0], 0);
    const std::string body = Post({});
    dup2(savedInput, 0);
    close(savedInput);
    close(pipeFds[0]);
    EXPECT_EQ(body, "");
    EXPECT_EQ(server.Requests().back().Header("Content-Length"), "0");
}

TEST_F(NetManagerTest, BasicAuthenticationOnlyWithAUser) {
    struct Case {
        const char* user;
        const char* password;
        const char* header;
    };
    const Case cases[] = {
        {"user", "pass", "Basic dXNlcjpwYXNz"},
        {"user", nullptr, "Basic dXNlcjo="},  // "user:"
        {"user", "", "Basic dXNlcjo="},
        {"", "pass", ""},
        {nullptr, "pass", ""},
    };
    for (const Case& c : cases) {
        const int32_t id = net.Get(server.Url("/").c_str(), c.user, c.password);
        ASSERT_EQ(Settle(id), State::kDone);
        EXPECT_EQ(server.Requests().back().Header("Authorization"), c.header) << (c.user ? c.user : "null");
    }
}

TEST_F(NetManagerTest, RepliesAreKeptWhole) {
    const int32_t large = net.Get(server.Url("/bytes/300001").c_str(), nullptr, nullptr);
    const int32_t zeros = net.Get(server.Url("/zeros").c_str(), nullptr, nullptr);
    const int32_t empty = net.Get(server.Url("/empty").c_str(), nullptr, nullptr);
    ASSERT_EQ(Settle(large), State::kDone);
    ASSERT_EQ(Settle(zeros), State::kDone);
    ASSERT_EQ(Settle(empty), State::kDone);
    EXPECT_EQ(Body(large), AnswerByPath({"GET", "/bytes/300001", "", ""}).body);
    EXPECT_EQ(Body(zeros), std::string("a\0b\0\0c", 6));
    EXPECT_EQ(Body(empty), "(null)");
}

// Many transfers share one loop that serves a few ready sockets at a time: every reply
// reaches its own request whole, released neighbours and all.
TEST_F(NetManagerTest, ManyRequestsAtOnceEachGetTheirOwnReply) {
    std::vector<int32_t> ids;
    for (int i = 0; i < 200; ++i)
        ids.push_back(net.Get(server.Url("/bytes/" + std::to_string(1000 + i)).c_str(), nullptr, nullptr));
    for (std::size_t i = 0; i < ids.size(); i += 7) EXPECT_TRUE(net.Release(ids[i]));
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i % 7 == 0) continue;
        ASSERT_EQ(Settle(ids[i]), State::kDone) << i;
        EXPECT_EQ(Body(ids[i]), Letters(1000 + i)) << i;
    }
}

// Over the bound, with a declared length or without one (ending only when too much has
// arrived), the request fails with a log line that names it and the bound; at the bound
// the whole reply is kept.
TEST_F(NetManagerTest, RepliesOverTheBoundEndAsErrorsWithALogLine) {
    g_config.create_log = true;
    const std::string bound = std::to_string(kMaxReplyBytes);
    const std::string over = std::to_string(kMaxReplyBytes + 1);
    for (const std::string& path : {"/bytes/" + over, "/unsized/" + over}) {
        testing::internal::CaptureStderr();
        const int32_t id = net.Get(server.Url(path).c_str(), nullptr, nullptr);
        const State state = id == 0 ? State::kFailed : Settle(id);
        const std::string log = testing::internal::GetCapturedStderr();
        ASSERT_GT(id, 0) << path;
        EXPECT_EQ(state, State::kFailed) << path;
        const std::string line = "Net: request " + std::to_string(id) + " ended: its reply is over the " + bound +
                                 " byte bound (" + server.Url(path) + ")";
        EXPECT_EQ(Body(id), line);
        EXPECT_EQ(log, line + "\n");
    }
    const int32_t atBound = net.Get(server.Url("/unsized/" + bound).c_str(), nullptr, nullptr);
    ASSERT_EQ(Settle(atBound), State::kDone);
    std::size_t length = 0;
    const char* const bytes = net.Output(atBound, &length);
    ASSERT_EQ(length, kMaxReplyBytes);
    EXPECT_TRUE(std::string_view(bytes, length) == Letters(kMaxReplyBytes));
}

// A 60 MB reply without a stated length, in chunks or ended by the close, grows by
// doubling to the bound; growing copies nothing, so no update costs more than its share
// of bytes. Copying the reply to grow took one update 30 to 55 ms here.
TEST_F(NetManagerTest, RepliesWithoutALengthGrowWithoutACopyInOneUpdate) {
    constexpr std::size_t kSize = 60u << 20;
    for (const char* path : {"/chunked/", "/unsized/"}) {
        longestUpdateMs = 0;
        const int32_t id = net.Get(server.Url(path + std::to_string(kSize)).c_str(), nullptr, nullptr);
        ASSERT_EQ(Settle(id), State::kDone) << path;
        std::size_t length = 0;
        const char* const bytes = net.Output(id, &length);
        ASSERT_EQ(length, kSize) << path;
        EXPECT_TRUE(std::string_view(bytes, length) == Letters(kSize)) << path;
        EXPECT_LT(longestUpdateMs, 20.0) << path;
        net.Release(id);
    }
}

// Transfers that end without a reply fail with libcurl's text, whatever its first word.
TEST_F(NetManagerTest, TransfersWithoutAReplyEndAsErrors) {
    for (const std::string& url : {server.Url("/close"), std::string("http://velk-test.invalid/")}) {
        const int32_t id = net.Get(url.c_str(), nullptr, nullptr);
        if (id == 0) continue;  // failed at once: also an error
        EXPECT_EQ(Settle(id), State::kFailed) << url;
        EXPECT_NE(Body(id), "(null)") << url;
        EXPECT_NE(Body(id), "") << url;
    }
}

// Every other scheme fails, and the script reads why: a POST and ten GETs in one frame,
// so that the first fail in their first poll and the last after waiting for a later frame.
TEST_F(NetManagerTest, OtherSchemesFailWithTheirReason) {
    for (const std::string scheme : {"file", "ftp", "gopher"}) {
        const std::string url = scheme + "://127.0.0.1/etc/hostname";
        const std::string reason = "Protocol \"" + scheme + "\" not supported";
        std::vector<int32_t> ids = {net.PostBegin(url.c_str(), nullptr, nullptr)};
        EXPECT_FALSE(net.PostEnd(ids[0], true)) << scheme;
        for (int i = 0; i < 10; ++i) ids.push_back(net.Get(url.c_str(), nullptr, nullptr));
        for (const int32_t id : ids) {
            ASSERT_GT(id, 0) << scheme;
            EXPECT_EQ(Settle(id), State::kFailed) << scheme << " " << id;
            EXPECT_EQ(Body(id).rfind(reason, 0), 0u) << Body(id);
        }
        net.Update();
    }
}

TEST_F(NetManagerTest, ASilentServerNeverHoldsUpTheFrame) {
    const int32_t id = net.Get(server.Url("/silent").c_str(), nullptr, nullptr);
    ASSERT_GT(id, 0);
    while (server.Requests().empty()) {
        net.Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::vector<double> spans;
    for (int frame = 0; frame < 51; ++frame) {
        const auto start = Clock::now();
        net.Update();
        spans.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    EXPECT_EQ(net.Status(id), State::kRunning);
    std::sort(spans.begin(), spans.end());
    EXPECT_LT(spans[25], 1.0);    // the typical update
    EXPECT_LT(spans.back(), 250.0);  // even one descheduled under load never waits for the reply
}

}  // namespace

namespace {

// Replies of a megabyte each, forty at once, take many updates' shares of bytes: the
// transfers pause, some holding their last bytes in libcurl on a connection the server
// keeps open and quiet, and every one is resumed and ends with its own reply whole.
TEST_F(NetManagerTest, TransfersPausedByTheByteBudgetResumeAndComplete) {
    const LoopbackHttpServer held([](const HttpExchange& request) {
        return HttpAnswer{HttpAnswer::Kind::kReplyHeld, request.target + Letters(1u << 20)};
    });
    std::vector<int32_t> ids;
    for (int i = 0; i < 40; ++i) ids.push_back(net.Get(held.Url("/held/" + std::to_string(i)).c_str(), nullptr, nullptr));
    for (int i = 0; i < 40; ++i) {
        ASSERT_EQ(Settle(ids[i]), State::kDone) << i;
        EXPECT_TRUE(Body(ids[i]) == "/held/" + std::to_string(i) + Letters(1u << 20)) << i;
    }
}

}  // namespace

namespace {

// Past the frame's share of new transfers, started requests wait, busy, in order; one
// released while it waits never connects, and the rest still go out in later updates.
TEST_F(NetManagerTest, RequestsReleasedWhileWaitingNeverConnect) {
    std::vector<int32_t> ids;
    for (int i = 0; i < 30; ++i) ids.push_back(net.Get(server.Url("/silent/" + std::to_string(i)).c_str(), nullptr, nullptr));
    for (const int32_t id : ids) EXPECT_EQ(net.Status(id), State::kRunning);
    for (std::size_t i = 20; i < ids.size(); ++i) EXPECT_TRUE(net.Release(ids[i]));
    const auto limit = Clock::now() + std::chrono::seconds(30);
    while (server.Requests().size() < 20 && Clock::now() < limit) {
        net.Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (int frame = 0; frame < 50; ++frame) net.Update();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::vector<HttpExchange> requests = server.Requests();
    ASSERT_EQ(requests.size(), 20u);
    for (std::size_t i = 0; i < 20; ++i) EXPECT_EQ(net.Status(ids[i]), State::kRunning) << i;
    std::vector<std::string> targets;
    for (const HttpExchange& request : requests) targets.push_back(request.target);
    std::sort(targets.begin(), targets.end());
    std::vector<std::string> expected;
    for (int i = 0; i < 20; ++i) expected.push_back("/silent/" + std::to_string(i));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(targets, expected);
}

}  // namespace
