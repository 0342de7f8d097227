// Private-profile (INI) files with the semantics the suite relies on: sections and
// keys found without regard to letter case, values trimmed, every line the caller did
// not change written back as it was. A bare file name ("winamp.ini") lives in the
// settings folder, which stands in for the Windows folder.
#pragma once

#include <string>

#include "platform/win/types.h"

namespace win {

// $VELO_WINDIR, else $XDG_CONFIG_HOME/velo, else ~/.config/velo; empty when none of
// them can be had. Only writing creates it.
std::string SettingsFolder();

// A name without a folder resolves inside the settings folder; any other stays as given.
std::string ProfileFilePath(const char* fileName);

// The value of key in section, trimmed, with one pair of enclosing quotes removed;
// defaultValue (trailing blanks removed, null as "") when the file, section or key is
// missing. Copies at most size - 1 bytes, never half a UTF-8 character, plus the zero
// byte, and returns the bytes copied. A null section lists the section names, a null
// key the section's key names: each name zero-terminated, one more zero at the end;
// when the list does not fit it is cut and the result is size - 2.
DWORD GetPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                              char* out, DWORD size, const char* fileName);

// The value's leading number (decimal, or hexadecimal after "0x", an optional sign);
// defaultValue when the key is missing or empty, 0 when the value holds no number.
UINT GetPrivateProfileInt(const char* section, const char* key, int defaultValue,
                          const char* fileName);

// Sets key to value, creating the settings folder, the file, the section and the key
// as needed. A null value deletes the key, a null key the whole section. A value is
// stored up to its first line break. Returns FALSE when the file can't be written.
BOOL WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const char* fileName);

}  // namespace win
