#pragma once
// The bytes of a reply as they arrive, in anonymous memory that grows by remapping its
// pages: growing never copies what came before, so however large a reply gets, a frame
// costs only the bytes it takes in. Main thread only.
//   ReplyBuffer::Append   the bytes at the end; the capacity starts at 100,000 bytes and
//                         doubles until they fit, never past the limit
//   ReplyBuffer::Clear    empty, its memory given back
#include <cstddef>

class ReplyBuffer {
public:
    explicit ReplyBuffer(std::size_t limit) : limit_(limit) {}
    ~ReplyBuffer() { Clear(); }
    ReplyBuffer(const ReplyBuffer&) = delete;
    ReplyBuffer& operator=(const ReplyBuffer&) = delete;

    // False, with nothing appended, past the limit or when the system gave no memory.
    bool Append(const char* data, std::size_t bytes);
    void Clear();
    // Null until the first bytes arrive.
    const char* data() const { return data_; }
    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }
    bool empty() const { return size_ == 0; }

private:
    bool Grow(std::size_t needed);

    const std::size_t limit_;
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    // The mapping's length: the capacity rounded up to whole pages.
    std::size_t mapped_ = 0;
};
