#include "script/statement_table.h"

#include <array>
#include <vector>

namespace quill {

namespace {
using M = StatementEntry::Match;

// No line can begin with two of these keywords, so their order does not matter.
// A new statement is one line here and its handler in the file of its group.
const StatementEntry kStatements[] = {
    // Control flow.
    {"/", M::kPrefix, Comment, true},
    {"if ", M::kPrefix, If, true},
    {"ifnum ", M::kPrefix, IfNum, true},
    {"ifmatch ", M::kPrefix, IfMatch, true},
    {"ifnmatch ", M::kPrefix, IfNotMatch, true},
    {"else", M::kWholeLine, Else, true},
    {"endif", M::kWholeLine, EndIf, true},
    {"goto ", M::kPrefix, Goto, false},
    {"return", M::kWholeLine, Return, false},
    {"return ", M::kPrefix, ReturnValue, false},
    {"call ", M::kPrefix, Call, false},
    {"baseoption ", M::kPrefix, BaseOption, false},
    // Variables and arithmetic.
    {"set ", M::kPrefix, Set, false},
    {"setvar ", M::kPrefix, SetVar, false},
    {"define ", M::kPrefix, Define, false},
    {"definevar ", M::kPrefix, DefineVar, false},
    {"free ", M::kPrefix, Free, false},
    {"count ", M::kPrefix, Count, false},
    // Text processing of the current value.
    {"beginsession=", M::kPrefix, BeginSessionStatement, false},
    {"endsession=", M::kPrefix, EndSessionStatement, false},
    {"offset=", M::kPrefix, OffsetStatement, false},
    {"length=", M::kPrefix, LengthStatement, false},
    {"trim_left=", M::kPrefix, TrimLeftStatement, false},
    {"trim_right=", M::kPrefix, TrimRightStatement, false},
    {"startchars=", M::kPrefix, StartCharsStatement, false},
    {"endchars=", M::kPrefix, EndCharsStatement, false},
    {"allowchars=", M::kPrefix, AllowCharsStatement, false},
    {"removechars=", M::kPrefix, RemoveCharsStatement, false},
    {"removestrfirst=", M::kPrefix, RemoveStrFirstStatement, false},
    {"removestrall=", M::kPrefix, RemoveStrAllStatement, false},
    {"replacestrall ", M::kPrefix, ReplaceStrAllStatement, false},
    {"process ", M::kPrefix, ProcessStatement, false},
    {"match ", M::kPrefix, MatchStatement, false},
    {"matchpattern ", M::kPrefix, MatchPatternStatement, false},
    {"processreturn ", M::kPrefix, ProcessReturnStatement, false},
    {"matchreturn ", M::kPrefix, MatchReturnStatement, false},
    // Files and system.
    {"loadfromfile ", M::kPrefix, LoadFromFileStatement, false},
    {"savetofile ", M::kPrefix, SaveToFileStatement, false},
    {"LOG ", M::kPrefix, LogStatement, false},
    {"ShellExecute ", M::kPrefix, ShellExecuteStatement, false},
    {"WinExec ", M::kPrefix, WinExecStatement, false},
    {"ShowMessage ", M::kPrefix, ShowMessageStatement, false},
    {"MessageBox ", M::kPrefix, MessageBoxStatement, false},
    {"Beep", M::kPrefix, BeepStatement, false},
    {"MessageBeep", M::kPrefix, MessageBeepStatement, false},
    {"sleep ", M::kPrefix, SleepStatement, false},
    {"extern ", M::kPrefix, ExternStatement, false},
    // Libraries.
    {"dll_load ", M::kPrefix, DllLoadStatement, false},
    {"dll_unload ", M::kPrefix, DllUnloadStatement, false},
    {"dll_getproc ", M::kPrefix, DllGetProcStatement, false},
    {"dll_call ", M::kPrefix, DllCallStatement, false},
};

bool Matches(const StatementEntry& e, std::string_view line) {
    return e.match == M::kWholeLine ? line == e.keyword : BeginsWith(line, e.keyword);
}

// Entries by their keyword's first byte, so a line is compared with few keywords.
const std::array<std::vector<int>, 256>& ByFirstByte() {
    static const auto table = [] {
        std::array<std::vector<int>, 256> t;
        for (size_t i = 0; i < std::size(kStatements); ++i) {
            t[static_cast<unsigned char>(kStatements[i].keyword[0])].push_back(static_cast<int>(i));
        }
        return t;
    }();
    return table;
}
}  // namespace

int ClassifyLine(std::string_view line) {
    if (line.empty()) return -1;
    for (int i : ByFirstByte()[static_cast<unsigned char>(line[0])]) {
        if (Matches(kStatements[i], line)) return i;
    }
    return -1;
}

const StatementEntry& StatementAt(int index) {
    return kStatements[index];
}

}  // namespace quill
