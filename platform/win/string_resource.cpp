/*
 * Turns a reference to a numbered text in a library into that text. ResolveStringReference has the
 * reference split, loads the library, lets LoadString scan its exported table and unloads it
 * again. Where a step fails, the caller gets back the text it passed in.
 */
#include "platform/win/string_resource.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "platform/win/module.h"

namespace win {

int LoadString(HMODULE module, UINT id, char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    buffer[0] = '\0';
    const auto* table =
        static_cast<const StringResource*>(GetProcAddress(module, VELO_STRING_TABLE_SYMBOL));
    if (!table) return 0;
    for (; table->text; ++table) {
        if (table->id != id) continue;
        // One byte is kept for the zero. With size 6 and two three-byte characters, n starts at 5,
        // inside the second one, and steps back to 3.
        size_t n = std::min(strlen(table->text), static_cast<size_t>(size - 1));
        // Never end inside a UTF-8 sequence.
        while (n > 0 && (static_cast<unsigned char>(table->text[n]) & 0xC0) == 0x80) --n;
        memcpy(buffer, table->text, n);
        buffer[n] = '\0';
        return static_cast<int>(n);
    }
    return 0;
}

std::optional<StringReference> ParseStringReference(std::string_view text) {
    constexpr std::string_view kScheme = "res://";
    constexpr std::string_view kKind = "/RT_STRING/#";
    if (!text.starts_with(kScheme)) return std::nullopt;
    text.remove_prefix(kScheme.size());
    const size_t kind = text.find(kKind);
    // An empty library name is refused. In "wmp_velo.dll/RT_STRING/#102" the mark is at 12 and the
    // number starts at 24.
    if (kind == 0 || kind == std::string_view::npos) return std::nullopt;
    const std::string_view number = text.substr(kind + kKind.size());
    UINT id = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), id);
    // The digits must run to the end and fit a UINT, so "#10x" is refused.
    if (error != std::errc() || end != number.data() + number.size() || number.empty()) {
        return std::nullopt;
    }
    return StringReference{std::string(text.substr(0, kind)), id};
}

std::string ResolveStringReference(std::string_view text) {
    const std::optional<StringReference> ref = ParseStringReference(text);
    if (!ref || ref->library.find('/') != std::string::npos) return std::string(text);
    HMODULE module = LoadLibrary(ref->library.c_str());
    if (!module) return std::string(text);
    char buffer[1024];
    const int n = LoadString(module, ref->id, buffer, sizeof buffer);
    // The text is already copied into buffer, so the library's table may go.
    FreeLibrary(module);
    // An empty text counts as unread and leaves the reference as it is.
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string(text);
}

}  // namespace win
