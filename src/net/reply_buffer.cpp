/*
 * Keeps a reply's bytes in one private anonymous mapping. Append checks the limit, calls Grow when
 * the capacity falls short, then copies the bytes in. Grow maps or remaps whole pages, and Clear
 * unmaps them and zeroes every count.
 */
#include "net/reply_buffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t kInitialBytes = 100000;

std::size_t WholePages(std::size_t bytes) {
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return (bytes + page - 1) / page * page;
}

}  // namespace

bool ReplyBuffer::Append(const char* data, std::size_t bytes) {
    // Subtracting first keeps the check from overflowing. It also keeps size_ at or below limit_.
    if (bytes > limit_ - size_) return false;
    if (size_ + bytes > capacity_ && !Grow(size_ + bytes)) return false;
    if (bytes == 0) return true;
    std::memcpy(data_ + size_, data, bytes);
    size_ += bytes;
    return true;
}

bool ReplyBuffer::Grow(std::size_t needed) {
    // E.g. limit 64 MiB and 250,000 bytes needed: the capacity starts at 100,000 and doubles to
    // 400,000, then is rounded up to pages.
    std::size_t capacity = std::max(capacity_, std::min(kInitialBytes, limit_));
    while (capacity < needed) capacity = std::min(2 * capacity, limit_);
    const std::size_t length = WholePages(capacity);
    void* const grown = data_ ? mremap(data_, mapped_, length, MREMAP_MAYMOVE)
                              : mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (grown == MAP_FAILED) return false;
    data_ = static_cast<char*>(grown);
    capacity_ = capacity;
    mapped_ = length;
    return true;
}

void ReplyBuffer::Clear() {
    if (data_) munmap(data_, mapped_);
    data_ = nullptr;
    size_ = capacity_ = mapped_ = 0;
}
