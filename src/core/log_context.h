#pragma once
// Facts every warning and fatal error carries after its own text, found in one place
// rather than by each caller:
//   the script position: the script line whose call led to the message, from the
//     source the scripts install (it answers on their thread only), or the position a
//     request was made from, carried to the thread that carries it out
//   the subject: what the engine was busy with, described only when a message is logged
//   LogContextLines: "\nat <position>" and "\nin <subject>", leaving out what the
//     message already names
#include <string>
#include <string_view>

// "<script>:<line>", or empty when no script function is running on this thread.
using ScriptPositionSource = std::string (*)();
void SetScriptPositionSource(ScriptPositionSource source);
// The captured position while one is set on this thread, else the source's.
std::string CurrentScriptPosition();

// The running script's stack traceback ("stack traceback:\n\t..."), which a fatal error
// raised under a script call logs after its text; empty when no script function runs.
using ScriptTracebackSource = std::string (*)();
void SetScriptTracebackSource(ScriptTracebackSource source);
std::string CurrentScriptTraceback();

// While it lives, this thread's messages name `position` as their script position.
class CapturedScriptPosition {
public:
    explicit CapturedScriptPosition(const std::string& position);
    ~CapturedScriptPosition();
    CapturedScriptPosition(const CapturedScriptPosition&) = delete;
    CapturedScriptPosition& operator=(const CapturedScriptPosition&) = delete;

private:
    const std::string* outer_;
};

// While it lives, this thread's messages name what `describe(subject)` gives. Never open
// one around code that can run a script: a script error jumps out of native frames
// without running their destructors.
class LogSubject {
public:
    using Describe = std::string (*)(const void* subject);
    LogSubject(Describe describe, const void* subject);
    ~LogSubject();
    LogSubject(const LogSubject&) = delete;
    LogSubject& operator=(const LogSubject&) = delete;

private:
    Describe describe_;
    const void* subject_;
    const LogSubject* outer_;
    friend std::string LogContextLines(std::string_view message);
};

std::string LogContextLines(std::string_view message);
