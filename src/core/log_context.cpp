/*
 * Builds the context lines that log messages end with. A script position comes from a registered
 * source, or from a thread-local captured string that overrides it, and each active LogSubject on
 * the thread adds a description. CapturedScriptPosition and LogSubject are scopes that link
 * themselves into per-thread lists and restore the outer entry when destroyed, so they must end in
 * reverse order on the thread that made them. A fact the message already names is not repeated.
 */
#include "core/log_context.h"

#include <atomic>
#include <cctype>

namespace {

// Atomic so a source installed on one thread is seen by the logging threads.
std::atomic<ScriptPositionSource> g_source{nullptr};
std::atomic<ScriptTracebackSource> g_tracebackSource{nullptr};
thread_local const std::string* t_captured = nullptr;
thread_local const LogSubject* t_subject = nullptr;

// True when the message holds the fact as a whole ("init.lua:1" is not in "init.lua:12").
bool Names(std::string_view message, std::string_view fact) {
    // Example: in "init.lua:12", the fact "init.lua:1" is found at 0 but followed by the digit
    // '2', so the search moves on, finds nothing more and returns false.
    for (std::size_t at = message.find(fact); at != std::string_view::npos; at = message.find(fact, at + 1)) {
        const std::size_t end = at + fact.size();
        if (end == message.size() || !std::isdigit(static_cast<unsigned char>(message[end]))) return true;
    }
    return false;
}

void AddLine(std::string& lines, std::string_view message, const char* label, const std::string& fact) {
    // Empty facts, such as no script position, add no line.
    if (fact.empty() || Names(message, fact)) return;
    lines.append("\n").append(label).append(fact);
}

}  // namespace

void SetScriptPositionSource(ScriptPositionSource source) { g_source.store(source); }

std::string CurrentScriptPosition() {
    // Only the pointer is kept, so the captured string must outlive its CapturedScriptPosition.
    if (t_captured) return *t_captured;
    const ScriptPositionSource source = g_source.load();
    return source ? source() : std::string();
}

void SetScriptTracebackSource(ScriptTracebackSource source) { g_tracebackSource.store(source); }

std::string CurrentScriptTraceback() {
    const ScriptTracebackSource source = g_tracebackSource.load();
    return source ? source() : std::string();
}

CapturedScriptPosition::CapturedScriptPosition(const std::string& position) : outer_(t_captured) {
    t_captured = &position;
}

CapturedScriptPosition::~CapturedScriptPosition() { t_captured = outer_; }

LogSubject::LogSubject(Describe describe, const void* subject)
    : describe_(describe), subject_(subject), outer_(t_subject) {
    t_subject = this;
}

LogSubject::~LogSubject() { t_subject = outer_; }

std::string LogContextLines(std::string_view message) {
    std::string lines;
    AddLine(lines, message, "at ", CurrentScriptPosition());
    // Runs from the innermost subject outwards, so the most recent one comes first.
    for (const LogSubject* subject = t_subject; subject; subject = subject->outer_)
        AddLine(lines, message, "in ", subject->describe_(subject->subject_));
    return lines;
}
