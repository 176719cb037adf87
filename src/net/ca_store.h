#pragma once
// The trusted certificates of every https request, read once per process on a thread of
// its own, so that no frame parses the CA bundle. Until it is ready, https transfers wait
// (the loop does not attach them). Where there is no bundle to read, transfers keep
// libcurl's own handling, and with it libcurl's own error.
//   CaStore::ready   whether the reading has ended (never waits)
//   CaStore::Apply   hands the store to an easy handle's TLS contexts (once ready)
#include <curl/curl.h>

#include <atomic>
#include <memory>
#include <thread>

struct x509_store_st;

class CaStore {
public:
    // Starts reading libcurl's default bundle; libcurl must be set up already.
    CaStore();
    // Waits for the reading, which never touches the network.
    ~CaStore();
    CaStore(const CaStore&) = delete;
    CaStore& operator=(const CaStore&) = delete;

    bool ready() const { return ready_.load(std::memory_order_acquire); }
    void Apply(CURL* easy) const;

private:
    struct StoreDeleter {
        void operator()(x509_store_st* store) const;
    };
    static CURLcode OnTlsContext(CURL* easy, void* context, void* store);
    void Load();

    std::unique_ptr<x509_store_st, StoreDeleter> store_;
    std::atomic<bool> ready_ = false;
    // Last: it starts once the rest is ready.
    std::thread reader_;
};
