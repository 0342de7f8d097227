// Script statements and built-ins that read and write files.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "script/script_hooks.h"

namespace quill {

// Each returns false when the line fails (an empty operand).
// loadfromfile NAME PATH; with the UTF-8 code page, text that is not UTF-8 is
// decoded from the legacy code page as it enters.
bool LoadFromFile(std::string& current, std::string_view operand, const ScriptHooks& hooks,
                  CodePage cp = CodePage::kUtf8);
// savetofile PATH CONTENT
bool SaveToFile(std::string_view operand, const ScriptHooks& hooks);
// LOG PATH TEXT
bool AppendLog(std::string_view operand, const ScriptHooks& hooks);

// Sets the "getfileinfo." variables and shows the file's size and times;
// false (with "getfileinfo.result" telling why) when the file can't be read.
bool GetFileInfo(std::string_view path, const ScriptHooks& hooks);
// The size in bytes, or -1 (with a console line) when it can't be read.
long long FileSizeOf(std::string_view path, const ScriptHooks& hooks);

}  // namespace quill
