#include "script/builtins.h"
#include "script/builtin_functions.h"

#include <vector>

namespace quill {

namespace {
// In the order they are tried; a new built-in is one line here and its function
// in the file of its group.
const std::vector<BuiltinEntry>& Builtins() {
    static const std::vector<BuiltinEntry> table = {
        {"_Tm", TimeBuiltin},
        {"_C", CharBuiltin},
        {"_getenv ", GetEnvBuiltin},
        {"_safe ", SafeBuiltin},
        {"_reverse ", ReverseBuiltin},
        {"_upper ", UpperBuiltin},
        {"_lower ", LowerBuiltin},
        {"_strlen ", StrlenBuiltin},
        {"_substr ", SubstrBuiltin},
        {"_call ", CallBuiltin},
        {"_filesize ", FileSizeBuiltin},
        {"_getfileinfo ", FileInfoBuiltin},
    };
    return table;
}
}  // namespace

std::optional<std::string> TryBuiltin(Interpreter& in, std::string_view group) {
    for (const auto& b : Builtins()) {
        if (BeginsWith(group, b.word)) return b.function(in, group.substr(b.word.size()));
    }
    return std::nullopt;
}

}  // namespace quill
