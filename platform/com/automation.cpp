/*
 * Supplies the automation basics: length-prefixed UTF-16 strings, their conversion to and from
 * UTF-8, VARIANT lifetime and name lookup for dispatch tables. A BSTR points past a four-byte
 * length, so allocation, length queries and freeing all rely on the same block layout. Conversions
 * go through single code points and put U+FFFD in place of malformed input. VARIANT copies and the
 * Bstr wrapper build on these strings, each owning its text until it is cleared, replaced or
 * detached.
 */
#include "platform/com/automation.h"

#include <cstdlib>
#include <cstring>

#include "platform/win/ascii_case.h"

namespace com {

namespace {

constexpr char32_t kReplacement = 0xFFFD;
// The length prefix holds bytes in 32 bits.
constexpr UINT kMaxChars = 0x7FFFFFF0u / sizeof(OLECHAR);

// The byte count sits directly before the first character; text must be non-null and come from
// SysAllocStringLen.
uint32_t& LengthPrefix(BSTR text) {
    return *reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(text) - sizeof(uint32_t));
}

// The code point at text[i] and the bytes it takes; a bad sequence is one byte of U+FFFD.
std::pair<char32_t, size_t> DecodeUtf8(std::string_view text, size_t i) {
    auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) return {b, 1};
    // The lead byte gives the sequence length. A stray continuation byte (0x80 to 0xBF) gives 0
    // and is replaced alone, so decoding resumes at the very next byte.
    size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
    if (n == 0 || i + n > text.size()) return {kReplacement, 1};
    // Keeps the payload bits of the lead byte. For E2 82 AC, n is 3 and the mask 0x0F leaves 2;
    // the two continuation bytes then give 0x82 and 0x20AC.
    char32_t c = b & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
        auto cont = static_cast<unsigned char>(text[i + k]);
        if ((cont & 0xC0) != 0x80) return {kReplacement, 1};
        c = (c << 6) | (cont & 0x3F);
    }
    static constexpr char32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
    // Overlong forms, surrogates and values past U+10FFFF are well formed in their bytes, so the
    // whole sequence is consumed for one replacement: C0 80 decodes to 0, below the least value
    // 0x80, and gives a single U+FFFD.
    if (c < kLeast[n] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) return {kReplacement, n};
    return {c, n};
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

// The block holds prefix, characters and a terminator that the prefix does not count: two
// characters take 4 + 4 + 2 bytes and store 4. With null text the characters stay unset for the
// caller to fill, but length and terminator are in place.
BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
    if (length > kMaxChars) return nullptr;
    size_t bytes = size_t{length} * sizeof(OLECHAR);
    // BSTR memory is released by whichever module frees the text, so it comes from malloc.
    auto* block = static_cast<char*>(malloc(sizeof(uint32_t) + bytes + sizeof(OLECHAR)));
    if (!block) return nullptr;
    auto* result = reinterpret_cast<BSTR>(block + sizeof(uint32_t));
    LengthPrefix(result) = static_cast<uint32_t>(bytes);
    if (text) memcpy(result, text, bytes);
    result[length] = 0;
    return result;
}

BSTR SysAllocString(const OLECHAR* text) {
    if (!text) return nullptr;
    return SysAllocStringLen(text, static_cast<UINT>(std::char_traits<char16_t>::length(text)));
}

void SysFreeString(BSTR text) {
    // malloc returned the address of the prefix, so that address, not the text's, must go to free.
    if (text) free(reinterpret_cast<char*>(text) - sizeof(uint32_t));
}

UINT SysStringByteLen(BSTR text) {
    return text ? LengthPrefix(text) : 0;
}

UINT SysStringLen(BSTR text) {
    return SysStringByteLen(text) / sizeof(OLECHAR);
}

std::u16string Utf16FromUtf8(std::string_view text) {
    std::u16string out;
    // No sequence yields more UTF-16 units than it has bytes, so this reservation is enough.
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        auto [c, n] = DecodeUtf8(text, i);
        i += n;
        if (c >= 0x10000) {
            // Splits the 20 bits above 0x10000 into a surrogate pair: U+1F600 leaves 0xF600, which
            // gives D83D and DE00.
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

BSTR BstrFromUtf8(std::string_view text) {
    std::u16string wide = Utf16FromUtf8(text);
    // Checked before the cast to UINT, which could otherwise cut an oversized length down to a
    // small one. Empty input still yields an allocated BSTR of length 0, not null.
    if (wide.size() > kMaxChars) return nullptr;
    return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

namespace {

std::string Utf8FromUtf16(std::u16string_view text, size_t maxBytes) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // A high surrogate counts only with a low one right after it, and the pair is then
        // consumed together; either half alone becomes U+FFFD.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (c >= 0xD800 && c < 0xE000) {
            c = kReplacement;
        }
        size_t before = out.size();
        AppendUtf8(out, c);
        // The limit cuts between characters, never inside one: with maxBytes 5, two three-byte
        // characters come out as just the first.
        if (out.size() > maxBytes) {
            out.resize(before);
            break;
        }
    }
    return out;
}

}  // namespace

std::string Utf8FromUtf16(const OLECHAR* text, size_t maxBytes) {
    if (!text) return {};
    return Utf8FromUtf16(std::u16string_view(text), maxBytes);
}

std::string Utf8FromBstr(BSTR text, size_t maxBytes) {
    if (!text) return {};
    // A BSTR may hold zeros; its length says where it ends.
    return Utf8FromUtf16(std::u16string_view(text, SysStringLen(text)), maxBytes);
}

void VariantInit(VARIANT* value) {
    if (!value) return;
    memset(value, 0, sizeof *value);
    value->vt = VT_EMPTY;
}

// Gives up what the value owns, then leaves it VT_EMPTY, so clearing it again does nothing. Types
// outside the three cases are only reset.
HRESULT VariantClear(VARIANT* value) {
    if (!value) return E_INVALIDARG;
    switch (value->vt) {
        case VT_BSTR:
            SysFreeString(value->bstrVal);
            break;
        case VT_UNKNOWN:
            if (value->punkVal) value->punkVal->lpVtbl->Release(value->punkVal);
            break;
        case VT_DISPATCH:
            if (value->pdispVal) value->pdispVal->lpVtbl->Release(value->pdispVal);
            break;
        default:
            break;
    }
    VariantInit(value);
    return S_OK;
}

// The new text or reference is acquired before the target is cleared. A failed allocation
// therefore leaves the target as it was, and an object held by both values cannot lose its last
// reference in between.
HRESULT VariantCopy(VARIANT* to, const VARIANT* from) {
    if (!to || !from) return E_INVALIDARG;
    if (to == from) return S_OK;
    VARIANT copy = *from;
    if (from->vt == VT_BSTR && from->bstrVal) {
        copy.bstrVal = SysAllocStringLen(from->bstrVal, SysStringLen(from->bstrVal));
        if (!copy.bstrVal) return E_OUTOFMEMORY;
    } else if (from->vt == VT_UNKNOWN && from->punkVal) {
        from->punkVal->lpVtbl->AddRef(from->punkVal);
    } else if (from->vt == VT_DISPATCH && from->pdispVal) {
        from->pdispVal->lpVtbl->AddRef(from->pdispVal);
    }
    VariantClear(to);
    *to = copy;
    return S_OK;
}

HRESULT DispatchIdsOfNames(std::span<const DispatchName> table, OLECHAR** names, UINT count,
                           DISPID* ids) {
    if ((count > 0 && !names) || !ids) return E_POINTER;
    HRESULT hr = S_OK;
    for (UINT i = 0; i < count; ++i) {
        ids[i] = DISPID_UNKNOWN;
        // Only the first name is looked up, without regard to ASCII case. Further names stand for
        // named arguments, which get DISPID_UNKNOWN and make the call return DISP_E_UNKNOWNNAME
        // even when ids[0] was found.
        if (i == 0) {
            std::string name = Utf8FromUtf16(names[0]);
            for (const DispatchName& member : table) {
                if (win::AsciiEqualFolded(name, member.name)) ids[0] = member.id;
            }
        }
        if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

Bstr& Bstr::operator=(Bstr&& other) noexcept {
    // Without this test, moving an object onto itself would free its text and leave it null.
    if (this != &other) {
        SysFreeString(text_);
        text_ = other.text_;
        other.text_ = nullptr;
    }
    return *this;
}

// For passing to a function that returns a BSTR: the old text is freed first, and whatever is
// written through the pointer belongs to this object.
BSTR* Bstr::Out() {
    SysFreeString(text_);
    text_ = nullptr;
    return &text_;
}

// Ownership passes to the caller, who must free the text with SysFreeString.
BSTR Bstr::Detach() {
    BSTR text = text_;
    text_ = nullptr;
    return text;
}

}  // namespace com
