// NEW_quill and the IScriptEngine object: the slot table over one Interpreter.
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/win/entry_guard.h"
#include "script/engine_object.h"
#include "script/interpreter.h"
#include "script/string_list.h"
#include "script/trace.h"

namespace quill {

namespace {
// The object behind the host's IScriptEngine pointer. Its members own the texts that the slots
// hand out, so such a pointer lasts only until the next call of the same slot, or until Release.
struct ScriptEngine : IScriptEngine {
    ScriptEngine();
    Interpreter interpreter;
    std::string lastVar;     // what GetVar returned last
    std::string lastResult;  // what CallProc returned last
    std::unique_ptr<char[]> varCopy, resultCopy;
};

// The downcast holds because only the ScriptEngine constructor installs kEngineSlots. Nothing is
// checked here, so self must be a live engine.
ScriptEngine& Self(IScriptEngine* self) {
    return *static_cast<ScriptEngine*>(self);
}
Interpreter& In(IScriptEngine* self) {
    return Self(self).interpreter;
}
// A null argument counts as empty text; building a string_view straight from a null pointer would
// be undefined.
std::string_view Text(const char* s) {
    return s ? std::string_view(s) : std::string_view();
}

const char* Copy(std::unique_ptr<char[]>& buffer, const std::string& text) {
    // Assigning the new block frees the old one, which ends the pointer from the previous copy.
    // The extra byte holds the closing zero: "abc" takes 4 bytes.
    buffer = std::make_unique<char[]>(text.size() + 1);
    memcpy(buffer.get(), text.c_str(), text.size() + 1);
    return buffer.get();
}

// Every slot runs in win::GuardEntry; a text slot that fails answers "".
constexpr const char* kNoText = "";

int VELO_STDCALL LoadScript(IScriptEngine* self, const char* path, const char* beginTag,
                            const char* endTag) {
    return win::GuardEntry(
        0, [&] { return In(self).LoadScript(path ? path : "", Text(beginTag), Text(endTag)); });
}

int VELO_STDCALL LoadProcedures(IScriptEngine* self, const char* beginTag, const char* endTag) {
    return win::GuardEntry(0, [&] {
        In(self).LoadProcedures(Text(beginTag), Text(endTag));
        return 0;
    });
}

int VELO_STDCALL LoadVariables(IScriptEngine* self, const char* beginTag, const char* endTag,
                               const char* prefix) {
    return win::GuardEntry(0, [&] {
        In(self).LoadVariables(Text(beginTag), Text(endTag), Text(prefix));
        return 0;
    });
}

int VELO_STDCALL LoadFromText(IScriptEngine* self, const char* text, int procedures,
                              const char* prefix) {
    return win::GuardEntry(0, [&] {
        // The answer is the number of lines cut from the text, where LoadFromList answers 0.
        auto lines = CutLines(Text(text));
        In(self).LoadLines(lines, procedures != 0, Text(prefix));
        return static_cast<int>(lines.size());
    });
}

int VELO_STDCALL LoadFromList(IScriptEngine* self, IStringList* list, int procedures,
                              const char* prefix) {
    return win::GuardEntry(0, [&] {
        if (!list) return 0;
        int count = list->lpVtbl->Count(list);
        std::vector<std::string> lines;
        for (int i = 0; i < count; ++i) lines.emplace_back(list->lpVtbl->Get(list, i));
        In(self).LoadLines(lines, procedures != 0, Text(prefix));
        return 0;
    });
}

int VELO_STDCALL ClearSource(IScriptEngine* self) {
    return win::GuardEntry(0, [&] {
        // Only the source lines go; procedures already loaded from them stay callable.
        In(self).ClearSource();
        return 0;
    });
}

int VELO_STDCALL ClearProcedures(IScriptEngine* self) {
    return win::GuardEntry(0, [&] {
        In(self).ClearProcedures();
        return 0;
    });
}

const char* VELO_STDCALL CallProc(IScriptEngine* self, const char* name, const char* argument) {
    return win::GuardEntry(kNoText, [&] {
        // The entry state is not passed on: a missing procedure or one refused as too deep answers
        // "", just like one that ran and left nothing.
        auto called = In(self).RunProcedure(Text(name), std::string(Text(argument)));
        Self(self).lastResult = std::move(called.value);
        return Self(self).lastResult.c_str();
    });
}

int VELO_STDCALL SetVar(IScriptEngine* self, const char* name, const char* value) {
    return win::GuardEntry(0, [&] {
        In(self).Variables().Set(Text(name), Text(value));
        return 0;
    });
}

const char* VELO_STDCALL GetVar(IScriptEngine* self, const char* name) {
    return win::GuardEntry(kNoText, [&] {
        // The host reads this copy, so a later SetVar can't change the text under it; only the
        // next GetVar does.
        Self(self).lastVar = In(self).Variables().Get(Text(name));
        return Self(self).lastVar.c_str();
    });
}

const char* VELO_STDCALL GetVarCopy(IScriptEngine* self) {
    // Copies what the last GetVar answered, not the variable's present value: after GetVar gave
    // "1" and SetVar stored "2", this still answers "1".
    return win::GuardEntry(kNoText, [&] { return Copy(Self(self).varCopy, Self(self).lastVar); });
}

const char* VELO_STDCALL GetResultCopy(IScriptEngine* self) {
    return win::GuardEntry(kNoText,
                           [&] { return Copy(Self(self).resultCopy, Self(self).lastResult); });
}

ExtProc VELO_STDCALL SetExtProc(IScriptEngine* self, ExtProc proc) {
    // Answers the callback that was set before, so the host can put it back later.
    return win::GuardEntry(ExtProc{}, [&] { return std::exchange(In(self).extProc, proc); });
}

void VELO_STDCALL Release(IScriptEngine* self) {
    // The delete goes through ScriptEngine so that its members are destroyed too, which also
    // unloads the libraries the script loaded. Texts handed out earlier end here.
    win::GuardEntry([&] { delete static_cast<ScriptEngine*>(self); });
}

// The host calls by position, so the order must match IScriptEngineVtbl. ClearProcedures fills two
// neighbouring slots on purpose of position: dropping one would shift CallProc and the slots after
// it.
const IScriptEngineVtbl kEngineSlots = {
    LoadScript,  LoadProcedures,  LoadVariables,   LoadFromText, LoadFromList,
    ClearSource, ClearProcedures, ClearProcedures, CallProc,     SetVar,
    GetVar,      GetVarCopy,      GetResultCopy,   SetExtProc,   Release,
};

ScriptEngine::ScriptEngine() : IScriptEngine{&kEngineSlots} {}
}  // namespace

Interpreter& InterpreterOf(IScriptEngine* engine) {
    return In(engine);
}

}  // namespace quill

extern "C" int VELO_STDCALL NEW_quill(const char* kind, void** object) {
    return win::GuardEntry(0, [&] {
        if (!kind || !object) return 0;
        // The return value is 0 whether or not the engine was made. On success the host owns the
        // object and ends it through the Release slot.
        if (strcmp(kind, "uqill") == 0) {
            *object = nullptr;  // what a failed make leaves: the host tests the pointer
            *object =
                static_cast<IScriptEngine*>(std::make_unique<quill::ScriptEngine>().release());
            return 0;
        }
        if (strcmp(kind, "cbList") == 0) {
            *object = nullptr;
            *object = quill::NewStringList();
            return *object ? 1 : 0;
        }
        // An unknown kind leaves *object as the caller had it.
        return 0;
    });
}
