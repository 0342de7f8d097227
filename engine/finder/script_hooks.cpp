/*
 * Runs the user-editable script through the interpreter's function table and turns its text
 * answers into decisions for the lyric search. Data passes both ways as named script variables: a
 * hook writes the song into them, calls a procedure, then reads its answer or the variables it
 * changed. The binding shared through the finder's state holds the interpreter, the script's path
 * and the loaded flag. Both search hooks go through EnsureScript with "initsmart" first, so that
 * procedure has run before each decision.
 */
#include "engine/finder/script_hooks.h"

#include <algorithm>
#include <climits>
#include <string>

#include "engine/base/product.h"
#include "engine/base/text_field.h"
#include "engine/finder/finder_state_internal.h"
#include "velo/script_engine.h"

namespace {

const char* OrEmpty(const char* text) {
    return text ? text : "";
}

void Set(IScriptEngine* script, const char* name, const char* value) {
    script->lpVtbl->SetVar(script, name, OrEmpty(value));
}

// The interpreter's texts last only until its next call of the same kind: copy them.
std::string Get(IScriptEngine* script, const char* name) {
    return OrEmpty(script->lpVtbl->GetVar(script, name));
}

std::string Call(IScriptEngine* script, const char* name, const char* argument = "") {
    return OrEmpty(script->lpVtbl->CallProc(script, name, argument));
}

// The leading decimal number of an answer (blanks skipped, optional sign, 0 when
// there is none), held to the int range so that choosing by its negation can't overflow.
long long LeadingNumber(const std::string& text) {
    size_t i = text.find_first_not_of(" \t\n\v\f\r");
    if (i == std::string::npos) return 0;
    bool negative = text[i] == '-';
    if (text[i] == '-' || text[i] == '+') ++i;
    long long n = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Once n has passed INT_MAX, further digits are skipped instead of multiplied in, so a
        // long run of digits can't overflow long long.
        if (n <= INT_MAX) n = n * 10 + (text[i] - '0');
    }
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    return negative ? -std::min(n, limit) : std::min(n, limit);
}

}  // namespace

int EnsureScript(const char* procName) {
    ScriptBinding& b = finder::WritableScript();
    IScriptEngine* script = b.script;
    if (!script) return 0;
    if (!b.scriptLoaded) {
        // The flag is set only on success, so a failed load leaves it at 0 and the next call reads
        // the file again.
        if (script->lpVtbl->LoadScript(script, b.scriptPath.c_str(), "<search>", "</search>") > 0) {
            b.scriptLoaded = 1;
            script->lpVtbl->LoadProcedures(script, "<过程>", "</过程>");
            script->lpVtbl->LoadVariables(script, "<变量>", "</变量>", "");
        }
        if (!b.scriptLoaded) return 0;
    }
    // Set on every call and after LoadVariables, so values the script gives these names itself are
    // overwritten before a procedure runs.
    Set(script, "g_appname", kProductName);
    Set(script, "g_appversion", kProductVersion);
    Set(script, "g_appdesc", kProductDescription);
    if (procName) Call(script, procName);
    return 1;
}

bool BeforeSearchHook(const char* path, const char* artist, const char* title) {
    if (!EnsureScript("initsmart")) return false;
    IScriptEngine* script = finder::Script().script;
    Set(script, "g_pathname", path);
    Set(script, "g_artistname", artist);
    Set(script, "g_titlename", title);
    if (Call(script, "before_search") != "1") return false;
    FinderState& s = finder::Writable();
    // The fields are written only past the check for "1"; variables that the script changed before
    // another answer stay in the script.
    CopyField(s.artist, sizeof s.artist, Get(script, "g_artistname"));
    CopyField(s.title, sizeof s.title, Get(script, "g_titlename"));
    return true;
}

int MatchTest(const char* path, const char* artist, const char* title,
              const CandidateList& candidates) {
    if (!EnsureScript("initsmart")) return -1;
    IScriptEngine* script = finder::Script().script;
    // The list holds (kind, name) pairs; a kind without its name is no candidate.
    const long long count = static_cast<long long>(candidates.size() / 2);
    long long answer = 0;
    for (long long k = 0; k < count; ++k) {
        Set(script, "g_pathname", path);
        Set(script, "g_titlename", title);
        Set(script, "g_artistname", artist);
        Set(script, "g_lrcfilename_id", std::to_string(k).c_str());
        Set(script, "g_lrcfilename", candidates[2 * k + 1].c_str());
        answer = LeadingNumber(Call(script, "matchtest"));
        if (answer < 1) break;
    }
    // A last answer of 1 or more means that all passed. With three candidates, -2 gives 2, while
    // -5 fails the range check and gives -1.
    return answer <= 0 && -answer < count ? static_cast<int>(-answer) : -1;
}

std::string SelectOnline() {
    // No EnsureScript here: this hook neither loads the script nor runs "initsmart", so a caller
    // that needs a real answer must have loaded it before.
    IScriptEngine* script = finder::Script().script;
    return script ? Call(script, "select_online") : "100";
}

void RunScriptCommand(const char* procName, const char* argument) {
    EnsureScript();
    IScriptEngine* script = finder::Script().script;
    if (script && procName) Call(script, procName, OrEmpty(argument));
}
