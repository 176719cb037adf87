/*
 * Reads the names a Markdown reference documents, one regular-expression match per line, and
 * reports how they differ from what the engine registers. Each reader drops a trailing carriage
 * return and collects its captures into a std::set, so repeats collapse and results come back
 * sorted. SetupKeyRows also carries the owner named by the latest "##" heading from line to line.
 * The two difference functions list missing names first, then unknown ones.
 */
#include "reference_names.h"

#include <fstream>
#include <regex>
#include <sstream>

namespace {

// Every first capture group of the pattern, line by line.
template <class Add>
void EachLineMatch(const std::string& markdown, const std::regex& pattern, Add add) {
    std::istringstream lines(markdown);
    std::string line;
    std::smatch match;
    while (std::getline(lines, line)) {
        // Drops the carriage return of a CRLF ending so files saved either way give the same
        // captures.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // With a '^'-anchored pattern, regex_search finds at most one match per line, and only
        // that match reaches the callback.
        if (std::regex_search(line, match, pattern)) add(match);
    }
}

}  // namespace

std::set<std::string> FunctionHeadings(const std::string& markdown) {
    // '### `move(x)' yields "move"; '### `Sprite:draw(' does not match, since the ':' comes before
    // any '('.
    static const std::regex heading(R"(^### `([A-Za-z_][A-Za-z0-9_]*)\()");
    std::set<std::string> names;
    EachLineMatch(markdown, heading, [&](const std::smatch& m) { names.insert(m[1]); });
    return names;
}

std::set<MethodName> MethodHeadings(const std::string& markdown) {
    // '### `Sprite:draw(' yields {"Sprite", "draw"}.
    static const std::regex heading(R"(^### `([A-Za-z_][A-Za-z0-9_]*):([A-Za-z_][A-Za-z0-9_]*)\()");
    std::set<MethodName> names;
    EachLineMatch(markdown, heading, [&](const std::smatch& m) { names.emplace(m[1], m[2]); });
    return names;
}

std::set<std::string> TableKeys(const std::string& markdown) {
    // The cell may hold anything but a backtick, so '| `on_update(self, dt)` |' yields its whole
    // text.
    static const std::regex row(R"(^\|\s*`([^`]+)`\s*\|)");
    std::set<std::string> keys;
    EachLineMatch(markdown, row, [&](const std::smatch& m) { keys.insert(m[1]); });
    return keys;
}

std::set<MethodName> SetupKeyRows(const std::string& markdown) {
    // '## Sprites (Sprite)' fills group 1 and '## Sprite' fills group 2; '## Setup keys' matches
    // neither and clears the owner.
    static const std::regex owner(R"(^## (?:[^(]*\(([A-Za-z_][A-Za-z0-9_]*)\)|([A-Za-z_][A-Za-z0-9_]*))\s*$)");
    // A key is a name alone: the callbacks' rows (`on_update(self, dt)`) are none.
    static const std::regex row(R"(^\|\s*`([A-Za-z_][A-Za-z0-9_]*)`\s*\|)");
    std::set<MethodName> keys;
    std::istringstream lines(markdown);
    std::string line, current;
    std::smatch match;
    // Rows count only while current names an owner, and each key is paired with it, so the same
    // key under two classes gives two entries.
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A class's keys stand before its first method's heading.
        if (line.starts_with("### ")) current.clear();
        else if (line.starts_with("## ")) current = std::regex_match(line, match, owner) ? match[1].str() + match[2].str() : "";
        else if (!current.empty() && std::regex_search(line, match, row)) keys.emplace(current, match[1]);
    }
    return keys;
}

std::string Section(const std::string& markdown, const std::string& heading) {
    // "### Keys" gives level 3.
    const size_t level = heading.find_first_not_of('#');
    std::istringstream lines(markdown);
    std::string line, section;
    bool inside = false;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t hashes = line.find_first_not_of('#');
        // A "#### Detail" inside "### Keys" stays in the section; lines with no leading '#' give 0
        // and never end it.
        if (inside && hashes != 0 && hashes <= level && line[hashes] == ' ') break;
        if (inside) section += line + '\n';
        // Set after the append, so the heading line is left out; a heading that never appears
        // leaves the result empty.
        if (line == heading) inside = true;
    }
    return section;
}

std::vector<std::string> NameDifferences(const std::set<std::string>& registered,
                                         const std::set<std::string>& documented, const std::string& file) {
    std::vector<std::string> lines;
    // Sets iterate sorted: registered {a, b} and documented {b, c} give "F lacks a", then "F names
    // c, ...".
    for (const std::string& name : registered)
        if (!documented.contains(name)) lines.push_back(file + " lacks " + name);
    for (const std::string& name : documented)
        if (!registered.contains(name)) lines.push_back(file + " names " + name + ", which the engine does not have");
    return lines;
}

namespace {

bool Documents(const std::set<MethodName>& documented, const RegisteredClass& c, const std::string& method) {
    // A method counts as documented under the class's own name or under any base name in owners.
    for (const std::string& owner : c.owners)
        if (documented.contains({owner, method})) return true;
    return false;
}

// Why a heading names a method the engine does not have under that owner, or "".
std::string Refusal(const std::vector<RegisteredClass>& classes, const MethodName& heading, const std::string& member) {
    const auto& [owner, method] = heading;
    std::string lacking;
    bool held = false;
    // Classes are scanned in vector order: for a heading Base:draw where A and B both list Base
    // and only A has draw, the result is "not a method of B".
    for (const RegisteredClass& c : classes) {
        if (!c.owners.contains(owner)) continue;
        held = true;
        if (!c.methods.contains(method)) lacking += (lacking.empty() ? "" : ", ") + c.name;
    }
    if (!held) return "no class or base is called " + owner;
    return lacking.empty() ? "" : "not a " + member + " of " + lacking;
}

}  // namespace

std::vector<std::string> MethodDifferences(const std::vector<RegisteredClass>& classes,
                                           const std::set<MethodName>& documented, const std::string& file,
                                           const std::string& member) {
    std::vector<std::string> lines;
    for (const RegisteredClass& c : classes)
        for (const std::string& method : c.methods)
            if (!Documents(documented, c, method)) lines.push_back(file + " lacks " + c.name + ":" + method);
    for (const MethodName& heading : documented)
        if (const std::string why = Refusal(classes, heading, member); !why.empty())
            lines.push_back(file + " names " + heading.first + ":" + heading.second + ", which the engine does not have (" +
                            why + ")");
    return lines;
}

std::string ReadTextFile(const std::string& path) {
    // Binary mode passes line endings through unchanged; the readers strip the carriage return
    // themselves.
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}
