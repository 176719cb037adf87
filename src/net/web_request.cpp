#include "net/web_request.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "core/log.h"

namespace {

constexpr long kCaStoreSeconds = 24 * 60 * 60;

bool IsAsciiAlphanumeric(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool HasDefaultCaBundle(CURL* easy) {
    char* bundle = nullptr;
    return curl_easy_getinfo(easy, CURLINFO_CAINFO, &bundle) == CURLE_OK && bundle && *bundle;
}

}  // namespace

std::string EscapeUrl(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(text.size() + 1);
    for (const char byte : text) {
        const auto c = static_cast<unsigned char>(byte);
        if (IsAsciiAlphanumeric(c)) {
            escaped += byte;
        } else {
            escaped += '%';
            escaped += kHex[c >> 4];
            escaped += kHex[c & 15];
        }
    }
    return escaped;
}

int32_t NextRequestId(int32_t& counter) {
    // The sequence runs through the negative numbers and skips 0 after -1; unsigned
    // arithmetic makes the step past the largest value defined.
    counter = counter == -1 ? 1 : static_cast<int32_t>(static_cast<uint32_t>(counter) + 1u);
    return counter;
}

WebRequest::~WebRequest() {
    if (loop_) loop_->Remove(easy_.get());
}

WebRequest* WebRequest::Of(CURL* easy) {
    char* request = nullptr;
    curl_easy_getinfo(easy, CURLINFO_PRIVATE, &request);
    return reinterpret_cast<WebRequest*>(request);
}

bool WebRequest::Prepare(const char* url, const char* user, const char* password) {
    state_ = WebRequestState::kIdle;
    easy_.reset(curl_easy_init());
    if (!easy_) return false;
    CURL* const easy = easy_.get();
    error_[0] = '\0';
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error_);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
    url_ = url ? url : "";
    curl_easy_setopt(easy, CURLOPT_URL, url_.c_str());
    // Polled from the frame: no signals from libcurl, and nothing but the web.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Detaching a transfer whose host name is still being looked up leaves the lookup to
    // end on its own instead of waiting for it on the frame.
    curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
    // The loop hands every transfer its own CA store once it is read; where it read none,
    // libcurl's store is kept in the shared multi handle, not read once per request.
    // libcurl keeps none when a CA folder is set beside the bundle, as some builds do by
    // default; the bundle is made from the same certificates.
    curl_easy_setopt(easy, CURLOPT_CA_CACHE_TIMEOUT, kCaStoreSeconds);
    if (HasDefaultCaBundle(easy)) curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
    // A declared length over the bound fails before any byte arrives; Append bounds the rest.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxReplyBytes));
    if (user && *user) {
        credentials_ = std::string(user) + ":" + (password ? password : "");
        curl_easy_setopt(easy, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
        curl_easy_setopt(easy, CURLOPT_USERPWD, credentials_.c_str());
    }
    response_.Clear();
    too_large_ = false;
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WebRequest::Receive);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "velk-engine");
    curl_easy_setopt(easy, CURLOPT_POST, 0L);
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 0L);
    keep_ = true;
    return true;
}

std::size_t WebRequest::Receive(char* data, std::size_t size, std::size_t count, void* request) {
    auto& self = *static_cast<WebRequest*>(request);
    // libcurl caps size * count at its own buffer size: the product cannot wrap.
    const std::size_t bytes = size * count;
    // libcurl keeps the bytes and hands them over again once the transfer is resumed.
    if (!self.loop_->TakeBytes(self.easy_.get(), bytes)) return CURL_WRITEFUNC_PAUSE;
    // Anything short of the count makes libcurl end the transfer with a write error.
    return self.Append(data, bytes) ? bytes : 0;
}

bool WebRequest::Append(const char* data, std::size_t bytes) {
    if (bytes > kMaxReplyBytes - response_.size()) {
        too_large_ = true;
        return false;
    }
    return response_.Append(data, bytes);
}

bool WebRequest::StartGet() {
    if (state_ != WebRequestState::kIdle || !easy_) return false;
    curl_easy_setopt(easy_.get(), CURLOPT_HTTPGET, 1L);
    state_ = WebRequestState::kRunning;
    return true;
}

bool WebRequest::AddField(std::string_view key, std::string_view value) {
    if (state_ != WebRequestState::kIdle || !easy_) return false;
    if (!body_.empty()) body_ += '&';
    body_ += EscapeUrl(key);
    body_ += '=';
    body_ += EscapeUrl(value);
    return true;
}

bool WebRequest::StartPost() {
    if (state_ != WebRequestState::kIdle || !easy_) return false;
    CURL* const easy = easy_.get();
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    // The size is always given, so libcurl never reads the body from elsewhere.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body_.size()));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body_.c_str());
    state_ = WebRequestState::kRunning;
    return true;
}

bool WebRequest::needs_ca_store() const {
    return strncasecmp(url_.c_str(), "https:", 6) == 0;
}

bool WebRequest::Attach(TransferLoop& loop) {
    const CURLMcode code = loop.Add(easy_.get());
    if (code == CURLM_OK) {
        loop_ = &loop;
        return true;
    }
    if (!error_[0]) std::snprintf(error_, sizeof error_, "%s", curl_multi_strerror(code));
    Finish(CURLE_FAILED_INIT);
    return false;
}

void WebRequest::Refuse(const char* reason) {
    std::snprintf(error_, sizeof error_, "%s", reason);
    Finish(CURLE_FAILED_INIT);
}

// The transfer's own result decides; its error text is only what the log and the
// script see.
void WebRequest::Finish(CURLcode result) {
    if (loop_) loop_->Remove(easy_.get());
    loop_ = nullptr;
    if (too_large_ || result == CURLE_FILESIZE_EXCEEDED) {
        std::snprintf(error_, sizeof error_, "Net: request %d ended: its reply is over the %zu byte bound (%s)", id_,
                      kMaxReplyBytes, url_.c_str());
        // What arrived is of no use; give its memory back now, not at the release.
        response_.Clear();
        result = CURLE_WRITE_ERROR;
    }
    if (result != CURLE_OK && !error_[0]) std::snprintf(error_, sizeof error_, "%s", curl_easy_strerror(result));
    state_ = result == CURLE_OK ? WebRequestState::kDone : WebRequestState::kFailed;
    if (error_[0]) LogPrintf("%s", error_);
}

const char* WebRequest::Output(std::size_t* length) const {
    if (state_ == WebRequestState::kFailed) {
        *length = std::strlen(error_);
        return error_;
    }
    *length = response_.size();
    return response_.empty() ? nullptr : response_.data();
}
