#pragma once

struct lua_State;

// The module "MasterLogic": the Lua functions of the game flow, every one acting on the one
// master game logic whichever state calls it.
void RegisterMasterLogicModule(lua_State* L);
// Puts the registrar above in place of the scripting host's stand-in, so that "RequireModule"
// reaches it. Called once by the program before its scripts run.
void InstallMasterLogicModule();
