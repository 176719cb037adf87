/*
 * Tests ParseStrings and LoadStringsFile, which read a text of name = value lines and hand each
 * entry to a store callback. The fixture wraps a text in TextSource, whose Open hands the bytes to
 * StreamStringsSource's own line reader through OpenBytes. It parses under the file name
 * "strings.txt" and collects every stored pair into table_. Load clears table_ first, so each call
 * returns only the entries of its own text. A later entry with an existing name replaces the
 * earlier value in the map.
 */
#include "formats/stringsloader.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/config.h"
#include "core/crash.h"
#include "fixtures/data_directory.h"

namespace {

// The real line reader over a text, without storage.
class TextSource : public StreamStringsSource {
public:
    explicit TextSource(std::string text) : text_(std::move(text)) {}
    bool Open(const std::string&) override {
        OpenBytes(text_);
        return true;
    }

private:
    std::string text_;
};

class MissingSource : public StringsSource {
public:
    // Open always fails and ReadLine yields nothing, so the parser meets a source that cannot be
    // opened.
    bool Open(const std::string&) override { return false; }
    bool ReadLine(std::string&) override { return false; }
};

using Table = std::map<std::string, std::string>;

class StringsFile : public testing::Test {
protected:
    int Parse(StringsSource& source) { return ParseStrings(source, "strings.txt", Store()); }

    // Parses text into a fresh table and returns it.
    Table Load(const std::string& text, int* count = nullptr) {
        table_.clear();
        TextSource source(text);
        // The count includes entries that overwrite an earlier name: "k = 1", "k = 2", "j = 3"
        // give 3 while the table holds two names.
        const int stored = Parse(source);
        if (count) *count = stored;
        return table_;
    }

    StringsStore Store() {
        // Captures this, so the callback is valid only while the fixture lives; assignment keeps
        // the last value given for a name.
        return [this](const std::string& name, const std::string& value) { table_[name] = value; };
    }

    Table table_;
};

}  // namespace

TEST_F(StringsFile, EntryLineForms) {
    for (const char* text : {"title = Hello", "  title=Hello   ", "title =Hello", "\ttitle\t=\tHello\r\n"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Load(text), (Table{{"title", "Hello"}}));
    }
    // Only the first '=' splits the line; the value keeps its later '=' and its inner spaces.
    EXPECT_EQ(Load("my-key_2 = x y = z"), (Table{{"my-key_2", "x y = z"}}));
    // An empty name is stored like any other.
    EXPECT_EQ(Load("= value"), (Table{{"", "value"}}));
}

TEST_F(StringsFile, ValueForms) {
    struct Case {
        const char* text;
        const char* value;
    };
    // Only \n is turned into a line feed: \t and a lone trailing backslash stay as written, and a
    // lone CR ends the line.
    const Case cases[] = {
        {"v = one\\ntwo", "one\ntwo"},
        {"v = a\\tb\\", "a\\tb\\"},
        {"v = ends in a line feed\\n", "ends in a line feed"},  // trailing white space goes
        {"v = a@b", "a@b"},
        {"v = cut\rhere", "cut"},
        {"v =", ""},
        // Multi-line values: no escapes, no trimming; each line end is one line feed.
        {"v = @@Line one\nLine two@@", "Line one\nLine two"},
        {"v = @@\nx\n@@ ignored", "\nx\n"},
        {"v = @@one\r\ntwo @\\n  @@\r\n", "one\ntwo @\\n  "},
        {"v = @@a\nb", "a\nb\n"},  // ends with the file
        {"v = @@same line@@ rest", "same line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Load(c.text), (Table{{"v", c.value}}));
    }
}

TEST_F(StringsFile, IgnoredLinesAndCounts) {
    int count = 0;
    const Table table = Load("# comment\n   # indented\n\n \t \njust_a_name\nk = 1\nk = 2\nj = 3", &count);
    EXPECT_EQ(table, (Table{{"k", "2"}, {"j", "3"}}));
    EXPECT_EQ(count, 3);
}

TEST_F(StringsFile, CrLfGivesTheSameTableAsLf) {
    const std::string lf = "a = 1\n# c\nb = @@x\ny@@\nc = two\\nlines  \n";
    std::string crlf;
    // Each LF becomes CR LF, e.g. "a = 1\n" turns into "a = 1\r\n".
    for (const char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(Load(crlf), Load(lf));
    EXPECT_EQ(Load(lf).at("b"), "x\ny");
}

TEST_F(StringsFile, NulByteEndsItsLine) {
    // The explicit length 24 is needed because the literal holds NULs. Everything after a NUL up
    // to the line end is dropped, so "b" goes, and "name" is left as a bare word that is skipped.
    EXPECT_EQ(Load(std::string("v = a\0b\nname\0 junk\nw = 2", 24)), (Table{{"v", "a"}, {"w", "2"}}));
}

TEST_F(StringsFile, LongLinesStayWhole) {
    // 10 << 20 gives 10485760 characters in one line.
    const std::string value(10 << 20, 'x');
    EXPECT_EQ(Load("v = " + value + "\nw = @@" + value + "@@").at("w"), value);
}

TEST_F(StringsFile, MissingSourceGivesMinusOne) {
    MissingSource source;
    EXPECT_EQ(Parse(source), -1);
}

TEST_F(StringsFile, MalformedLineIsFatalWithItsNumber) {
    g_config.dev_mode = true;  // fatal errors reach standard error through the message box
    // The message names the file given to ParseStrings and the 1-based number of the failing line
    // with its text.
    EXPECT_EXIT(Load("a = 1\ntwo words"), testing::ExitedWithCode(kExitFatal),
                "Error processing file <strings.txt>\n Line 2: two words");
    // The lines of a multi-line value count too.
    EXPECT_EXIT(Load("a = @@x\ny\n@@\nk.e = 1"), testing::ExitedWithCode(kExitFatal), "Line 4: k.e = 1");
}

TEST_F(StringsFile, LoadStringsFileReadsThroughStorage) {
    const DataDirectory data;
    data.Write("strings/en.txt", "hello = Hello\nbye = @@Good\nbye@@\n");
    // The multi-line value counts as one entry, so two entries give 2.
    EXPECT_EQ(LoadStringsFile("strings/en.txt", Store()), 2);
    EXPECT_EQ(table_["bye"], "Good\nbye");
    g_config.dev_mode = true;
    EXPECT_EXIT(LoadStringsFile("strings/missing.txt", Store()), testing::ExitedWithCode(kExitFatal),
                "Storage: LoadFile - file not found: strings/missing.txt");
}
