// The steps of a host's scripted mode, as tools and tests give them on the command
// line: --at MS [--snapshot FILE], --key K, --command ID, and --next where the host
// has a playlist.
#pragma once

#include <string>
#include <vector>

struct ScriptStep {
    enum Kind { Position, Key, Command, Next } kind;
    int value;  // milliseconds, a character, or a command id
    // A position's: where the picture of the lyric window goes once it is reported.
    std::string snapshot;
};

enum class StepArgument { NotAStep, Taken, Error };

// Takes the step that args[i] starts, moving i past its value. Error sets error.
StepArgument TakeStepArgument(const std::vector<std::string>& args, size_t& i, bool allowNext,
                              std::vector<ScriptStep>& steps, std::string& error);

bool TakesSnapshots(const std::vector<ScriptStep>& steps);
