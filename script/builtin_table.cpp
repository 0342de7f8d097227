#include "script/builtins.h"

#include <vector>

namespace quill {

namespace {
// In the order they are tried; a new built-in is one line here and its function
// in the file of its group.
const std::vector<BuiltinEntry>& Builtins() {
    static const std::vector<BuiltinEntry> table = {};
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
