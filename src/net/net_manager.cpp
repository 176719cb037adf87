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

std::unique_ptr<NetManager>& ManagerSlot() {
    static std::unique_ptr<NetManager> manager;
    return manager;
}

// One sequence for the whole process, so ids stay unique across managers.
int32_t g_request_counter = 0;

}  // namespace

NetManager::NetManager() : most_in_flight_(TransfersWithin(DescriptorLimit())) {}

std::size_t NetManager::TransfersWithin(std::size_t descriptors) {
    // A tiny limit still leaves half of it to the game.
    const std::size_t kept = std::min(kDescriptorsForTheGame, descriptors / 2);
    return (descriptors - kept) / kDescriptorsPerTransfer;
}

std::unique_ptr<WebRequest> NetManager::Prepare(const char* url, const char* user, const char* password) {
    auto request = std::make_unique<WebRequest>(NextRequestId(g_request_counter));
    if (!loop_.valid() || !request->Prepare(url, user, password)) return nullptr;
    return request;
}

bool NetManager::Start(WebRequest& request, bool post) {
    if (request.state() != WebRequestState::kIdle) return false;
    if (loop_.attached() < most_in_flight_) {
        // Its first step only: the other transfers advance in the frame's update.
        if (post ? request.StartPost(loop_) : request.StartGet(loop_)) {
            loop_.StepDue();
            Collect();
        }
    } else {
        char reason[CURL_ERROR_SIZE];
        std::snprintf(reason, sizeof reason,
                      "Net: request %d refused: %zu requests are in flight, the most the limit of %zu open files "
                      "leaves room for",
                      request.id(), loop_.attached(), DescriptorLimit());
        request.Refuse(reason);
    }
    const WebRequestState state = request.state();
    return state == WebRequestState::kRunning || state == WebRequestState::kDone;
}

int32_t NetManager::Get(const char* url, const char* user, const char* password) {
    std::unique_ptr<WebRequest> request = Prepare(url, user, password);
    if (!request || !Start(*request, false)) return 0;
    const int32_t id = request->id();
    requests_[id] = std::move(request);
    return id;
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
    const bool started = Start(*request, true);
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
    return requests_.erase(id) != 0;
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
    loop_.Step();
    Collect();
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
