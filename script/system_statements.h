// Statements that reach outside the script: programs, beeps, pauses, the host.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "script/script_hooks.h"

namespace quill {

// sleep N: how long to pause, nullopt when the operand is too short to count.
std::optional<unsigned> SleepMilliseconds(std::string_view operand);

struct BeepTone {
    unsigned frequency = 1000;
    unsigned duration = 100;
};
// BeepF D: out-of-range or missing values fall back to 1000 Hz and 100 ms.
BeepTone BeepArguments(std::string_view operand);

// extern NAME,ITEM=ITEM...: the items cut at "," and "=", evaluated.
std::vector<std::string> CutExternItems(std::string_view operand, const Evaluator& eval);

// The statements themselves.
void RunSleep(std::string_view operand);
void RunBeep(std::string_view operand);
void RunMessageBeep();
void RunShellExecute(std::string_view operand, const Evaluator& eval);
void RunWinExec(std::string_view operand, const Evaluator& eval);

}  // namespace quill
