/*
 * Asks a question on standard error and reads one line of answer from standard input, provided
 * that is a terminal and the shared flag does not mark it as taken.
 */
#include "platform/win/prompt_input.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>

namespace win {
namespace {
std::atomic<bool> gTaken{false};
}  // namespace

void SetStandardInputTaken(bool taken) {
    gTaken = taken;
}

bool CanPromptOnStandardInput() {
    return !gTaken && isatty(STDIN_FILENO) != 0;
}

std::optional<std::string> AskOnTerminal(std::string_view question, size_t maxBytes) {
    if (!CanPromptOnStandardInput()) return std::nullopt;
    // Standard output belongs to the program's answers; the question is for the person.
    fwrite(question.data(), 1, question.size(), stderr);
    fflush(stderr);
    std::string line;
    int c;
    while ((c = getchar()) != EOF && c != '\n') {
        // Bytes past the limit are still read, so they cannot answer the next question.
        if (line.size() < maxBytes) line.push_back(static_cast<char>(c));
    }
    if (c == EOF && line.empty()) return std::nullopt;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

}  // namespace win
