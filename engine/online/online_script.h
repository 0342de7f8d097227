// The smart-search script as the online sources ask it. The finder owns the script,
// and it sits above this room, so whoever wires the rooms registers a hook that hands
// the interpreter over.
#pragma once

#include <string>

struct IScriptEngine;

// Runs the script's "initsmart" and returns the interpreter; null when there is no
// interpreter or no script loaded.
using OnlineScriptHook = IScriptEngine* (*)();

// Null: the sources work as without a script engine.
void SetOnlineScriptHook(OnlineScriptHook hook);

// The interpreter, initialised, or null (see OnlineScriptHook).
IScriptEngine* OnlineScript();

// Sets g_artistname and g_titlename, then calls procName with argument; a copy of
// the answer ("" for none).
std::string CallOnlineProc(IScriptEngine* script, const char* procName, const char* artist,
                           const char* title, const std::string& argument);
