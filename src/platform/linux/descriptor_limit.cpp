#include "platform/linux/descriptor_limit.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <climits>
#include <cstdint>

namespace {

struct Descriptor {
    const int fd;
    explicit Descriptor(int descriptor) : fd(descriptor) {}
    ~Descriptor() {
        if (fd >= 0) close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
};

}  // namespace

void RaiseDescriptorLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == limit.rlim_max) return;
    limit.rlim_cur = limit.rlim_max;
    // An unlimited hard limit can be above what the kernel allows one process: then the
    // call fails and the soft limit stays as it was.
    setrlimit(RLIMIT_NOFILE, &limit);
}

std::size_t DescriptorLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return SIZE_MAX;
    return static_cast<std::size_t>(limit.rlim_cur);
}

// The highest slot taken for a moment: the kernel sizes the table to hold it.
void ReserveDescriptorTable(std::size_t slots) {
    if (slots == 0 || slots > static_cast<std::size_t>(INT_MAX)) return;
    const Descriptor any(open("/", O_PATH | O_CLOEXEC));
    if (any.fd < 0) return;
    const Descriptor highest(fcntl(any.fd, F_DUPFD_CLOEXEC, static_cast<int>(slots - 1)));
}
