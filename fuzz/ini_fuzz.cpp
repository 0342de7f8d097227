// An INI file of any bytes read through the profile reader, one key set and saved,
// then deleted: what was set reads back, and every other key keeps its value.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz/reader_sandbox.h"
#include "platform/win/ascii_case.h"
#include "platform/win/codepage.h"
#include "platform/win/profile.h"

namespace {

constexpr size_t kMaxCheckedKeys = 256;
constexpr const char* kMissing = "(missing)";

bool IsBlank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// A value as it reads back: up to its first line break, trimmed, one pair of enclosing
// quotes removed.
std::string ReadBackOf(std::string_view value) {
    value = Trim(value.substr(0, value.find_first_of("\r\n")));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return std::string(value);
}

std::string SectionFold(std::string_view name) {
    return win::AsciiFolded(win::ToUtf8(Trim(name)));
}

std::string KeyFold(std::string_view name) {
    return win::AsciiFolded(Trim(name));
}

// No name list or value is longer than the input; a buffer sized to it shows a cut.
size_t gMaxText = 0;

// The zero-separated names Get lists for section (null: the sections).
std::vector<std::string> Names(const win::ProfileFile& file, const char* section) {
    std::string list(gMaxText, '\0');
    const DWORD n = file.Get(section, nullptr, "", list.data(), static_cast<DWORD>(list.size()));
    FUZZ_CHECK(n < list.size());
    std::vector<std::string> names;
    for (size_t at = 0; at < n;) {
        const size_t end = list.find('\0', at);
        names.emplace_back(list, at, end - at);
        at = end + 1;
    }
    return names;
}

using Pair = std::pair<std::string, std::string>;

std::vector<Pair> Keys(const win::ProfileFile& file) {
    std::vector<Pair> keys;
    for (const std::string& section : Names(file, nullptr)) {
        for (std::string& key : Names(file, section.c_str())) {
            if (keys.size() == kMaxCheckedKeys) return keys;
            keys.emplace_back(section, std::move(key));
        }
    }
    return keys;
}

std::string Value(const win::ProfileFile& file, const std::string& section,
                  const std::string& key) {
    return file.Get(section.c_str(), key.c_str(), kMissing, gMaxText);
}

// Reads every listed key through a fresh reader, except the one named section/key.
std::vector<std::string> OtherValues(const std::string& path, const std::vector<Pair>& keys,
                                     const std::string& section, const std::string& key) {
    const win::ProfileFile file = win::ProfileFile::Open(path.c_str());
    std::vector<std::string> values;
    for (const auto& [s, k] : keys) {
        const bool same = SectionFold(s) == SectionFold(section) && KeyFold(k) == KeyFold(key);
        values.push_back(same ? std::string() : Value(file, s, k));
    }
    return values;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::Sandbox();
    return 0;
}

// FILE \0 SECTION \0 KEY \0 VALUE: the last three zero bytes split the input, so the
// file may hold zero bytes of its own.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    gMaxText = size + 16;
    std::string_view parts[4];
    for (int i = 3; i > 0; --i) {
        const size_t zero = input.rfind('\0');
        if (zero == std::string_view::npos) return 0;
        parts[i] = input.substr(zero + 1);
        input = input.substr(0, zero);
    }
    parts[0] = input;
    const std::string section(parts[1]), key(parts[2]), value(parts[3]);
    const std::string path = fuzzing::Sandbox().Write("fuzz.ini", std::string(parts[0]));

    const std::vector<Pair> keys = Keys(win::ProfileFile::Open(path.c_str()));
    const std::vector<std::string> before = OtherValues(path, keys, section, key);

    win::ProfileFile writer = win::ProfileFile::Open(path.c_str());
    if (!writer.Set(section.c_str(), key.c_str(), value.c_str())) {
        FUZZ_CHECK(velotest::ReadFile(path) == parts[0]);
        return 0;
    }
    FUZZ_CHECK(writer.Save());
    FUZZ_CHECK(Value(win::ProfileFile::Open(path.c_str()), section, key) == ReadBackOf(value));
    FUZZ_CHECK(OtherValues(path, keys, section, key) == before);

    win::ProfileFile deleter = win::ProfileFile::Open(path.c_str());
    FUZZ_CHECK(deleter.Delete(section.c_str(), key.c_str()));
    FUZZ_CHECK(deleter.Save());
    FUZZ_CHECK(Value(win::ProfileFile::Open(path.c_str()), section, key) == kMissing);
    FUZZ_CHECK(OtherValues(path, keys, section, key) == before);
    return 0;
}
