/*
 * Turns statement operands into pauses, tones, item lists and program launches. The parsing
 * functions only compute a result, and RunSleep and RunBeep pass theirs on to the thread library
 * and the win layer. The two launching statements evaluate their operand first and do nothing when
 * it, or the text it evaluates to, is too short.
 */
#include "script/system_statements.h"

#include <chrono>
#include <thread>

#include "platform/win/process.h"
#include "platform/win/sound.h"

namespace quill {

namespace {

// The cut comes before the trim, so leading blanks use up part of the 1000.
std::string_view Operand1000(std::string_view operand) {
    return Trim(First(operand, 1000));
}

}  // namespace

std::optional<unsigned> SleepMilliseconds(std::string_view operand) {
    operand = Operand1000(operand);
    // Counted after trimming: "99" is too short and gives no pause, while "099" passes and gives
    // 50.
    if (operand.size() < 3) return std::nullopt;
    const int n = ParseInt32(operand);
    // Values up to 99, negative ones included, become 50, so the cast never sees a negative
    // number.
    return n > 99 ? static_cast<unsigned>(n) : 50u;
}

BeepTone BeepArguments(std::string_view operand) {
    operand = Operand1000(operand);
    const size_t blank = operand.find_first_of(" \t");
    const int f = ParseInt32(operand.substr(0, blank));
    // Without a blank the first substr takes the whole operand, and the 0 here is out of range, so
    // the default duration stays.
    const int d = blank == std::string_view::npos ? 0 : ParseInt32(operand.substr(blank));
    BeepTone tone;
    if (f >= 80 && f <= 32000) tone.frequency = static_cast<unsigned>(f);
    if (d >= 50 && d <= 20000) tone.duration = static_cast<unsigned>(d);
    return tone;
}

// Items are cut before they are evaluated, so a "," or "=" that comes out of a variable does not
// split. A backslash keeps a separator in its item: a\,b=c gives "a,b" and "c".
std::vector<std::string> CutExternItems(std::string_view operand, const Evaluator& eval) {
    std::vector<std::string> items;
    std::string item;
    bool escaped = false;
    for (char c : operand) {
        if (escaped) {
            item += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
            escaped = false;
        } else if (c == '\\') {
            escaped = true;
        } else if (c == ',' || c == '=') {
            items.push_back(eval(item));
            item.clear();
        } else {
            item += c;
        }
    }
    // An empty last item is dropped, but empty ones before a separator are kept: "a,,b" gives
    // three items, "a," gives one.
    if (!item.empty()) items.push_back(eval(item));
    return items;
}

// sleep N
void RunSleep(std::string_view operand) {
    if (const auto ms = SleepMilliseconds(operand)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(*ms));
    }
}

// BeepF D
void RunBeep(std::string_view operand) {
    const BeepTone tone = BeepArguments(operand);
    win::Beep(tone.frequency, tone.duration);
}

// MessageBeep
void RunMessageBeep() {
    win::MessageBeep();
}

// ShellExecute X: opening X is the statement's whole purpose; the opener gets it
// as one argument, never through a shell.
void RunShellExecute(std::string_view operand, const Evaluator& eval) {
    operand = Operand1000(operand);
    if (operand.size() < 2) return;
    // Evaluation can turn a long enough operand into an empty text, hence the second test.
    const std::string target = eval(operand);
    if (!target.empty()) win::ShellOpen(target);
}

// WinExec X
void RunWinExec(std::string_view operand, const Evaluator& eval) {
    operand = Operand1000(operand);
    if (operand.size() < 2) return;
    const std::string line = eval(operand);
    if (!line.empty()) win::WinExec(line);
}

}  // namespace quill
