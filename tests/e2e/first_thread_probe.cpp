// Preloaded into velk by a test: at the process's first pthread_create, its descriptor
// table's size ("FDSize: N" of its status) is written to the file that
// VELK_FIRST_THREAD_PROBE names, so the test can tell what was reserved before any thread.
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

using CreateThread = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

void WriteTableSize() {
    const char* path = std::getenv("VELK_FIRST_THREAD_PROBE");
    const int status = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (!path || status < 0) return;
    char text[8192] = "";
    const ssize_t size = read(status, text, sizeof text - 1);
    close(status);
    const char* line = size > 0 ? std::strstr(text, "FDSize:") : nullptr;
    if (!line) return;
    const int out = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) return;
    static_cast<void>(write(out, line, std::strcspn(line, "\n")));
    close(out);
}

}  // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                              void* argument) {
    static std::atomic<bool> first{true};
    if (first.exchange(false)) WriteTableSize();
    static const auto real = reinterpret_cast<CreateThread>(dlsym(RTLD_NEXT, "pthread_create"));
    return real(thread, attributes, start, argument);
}
