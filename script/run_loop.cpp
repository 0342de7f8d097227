// Procedure entry and the run loop: each line of a body is dispatched through the
// statement table while the activation keeps the current value and the if-state.
#include "platform/win/message_box.h"
#include "script/statement_table.h"
#include "script/trace.h"

namespace quill {

namespace {
// A body that ends by an exception leaves "result" as it was stored last.
struct ResultReader {
    VariableTable& variables;
    const std::string& current;
    ~ResultReader() { variables.ForgetResult(current); }
};

// Lowers the depth on an exception too. RunProcedure takes depth 0 as the start of a new host
// call, so a missed decrement would keep its counters from being reset.
struct CallDepthGuard {
    int& depth;
    explicit CallDepthGuard(int& d) : depth(d) { ++depth; }
    ~CallDepthGuard() { --depth; }
};

void ReportFailedLine(std::string_view line) {
    std::string text = "ERROR ON PROCESS LINE:\n";
    text += line;
    win::MessageBox(nullptr, text.c_str(), "QUILL", win::MB_OK);
}

// The line ":" + label in the body, or body.last when there is none.
size_t FindLabel(const std::vector<std::string>& lines, size_t first, size_t last,
                 std::string_view label) {
    // The whole line must fit: label "a" finds ":a" but not ":ab". The search starts at the top of
    // the body, so a jump can go backwards, and the first of two equal labels wins.
    for (size_t i = first; i < last; ++i) {
        const std::string& line = lines[i];
        if (line.size() == label.size() + 1 && line[0] == ':' &&
            line.compare(1, label.size(), label) == 0) {
            return i;
        }
    }
    return last;
}
}  // namespace

void SetVariable(Statement& st, std::string_view name, std::string_view value) {
    st.in.Variables().Set(name, value);
    if (name == "result") st.value().assign(value);
}

Interpreter::CallResult Interpreter::RunProcedure(std::string_view name, std::string argument) {
    // Keeps the list alive for the whole run, whatever the host loads meanwhile.
    std::shared_ptr<const ProcedureList> procs = procedures_;
    TraceFlushScope flushAtReturn;
    Body body{};
    if (!FindBody(*procs, name, body)) return {Entry::kMissing, {}};
    // Depth 0 means that no procedure is running, so this entry comes from the host; nested calls
    // share the counters set here.
    if (callDepth_ == 0) {
        runsThisHostCall_ = 0;
        tooDeepShownThisHostCall_ = false;
    }
    // Two limits are needed: depth bounds the nesting, while the run count bounds recursion that
    // is shallow but wide. A body calling itself twice reaches 2^n runs at level n.
    if (callDepth_ >= kMaxCallDepth || runsThisHostCall_ >= kMaxRunsPerHostCall) {
        return {Entry::kTooDeep, {}};
    }
    ++runsThisHostCall_;
    CallDepthGuard guard(callDepth_);
    bool tracing = trace && TraceConsole();
    if (tracing) TraceEnter(name, argument);
    // An empty body hands the argument back unchanged and does not touch the variable "result".
    std::string result =
        body.first == body.last ? std::move(argument) : RunBody(*procs, body, std::move(argument));
    if (tracing) TraceLeave(name);
    return {Entry::kRan, std::move(result)};
}

std::string Interpreter::RunBody(const ProcedureList& procs, Body body, std::string argument) {
    const auto& lines = procs.lines;
    if (body.first > body.last || body.last > lines.size()) return argument;
    variables_.Set("result", argument);
    Activation act{std::move(argument), {}};
    // Declared after act so that it is destroyed first: "result" reads through act.value and must
    // be detached before that string dies.
    ResultReader reader{variables_, act.value};
    std::string before;
    // No increment in the loop head, because a jump sets i itself.
    for (size_t i = body.first; i < body.last;) {
        const std::string& line = lines[i];
        bool tracing = trace && TraceConsole();
        if (tracing) {
            TraceLine(line);
            before = act.value;
        }
        Flow flow = Flow::kNext;
        const LinePlan& plan = procs.plans[i];
        Statement st{*this, act, line, {}, plan.table.get(), {}};
        if (int k = plan.statement; k >= 0) {
            const StatementEntry& entry = StatementAt(k);
            if (act.ifState.mode != IfState::Mode::kSkipping || entry.runsWhileSkipping) {
                st.operand = std::string_view(line).substr(entry.keyword.size());
                // The host's filter is asked only about statements that are about to run. A
                // refusal counts as a failed line, with the box and the end of the procedure;
                // without a filter everything is allowed.
                const bool allowed = !allowStatement || allowStatement(entry.keyword, line);
                flow = allowed ? entry.handler(st) : Flow::kFail;
            }
        }
        if (flow == Flow::kFailTooDeep) {
            if (!tooDeepShownThisHostCall_) ReportFailedLine(line);
            tooDeepShownThisHostCall_ = true;
            break;
        }
        if (flow == Flow::kFail) {
            ReportFailedLine(line);
            break;
        }
        variables_.ReadResultThrough(act.value);
        // The flag is tested again because it may have changed while the handler ran; before is
        // filled only when tracing was on at the start of the line.
        if (tracing && trace && act.value != before) TraceValue(act.value);
        if (flow == Flow::kReturn) break;
        if (flow == Flow::kJump) {
            // A missing label yields body.last, which ends the loop as if the body had run to its
            // end.
            i = FindLabel(lines, body.first, body.last, st.jumpLabel);
            continue;
        }
        ++i;
    }
    // Must come before the return, which moves the string out of act.value.
    variables_.StoreResult(act.value);
    if (TraceConsole()) TraceValue(act.value);
    return std::move(act.value);
}

}  // namespace quill
