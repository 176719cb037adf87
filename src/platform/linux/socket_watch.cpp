/*
 * Wraps one epoll descriptor: sockets are registered by their descriptor number, and Poll copies
 * out ready events without blocking.
 */
#include "platform/linux/socket_watch.h"

#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

// If creation fails, fd_ stays -1 and every method does nothing, returning false or 0.
SocketWatch::SocketWatch() : fd_(epoll_create1(EPOLL_CLOEXEC)) {}

SocketWatch::~SocketWatch() {
    if (fd_ >= 0) close(fd_);
}

bool SocketWatch::Watch(int socket, unsigned interest) {
    if (fd_ < 0) return false;
    epoll_event event{};
    event.events = (interest & kRead ? EPOLLIN : 0u) | (interest & kWrite ? EPOLLOUT : 0u);
    event.data.fd = socket;
    // Changing is the common case: a socket is added once and changed many times.
    if (epoll_ctl(fd_, EPOLL_CTL_MOD, socket, &event) == 0) return true;
    // ENOENT means the socket was never added, so it is added now; any other error, or a failed
    // add, returns false.
    return errno == ENOENT && epoll_ctl(fd_, EPOLL_CTL_ADD, socket, &event) == 0;
}

void SocketWatch::Forget(int socket) {
    if (fd_ >= 0) epoll_ctl(fd_, EPOLL_CTL_DEL, socket, nullptr);
}

std::size_t SocketWatch::Poll(std::span<Ready> ready) {
    const int wanted = static_cast<int>(std::min(ready.size(), kMaxBatch));
    if (fd_ < 0 || wanted == 0) return 0;
    epoll_event events[kMaxBatch];
    // A zero timeout never blocks. On error count is -1, nothing is copied and 0 is returned.
    const int count = epoll_wait(fd_, events, wanted, 0);
    for (int i = 0; i < count; ++i) {
        const uint32_t flags = events[i].events;
        // A hang-up is reported as readable, so the caller's read sees the end of the stream.
        ready[i] = Ready{events[i].data.fd, (flags & (EPOLLIN | EPOLLHUP)) != 0, (flags & EPOLLOUT) != 0,
                         (flags & EPOLLERR) != 0};
    }
    return count > 0 ? static_cast<std::size_t>(count) : 0;
}
