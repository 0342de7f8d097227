// Private-profile (INI) files with the semantics the suite relies on: sections and
// keys found without regard to letter case, values trimmed, every line the caller did
// not change written back as it was. A section name written in the legacy code page
// is the same section as its UTF-8 spelling. A bare file name ("winamp.ini") lives in
// the settings folder, which stands in for the Windows folder. Only a regular file is
// read or written: a FIFO or device reads as unreadable and is never replaced.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/win/types.h"

namespace win {

namespace profile_detail {
struct Document;
struct Change;
struct Snapshot;
}  // namespace profile_detail

// $VELO_WINDIR, else $XDG_CONFIG_HOME/velo, else ~/.config/velo; empty when none of
// them can be had. Only writing creates it.
std::string SettingsFolder();

// A name without a folder resolves inside the settings folder; any other stays as given.
std::string ProfileFilePath(const char* fileName);

// One file read once, read and changed in memory, and written once: settings with
// many keys cost one parse and one rewrite, and a save is one unit among processes.
// The file is read when a value is first asked for; an object only written reads it
// just once, when it saves. Used by one thread at a time.
class ProfileFile {
  public:
    // A missing or unreadable file reads as empty.
    static ProfileFile Open(const char* fileName);
    ProfileFile(ProfileFile&&) noexcept;
    ProfileFile& operator=(ProfileFile&&) noexcept;
    ~ProfileFile();

    // As GetPrivateProfileString.
    DWORD Get(const char* section, const char* key, const char* defaultValue, char* out,
              DWORD size) const;
    // The same value, at most maxBytes long and never cut inside a UTF-8 character.
    std::string Get(const char* section, const char* key, const char* defaultValue,
                    size_t maxBytes) const;
    // As GetPrivateProfileInt.
    UINT GetInt(const char* section, const char* key, int defaultValue) const;

    // Change the file in memory, as WritePrivateProfileString would; false for names
    // that would read back as something else. Delete with a null key drops the section.
    bool Set(const char* section, const char* key, const char* value);
    bool Delete(const char* section, const char* key);

    // Under a lock shared by every process, reads the file as it is now, applies this
    // object's changes in the order they were made and writes the result in one
    // replace. Nothing is written when the file already holds those bytes. false when
    // the file can't be read or written, or another process held the folder's lock for
    // 3 seconds (a diagnostic line says so); the changes are then kept for another try.
    // When the file is, by its inode, size and times, still as this object last read it
    // and the changes leave its bytes as they are, nothing is locked or read again.
    bool Save();

  private:
    ProfileFile(std::string path, bool bare);
    // The file as first read, with this object's changes.
    const profile_detail::Document& Loaded() const;

    std::string path_;
    bool bare_;
    mutable std::unique_ptr<profile_detail::Document> document_;  // null until first read
    std::vector<profile_detail::Change> changes_;
    // The file's bytes and identity as last read, until this object rewrites it.
    mutable std::unique_ptr<profile_detail::Snapshot> read_;
};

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
