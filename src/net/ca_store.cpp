#include "net/ca_store.h"

#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <string>

namespace {

// The bundle libcurl would read for every request, or empty when it knows none.
std::string DefaultBundle() {
    const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy(curl_easy_init(), &curl_easy_cleanup);
    char* bundle = nullptr;
    if (!easy || curl_easy_getinfo(easy.get(), CURLINFO_CAINFO, &bundle) != CURLE_OK || !bundle) return {};
    return bundle;
}

}  // namespace

void CaStore::StoreDeleter::operator()(x509_store_st* store) const { X509_STORE_free(store); }

CaStore::CaStore() : reader_([this] { Load(); }) {}

CaStore::~CaStore() { reader_.join(); }

void CaStore::Load() {
    const std::string bundle = DefaultBundle();
    std::unique_ptr<X509_STORE, StoreDeleter> store(bundle.empty() ? nullptr : X509_STORE_new());
    // The flags libcurl sets on a store it reads itself.
    if (store && X509_STORE_load_file(store.get(), bundle.c_str()) == 1 &&
        X509_STORE_set_flags(store.get(), X509_V_FLAG_TRUSTED_FIRST | X509_V_FLAG_PARTIAL_CHAIN) == 1) {
        store_ = std::move(store);
    }
    ready_.store(true, std::memory_order_release);
}

void CaStore::Apply(CURL* easy) const {
    if (!ready() || !store_ || curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &CaStore::OnTlsContext) != CURLE_OK) return;
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, store_.get());
    // Nothing for libcurl to read: each TLS context takes the store instead.
    curl_easy_setopt(easy, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(easy, CURLOPT_CA_CACHE_TIMEOUT, 0L);
}

CURLcode CaStore::OnTlsContext(CURL*, void* context, void* store) {
    // The context holds a reference of its own; the store outlives the transfers anyway.
    SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(context), static_cast<X509_STORE*>(store));
    return CURLE_OK;
}
