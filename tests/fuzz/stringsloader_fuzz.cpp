// The string-table loader on any bytes, into a real script table.
#include <cstddef>
#include <cstdint>
#include <string>

#include <lua.hpp>

#include "formats/stringsloader.h"
#include "fuzz_support.h"

namespace {

// Stands in for a file: whatever name the loader asks to open, it is handed the same fuzz bytes.
class BytesSource : public StreamStringsSource {
public:
    // Copies the input into a string the source owns, so the bytes stay valid for as long as the
    // source is used.
    BytesSource(const uint8_t* data, std::size_t size) : bytes_(reinterpret_cast<const char*>(data), size) {}
    bool Open(const std::string&) override {
        OpenBytes(bytes_);
        return true;
    }

private:
    std::string bytes_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    // The Lua state is made once and kept for every input; clearing the stack below leaves only
    // the fresh table at its top.
    static lua_State* const L = luaL_newstate();
    lua_settop(L, 0);
    lua_newtable(L);
    RunFuzzInput([&] {
        BytesSource source(data, size);
        ParseStrings(source, "fuzz.txt", [](const std::string& name, const std::string& value) {
            // Each pair is stored as table[name] = value: the pushed value sits at -1 and the
            // table at -2, and a repeated name overwrites the earlier value.
            lua_pushlstring(L, value.data(), value.size());
            lua_setfield(L, -2, name.c_str());
        });
    });
    return 0;
}
