#include "doc_examples.h"

#include <sstream>

std::vector<std::string> FencedBlocks(const std::string& markdown, std::string_view language) {
    std::vector<std::string> blocks;
    std::istringstream lines(markdown);
    for (std::string line; std::getline(lines, line);) {
        if (line.compare(0, 3, "```") != 0) continue;
        std::string body;
        const bool wanted = std::string_view(line).substr(3) == language;
        while (std::getline(lines, line) && line != "```") body += line + "\n";
        if (wanted) blocks.push_back(std::move(body));
    }
    return blocks;
}
