// dll_load, dll_unload, dll_getproc, dll_call over the interpreter's library tables.
#include "script/library_calls.h"
#include "script/statements.h"

namespace quill {

// dll_load NAME
Flow DllLoadStatement(Statement& st) {
    return st.in.libraries.Load(st.operand, HooksFor(st)) ? Flow::kNext : Flow::kFail;
}

// dll_unload NAME
Flow DllUnloadStatement(Statement& st) {
    return st.in.libraries.Unload(st.operand, HooksFor(st)) ? Flow::kNext : Flow::kFail;
}

// dll_getproc LIB ALIAS SIGNATURE
Flow DllGetProcStatement(Statement& st) {
    return st.in.libraries.GetProc(st.operand, HooksFor(st)) ? Flow::kNext : Flow::kFail;
}

// dll_call LIB ALIAS ARGS
Flow DllCallStatement(Statement& st) {
    return st.in.libraries.Call(st.value(), st.operand, HooksFor(st)) ? Flow::kNext : Flow::kFail;
}

}  // namespace quill
