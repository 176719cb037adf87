/*
 * Extracts fenced code blocks from Markdown by language, and builds Lua that makes an example game
 * log a line and exit after a set number of frames.
 */
#include "doc_examples.h"

#include <sstream>
#include <string>

std::string EndAfterFrames(int frames, const std::string& line) {
    // Captures update before redefining it, so it must run after the example's code; with frames
    // 3, the third update logs the line and calls sys_exit.
    return "local example_update, frames = update, 0\n"
           "function update(dt)\n"
           "  example_update(dt)\n"
           "  frames = frames + 1\n"
           "  if frames == " + std::to_string(frames) + " then log('" + line + "') sys_exit() end\n"
           "end\n";
}

std::vector<std::string> FencedBlocks(const std::string& markdown, std::string_view language) {
    std::vector<std::string> blocks;
    std::istringstream lines(markdown);
    for (std::string line; std::getline(lines, line);) {
        if (line.compare(0, 3, "```") != 0) continue;
        std::string body;
        // The fence's tag must equal language exactly; unwanted blocks are still read through to
        // their closing fence.
        const bool wanted = std::string_view(line).substr(3) == language;
        while (std::getline(lines, line) && line != "```") body += line + "\n";
        if (wanted) blocks.push_back(std::move(body));
    }
    return blocks;
}
