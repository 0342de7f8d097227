/*
 * Turns command-line options into an ordered list of steps, one option per call. After Taken, i
 * rests on the last word used, so the caller's loop can simply advance. NotAStep leaves i and
 * steps alone, which lets the host try the word as something else.
 */
#include "hosts/common/script_steps.h"

#include "hosts/common/int_argument.h"

StepArgument TakeStepArgument(const std::vector<std::string>& args, size_t& i, bool allowNext,
                              std::vector<ScriptStep>& steps, std::string& error) {
    const std::string& a = args[i];
    if (allowNext && a == "--next") {
        steps.push_back({ScriptStep::Next, 0, {}});
        return StepArgument::Taken;
    }
    // Without allowNext, "--next" also ends up here and is not a step.
    if (a != "--at" && a != "--command" && a != "--key" && a != "--snapshot") {
        return StepArgument::NotAStep;
    }
    std::string v;
    if (!TakeOptionValue(args, i, v, error)) return StepArgument::Error;
    if (a == "--snapshot") {
        // Just the last step is looked at, so "--at 500 --key a --snapshot f.png" is refused. A
        // snapshot adds no step of its own; a second one after the same --at replaces the first
        // path.
        if (steps.empty() || steps.back().kind != ScriptStep::Position) {
            error = "--snapshot comes right after an --at";
            return StepArgument::Error;
        }
        steps.back().snapshot = v;
        return StepArgument::Taken;
    }
    if (a == "--key") {
        if (v.size() != 1) {
            error = "--key takes one character, not \"" + v + "\"";
            return StepArgument::Error;
        }
        // The cast keeps a byte above 127 positive where char is signed: 0xE9 is stored as 233,
        // not -23.
        steps.push_back({ScriptStep::Key, static_cast<unsigned char>(v[0]), {}});
        return StepArgument::Taken;
    }
    int n = 0;
    if (!ParseIntArgument(v, n)) {
        error = a + " needs a number, not \"" + v + "\"";
        return StepArgument::Error;
    }
    steps.push_back({a == "--at" ? ScriptStep::Position : ScriptStep::Command, n, {}});
    return StepArgument::Taken;
}

bool TakesSnapshots(const std::vector<ScriptStep>& steps) {
    for (const ScriptStep& step : steps) {
        if (!step.snapshot.empty()) return true;
    }
    return false;
}
