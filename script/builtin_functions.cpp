#include "script/builtin_functions.h"

#include <cstdlib>

#include "script/builtin_text.h"
#include "script/file_statements.h"
#include "script/script_hooks.h"

namespace quill {

namespace {

// NAME arguments: the first 100 bytes, untrimmed, looked up as written.
std::string_view NameArg(std::string_view arg) {
    return First(arg, 100);
}
// PATH arguments: the first 1000 bytes, trimmed.
std::string_view PathArg(std::string_view arg) {
    return Trim(First(arg, 1000));
}

// The stored value, unexpanded; "" for an empty name or a missing variable.
std::string Stored(Interpreter& in, std::string_view name) {
    if (name.empty()) return {};
    const std::string* value = in.Variables().Find(name);
    return value ? *value : std::string();
}

}  // namespace

// (_TmFORMAT)
std::string TimeBuiltin(Interpreter&, std::string_view arg) {
    return FormatLocalTime(arg);
}

// (_CtTEXT)
std::string CharBuiltin(Interpreter&, std::string_view arg) {
    return CharFromCode(arg);
}

// (_getenv NAME)
std::string GetEnvBuiltin(Interpreter&, std::string_view arg) {
    const std::string name(NameArg(arg));
    const char* value = name.empty() ? nullptr : getenv(name.c_str());
    return value ? value : "";
}

// (_safe NAME)
std::string SafeBuiltin(Interpreter& in, std::string_view arg) {
    return Stored(in, NameArg(arg));
}

// (_reverse NAME)
std::string ReverseBuiltin(Interpreter& in, std::string_view arg) {
    return ReverseBytes(Stored(in, NameArg(arg)));
}

// (_upper NAME)
std::string UpperBuiltin(Interpreter& in, std::string_view arg) {
    return UpperAscii(Stored(in, NameArg(arg)));
}

// (_lower NAME)
std::string LowerBuiltin(Interpreter& in, std::string_view arg) {
    return LowerAscii(Stored(in, NameArg(arg)));
}

// (_strlen NAME)
std::string StrlenBuiltin(Interpreter& in, std::string_view arg) {
    return std::to_string(Stored(in, NameArg(arg)).size());
}

// (_substr NAME OFFSET,LENGTH)
std::string SubstrBuiltin(Interpreter& in, std::string_view arg) {
    const SubstrArgs a = ParseSubstrArgs(NameArg(arg));
    return Substring(Stored(in, a.name), a.offset, a.length);
}

// (_call NAME): the procedure runs on the stored value of "result".
std::string CallBuiltin(Interpreter& in, std::string_view arg) {
    const std::string_view name = NameArg(arg);
    if (name.empty()) return {};
    return in.RunProcedure(name, Stored(in, "result")).value;
}

// (_filesize PATH)
std::string FileSizeBuiltin(Interpreter& in, std::string_view arg) {
    const std::string_view path = PathArg(arg);
    if (path.empty()) return {};
    return std::to_string(FileSizeOf(path, HooksFor(in)));
}

// (_getfileinfo PATH)
std::string FileInfoBuiltin(Interpreter& in, std::string_view arg) {
    const std::string_view path = PathArg(arg);
    if (path.empty() || !GetFileInfo(path, HooksFor(in))) return {};
    return Stored(in, "getfileinfo.m");
}

}  // namespace quill
