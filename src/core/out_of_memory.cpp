/*
 * Keeps each thread's latest loaded file name in a fixed buffer, so building the out-of-memory
 * text needs no earlier allocation; an exception is recognised as bad_alloc by rethrowing it.
 */
#include "core/out_of_memory.h"

#include <cstring>
#include <new>

namespace {

// Per thread: the sound thread reads its own files.
thread_local char t_lastFile[256] = "";

}  // namespace

void NoteFileLoaded(const char* name) {
    std::strncpy(t_lastFile, name, sizeof t_lastFile - 1);
    // strncpy leaves no terminator when the name fills the buffer.
    t_lastFile[sizeof t_lastFile - 1] = '\0';
}

std::string OutOfMemoryText() {
    std::string text = "out of memory";
    if (t_lastFile[0] != '\0') text += std::string(" while loading ") + t_lastFile;
    return text;
}

bool IsOutOfMemory(const std::exception_ptr& exception) {
    if (!exception) return false;
    try {
        std::rethrow_exception(exception);
    } catch (const std::bad_alloc&) {
        return true;
    } catch (...) {
        return false;
    }
}
