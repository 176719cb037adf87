// Readiness comes back with what each socket is ready for, follows changes of interest,
// stops on Forget, and a full buffer leaves the rest for the next poll.
#include "platform/linux/socket_watch.h"

#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <span>

namespace {

// Owns a connected pair of Unix stream sockets: ends[0] is the watched socket and ends[1] is the
// peer that writes or hangs up. Copying is deleted so that each descriptor is closed by exactly
// one destructor.
struct SocketPair {
    // A failed socketpair is recorded as a test failure, but construction goes on with both ends
    // still -1, and the destructor skips those.
    SocketPair() { EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0); }
    ~SocketPair() {
        for (const int end : ends)
            if (end >= 0) close(end);
    }
    SocketPair(const SocketPair&) = delete;
    SocketPair& operator=(const SocketPair&) = delete;
    // Setting the slot to -1 stops the destructor from closing the same number again, since by
    // then that number could belong to another descriptor.
    void ClosePeer() {
        close(ends[1]);
        ends[1] = -1;
    }
    int ends[2] = {-1, -1};
};

// The three readiness bits are compared as one value, so ReportsOnly checks them all with a single
// equality.
struct Flags {
    bool readable, writable, failed;
    bool operator==(const Flags&) const = default;
};

// The one socket reported, or a failure when there is not exactly one.
testing::AssertionResult ReportsOnly(SocketWatch& watch, int socket, Flags expected) {
    // Four slots leave room for extra reports, so a Poll that returns anything other than exactly
    // one entry fails instead of hiding the rest.
    std::array<SocketWatch::Ready, 4> ready{};
    const std::size_t count = watch.Poll(ready);
    if (count != 1) return testing::AssertionFailure() << count << " sockets reported";
    const Flags got{ready[0].readable, ready[0].writable, ready[0].failed};
    if (ready[0].socket != socket || !(got == expected))
        return testing::AssertionFailure() << "socket " << ready[0].socket << " r" << got.readable << " w"
                                           << got.writable << " e" << got.failed;
    return testing::AssertionSuccess();
}

// Counts the sockets that one Poll reports and throws the entries away; a result of 0 means
// nothing was ready.
std::size_t PollCount(SocketWatch& watch) {
    std::array<SocketWatch::Ready, 4> ready{};
    return watch.Poll(ready);
}

TEST(SocketWatch, ReportsWhatTheSocketIsReadyForUntilForgotten) {
    SocketWatch watch;
    ASSERT_TRUE(watch.valid());
    SocketPair pair;
    const int socket = pair.ends[0];
    ASSERT_TRUE(watch.Watch(socket, SocketWatch::kRead));
    // The peer has written nothing, so a read interest alone reports nothing.
    EXPECT_EQ(PollCount(watch), 0u) << "nothing to read yet";

    ASSERT_EQ(write(pair.ends[1], "x", 1), 1);
    EXPECT_TRUE(ReportsOnly(watch, socket, {true, false, false}));
    // The byte is never read, so the second Poll must report the socket again, not only once when
    // data arrived.
    EXPECT_TRUE(ReportsOnly(watch, socket, {true, false, false})) << "unread data stays ready";

    // Watching again changes the interest instead of being refused.
    ASSERT_TRUE(watch.Watch(socket, SocketWatch::kRead | SocketWatch::kWrite));
    // An empty stream buffer makes the end writable at once, so widening the interest adds
    // writable next to the pending byte.
    EXPECT_TRUE(ReportsOnly(watch, socket, {true, true, false}));
    ASSERT_TRUE(watch.Watch(socket, SocketWatch::kWrite));
    // Narrowing the interest to kWrite hides the byte that is still unread.
    EXPECT_TRUE(ReportsOnly(watch, socket, {false, true, false}));
    ASSERT_TRUE(watch.Watch(socket, 0));
    // An interest of 0 keeps the socket registered but reports nothing while the peer is open; the
    // hang-up test relies on this.
    EXPECT_EQ(PollCount(watch), 0u);

    ASSERT_TRUE(watch.Watch(socket, SocketWatch::kRead | SocketWatch::kWrite));
    // Forget drops the registration even though both interests are set.
    watch.Forget(socket);
    EXPECT_EQ(PollCount(watch), 0u);
    // Watchable again after being forgotten.
    ASSERT_TRUE(watch.Watch(socket, SocketWatch::kWrite));
    EXPECT_TRUE(ReportsOnly(watch, socket, {false, true, false}));
}

TEST(SocketWatch, HangUpIsReportedAsReadableWhateverTheInterest) {
    SocketWatch watch;
    SocketPair pair;
    ASSERT_TRUE(watch.Watch(pair.ends[0], 0));
    pair.ClosePeer();
    // Closing the peer ends the stream, and the watch reports this as readable only, not failed,
    // even with no interest asked for.
    EXPECT_TRUE(ReportsOnly(watch, pair.ends[0], {true, false, false}));
}

TEST(SocketWatch, RefusesADescriptorThatIsNotOpen) {
    SocketWatch watch;
    SocketPair pair;
    // The number is taken before ClosePeer sets the slot to -1, so Watch is given a descriptor
    // number that is no longer open.
    const int closed = pair.ends[1];
    pair.ClosePeer();
    EXPECT_FALSE(watch.Watch(closed, SocketWatch::kRead));
    EXPECT_FALSE(watch.Watch(-1, SocketWatch::kRead));
}

TEST(SocketWatch, AFullBufferLeavesTheRestForTheNextPoll) {
    SocketWatch watch;
    SocketPair pairs[3];
    // An idle socket pair is writable at once, so all three sockets are ready on every Poll.
    for (const SocketPair& pair : pairs) ASSERT_TRUE(watch.Watch(pair.ends[0], SocketWatch::kWrite));

    // With only two slots, the first Poll must stop after two sockets and keep the third one back.
    std::array<SocketWatch::Ready, 2> ready{};
    std::set<int> seen;
    ASSERT_EQ(watch.Poll(ready), 2u);
    seen.insert({ready[0].socket, ready[1].socket});
    // A one-slot view of the same array: the socket that was left out must come now, so the watch
    // carries on from where the last Poll stopped.
    ASSERT_EQ(watch.Poll(std::span(ready).first(1)), 1u);
    EXPECT_FALSE(seen.count(ready[0].socket)) << "the socket left out comes first";
    seen.insert(ready[0].socket);
    EXPECT_EQ(seen.size(), 3u);
    // An empty span takes nothing and reports zero, even though all three sockets are still
    // writable.
    EXPECT_EQ(watch.Poll(std::span<SocketWatch::Ready>()), 0u);
}

}  // namespace
