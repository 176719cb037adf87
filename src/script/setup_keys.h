#pragma once
// The keys a class's `setup` reads from its definition table, listed once per class: its
// own keys, then the lists of what it builds on (its base class, a part that reads keys
// of its own). Every read names its key through the list (`kSetupKeys["bitmap"]`), which
// does not compile for a key the list lacks, so the list cannot drift from the reads;
// dev_mode checks definitions against it.
#include <span>
#include <string_view>
#include <vector>

class SetupKeyList {
public:
    consteval SetupKeyList(const char* className, std::span<const std::string_view> own,
                           const SetupKeyList* base = nullptr, const SetupKeyList* part = nullptr)
        : className_(className), own_(own), base_(base), part_(part) {}

    // The key itself, for a read; a name the list lacks stops the build.
    consteval const char* operator[](std::string_view name) const {
        for (const std::string_view key : own_)
            if (key == name) return key.data();
        if (base_ && base_->has(name)) return (*base_)[name];
        if (part_ && part_->has(name)) return (*part_)[name];
        throw "a setup key missing from the class's list";
    }

    const char* className() const { return className_; }
    constexpr bool has(std::string_view name) const {
        for (const std::string_view key : own_)
            if (key == name) return true;
        return (base_ && base_->has(name)) || (part_ && part_->has(name));
    }
    // Every key, those of what the class builds on first.
    std::vector<std::string_view> all() const;

private:
    const char* className_;
    std::span<const std::string_view> own_;
    const SetupKeyList* base_;
    const SetupKeyList* part_;
};

struct lua_State;

// In dev_mode, once per class and key: each string key of the definition table on the
// stack top that setup does not read (with `takesTextKeys`, nor has a text value).
void WarnOfUnknownSetupKeys(lua_State* L, const SetupKeyList& keys, bool takesTextKeys);
// In dev_mode, once per script line and key: a known key whose value setup passes over.
void WarnOfIgnoredSetupValue(const char* key, const char* typeName, const char* expected);
