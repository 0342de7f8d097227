// The registry: keys under HKEY_CLASSES_ROOT, HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE
// with string and DWORD values, shared by every process of the user. Key and value
// names match without regard to ASCII letter case and keep the spelling they were
// made with.
//
// The store is one text file, registry.txt in the settings folder, in a format close
// to a registry export:
//
//   VELO REGISTRY 1
//   [HKEY_CLASSES_ROOT\CLSID\{...}]
//   @="default value"
//   "ThreadingModel"="Apartment"
//   "Capabilities"=dword:c0000002
//
// Strings escape backslash, quote and bytes below 0x20 ("\\", "\"", "\n", "\r", "\t",
// "\xHH"). Every write reads the file, changes it and replaces it in one rename under
// the settings folder's lock, so writers in several processes lose nothing and a crash
// leaves the old file. A file that does not read as this format is never overwritten:
// calls report ERROR_REGISTRY_CORRUPT until it is mended or removed.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/types.h"

namespace win {

struct HKEY__;
typedef HKEY__* HKEY;

inline HKEY const HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(uintptr_t{0x80000000});
inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(uintptr_t{0x80000001});
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(uintptr_t{0x80000002});

inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_DWORD = 4;

inline constexpr LONG ERROR_SUCCESS = 0;
inline constexpr LONG ERROR_FILE_NOT_FOUND = 2;
inline constexpr LONG ERROR_INVALID_HANDLE = 6;
inline constexpr LONG ERROR_INVALID_PARAMETER = 87;
inline constexpr LONG ERROR_MORE_DATA = 234;
inline constexpr LONG ERROR_NO_MORE_ITEMS = 259;
// The store could not be written; it is as it was.
inline constexpr LONG ERROR_CANTWRITE = 1013;
inline constexpr LONG ERROR_REGISTRY_CORRUPT = 1015;
// The store's file exists but its state can't be learned.
inline constexpr LONG ERROR_REGISTRY_IO_FAILED = 1016;
inline constexpr LONG ERROR_KEY_DELETED = 1018;

// Whether RegCreateKeyEx made the key or found it.
inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Limits of the names, as on the original system; longer names are refused.
inline constexpr size_t kMaxKeyNameBytes = 255;
inline constexpr size_t kMaxValueNameBytes = 16383;
inline constexpr size_t kMaxKeyDepth = 512;

// Full path of the store's file; empty when there is no settings folder.
std::string RegistryFilePath();

// Sub-key paths are names joined by "\"; an empty or null path is the key itself.
// An opened key is closed with RegCloseKey; a predefined root needs no closing.
LONG RegCreateKeyEx(HKEY key, const char* subKey, HKEY* result, DWORD* disposition = nullptr);
LONG RegOpenKeyEx(HKEY key, const char* subKey, HKEY* result);
LONG RegCloseKey(HKEY key);

// A null or empty name is the key's default value. REG_SZ data is the string up to
// its first zero byte within size; REG_DWORD data is four bytes.
LONG RegSetValueEx(HKEY key, const char* valueName, DWORD type, const BYTE* data, DWORD size);
// *size is the buffer's size in, the bytes the value takes out (a string with its
// zero byte); a null data only asks for the size; ERROR_MORE_DATA when it does not fit.
LONG RegQueryValueEx(HKEY key, const char* valueName, DWORD* type, BYTE* data, DWORD* size);

// Sub-keys in name order without regard to case. *nameSize is the buffer's size in
// characters in, the name's length without its zero byte out.
LONG RegEnumKeyEx(HKEY key, DWORD index, char* name, DWORD* nameSize);
// Values in the order they were first set; type, data and dataSize may be null.
LONG RegEnumValue(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD* type, BYTE* data,
                  DWORD* dataSize);

// Deletes subKey with everything below it; with a null or empty subKey, everything
// below key and its values, the key itself staying.
LONG RegDeleteTree(HKEY key, const char* subKey);
LONG RegDeleteValue(HKEY key, const char* valueName);

// A string value in one call; none when the key or value is missing or not a string.
std::optional<std::string> RegGetString(HKEY key, const char* subKey, const char* valueName);

namespace registry_detail {
struct Change;
}

// Changes written together in one rewrite of the store, or not at all: a key replaced
// whole is deleted and made again without another process ever seeing it half done.
class RegistryEdit {
  public:
    RegistryEdit();
    RegistryEdit(RegistryEdit&&) noexcept;
    RegistryEdit& operator=(RegistryEdit&&) noexcept;
    ~RegistryEdit();

    // Deleting a key that is not there is no failure here.
    RegistryEdit& DeleteTree(HKEY key, std::string_view subKey);
    RegistryEdit& CreateKey(HKEY key, std::string_view subKey);
    // The key is made as needed; an empty name is the default value.
    RegistryEdit& SetString(HKEY key, std::string_view subKey, std::string_view valueName,
                            std::string_view value);
    RegistryEdit& SetDword(HKEY key, std::string_view subKey, std::string_view valueName,
                           DWORD value);

    // Applies the changes in the order they were made; ERROR_SUCCESS or the first
    // failure, in which case nothing is written.
    LONG Commit();

  private:
    std::vector<registry_detail::Change> changes_;
};

}  // namespace win
