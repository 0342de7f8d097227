// The three lyric services' answers as the engine and the default smart-search script
// read them. The input's first byte chooses the service; the rest is its answer:
//   0: the XML service's answer, read by the script's processxmldata and
//      my_processxml_to_array;
//   1: the query service's page, read by LyricPaths and the script's
//      my_processxml51lrc_to_array;
//   2: LRCLIB's JSON, read as a search answer and as a get answer.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/byte_buffer.h"
#include "engine/online/lrclib_json.h"
#include "engine/online/online_script.h"
#include "engine/online/online_search.h"
#include "engine/online/query_service.h"
#include "engine/online/service_connection.h"
#include "fuzz/script_guard.h"
#include "fuzz/service_fuzz_setup.h"
#include "velo/script_engine.h"

namespace {

constexpr const char* kArtist = "Alpha";
constexpr const char* kTitle = "Song";
// Far more statements than any answer of the fuzzer's sizes needs: past it the script
// is taken to loop, which the default script must never do.
constexpr size_t kStepBudget = 5'000'000;

IScriptEngine* gScript = nullptr;
size_t gSteps = 0;

// The answer's bytes as the engine hands them on: decoded to text of the system.
std::string AsPeerText(std::string_view answer) {
    ByteBuffer raw;
    raw.Assign(answer.data(), static_cast<int>(answer.size()));
    return FromPeerText(raw);
}

// The script's reading of text, split into the dialog's lines as the engine splits it.
void ScriptReads(const char* procName, const std::string& text) {
    gSteps = 0;
    CallOnlineProc(gScript, "initsmart", kArtist, kTitle, "");
    std::vector<std::string> lines;
    SplitLinesToList(lines, CallOnlineProc(gScript, procName, kArtist, kTitle, text));
    if (gSteps > kStepBudget) abort();
}

void ReadLrclib(std::string_view answer) {
    for (const LrclibEntry& entry : ReadLrclibSearch(answer)) DescribeLrclibEntry(entry);
    if (auto record = ReadLrclibRecord(answer)) DescribeLrclibEntry(*record);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsetup::QuietProcess();
    if (NEW_quill("uqill", reinterpret_cast<void**>(&gScript)) != 0 || !gScript) abort();
    fuzzsetup::GuardStatements(gScript, gSteps, kStepBudget);
    const IScriptEngineVtbl& q = *gScript->lpVtbl;
    if (q.LoadScript(gScript, VELO_DEFAULT_SCRIPT, "<search>", "</search>") <= 0) abort();
    q.LoadProcedures(gScript, "<过程>", "</过程>");
    q.LoadVariables(gScript, "<变量>", "</变量>", "");
    if (!quill::InterpreterOf(gScript).HasProcedure("processxmldata")) abort();
    gScript->lpVtbl->SetVar(gScript, "g_51lrcbase", "http://127.0.0.1/51lrc/");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view answer(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
        case 0: {
            const std::string text = AsPeerText(answer);
            ScriptReads("processxmldata", text);
            ScriptReads("my_processxml_to_array", text);
            break;
        }
        case 1: {
            const std::string text = AsPeerText(answer);
            LyricPaths(text);
            ScriptReads("my_processxml51lrc_to_array", text);
            break;
        }
        default:
            ReadLrclib(answer);
            break;
    }
    return 0;
}
