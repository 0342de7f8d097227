// The statements that cut, clean and classify the current value of a procedure.
// Each takes the current value S, the operand (the rest of the line after the
// keyword, untouched) and the evaluator, and changes S in place.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "script/text.h"

namespace quill {

using Evaluator = std::function<std::string(std::string_view)>;

// beginsession=T: S after the first T, "" without one.
void BeginSession(std::string& s, std::string_view operand, const Evaluator& eval,
                  CodePage cp = CodePage::kUtf8);
// endsession=T: S before the first T, S unchanged without one.
void EndSession(std::string& s, std::string_view operand, const Evaluator& eval,
                CodePage cp = CodePage::kUtf8);
// offset=N: drop N bytes from the front, or keep the last -N.
void CutOffset(std::string& s, std::string_view operand);
// length=N: keep the first N bytes.
void CutLength(std::string& s, std::string_view operand);

// The six character-set statements, in the order of their keywords below.
enum class CharSetOp { TrimLeft, TrimRight, StartChars, EndChars, AllowChars, RemoveChars };
// op="SET": false when the operand is not enclosed in double quotes (the line fails).
bool ApplyCharSet(CharSetOp op, std::string& s, std::string_view operand, const Evaluator& eval);

// removestrfirst=T, removestrall=T, replacestrall OLD=NEW.
void RemoveFirst(std::string& s, std::string_view operand, const Evaluator& eval,
                 CodePage cp = CodePage::kUtf8);
void RemoveAll(std::string& s, std::string_view operand, const Evaluator& eval,
               CodePage cp = CodePage::kUtf8);
void ReplaceAll(std::string& s, std::string_view operand, const Evaluator& eval,
                CodePage cp = CodePage::kUtf8);

// How a pattern table tests S against a pattern.
enum class PatternTest { Equals, Contains, Wildcard };
// The items of a table operand cut at "," and ":" ("\" makes the next byte plain);
// items at even positions are evaluated, an odd count drops the last item.
std::vector<std::string> CutPatternItems(std::string_view operand, const Evaluator& eval);
// process/match/matchpattern (and their return forms): S becomes the evaluated value
// of the first pair whose pattern passes, else of a last pair with an empty pattern.
void ApplyPatternTable(PatternTest test, std::string& s, std::string_view operand,
                       const Evaluator& eval, CodePage cp = CodePage::kUtf8);

// A table operand cut once, when its line is loaded: the items before evaluation
// (an even number, as CutPatternItems gives) and which of them hold bytes the
// evaluator acts on.
struct PatternTable {
    std::vector<std::string> items;
    std::vector<bool> expands;
    bool patternsExpand = false;  // some pattern needs the evaluator
};
PatternTable CutPatternTable(std::string_view operand);
// ApplyPatternTable on a table cut beforehand. Items that expand nothing are taken as
// they are, so eval must give such a text back unchanged, as the interpreter's does.
void ApplyPatternTable(PatternTest test, std::string& s, const PatternTable& table,
                       const Evaluator& eval, CodePage cp = CodePage::kUtf8);

}  // namespace quill
