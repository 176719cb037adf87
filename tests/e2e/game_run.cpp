/*
 * Runs the game executable as a child process on a prepared copy of a game and judges what it
 * wrote. ParseExpectation turns directive text into a GameExpectation. RunGame forks; the child
 * sets its folder, output file, environment and address limit before exec, while the parent polls
 * it every 5 ms. The parent sends SIGTERM once when a terminate condition holds, and SIGKILL once
 * the time limit is passed. After the child ends, RunGame reads user/log.txt and output.txt into
 * the GameResult, and CheckLog compares that log with the expected ordered and forbidden lines,
 * returning one text per fault.
 */
#include "game_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

// A file that cannot be opened reads as an empty string, so a missing log.txt or shot gives ""
// rather than an error.
std::string ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A run with no exit status, such as one killed at the time limit, is described by its signal
// number instead.
std::string DescribeGameResult(const GameResult& result) {
    return "exit " +
           (result.exitStatus ? std::to_string(*result.exitStatus) : "signal " + std::to_string(result.signal)) +
           "\n--- log.txt ---\n" + result.log + "\n--- output ---\n" + result.output;
}

namespace {

// Seconds, or mebibytes.
double ReadPositive(std::istringstream& rest, const std::string& line) {
    // Rejects text that is not a number, and also zero and negatives, so "time-limit 0" throws
    // instead of killing the game at once.
    double value = 0;
    if (!(rest >> value) || value <= 0) throw std::runtime_error("expect.txt: bad number in: " + line);
    return value;
}

std::optional<int> ReadExitStatus(std::istringstream& rest, const std::string& line) {
    std::string word;
    rest >> word;
    // "nonzero" leaves the status empty instead of naming one value.
    if (word == "nonzero") return std::nullopt;
    try {
        // stoi reads a leading number, so "3x" gives 3; an empty or non-numeric word throws and is
        // reported with the whole line.
        return std::stoi(word);
    } catch (const std::exception&) {
        throw std::runtime_error("expect.txt: bad exit status in: " + line);
    }
}

std::pair<std::string, std::string> ReadVariable(std::istringstream& rest, const std::string& line) {
    std::string assignment;
    rest >> assignment;
    const std::size_t equals = assignment.find('=');
    // "=x" and a word with no '=' are rejected; "NAME=" is accepted and gives an empty value.
    if (equals == 0 || equals == std::string::npos) throw std::runtime_error("expect.txt: bad variable in: " + line);
    return {assignment.substr(0, equals), assignment.substr(equals + 1)};
}

std::string RestOfLine(std::istringstream& rest) {
    std::string text;
    // Skips the blanks after the directive, so "log  fx: a" expects "fx: a".
    std::getline(rest >> std::ws, text);
    return text;
}

// The child: its own folder, runtime and data folders inside the copy (so parallel runs
// never see each other as a running copy), output into one file, the video dummy driver.
[[noreturn]] void StartChild(const std::filesystem::path& executable, const std::filesystem::path& folder,
                             const GameExpectation& expectation) {
    // Opened before chdir, so a folder given as a relative path still names output.txt from the
    // parent's working directory.
    const int output = open((folder / "output.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Exit code 127 here and after a failed exec, 126 for a refused beforeStart hook, so the
    // caller can tell the setup failures apart.
    if (chdir(folder.c_str()) != 0 || output < 0) _exit(127);
    dup2(output, STDOUT_FILENO);
    dup2(output, STDERR_FILENO);
    // OpenGL runs draw in a window of the X server the test runs under.
    setenv("SDL_VIDEODRIVER", std::getenv("VELK_E2E_OPENGL") ? "x11" : "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    setenv("ALSOFT_CONF", "/dev/null", 1);
    setenv("VELK_HEADLESS", "1", 1);
    // A runtime folder inside the copy keeps parallel runs from seeing each other as a running
    // copy.
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    setenv("XDG_DATA_HOME", (folder / "xdg-data").c_str(), 1);
    // Applied after the defaults, so an "env SDL_VIDEODRIVER=x11" line replaces the dummy driver.
    for (const auto& [name, value] : expectation.environment) setenv(name.c_str(), value.c_str(), 1);
    if (expectation.addressLimitMb) {
        // Mebibytes to bytes, e.g. 512 << 20 = 536870912; soft and hard limits are equal, so the
        // game cannot raise its own cap.
        const rlimit limit{static_cast<rlim_t>(*expectation.addressLimitMb) << 20,
                           static_cast<rlim_t>(*expectation.addressLimitMb) << 20};
        if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(127);
    }
    if (expectation.beforeStart && !expectation.beforeStart()) _exit(126);
    // The game gets no arguments beyond its own path as argv[0].
    execl(executable.c_str(), executable.c_str(), static_cast<char*>(nullptr));
    _exit(127);
}

// A slow machine (or a sanitized build) can take longer than any fixed delay to start a
// game, so waiting for a log line is the sturdier signal.
bool TimeToTerminate(const GameExpectation& expectation, double elapsed, const std::filesystem::path& folder) {
    // terminate-after and terminate-when are checked independently; either one is enough to end
    // the game.
    if (expectation.terminateAfter && elapsed > *expectation.terminateAfter) return true;
    return expectation.terminateWhen &&
           ReadWholeFile(folder / "user" / "log.txt").find(*expectation.terminateWhen) != std::string::npos;
}

}  // namespace

GameExpectation ParseExpectation(const std::string& text) {
    GameExpectation expectation;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream rest(line);
        std::string directive;
        // Blank lines and lines whose first word starts with '#' are skipped.
        if (!(rest >> directive) || directive[0] == '#') continue;
        if (directive == "exit") {
            expectation.exitStatus = ReadExitStatus(rest, line);
        } else if (directive == "log" || directive == "line") {
            // "line" must equal a whole log line; "log" only needs to appear within one.
            expectation.logLines.push_back({RestOfLine(rest), directive == "line"});
        } else if (directive == "no-log") {
            expectation.absentLines.push_back(RestOfLine(rest));
        } else if (directive == "time-limit") {
            expectation.timeLimit = ReadPositive(rest, line);
        } else if (directive == "terminate-after") {
            expectation.terminateAfter = ReadPositive(rest, line);
        } else if (directive == "terminate-when") {
            expectation.terminateWhen = RestOfLine(rest);
        } else if (directive == "env") {
            expectation.environment.push_back(ReadVariable(rest, line));
        } else if (directive == "address-limit") {
            // A fraction is cut off, so "address-limit 512.9" caps at 512 MiB.
            expectation.addressLimitMb = static_cast<long>(ReadPositive(rest, line));
        } else {
            throw std::runtime_error("expect.txt: unknown directive in: " + line);
        }
    }
    return expectation;
}

GameResult RunGame(const std::filesystem::path& executable, const std::filesystem::path& folder,
                   const GameExpectation& expectation) {
    using Clock = std::chrono::steady_clock;
    // Appends to the copy's config.cfg, so the game under test reads the OpenGL switch along with
    // the case's own settings.
    if (std::getenv("VELK_E2E_OPENGL")) std::ofstream(folder / "config.cfg", std::ios::app) << "\nopengl = true\n";
    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) StartChild(executable, folder, expectation);

    GameResult result;
    const auto started = Clock::now();
    bool terminated = false;
    int status = 0;
    rusage usage{};
    // Polls every 5 ms without blocking; usage receives the child's resource use once it is
    // reaped.
    while (wait4(child, &status, WNOHANG, &usage) == 0) {
        const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
        if (elapsed > expectation.timeLimit) {
            // Past the time limit the game is killed outright and reaped, so the status reports
            // signal 9 and no exit status.
            kill(child, SIGKILL);
            wait4(child, &status, 0, &usage);
            result.timedOut = true;
            break;
        }
        // SIGTERM is sent only once; the loop then keeps waiting, so a game that ignores it still
        // ends at the time limit.
        if (!terminated && TimeToTerminate(expectation, elapsed, folder)) {
            kill(child, SIGTERM);
            terminated = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    result.ended = Clock::now();
    if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    // ru_maxrss counts KiB on Linux, the unit the particle-bound test compares against.
    result.peakResidentKb = usage.ru_maxrss;
    // Read only after the child has exited, so the log is complete.
    result.log = ReadWholeFile(folder / "user" / "log.txt");
    result.output = ReadWholeFile(folder / "output.txt");
    return result;
}

std::vector<std::string> CheckLog(const GameExpectation& expectation, const std::string& log) {
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        // The log is written with CR LF line ends, so each CR is stripped before whole-line
        // comparisons.
        if (!line.empty() && line.back() == '\r') line.pop_back();  // the log is written with CR LF
        lines.push_back(line);
    }
    const auto matches = [](const GameExpectation::LogLine& wanted, const std::string& line) {
        return wanted.whole ? line == wanted.text : line.find(wanted.text) != std::string::npos;
    };
    std::vector<std::string> faults;
    auto from = lines.begin();
    for (const GameExpectation::LogLine& wanted : expectation.logLines) {
        // The search starts just past the previous match, so wanted lines must appear in order and
        // no two of them can match the same log line.
        const auto at = std::find_if(from, lines.end(), [&](const std::string& line) { return matches(wanted, line); });
        // A missing line does not move the start, so the later wanted lines are still searched
        // from the last match.
        if (at == lines.end()) {
            faults.push_back("missing (in order): " + wanted.text);
        } else {
            from = at + 1;
        }
    }
    // Forbidden texts are searched in the whole raw log as substrings, so "no-log ERROR" fails on
    // any line holding it.
    for (const std::string& unwanted : expectation.absentLines)
        if (log.find(unwanted) != std::string::npos) faults.push_back("present: " + unwanted);
    return faults;
}
