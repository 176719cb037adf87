#include "net/net_manager.h"

#include <algorithm>
#include <cstdio>

#include "platform/linux/descriptor_limit.h"

namespace {

// What the rest of the game may need at once: the log, saves, data and archives, the
// display, sound and video, and the connections kept for reuse.
constexpr std::size_t kDescriptorsForTheGame = 128;
// A transfer holds its connection, and briefly a second one (the other address family)
// or the two ends of the lookup's wake-up pair.
constexpr std::size_t kDescriptorsPerTransfer = 2;
// New transfers attached in one frame. The first step of each opens its connection and,
// for https, makes its TLS context and first handshake flight.
constexpr std::size_t kAttachedPerFrame = 8;

std::unique_ptr<NetManager>& ManagerSlot() {
    static std::unique_ptr<NetManager> manager;
    return manager;
}

// One sequence for the whole process, so ids stay unique across managers.
int32_t g_request_counter = 0;

}  // namespace

NetManager::NetManager() : most_in_flight_(TransfersWithin(DescriptorLimit())) {}

namespace {

// A tiny limit still leaves half of it to the game.
std::size_t KeptWithin(std::size_t descriptors) { return std::min(kDescriptorsForTheGame, descriptors / 2); }

}  // namespace

std::size_t NetManager::TransfersWithin(std::size_t descriptors) {
    return (descriptors - KeptWithin(descriptors)) / kDescriptorsPerTransfer;
}

std::size_t NetManager::DescriptorsAtBound(std::size_t descriptors) {
    return KeptWithin(descriptors) + TransfersWithin(descriptors) * kDescriptorsPerTransfer;
}

std::unique_ptr<WebRequest> NetManager::Prepare(const char* url, const char* user, const char* password) {
    auto request = std::make_unique<WebRequest>(NextRequestId(g_request_counter));
    if (!loop_.valid() || !request->Prepare(url, user, password)) return nullptr;
    return request;
}

bool NetManager::Start(WebRequest& request, bool post) {
    if (request.state() != WebRequestState::kIdle) return false;
    if (in_flight() >= most_in_flight_) {
        char reason[CURL_ERROR_SIZE];
        std::snprintf(reason, sizeof reason,
                      "Net: request %d refused: %zu requests are in flight, the most the limit of %zu open files "
                      "leaves room for",
                      request.id(), in_flight(), DescriptorLimit());
        request.Refuse(reason);
        return false;
    }
    if (!(post ? request.StartPost() : request.StartGet())) return false;
    waiting_.push_back(request.id());
    AttachWaiting(false);
    return true;
}

void NetManager::AttachWaiting(bool timed) {
    while (!waiting_.empty() && attached_this_frame_ < kAttachedPerFrame && (!timed || loop_.time_left())) {
        WebRequest& request = *Find(waiting_.front());
        if (request.needs_ca_store() && !loop_.ready()) return;
        waiting_.pop_front();
        ++attached_this_frame_;
        if (request.Attach(loop_)) {
            loop_.StepDue();
            Collect();
        } else {
            NoteFinished(request);
        }
    }
}

int32_t NetManager::Get(const char* url, const char* user, const char* password) {
    std::unique_ptr<WebRequest> request = Prepare(url, user, password);
    if (!request) return 0;
    const int32_t id = request->id();
    // Stored first: a request that waits is found by its id.
    WebRequest& stored = *(requests_[id] = std::move(request));
    if (Start(stored, false)) return id;
    requests_.erase(id);
    return 0;
}

int32_t NetManager::PostBegin(const char* url, const char* user, const char* password) {
    std::unique_ptr<WebRequest> request = Prepare(url, user, password);
    if (!request) return 0;
    const int32_t id = request->id();
    requests_[id] = std::move(request);
    return id;
}

bool NetManager::PostValue(int32_t id, std::string_view key, std::string_view value) {
    WebRequest* const request = Find(id);
    return request && request->AddField(key, value);
}

bool NetManager::PostEnd(int32_t id, bool keep) {
    WebRequest* const request = Find(id);
    if (!request) return false;
    request->set_keep(keep);
    const bool started = Start(*request, true) && request->state() != WebRequestState::kFailed;
    NoteFinished(*request);
    return started;
}

WebRequestState NetManager::Status(int32_t id) const {
    const WebRequest* const request = Find(id);
    return request ? request->state() : WebRequestState::kFailed;
}

const char* NetManager::Output(int32_t id, std::size_t* length) const {
    *length = 0;
    const WebRequest* const request = Find(id);
    return request ? request->Output(length) : nullptr;
}

bool NetManager::Release(int32_t id) {
    const WebRequest* const request = Find(id);
    if (!request) return false;
    if (request->waiting()) std::erase(waiting_, id);
    requests_.erase(id);
    return true;
}

void NetManager::Collect() {
    CURLcode result = CURLE_OK;
    while (CURL* const easy = loop_.NextFinished(&result)) {
        WebRequest* const request = WebRequest::Of(easy);
        request->Finish(result);
        NoteFinished(*request);
    }
}

void NetManager::NoteFinished(const WebRequest& request) {
    if (!request.keep() && request.state() >= WebRequestState::kDone) unkept_.push_back(request.id());
}

void NetManager::Update() {
    attached_this_frame_ = 0;
    loop_.Step();
    Collect();
    // New transfers take what the running ones left of the step's time.
    AttachWaiting(true);
    for (const int32_t id : unkept_) requests_.erase(id);
    unkept_.clear();
}

WebRequest* NetManager::Find(int32_t id) const {
    const auto found = requests_.find(id);
    return found == requests_.end() ? nullptr : found->second.get();
}

NetManager& GetNetManager() {
    std::unique_ptr<NetManager>& manager = ManagerSlot();
    if (!manager) manager = std::make_unique<NetManager>();
    return *manager;
}

NetManager* FindNetManager() {
    return ManagerSlot().get();
}

void DestroyNetManager() {
    ManagerSlot().reset();
}
