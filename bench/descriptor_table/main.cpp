// How long socket() takes where it grows the descriptor table (descriptors 64, 128, 256
// and 512) while a second thread is alive, against a table reserved beforehand as the
// engine's start-up does. Each iteration runs in a fresh child, whose table starts small;
// the time reported is the crossings' sum, with the largest single crossing beside it.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/linux/descriptor_limit.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::array<int, 4> kCrossings = {64, 128, 256, 512};
constexpr std::size_t kReserved = 1024;

struct Times {
    double sumUs = 0;
    double largestUs = 0;
};

// In the child: sockets opened one by one past the last crossing, the crossings timed.
Times TimeCrossings() {
    std::vector<int> sockets;
    Times times;
    while (sockets.empty() || sockets.back() <= kCrossings.back()) {
        const auto start = Clock::now();
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
        if (fd < 0) break;
        sockets.push_back(fd);
        for (const int crossing : kCrossings)
            if (fd == crossing) {
                times.sumUs += us;
                times.largestUs = std::max(times.largestUs, us);
            }
    }
    for (const int fd : sockets) close(fd);
    return times;
}

Times RunChild(bool reserved) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        if (reserved) ReserveDescriptorTable(kReserved);
        int stop[2];
        if (pipe(stop) != 0) _exit(1);
        std::thread waiter([&stop] {
            char byte = 0;
            static_cast<void>(read(stop[0], &byte, 1));
        });
        const Times times = TimeCrossings();
        static_cast<void>(write(stop[1], "x", 1));
        waiter.join();
        static_cast<void>(write(pipeEnds[1], &times, sizeof times));
        _exit(0);
    }
    close(pipeEnds[1]);
    Times times;
    if (read(pipeEnds[0], &times, sizeof times) != sizeof times) times = {};
    close(pipeEnds[0]);
    waitpid(child, nullptr, 0);
    return times;
}

void BM_SocketAtTableCrossings(benchmark::State& state) {
    const bool reserved = state.range(0) != 0;
    double largest = 0;
    for (auto _ : state) {
        const Times times = RunChild(reserved);
        largest = std::max(largest, times.largestUs);
        state.SetIterationTime(times.sumUs / 1e6);
    }
    state.counters["largest_ms"] = largest / 1000;
    state.SetLabel(reserved ? "table reserved first" : "table grown on demand");
}

BENCHMARK(BM_SocketAtTableCrossings)->Arg(0)->Arg(1)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

}  // namespace
