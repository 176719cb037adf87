#pragma once
// The names a Markdown reference in docs/ documents, read by its conventions, and the
// comparison of those names with what the engine registers.
//   FunctionHeadings  "### `name(" headings: the flat script functions
//   MethodHeadings    "### `Owner:method(" headings: the methods of the script classes
//   TableKeys         table rows whose first cell is "`key`": configuration keys
//   SetupKeyRows      the same rows under a "## Class" or "## ... (Base)" heading, before
//                     its first "###" heading: setup keys
//   Section           the part of a document under one heading
//   NameDifferences   each name one side lacks, as one line each
//   MethodDifferences the same for methods, shared methods documented once under a base
#include <set>
#include <string>
#include <utility>
#include <vector>

using MethodName = std::pair<std::string, std::string>;  // {owner, method}

std::set<std::string> FunctionHeadings(const std::string& markdown);
std::set<MethodName> MethodHeadings(const std::string& markdown);
std::set<std::string> TableKeys(const std::string& markdown);
std::set<MethodName> SetupKeyRows(const std::string& markdown);
// The lines after the heading line `heading` ("### Keys") up to the next heading of its
// level or above; empty when no line reads so.
std::string Section(const std::string& markdown, const std::string& heading);

// "<file> lacks <name>" for each registered name the document does not give, and
// "<file> names <name>, which the engine does not have" for each the other way round.
std::vector<std::string> NameDifferences(const std::set<std::string>& registered,
                                         const std::set<std::string>& documented, const std::string& file);

// A registered class: its methods as installed on a new object (or its setup keys), and
// the names they may be documented under (its own, and those of the bases it derives from).
struct RegisteredClass {
    std::string name;
    std::set<std::string> methods;
    std::set<std::string> owners;
};

// "<file> lacks Class:method" for each method no owner of its class documents; "<file>
// names Owner:method, which ..." for each heading whose owner is no class or base, or
// whose method some class under that owner does not have. `member` says what is compared
// ("method", "setup key").
std::vector<std::string> MethodDifferences(const std::vector<RegisteredClass>& classes,
                                           const std::set<MethodName>& documented, const std::string& file,
                                           const std::string& member = "method");

// The whole file; empty when it cannot be read.
std::string ReadTextFile(const std::string& path);
