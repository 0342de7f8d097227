// File and system statements: files, programs, message boxes, beeps, pauses and
// the host's extern callback.
#include "platform/win/message_box.h"
#include "script/file_statements.h"
#include "script/script_hooks.h"
#include "script/statements.h"
#include "script/string_list.h"
#include "script/system_statements.h"
#include "script/trace.h"

namespace quill {

namespace {

std::string Operand1000Evaluated(Statement& st) {
    return st.in.Evaluate(Trim(First(st.operand, 1000)));
}

}  // namespace

// loadfromfile NAME PATH
Flow LoadFromFileStatement(Statement& st) {
    return LoadFromFile(st.value(), st.operand, HooksFor(st), st.in.codePage) ? Flow::kNext
                                                                              : Flow::kFail;
}

// savetofile PATH CONTENT
Flow SaveToFileStatement(Statement& st) {
    return SaveToFile(st.operand, HooksFor(st)) ? Flow::kNext : Flow::kFail;
}

// LOG PATH TEXT
Flow LogStatement(Statement& st) {
    return AppendLog(st.operand, HooksFor(st)) ? Flow::kNext : Flow::kFail;
}

// ShellExecute X
Flow ShellExecuteStatement(Statement& st) {
    RunShellExecute(st.operand, EvaluatorFor(st.in));
    return Flow::kNext;
}

// WinExec X
Flow WinExecStatement(Statement& st) {
    RunWinExec(st.operand, EvaluatorFor(st.in));
    return Flow::kNext;
}

// ShowMessage X
Flow ShowMessageStatement(Statement& st) {
    win::MessageBox(nullptr, Operand1000Evaluated(st).c_str(), "QUILL", win::MB_OK);
    return Flow::kNext;
}

// MessageBox X
Flow MessageBoxStatement(Statement& st) {
    win::MessageBox(nullptr, Operand1000Evaluated(st).c_str(), "MessageBox INFORMATION",
                    win::MB_OK | win::MB_ICONERROR | win::MB_SYSTEMMODAL);
    return Flow::kNext;
}

// Beep F D
Flow BeepStatement(Statement& st) {
    RunBeep(st.operand);
    return Flow::kNext;
}

// MessageBeep
Flow MessageBeepStatement(Statement&) {
    RunMessageBeep();
    return Flow::kNext;
}

// sleep N
Flow SleepStatement(Statement& st) {
    RunSleep(st.operand);
    return Flow::kNext;
}

// extern NAME,ITEM,...
Flow ExternStatement(Statement& st) {
    const std::string_view operand = Trim(First(st.operand, 1000));
    if (operand.size() < 2) return Flow::kNext;
    const std::vector<std::string> items = CutExternItems(operand, EvaluatorFor(st.in));
    if (items.size() < 2) return Flow::kNext;
    if (!st.in.extProc) {
        ConsoleMessage("Alert: ExtProc Not set yet!!!");
        return Flow::kNext;
    }
    IStringList* list = NewStringList();
    if (!list) return Flow::kNext;
    for (const auto& item : items) list->lpVtbl->Add(list, item.c_str());
    const char* answer = st.in.extProc(items[0].c_str(), list);
    // Copied before the list goes, in case the host answered with one of its items.
    std::string value = answer ? answer : "";
    list->lpVtbl->Release(list);
    st.value() = std::move(value);
    return Flow::kNext;
}

}  // namespace quill
