#pragma once
// The flat script API: registration of every global function and table, and the
// per-frame refresh of the tables the engine writes.
#include <lua.hpp>

#include <span>
#include <vector>

#include "script/setup_keys.h"

// Called once, after the libraries are open and before "init.lua" runs.
void RegisterLuaApi();
// The flat functions RegisterLuaApi installs as globals, in registration order.
std::span<const luaL_Reg> LuaApiFlatFunctions();
// Before the script's update: the input state into `mouse` and `touchpad`.
void UpdateMouseTables();
// After the script's render: the texture and draw statistics into `velk`.
void UpdateEngineStats();
// Per frame, before drawing: the input tables, then the script's update (then the music
// notice).
void UpdateScriptFrame(float dt);
// Per frame, inside the scene: the script's render, the statistics into `velk`, and
// whatever the script left in the batch is drawn.
void RenderScriptFrame();
// The setup keys of every script class, one list a class as registered: className()
// names the class, all() gives every key its definition table may hold.
std::vector<const SetupKeyList*> ScriptClassSetupKeys();
