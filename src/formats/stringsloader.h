#pragma once
// Localised string files: one "name = value" entry a line, "#" comments, backslash-n
// for a line feed, multi-line values between "@@" marks. Each entry goes to the caller's
// store (the script API's makes it a field of a script table).
#include <cstddef>
#include <functional>
#include <string>

// Where the lines come from, so the parser does not depend on where the text lives.
class StringsSource {
public:
    virtual ~StringsSource() = default;
    // Releases what Open acquired.
    virtual void Close() {}
    virtual bool Open(const std::string& fileName) = 0;
    // The next line without its line feed; false when no line is left.
    virtual bool ReadLine(std::string& line) = 0;
};

// Lines of a file read whole through storage.
class StreamStringsSource : public StringsSource {
public:
    void Close() override;
    // A missing file is fatal.
    bool Open(const std::string& fileName) override;
    bool ReadLine(std::string& line) override;
    // Reads lines from bytes already in memory.
    void OpenBytes(std::string bytes);

private:
    std::string bytes_;
    std::size_t pos_ = 0;
};

// Takes each entry as it is read, in the file's order (a later one of the same name
// replaces the earlier).
using StringsStore = std::function<void(const std::string& name, const std::string& value)>;

// Parses the source into the store; the number of entries stored, or -1 when the
// source does not open. A malformed line is fatal.
int ParseStrings(StringsSource& source, const std::string& fileName, const StringsStore& store);
int LoadStringsFile(const std::string& fileName, const StringsStore& store);
