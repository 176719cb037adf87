// Every Lua example of docs/classes.md, run by the real executable: each in a game of its
// own that gives it a scene, a layer and an object (`scene`, `layer`, `obj`), the example
// game's gem sheet as gfx/gems.png, and ten frames. An example that defines the entry
// points itself runs as that game.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "doc_examples.h"
#include "fixtures/temp_dir.h"
#include "game_run.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSource = fs::path(VELK_E2E_DIR) / "../..";


constexpr const char* kHarness = R"(
function boot() end
function destroy() end
function update(dt) scene:update(dt) end
function render() scene:render() end
local harness_init
function init()
  scene = Scene()
  layer = Layer()
  scene:attach_layer(layer)
  obj = GameObject()
  layer:attach_object(obj)
  assert(loadstring(EXAMPLE, 'example'))()
  if init ~= harness_init then init() end
  local inner_update, frames = update, 0
  update = function(dt)
    inner_update(dt)
    frames = frames + 1
    if frames == 10 then
      log('example ran')
      sys_exit()
    end
  end
end
harness_init = init
)";

TEST(ClassesReference, EveryLuaExampleRunsInAGame) {
    const std::vector<std::string> blocks = FencedBlocks(ReadWholeFile(kSource / "docs/classes.md"), "lua");
    ASSERT_FALSE(blocks.empty());
    const GameExpectation expectation = ParseExpectation("log example ran");
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const TempDir game;
        game.Write("config.cfg", "dev_mode = true\nportable = true\ncreate_log = true\n");
        game.Write("data/init.lua", "EXAMPLE = [==[\n" + blocks[i] + "]==]\n" + kHarness);
        fs::create_directories(game / "data/gfx");
        for (const char* file : {"gems.png", "gems.txt"})
            fs::copy_file(kSource / "examples/demo/data/demo" / file, game / "data/gfx" / file);
        const GameResult result = RunGame(VELK_EXECUTABLE, game.path(), expectation);
        EXPECT_EQ(result.exitStatus, 0) << "example " << i + 1 << ":\n" << blocks[i] << DescribeGameResult(result);
        EXPECT_EQ(CheckLog(expectation, result.log), std::vector<std::string>{}) << "example " << i + 1;
        EXPECT_EQ(result.log.find("WARNING"), std::string::npos) << "example " << i + 1 << ":\n" << result.log;
    }
}

}  // namespace
