#include "fuzz_support.h"

#include "core/log.h"
#include "storage/storage_container.h"

namespace {

// A fatal error throws, so that each input the readers reject ends one run instead of
// the process; the log stays the engine's own (no file, nothing on standard error).
[[noreturn]] void ThrowFatalError(const std::string& text) { throw FatalError(text); }
const bool g_fatalErrorsThrow = (SetFatalErrorRedirect(ThrowFatalError), true);

}  // namespace

void LoadAndCheck(const StorageContainer& container, const std::string& name) {
    FileInfo info;
    (void)container.Stat(name, info);
    int32_t size = -1;
    if (const FileData data = container.LoadFile(name, &size))
        if (size < 0 || data[static_cast<std::size_t>(size)] != '\0') __builtin_trap();
}
