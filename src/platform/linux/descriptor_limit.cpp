#include "platform/linux/descriptor_limit.h"

#include <sys/resource.h>

#include <cstdint>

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
