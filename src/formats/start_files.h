#pragma once
// The three start files, read from the start directory before any data is mounted, into
// the configuration record.
//   LoadLanguageFile  "language.txt"
//   LoadVersionFile   "version.txt"
//   LoadConfig        the configuration file named by config_file
#include <string>
#include <string_view>
#include <vector>

// "language.txt": false (language unchanged) when missing or empty.
bool LoadLanguageFile(std::string& language);
// "version.txt": the first word is the number, the second the date; false when missing or empty.
bool LoadVersionFile(unsigned int& number, std::string& date);
// The configuration file named by config_file; missing is fatal.
void LoadConfig();
// What the last LoadConfig found amiss: a value that does not read as its key's type, a
// key the engine does not know. The file is read before the log opens, so they wait.
const std::vector<std::string>& ConfigWarnings();
// Every key a configuration file may hold, in the order the engine lists them.
std::vector<std::string_view> KnownConfigKeys();
// Warns of each in dev_mode (a release build logs them as plain lines), then forgets them.
void ReportConfigWarnings();
