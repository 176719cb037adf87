#pragma once
// One HTTP GET or POST transfer with its body and response kept in memory; it runs in
// the shared transfer loop from its start until it ends. Main thread only.
//   WebRequest::Prepare      new easy handle, URL, credentials; state idle
//   WebRequest::StartGet     switches to GET: running, waiting to be attached
//   WebRequest::AddField     one escaped form field of the POST body (idle only)
//   WebRequest::StartPost    sends the body (empty without fields): running, waiting
//   WebRequest::Attach       attaches a waiting transfer to the loop (fails it when the
//                            loop refuses)
//   WebRequest::needs_ca_store  whether it is https, which waits for the CA store
//   WebRequest::Finish       the loop's result: detaches; ends in done or failed
//   WebRequest::Refuse       fails before the start, with the reason as its error
//   WebRequest::Of           the request an easy handle belongs to
//   WebRequest::Output       the error text when failed, else what has arrived
//   EscapeUrl                letters and digits as they are, every other byte as %XX
//   NextRequestId            the process-wide id sequence 1, 2, ... wrapping to 1
#include <curl/curl.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "net/reply_buffer.h"
#include "net/transfer_loop.h"

// The most a reply may hold; a larger one ends the request as failed instead of taking
// the game's memory with it.
inline constexpr std::size_t kMaxReplyBytes = 64u * 1024u * 1024u;

enum class WebRequestState : int32_t { kIdle = 0, kRunning = 1, kDone = 2, kFailed = 3 };

class WebRequest {
public:
    explicit WebRequest(int32_t id) : id_(id) {}
    ~WebRequest();
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    // False when libcurl gave no handles. A null or empty user sends no credentials.
    bool Prepare(const char* url, const char* user, const char* password);
    // Both start only an idle, prepared request; false otherwise.
    bool StartGet();
    // False unless the request is idle and prepared.
    bool AddField(std::string_view key, std::string_view value);
    bool StartPost();
    // False when it failed at once.
    bool Attach(TransferLoop& loop);
    void Finish(CURLcode result);
    void Refuse(const char* reason);
    static WebRequest* Of(CURL* easy);
    // Null and 0 when nothing has arrived.
    const char* Output(std::size_t* length) const;

    int32_t id() const { return id_; }
    WebRequestState state() const { return state_; }
    bool keep() const { return keep_; }
    bool waiting() const { return state_ == WebRequestState::kRunning && !loop_; }
    bool needs_ca_store() const;
    void set_keep(bool keep) { keep_ = keep; }

private:
    struct EasyDeleter {
        void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
    };
    static std::size_t Receive(char* data, std::size_t size, std::size_t count, void* request);
    bool Append(const char* data, std::size_t bytes);

    WebRequestState state_ = WebRequestState::kIdle;
    bool keep_ = true;
    const int32_t id_;
    std::unique_ptr<CURL, EasyDeleter> easy_;
    // The loop the transfer runs in, from its start until it ends; the destructor detaches.
    TransferLoop* loop_ = nullptr;
    std::string body_;
    ReplyBuffer response_{kMaxReplyBytes};
    std::string url_;
    std::string credentials_;
    char error_[CURL_ERROR_SIZE] = {};
    bool too_large_ = false;
};

std::string EscapeUrl(std::string_view text);
int32_t NextRequestId(int32_t& counter);
