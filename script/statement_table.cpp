/*
 * Maps the text of a script line to the handler that runs it. Lines are classified once, when
 * procedures are loaded: ClassifyLine picks the candidates by first byte, tests each and returns
 * an index that the line's plan keeps. The run loop later turns that index back into its entry
 * through StatementAt, so no keyword is compared while a script runs. The table is constant, which
 * keeps stored indexes valid for the life of the program.
 */
#include "script/statement_table.h"

#include <array>
#include <vector>

namespace quill {

namespace {
using M = StatementEntry::Match;
// For kText entries Statement::table stays null; for kTable entries SetProcedures cuts the operand
// once at load, and the handler gets the finished table on each run.
constexpr auto kText = StatementEntry::Operand::kText;
constexpr auto kTable = StatementEntry::Operand::kPatternTable;

// No line can begin with two of these keywords, so their order does not matter.
// A new statement is one line here and its handler in the file of its group.
const StatementEntry kStatements[] = {
    // Control flow.
    {"/", M::kPrefix, Comment, true, kText},
    {"if ", M::kPrefix, If, true, kText},
    {"ifnum ", M::kPrefix, IfNum, true, kText},
    {"ifmatch ", M::kPrefix, IfMatch, true, kText},
    {"ifnmatch ", M::kPrefix, IfNotMatch, true, kText},
    {"else", M::kWholeLine, Else, true, kText},
    {"endif", M::kWholeLine, EndIf, true, kText},
    {"goto ", M::kPrefix, Goto, false, kText},
    {"return", M::kWholeLine, Return, false, kText},
    {"return ", M::kPrefix, ReturnValue, false, kText},
    {"call ", M::kPrefix, Call, false, kText},
    {"baseoption ", M::kPrefix, BaseOption, false, kText},
    // Variables and arithmetic.
    {"set ", M::kPrefix, Set, false, kText},
    {"setvar ", M::kPrefix, SetVar, false, kText},
    {"define ", M::kPrefix, Define, false, kText},
    {"definevar ", M::kPrefix, DefineVar, false, kText},
    {"free ", M::kPrefix, Free, false, kText},
    {"count ", M::kPrefix, Count, false, kText},
    // Text processing of the current value.
    {"beginsession=", M::kPrefix, BeginSessionStatement, false, kText},
    {"endsession=", M::kPrefix, EndSessionStatement, false, kText},
    {"offset=", M::kPrefix, OffsetStatement, false, kText},
    {"length=", M::kPrefix, LengthStatement, false, kText},
    {"trim_left=", M::kPrefix, TrimLeftStatement, false, kText},
    {"trim_right=", M::kPrefix, TrimRightStatement, false, kText},
    {"startchars=", M::kPrefix, StartCharsStatement, false, kText},
    {"endchars=", M::kPrefix, EndCharsStatement, false, kText},
    {"allowchars=", M::kPrefix, AllowCharsStatement, false, kText},
    {"removechars=", M::kPrefix, RemoveCharsStatement, false, kText},
    {"removestrfirst=", M::kPrefix, RemoveStrFirstStatement, false, kText},
    {"removestrall=", M::kPrefix, RemoveStrAllStatement, false, kText},
    {"replacestrall ", M::kPrefix, ReplaceStrAllStatement, false, kText},
    {"process ", M::kPrefix, ProcessStatement, false, kTable},
    {"match ", M::kPrefix, MatchStatement, false, kTable},
    {"matchpattern ", M::kPrefix, MatchPatternStatement, false, kTable},
    {"processreturn ", M::kPrefix, ProcessReturnStatement, false, kTable},
    {"matchreturn ", M::kPrefix, MatchReturnStatement, false, kTable},
    // Files and system.
    {"loadfromfile ", M::kPrefix, LoadFromFileStatement, false, kText},
    {"savetofile ", M::kPrefix, SaveToFileStatement, false, kText},
    {"LOG ", M::kPrefix, LogStatement, false, kText},
    {"ShellExecute ", M::kPrefix, ShellExecuteStatement, false, kText},
    {"WinExec ", M::kPrefix, WinExecStatement, false, kText},
    {"ShowMessage ", M::kPrefix, ShowMessageStatement, false, kText},
    {"MessageBox ", M::kPrefix, MessageBoxStatement, false, kText},
    {"Beep", M::kPrefix, BeepStatement, false, kText},
    {"MessageBeep", M::kPrefix, MessageBeepStatement, false, kText},
    {"sleep ", M::kPrefix, SleepStatement, false, kText},
    {"extern ", M::kPrefix, ExternStatement, false, kText},
    // Libraries.
    {"dll_load ", M::kPrefix, DllLoadStatement, false, kText},
    {"dll_unload ", M::kPrefix, DllUnloadStatement, false, kText},
    {"dll_getproc ", M::kPrefix, DllGetProcStatement, false, kText},
    {"dll_call ", M::kPrefix, DllCallStatement, false, kText},
};

// Whole-line entries keep longer words out: "elsewhere" is no else. "return" stands twice in the
// table, alone and with a space before its operand, so "returned" matches neither. "Beep" is a
// prefix without a space and therefore fits with or without an operand; in "Beep 500 200" the
// operand is " 500 200", leading space included.
bool Matches(const StatementEntry& e, std::string_view line) {
    return e.match == M::kWholeLine ? line == e.keyword : BeginsWith(line, e.keyword);
}

// Entries by their keyword's first byte, so a line is compared with few keywords.
const std::array<std::vector<int>, 256>& ByFirstByte() {
    // Built on the first call and shared from then on; the language makes the initialisation of a
    // local static happen once even when threads race for it.
    static const auto table = [] {
        std::array<std::vector<int>, 256> t;
        for (size_t i = 0; i < std::size(kStatements); ++i) {
            // The cast matters where char is signed: a byte of 0x80 or above would otherwise
            // become a negative index. ClassifyLine casts the line's first byte the same way.
            t[static_cast<unsigned char>(kStatements[i].keyword[0])].push_back(static_cast<int>(i));
        }
        return t;
    }();
    return table;
}
}  // namespace

int ClassifyLine(std::string_view line) {
    // An empty line has no first byte to look up.
    if (line.empty()) return -1;
    // For "MessageBeep" only the two keywords under 'M' are compared. "end;" is tested against
    // those under 'e', fits none and yields -1.
    for (int i : ByFirstByte()[static_cast<unsigned char>(line[0])]) {
        if (Matches(kStatements[i], line)) return i;
    }
    return -1;
}

// The index is not checked, so callers must rule out -1 first, as SetProcedures and RunBody do.
const StatementEntry& StatementAt(int index) {
    return kStatements[index];
}

}  // namespace quill
