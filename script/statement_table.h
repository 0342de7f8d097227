// The one table of statements: keyword, how the line must match it, handler.
#pragma once

#include <string_view>

#include "script/statements.h"

namespace quill {

using Handler = Flow (*)(Statement&);

struct StatementEntry {
    enum class Match { kPrefix, kWholeLine };
    std::string_view keyword;  // matched byte for byte at the line's first byte
    Match match;
    Handler handler;
    bool runsWhileSkipping;  // the if forms, else and endif see skipped lines too
    // How the operand is prepared when the line is loaded (Statement::table).
    enum class Operand { kText, kPatternTable };
    Operand operand;
};

// The entry the line begins with, -1 when none (labels, stray text).
int ClassifyLine(std::string_view line);
const StatementEntry& StatementAt(int index);

}  // namespace quill
