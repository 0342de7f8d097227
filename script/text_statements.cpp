// Statements that cut, clean and classify the current value (text_commands.h).
#include "script/script_hooks.h"
#include "script/statements.h"
#include "script/text_commands.h"

namespace quill {

namespace {

// Turns a refused operand into a failed line. S is still intact then, because ApplyCharSet checks
// the quotes before it cuts. No code page is passed, as the sets work on bytes.
Flow CharSet(Statement& st, CharSetOp op) {
    return ApplyCharSet(op, st.value(), st.operand, EvaluatorFor(st.in)) ? Flow::kNext
                                                                         : Flow::kFail;
}

// Reads the table cut beforehand instead of st.operand, so st.table must be set before a table
// statement runs. A table without a passing pair is no failure: the flow is kNext either way.
Flow Table(Statement& st, PatternTest test) {
    ApplyPatternTable(test, st.value(), *st.table, EvaluatorFor(st.in), st.in.codePage);
    return Flow::kNext;
}

}  // namespace

// beginsession=T
Flow BeginSessionStatement(Statement& st) {
    // A text that isn't found empties the value but doesn't fail the line.
    BeginSession(st.value(), st.operand, EvaluatorFor(st.in), st.in.codePage);
    return Flow::kNext;
}

// endsession=T
Flow EndSessionStatement(Statement& st) {
    EndSession(st.value(), st.operand, EvaluatorFor(st.in), st.in.codePage);
    return Flow::kNext;
}

// offset=N
Flow OffsetStatement(Statement& st) {
    // N is read as a plain number, without the evaluator, and counts bytes.
    CutOffset(st.value(), st.operand);
    return Flow::kNext;
}

// length=N
Flow LengthStatement(Statement& st) {
    CutLength(st.value(), st.operand);
    return Flow::kNext;
}

// trim_left="SET"
Flow TrimLeftStatement(Statement& st) {
    return CharSet(st, CharSetOp::TrimLeft);
}
// trim_right="SET"
Flow TrimRightStatement(Statement& st) {
    return CharSet(st, CharSetOp::TrimRight);
}
// startchars="SET"
Flow StartCharsStatement(Statement& st) {
    return CharSet(st, CharSetOp::StartChars);
}
// endchars="SET"
Flow EndCharsStatement(Statement& st) {
    return CharSet(st, CharSetOp::EndChars);
}
// allowchars="SET"
Flow AllowCharsStatement(Statement& st) {
    return CharSet(st, CharSetOp::AllowChars);
}
// removechars="SET"
Flow RemoveCharsStatement(Statement& st) {
    return CharSet(st, CharSetOp::RemoveChars);
}

// removestrfirst=T
Flow RemoveStrFirstStatement(Statement& st) {
    // An empty or absent text leaves the value alone, and the script goes on.
    RemoveFirst(st.value(), st.operand, EvaluatorFor(st.in), st.in.codePage);
    return Flow::kNext;
}

// removestrall=T
Flow RemoveStrAllStatement(Statement& st) {
    RemoveAll(st.value(), st.operand, EvaluatorFor(st.in), st.in.codePage);
    return Flow::kNext;
}

// replacestrall OLD=NEW
Flow ReplaceStrAllStatement(Statement& st) {
    ReplaceAll(st.value(), st.operand, EvaluatorFor(st.in), st.in.codePage);
    return Flow::kNext;
}

// process PATTERN:VALUE,...
Flow ProcessStatement(Statement& st) {
    // The pattern must equal the whole value byte for byte, so letter case counts.
    return Table(st, PatternTest::Equals);
}
// match PATTERN:VALUE,...
Flow MatchStatement(Statement& st) {
    return Table(st, PatternTest::Contains);
}
// matchpattern WILDCARD:VALUE,...
Flow MatchPatternStatement(Statement& st) {
    // The wildcard must cover the whole value: "a#" passes for "a7" but not for "a7b".
    return Table(st, PatternTest::Wildcard);
}

// processreturn PATTERN:VALUE,...
Flow ProcessReturnStatement(Statement& st) {
    // The flow from Table is dropped, so the statement gives kReturn whether or not a pair passed.
    // Without a passing pair or a default, the value stays as it was.
    Table(st, PatternTest::Equals);
    return Flow::kReturn;
}

// matchreturn PATTERN:VALUE,...
Flow MatchReturnStatement(Statement& st) {
    Table(st, PatternTest::Contains);
    return Flow::kReturn;
}

}  // namespace quill
