#include "net/transfer_loop.h"

#include <algorithm>

#include "core/log.h"

namespace {

// Finished connections kept for reuse, each holding a descriptor.
constexpr long kIdleConnections = 16;
// What one step may spend on libcurl's timer, the ready sockets and new transfers: dozens
// of TLS handshakes landing together are spread over frames instead of stalling one.
constexpr auto kStepBudget = std::chrono::milliseconds(4);
// The reply bytes one step takes in, over all transfers: a fast sender is spread over
// frames instead of filling one (a little over a millisecond of copying and TLS here).
constexpr std::size_t kStepBytes = 2u * 1024u * 1024u;

int ActionFlags(const SocketWatch::Ready& ready) {
    int flags = 0;
    if (ready.readable) flags |= CURL_CSELECT_IN;
    if (ready.writable) flags |= CURL_CSELECT_OUT;
    if (ready.failed) flags |= CURL_CSELECT_ERR;
    return flags;
}

}  // namespace

TransferLoop::Library::Library() {
    const CURLcode result = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (result != CURLE_OK) VELK_WARNING("Net: curl_global_init ERROR (%d)", static_cast<int>(result));
}

TransferLoop::Library::~Library() { curl_global_cleanup(); }

TransferLoop::TransferLoop() : multi_(curl_multi_init()) {
    if (!multi_) return;
    CURLM* const multi = multi_.get();
    curl_multi_setopt(multi, CURLMOPT_SOCKETFUNCTION, &TransferLoop::OnSocket);
    curl_multi_setopt(multi, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(multi, CURLMOPT_TIMERFUNCTION, &TransferLoop::OnTimer);
    curl_multi_setopt(multi, CURLMOPT_TIMERDATA, this);
    curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, kIdleConnections);
}

CURLMcode TransferLoop::Add(CURL* easy) {
    if (!valid()) return CURLM_OUT_OF_MEMORY;
    ca_store_.Apply(easy);
    const CURLMcode code = curl_multi_add_handle(multi_.get(), easy);
    if (code == CURLM_OK) ++attached_;
    return code;
}

void TransferLoop::Remove(CURL* easy) {
    std::erase(paused_, easy);
    if (curl_multi_remove_handle(multi_.get(), easy) == CURLM_OK) --attached_;
}

bool TransferLoop::TakeBytes(CURL* easy, std::size_t bytes) {
    if (bytes_left_ == 0) {
        paused_.push_back(easy);
        return false;
    }
    bytes_left_ -= std::min(bytes, bytes_left_);
    return true;
}

void TransferLoop::Step() {
    if (!valid()) return;
    until_ = Clock::now() + kStepBudget;
    bytes_left_ = kStepBytes;
    Resume();
    StepDue();
    // A few sockets at a time: the kernel hands out those it has not reported yet before
    // those it has, so the sockets a spent budget leaves waiting come first next time.
    const std::size_t batch = ready_.size();
    for (std::size_t count = batch; count == batch && time_left();) {
        count = watch_.Poll(ready_);
        for (std::size_t i = 0; i < count && time_left(); ++i)
            Act(ready_[i].socket, ActionFlags(ready_[i]));
    }
}

void TransferLoop::StepDue() {
    if (!deadline_ || Clock::now() < *deadline_) return;
    deadline_.reset();
    Act(CURL_SOCKET_TIMEOUT, 0);
}

void TransferLoop::Resume() {
    if (paused_.empty()) return;
    paused_.swap(resuming_);
    // Unpausing hands over what libcurl held back, which may pause the transfer again.
    for (CURL* const easy : resuming_) curl_easy_pause(easy, CURLPAUSE_CONT);
    resuming_.clear();
    // libcurl reads on only in an action; the socket may have nothing more to report.
    deadline_ = Clock::now();
}

CURL* TransferLoop::NextFinished(CURLcode* result) {
    if (!multi_) return nullptr;
    int queued = 0;
    while (const CURLMsg* message = curl_multi_info_read(multi_.get(), &queued)) {
        if (message->msg != CURLMSG_DONE) continue;
        *result = message->data.result;
        return message->easy_handle;
    }
    return nullptr;
}

void TransferLoop::Act(curl_socket_t socket, int flags) {
    int running = 0;
    curl_multi_socket_action(multi_.get(), socket, flags, &running);
}

int TransferLoop::OnSocket(CURL*, curl_socket_t socket, int what, void* loop, void*) {
    static_cast<TransferLoop*>(loop)->Watch(socket, what);
    return 0;
}

int TransferLoop::OnTimer(CURLM*, long timeout_ms, void* loop) {
    auto& self = *static_cast<TransferLoop*>(loop);
    if (timeout_ms < 0) {
        self.deadline_.reset();
    } else {
        self.deadline_ = Clock::now() + std::chrono::milliseconds(timeout_ms);
    }
    return 0;
}

void TransferLoop::Watch(curl_socket_t socket, int what) {
    if (what == CURL_POLL_REMOVE) {
        watch_.Forget(socket);
        return;
    }
    watch_.Watch(socket, (what & CURL_POLL_IN ? SocketWatch::kRead : 0u) |
                             (what & CURL_POLL_OUT ? SocketWatch::kWrite : 0u));
}
