#include "script/builtins.h"
#include "script/builtin_functions.h"

#include <array>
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

// Whether some built-in's word begins with the byte: most groups are variable names
// that no word can begin, and this rules them out with one look.
bool MayBeBuiltin(char first) {
    static const auto firstBytes = [] {
        std::array<bool, 256> t{};
        for (const auto& b : Builtins()) t[static_cast<unsigned char>(b.word[0])] = true;
        return t;
    }();
    return firstBytes[static_cast<unsigned char>(first)];
}
}  // namespace

std::optional<std::string> TryBuiltin(Interpreter& in, std::string_view group) {
    if (group.empty() || !MayBeBuiltin(group[0])) return std::nullopt;
    for (const auto& b : Builtins()) {
        if (BeginsWith(group, b.word)) return b.function(in, group.substr(b.word.size()));
    }
    return std::nullopt;
}

}  // namespace quill
