#pragma once
// Warnings about a request a game repeats every frame: said the first time only.
#include <set>
#include <string>
#include <string_view>

class WarnedOnce {
public:
    // True the first time a key is met in dev_mode; a release build warns of nothing.
    bool first(std::string_view key);
    // The same, once per running script line and key: a mistake is named where it is made.
    bool firstAtScriptLine(std::string_view key);

private:
    std::set<std::string, std::less<>> keys_;
};
