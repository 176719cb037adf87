/*
 * Checks ReplyBuffer's growth, refusal and release. Capacity starts at 100,000 bytes and doubles
 * whenever an append would not fit, but never grows past the limit given to the constructor. An
 * append that would pass the limit is refused whole, keeping none of its bytes. Clear returns the
 * memory, and the next append starts again from 100,000.
 */
#include "net/reply_buffer.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "fixtures/loopback_http_server.h"

namespace {

// Views the stored bytes in place, so they can be compared with a string.
std::string_view Bytes(const ReplyBuffer& buffer) { return {buffer.data(), buffer.size()}; }

// Whatever the pieces, the capacity runs 100,000, 200,000, ... and stops at the limit,
// and every byte stays where it was put through the remappings.
TEST(ReplyBuffer, DoublesFromItsFirstCapacityUpToTheLimit) {
    struct Case {
        std::size_t limit;
        std::vector<std::size_t> pieces;
        std::vector<std::size_t> capacities;  // after each piece
    };
    // Traces. One byte takes 100000, and 100000 in total still fits. Then 100001 doubles it to
    // 200000, 200001 to 400000, and 600001 to 800000. A single 1000000-byte piece doubles four
    // times, to 1600000. With limit 250000, a total of 250000 would double to 400000 but stops at
    // 250000. Limit 5000 caps even the first capacity.
    const Case cases[] = {
        {1u << 30, {1, 99999, 1, 100000, 400000}, {100000, 100000, 200000, 400000, 800000}},
        {1u << 30, {1000000}, {1600000}},
        {250000, {150000, 100000}, {200000, 250000}},
        {5000, {1, 4999}, {5000, 5000}},
    };
    for (const Case& c : cases) {
        ReplyBuffer buffer(c.limit);
        std::string expected;
        for (std::size_t i = 0; i < c.pieces.size(); ++i) {
            // Each piece is the part of Letters(running total) beyond the bytes already appended.
            const std::string piece = Letters(expected.size() + c.pieces[i]).substr(expected.size());
            ASSERT_TRUE(buffer.Append(piece.data(), piece.size())) << c.limit << " piece " << i;
            expected += piece;
            EXPECT_EQ(buffer.capacity(), c.capacities[i]) << c.limit << " piece " << i;
        }
        EXPECT_TRUE(Bytes(buffer) == expected) << c.limit;
    }
}

// 8 + 3 = 11 passes the limit of 10, so the whole of "xyz" is dropped. 8 + 2 lands exactly on 10
// and is taken, after which even one byte is refused.
TEST(ReplyBuffer, BytesPastTheLimitAreRefusedAndNothingOfThemKept) {
    ReplyBuffer buffer(10);
    ASSERT_TRUE(buffer.Append("abcdefgh", 8));
    EXPECT_FALSE(buffer.Append("xyz", 3));
    EXPECT_EQ(Bytes(buffer), "abcdefgh");
    EXPECT_TRUE(buffer.Append("ij", 2));
    EXPECT_FALSE(buffer.Append("k", 1));
    EXPECT_EQ(Bytes(buffer), "abcdefghij");
}

TEST(ReplyBuffer, ClearGivesTheMemoryBackAndStartsAgain) {
    ReplyBuffer buffer(1u << 20);
    // Nothing is allocated before the first non-empty append, and an empty append succeeds without
    // allocating.
    EXPECT_EQ(buffer.data(), nullptr);
    EXPECT_TRUE(buffer.Append("", 0));
    EXPECT_EQ(buffer.data(), nullptr);
    ASSERT_TRUE(buffer.Append(Letters(300000).data(), 300000));
    buffer.Clear();
    EXPECT_EQ(buffer.data(), nullptr);
    EXPECT_EQ(buffer.capacity(), 0u);
    ASSERT_TRUE(buffer.Append("again", 5));
    EXPECT_EQ(Bytes(buffer), "again");
    EXPECT_EQ(buffer.capacity(), 100000u);
}

}  // namespace
