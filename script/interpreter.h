// One interpreter: what an IScriptEngine object holds. Loading (source lines,
// procedures, variables), procedure entry, the evaluator and the engine options.
// Statements reach the interpreter through the Statement record (statements.h).
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "script/library_calls.h"
#include "script/text.h"
#include "script/text_commands.h"
#include "script/variables.h"
#include "velo/script_engine.h"

namespace quill {

// Procedure calls nest at most this deep (call, _call and the host's CallProc
// together); a call beyond it runs nothing.
inline constexpr int kMaxCallDepth = 128;
// One call from the host runs at most this many procedures in all; past it a call
// fails as one too deep does. Without it a procedure that calls itself twice would
// run 2^128 times within the depth bound.
inline constexpr int kMaxRunsPerHostCall = 100'000;
// Expansions of stored values and of bracketed names nest at most this deep; a
// reference beyond it expands to nothing, so a value that refers to itself gives "".
inline constexpr int kMaxEvaluateDepth = 64;
// One outermost evaluation substitutes at most this many references and produces at
// most this many bytes; references past either limit expand to nothing. This stops
// values that double at every level from running for ever.
inline constexpr size_t kMaxSubstitutions = 100'000;
inline constexpr size_t kMaxEvaluatedBytes = 16u << 20;
// A text longer than this is not expanded: it evaluates to "".
inline constexpr size_t kMaxEvaluateInput = 16384;

// What loading works out about a line once, so running it need not.
struct LinePlan {
    int statement = -1;                         // index into the statement table, or -1
    std::unique_ptr<const PatternTable> table;  // for statements taking a pattern table
};

// The procedure list with each line's plan made once, when it is loaded.
struct ProcedureList {
    std::vector<std::string> lines;
    std::vector<LinePlan> plans;
};

class Interpreter {
  public:
    Interpreter();
    ~Interpreter();
    Interpreter(const Interpreter&) = delete;
    Interpreter& operator=(const Interpreter&) = delete;

    // Loading. LoadScript returns the number of source lines held, 0 on failure.
    int LoadScript(const std::string& path, std::string_view beginTag, std::string_view endTag);
    void LoadProcedures(std::string_view beginTag, std::string_view endTag);
    void LoadVariables(std::string_view beginTag, std::string_view endTag, std::string_view prefix);
    // LoadFromText and LoadFromList: procedures from all lines, or variables.
    void LoadLines(const std::vector<std::string>& lines, bool procedures, std::string_view prefix);
    void ClearSource() { source_.clear(); }
    void ClearProcedures();
    const std::vector<std::string>& SourceLines() const { return source_; }
    const std::vector<std::string>& ProcedureLines() const { return procedures_->lines; }

    // Procedure entry: runs "sub: " + name with the argument.
    enum class Entry { kRan, kMissing, kTooDeep };
    struct CallResult {
        Entry entry;
        std::string value;  // "" unless kRan
    };
    CallResult RunProcedure(std::string_view name, std::string argument);
    bool HasProcedure(std::string_view name) const;

    VariableTable& Variables() { return variables_; }
    // Bracket substitution, built-ins and escapes.
    std::string Evaluate(std::string_view text);
    void EvaluateInto(std::string_view text, std::string& out);

    // Options of the object.
    bool trace = true;
    CodePage codePage = CodePage::kUtf8;
    ExtProc extProc = nullptr;
    // Asked before each statement runs, with its keyword and line; a statement it
    // refuses fails its line instead of running. A host that runs a script it does not
    // trust uses it to keep programs, libraries and files out of reach, or to count steps.
    std::function<bool(std::string_view keyword, std::string_view line)> allowStatement;
    // State that other statement groups keep per object (the tables of loaded
    // libraries) joins here as members, so Release ends it with the object.
    LibraryCalls libraries;

  private:
    struct Body {
        size_t first, last;  // last is one past the body's final line
    };
    bool FindBody(const ProcedureList& procs, std::string_view name, Body& body) const;
    std::string RunBody(const ProcedureList& procs, Body body, std::string argument);
    void SubstituteInto(std::string_view group, int nesting, std::string& out);
    void SetProcedures(std::vector<std::string> lines);

    std::vector<std::string> source_;
    // Replaced, never changed in place, so a running body keeps the list it started
    // with even when the host reloads procedures from a callback.
    std::shared_ptr<const ProcedureList> procedures_;
    VariableTable variables_;
    int callDepth_ = 0;
    int runsThisHostCall_ = 0;
    bool tooDeepShownThisHostCall_ = false;
    int evaluateDepth_ = 0;
    size_t substitutions_ = 0;
    size_t evaluatedBytes_ = 0;
};

}  // namespace quill
