#pragma once
// The one libcurl multi handle every web request's transfer runs in. Sharing it keeps
// one pair of wake-up descriptors for the process, one CA store for every https request
// and one connection cache; transfers advance on socket events and libcurl's timer, so a
// step costs one socket poll however many transfers wait (and one more for every 16 ready
// sockets it serves). A step has a time budget, which its timer action counts against,
// and a byte budget: a transfer that would take more than the step's share of reply bytes
// pauses, and the next step resumes it. Main thread only.
//   TransferLoop::ready          whether the CA store is read, so https may be attached
//   TransferLoop::Add / Remove   attach and detach a transfer (Remove never waits)
//   TransferLoop::Step           resumes the paused transfers, runs those whose timer is
//                                due, then those whose sockets are ready, without
//                                waiting; past the budget the ready rest waits
//   TransferLoop::StepDue        runs only the transfers whose timer is due (a transfer
//                                just attached is)
//   TransferLoop::time_left      whether the last step's time budget is not yet spent
//   TransferLoop::TakeBytes      a write callback's share of the step: false means pause
//   TransferLoop::NextFinished   the next ended transfer and its result, or null
//   TransferLoop::attached       the transfers attached now
#include <curl/curl.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "net/ca_store.h"
#include "platform/linux/socket_watch.h"

class TransferLoop {
public:
    TransferLoop();
    TransferLoop(const TransferLoop&) = delete;
    TransferLoop& operator=(const TransferLoop&) = delete;

    // False when libcurl or the system gave no handles: nothing can be attached.
    bool valid() const { return multi_ && watch_.valid(); }
    bool ready() const { return ca_store_.ready(); }
    // Only once ready for an https transfer.
    CURLMcode Add(CURL* easy);
    void Remove(CURL* easy);
    void Step();
    void StepDue();
    bool time_left() const { return Clock::now() < until_; }
    // False once the step's bytes are taken: the caller returns CURL_WRITEFUNC_PAUSE.
    bool TakeBytes(CURL* easy, std::size_t bytes);
    CURL* NextFinished(CURLcode* result);
    std::size_t attached() const { return attached_; }

private:
    using Clock = std::chrono::steady_clock;
    struct MultiDeleter {
        void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
    };
    static int OnSocket(CURL* easy, curl_socket_t socket, int what, void* loop, void* socket_data);
    static int OnTimer(CURLM* multi, long timeout_ms, void* loop);
    void Watch(curl_socket_t socket, int what);
    void Act(curl_socket_t socket, int flags);
    void Resume();

    // Declared first, so the library is set up before the multi handle and cleaned up after.
    struct Library {
        Library();
        ~Library();
        Library(const Library&) = delete;
        Library& operator=(const Library&) = delete;
    } library_;
    // Read while the loop runs; it outlives every transfer's TLS context.
    CaStore ca_store_;
    // Declared before the multi handle: closing its cached connections still reports
    // their sockets here.
    SocketWatch watch_;
    std::unique_ptr<CURLM, MultiDeleter> multi_;
    std::optional<Clock::time_point> deadline_;
    std::size_t attached_ = 0;
    // The current step's budgets.
    Clock::time_point until_{};
    std::size_t bytes_left_ = 0;
    // Transfers paused by the byte budget, and those being resumed.
    std::vector<CURL*> paused_;
    std::vector<CURL*> resuming_;
    // The sockets one poll hands out.
    std::array<SocketWatch::Ready, 16> ready_{};
};
