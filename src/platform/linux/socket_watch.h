#pragma once
// Which of a set of sockets are ready, asked without waiting. One kernel descriptor holds
// the whole set, so asking costs one system call however many sockets are watched.
//   SocketWatch::Watch   watch a socket for reading and/or writing, or change what it is
//                        watched for (neither still reports errors and hang-ups)
//   SocketWatch::Forget  stop watching a socket (before closing it, or the kernel may
//                        keep reporting it)
//   SocketWatch::Poll    fills the caller's buffer with ready sockets, at most its size,
//                        and returns how many; the sockets one call leaves out come
//                        before those it reported on the next
#include <cstddef>
#include <span>

class SocketWatch {
public:
    enum Interest : unsigned { kRead = 1u, kWrite = 2u };
    struct Ready {
        int socket = -1;
        bool readable = false;  // data waiting, or the peer hung up
        bool writable = false;
        bool failed = false;
    };
    // The most sockets one Poll reports, whatever the buffer's size.
    static constexpr std::size_t kMaxBatch = 64;

    SocketWatch();
    ~SocketWatch();
    SocketWatch(const SocketWatch&) = delete;
    SocketWatch& operator=(const SocketWatch&) = delete;

    // False when the system gave no descriptor: nothing is ever reported.
    bool valid() const { return fd_ >= 0; }
    // interest: kRead, kWrite, both, or 0. False when the system refused the socket.
    bool Watch(int socket, unsigned interest);
    void Forget(int socket);
    std::size_t Poll(std::span<Ready> ready);

private:
    int fd_ = -1;
};
