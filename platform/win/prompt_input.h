// Questions asked on standard input (an archive's next volume, its password). They are
// asked only of a person at a terminal: without a terminal on standard input, or while
// a view owns the terminal, standard input counts as closed and nothing waits on it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace win {

// Set by whoever draws on the terminal and reads its keys, for as long as it does.
void SetStandardInputTaken(bool taken);
// True when a question may be asked.
bool CanPromptOnStandardInput();

// Writes question to standard error and reads one line of answer without its line end,
// at most maxBytes long (the rest of a longer line is dropped). nullopt, asking
// nothing, when standard input counts as closed; nullopt also when it ends.
std::optional<std::string> AskOnTerminal(std::string_view question, size_t maxBytes);

}  // namespace win
