// Every Lua example of docs/script-api.md, run through the engine as a game of its own, so
// the reference cannot show a call the engine refuses or a name it lacks.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "doc_examples.h"
#include "fixtures/temp_dir.h"
#include "game_run.h"

namespace {

namespace fs = std::filesystem;

const fs::path kRepository = fs::path(VELK_E2E_DIR) / "../..";
const fs::path kScriptApi = kRepository / "docs/script-api.md";


// A block that defines functions is a game (the entry points it lacks are added); any
// other is run inside init(). Either way the game ends itself after 30 frames.
std::string GameScript(const std::string& block) {
    const bool game = block.find("function ") != std::string::npos;
    std::string script = game ? block : "function init()\n" + block + "end\n";
    script += R"(
for _, name in ipairs({'boot', 'init', 'update', 'render'}) do
  if not rawget(_G, name) then _G[name] = function() end end
end
)";
    return script + EndAfterFrames(30, "example done");
}

TEST(ScriptApiExamples, EachRunsWithoutWarningOrError) {
    const std::vector<std::string> blocks = FencedBlocks(ReadWholeFile(kScriptApi), "lua");
    ASSERT_FALSE(blocks.empty()) << "no ```lua block in " << kScriptApi;
    const GameExpectation expectation = ParseExpectation("log example done\nno-log WARNING AT\nno-log ERROR AT");
    for (const std::string& block : blocks) {
        const TempDir game;
        game.Write("config.cfg", "portable = true\ncreate_log = true\n");
        game.Write("data/strings.txt", "title = My Game\n");
        game.Write("data/init.lua", GameScript(block));
        // The example game's tune and click, under the names the examples play.
        for (const char* folder : {"data/music", "data/sounds"})
            fs::copy(kRepository / "examples/demo" / folder, game / folder);
        const GameResult result = RunGame(VELK_EXECUTABLE, game.path(), expectation);
        EXPECT_EQ(result.exitStatus, 0) << block << DescribeGameResult(result);
        EXPECT_EQ(CheckLog(expectation, result.log), std::vector<std::string>{}) << block << result.log;
    }
}

}  // namespace
