// The script loader and evaluator: the input is a script, and after its first NUL byte
// the argument its procedures are called with. A script holding "<search>" is loaded
// from a file by its tags, as the engine loads the smart-search script; any other is
// loaded as procedure text and again as variables. The first few procedures it names
// are called, under the statement hook of script_guard.h.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/script_guard.h"
#include "fuzz/service_fuzz_setup.h"
#include "velo/script_engine.h"

namespace {

// A small script and a short run per input: statements may each evaluate megabytes.
constexpr size_t kMaxScript = 16384;
constexpr size_t kStepBudget = 2000;
constexpr size_t kMaxProceduresCalled = 4;

IScriptEngine* gScript = nullptr;
size_t gSteps = 0;

std::vector<std::string> ProcedureNames(std::string_view text) {
    std::vector<std::string> names;
    constexpr std::string_view kSub = "sub: ";
    while (!text.empty() && names.size() < kMaxProceduresCalled) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.substr(0, kSub.size()) == kSub) names.emplace_back(line.substr(kSub.size()));
    }
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsetup::QuietProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxScript) return 0;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t nul = input.find('\0');
    const std::string text = input.substr(0, nul);
    const std::string argument = nul == std::string::npos ? "" : input.substr(nul + 1);

    // A fresh interpreter per input, so no variable of an earlier one steers this one.
    if (NEW_quill("uqill", reinterpret_cast<void**>(&gScript)) != 0 || !gScript) abort();
    const IScriptEngineVtbl& q = *gScript->lpVtbl;
    gSteps = 0;
    fuzzsetup::GuardStatements(gScript, gSteps, kStepBudget);
    if (text.find("<search>") != std::string::npos) {
        const std::string path = fuzzsetup::WriteFile("script.dat", text);
        q.LoadScript(gScript, path.c_str(), "<search>", "</search>");
        q.LoadProcedures(gScript, "<p>", "</p>");
        q.LoadVariables(gScript, "<v>", "</v>", "v.");
    } else {
        q.LoadFromText(gScript, text.c_str(), 0, "v.");
        q.LoadFromText(gScript, text.c_str(), 1, "");
    }
    for (const std::string& name : ProcedureNames(text)) {
        q.CallProc(gScript, name.c_str(), argument.c_str());
        q.GetResultCopy(gScript);
    }
    q.Release(gScript);
    gScript = nullptr;
    return 0;
}
