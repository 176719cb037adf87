#pragma once
// The script's web requests by numeric id. Every transfer runs in one shared transfer
// loop, which advances only when polled: a request's first step when it starts, and
// every transfer once per frame through Update. Main thread only.
//   GetNetManager       the one manager, made on first use
//   FindNetManager      the manager when a script has used it, else null
//   DestroyNetManager   deletes every request (shutdown, while the log still writes)
//   NetManager::Get / PostBegin / PostValue / PostEnd   start and fill requests
//   NetManager::Status / Output / Release               read and free them by id
//   NetManager::Update  advances the transfers; drops finished ones not kept
// Transfers in flight are bounded by the descriptor limit, so that they never take the
// descriptors the log, the saves and the data need: past the bound a start is refused.
// A started request waits in the manager, in order and "busy" to the script, until the
// frame's share of new transfers leaves room for it (and, for https, until the CA store
// is read): hundreds started at once connect and shake hands over several frames.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "net/transfer_loop.h"
#include "net/web_request.h"

class NetManager {
public:
    NetManager();
    NetManager(const NetManager&) = delete;
    NetManager& operator=(const NetManager&) = delete;

    // The id of a started GET, 0 when it could not be started. One whose transfer failed
    // in its first poll (a scheme other than the web's) keeps its id and its reason.
    int32_t Get(const char* url, const char* user, const char* password);
    // The id of a prepared POST, 0 when libcurl gave no handles.
    int32_t PostBegin(const char* url, const char* user, const char* password);
    bool PostValue(int32_t id, std::string_view key, std::string_view value);
    // False when the request was not idle or failed at once (it then stays, failed).
    bool PostEnd(int32_t id, bool keep);
    // Failed for an unknown id.
    WebRequestState Status(int32_t id) const;
    // Null for an unknown id; see WebRequest::Output.
    const char* Output(int32_t id, std::size_t* length) const;
    bool Release(int32_t id);
    void Update();

    // The most transfers in flight that `descriptors` leave room for.
    static std::size_t TransfersWithin(std::size_t descriptors);
    // The most descriptors the game holds with that many transfers in flight: what it
    // keeps, and the transfers'.
    static std::size_t DescriptorsAtBound(std::size_t descriptors);

private:
    WebRequest* Find(int32_t id) const;
    std::unique_ptr<WebRequest> Prepare(const char* url, const char* user, const char* password);
    // Starts an idle request (or refuses it) and polls once when the frame's share allows;
    // false when it was not started. A started one may have failed in that poll.
    bool Start(WebRequest& request, bool post);
    // Attaches waiting requests in order while the frame's share of new transfers lasts,
    // and, when `timed`, the step's time budget too; each gets its first step.
    void AttachWaiting(bool timed);
    std::size_t in_flight() const { return loop_.attached() + waiting_.size(); }
    // Finishes the requests whose transfers the loop's last step ended.
    void Collect();
    // A finished request without keep goes at the next Update.
    void NoteFinished(const WebRequest& request);

    // Declared first: it outlives every request attached to it.
    TransferLoop loop_;
    std::map<int32_t, std::unique_ptr<WebRequest>> requests_;
    std::vector<int32_t> unkept_;
    // Started but not yet attached, in order.
    std::deque<int32_t> waiting_;
    std::size_t attached_this_frame_ = 0;
    const std::size_t most_in_flight_;
};

NetManager& GetNetManager();
NetManager* FindNetManager();
void DestroyNetManager();
