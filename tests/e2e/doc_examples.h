#pragma once
// The fenced blocks of a Markdown page in docs/, which the reference tests run as games.
#include <string>
#include <string_view>
#include <vector>

// The bodies of the blocks opened by "```" + language ("lua"; "" for a bare fence), in order.
std::vector<std::string> FencedBlocks(const std::string& markdown, std::string_view language);
// Lua run after an example: its `update` wrapped so that the game logs `line` and ends
// after `frames` updates.
std::string EndAfterFrames(int frames, const std::string& line);
