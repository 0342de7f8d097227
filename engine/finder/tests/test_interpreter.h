// A real interpreter from the script engine library the engine links, for tests that
// bind the finder to a script file.
#pragma once

#include "platform/win/module.h"
#include "velo/script_engine.h"

namespace velotest {

inline IScriptEngine* NewInterpreter() {
    using NewQuillProc = int(VELO_STDCALL*)(const char*, void**);
    static HMODULE module = win::LoadLibrary(VELO_BIN_DIR "/vquill2.dll");
    if (!module) return nullptr;
    auto factory = reinterpret_cast<NewQuillProc>(win::GetProcAddress(module, "NEW_quill"));
    void* object = nullptr;
    if (factory) factory("uqill", &object);
    return static_cast<IScriptEngine*>(object);
}

}  // namespace velotest
