#include "platform/win/codepage.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace win {

namespace {
std::string& CodePageSetting() {
    static std::string name = "GBK";
    return name;
}

// Length of the valid UTF-8 sequence starting at s[i], or 0 when none starts there.
size_t SequenceLength(std::string_view s, size_t i) {
    auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) return 1;
    size_t n;
    unsigned min;
    if ((b & 0xE0) == 0xC0) {
        n = 2, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        n = 3, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        n = 4, min = 0x10000;
    } else {
        return 0;
    }
    if (i + n > s.size()) return 0;
    unsigned cp = b & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
        auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

struct Converter {
    iconv_t cd;
    Converter(const char* to, const char* from) : cd(iconv_open(to, from)) {}
    ~Converter() {
        if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    }
    bool ok() const { return cd != reinterpret_cast<iconv_t>(-1); }
};

// Converts in with conv; on a byte that can't be converted calls onBad, which returns
// false to stop.
template <typename OnBad>
bool Convert(const Converter& conv, std::string_view in, std::string& out, OnBad onBad) {
    iconv(conv.cd, nullptr, nullptr, nullptr, nullptr);  // each text starts unshifted
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char chunk[1024];
    while (srcLeft > 0) {
        char* dst = chunk;
        size_t dstLeft = sizeof chunk;
        size_t r = iconv(conv.cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(chunk, static_cast<size_t>(dst - chunk));
        if (r == static_cast<size_t>(-1)) {
            if (errno == E2BIG) continue;
            if (!onBad(out)) return false;
            ++src, --srcLeft;  // EILSEQ or a truncated sequence at the end
        }
    }
    return true;
}

// Appends legacy bytes decoded to UTF-8; an undecodable byte becomes "?".
void AppendDecoded(const Converter& conv, std::string_view bytes, std::string& out) {
    Convert(conv, bytes, out, [](std::string& o) {
        o += '?';
        return true;
    });
}
}  // namespace

std::string LegacyCodePage() {
    return CodePageSetting();
}
void SetLegacyCodePage(const std::string& name) {
    CodePageSetting() = name;
}

bool IsValidUtf8(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size();) {
        // Runs of ASCII, most of any lyric or setting, are checked eight bytes at a time.
        uint64_t word;
        if (i + sizeof word <= bytes.size()) {
            std::memcpy(&word, bytes.data() + i, sizeof word);
            if ((word & 0x8080808080808080u) == 0) {
                i += sizeof word;
                continue;
            }
        }
        size_t n = SequenceLength(bytes, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string LegacyToUtf8(std::string_view bytes) {
    Converter conv("UTF-8", LegacyCodePage().c_str());
    if (!conv.ok()) return std::string(bytes);
    std::string out;
    AppendDecoded(conv, bytes, out);
    return out;
}

std::string ToUtf8(std::string_view bytes) {
    if (IsValidUtf8(bytes)) return std::string(bytes);
    Converter conv("UTF-8", LegacyCodePage().c_str());
    std::string out;
    out.reserve(bytes.size());
    for (;;) {
        size_t end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        if (!conv.ok() || IsValidUtf8(line)) {
            out += line;
        } else {
            AppendDecoded(conv, line, out);
        }
        if (end == std::string_view::npos) break;
        out += '\n';
        bytes.remove_prefix(end + 1);
    }
    return out;
}

std::optional<std::string> Utf8ToLegacy(std::string_view text) {
    Converter conv(LegacyCodePage().c_str(), "UTF-8");
    std::string out;
    if (!conv.ok() || !Convert(conv, text, out, [](std::string&) { return false; }))
        return std::nullopt;
    return out;
}

size_t Utf8PrefixLength(std::string_view text, size_t maxBytes) {
    // A sequence never reaches past the text's end, so a text that fits is never cut.
    if (text.size() <= maxBytes) return text.size();
    size_t i = 0;
    while (i < text.size()) {
        size_t n = SequenceLength(text, i);
        if (n == 0) n = 1;
        if (i + n > maxBytes) break;
        i += n;
    }
    return i;
}

}  // namespace win
