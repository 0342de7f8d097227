/*
 * Keeps one process-wide hook through which the online sources reach the script interpreter.
 */
#include "engine/online/online_script.h"

#include "velo/script_engine.h"

namespace {

OnlineScriptHook gHook = nullptr;

}  // namespace

void SetOnlineScriptHook(OnlineScriptHook hook) {
    gHook = hook;
}

IScriptEngine* OnlineScript() {
    return gHook ? gHook() : nullptr;
}

std::string CallOnlineProc(IScriptEngine* script, const char* procName, const char* artist,
                           const char* title, const std::string& argument) {
    // A null artist or title is set as empty text, so an earlier song's value does not stay in the
    // variable.
    script->lpVtbl->SetVar(script, "g_artistname", artist ? artist : "");
    script->lpVtbl->SetVar(script, "g_titlename", title ? title : "");
    const char* answer = script->lpVtbl->CallProc(script, procName, argument.c_str());
    return answer ? answer : "";
}
