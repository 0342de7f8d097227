// BSTR and VARIANT, the text and value types that cross the player's interfaces, and
// the step between the player's UTF-16 and the UTF-8 used everywhere else.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "platform/com/com.h"

namespace com {

// A copy of a zero-terminated text; null for a null text or when memory runs out.
BSTR SysAllocString(const OLECHAR* text);
// length characters of text (uninitialised when text is null) and a zero after them.
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
// Null is allowed.
void SysFreeString(BSTR text);
// Characters, not counting the zero; 0 for null.
UINT SysStringLen(BSTR text);
UINT SysStringByteLen(BSTR text);

// A BSTR holding text converted from UTF-8 (a byte that is not UTF-8 becomes U+FFFD).
BSTR BstrFromUtf8(std::string_view text);
std::u16string Utf16FromUtf8(std::string_view text);
// UTF-16 text (null reads as empty) as UTF-8, cut to at most maxBytes on a character
// boundary; a lone surrogate becomes U+FFFD.
std::string Utf8FromUtf16(const OLECHAR* text, size_t maxBytes = std::string::npos);
std::string Utf8FromBstr(BSTR text, size_t maxBytes = std::string::npos);

// VT_EMPTY.
void VariantInit(VARIANT* value);
// Frees what the value owns (a BSTR, an interface reference) and makes it VT_EMPTY.
HRESULT VariantClear(VARIANT* value);
// Clears to and copies from, the copy owning its own BSTR and reference.
HRESULT VariantCopy(VARIANT* to, const VARIANT* from);

// A member of a dual interface as late binding names it.
struct DispatchName {
    const char* name;
    DISPID id;
};
// GetIDsOfNames over a table: names[0] is a member, matched without regard to ASCII case;
// further names (named arguments) are not known. DISP_E_UNKNOWNNAME when one is not
// found, whose id is then DISPID_UNKNOWN.
HRESULT DispatchIdsOfNames(std::span<const DispatchName> table, OLECHAR** names, UINT count,
                           DISPID* ids);

// A BSTR owned for the length of a scope.
class Bstr {
  public:
    Bstr() = default;
    explicit Bstr(std::string_view utf8) : text_(BstrFromUtf8(utf8)) {}
    ~Bstr() { SysFreeString(text_); }
    Bstr(Bstr&& other) noexcept : text_(other.text_) { other.text_ = nullptr; }
    Bstr& operator=(Bstr&& other) noexcept;
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;

    BSTR get() const { return text_; }
    // For an out parameter; whatever was held is freed first.
    BSTR* Out();
    // Gives the text away, for an out parameter of one's own.
    BSTR Detach();
    std::string Utf8(size_t maxBytes = std::string::npos) const {
        return Utf8FromBstr(text_, maxBytes);
    }

  private:
    BSTR text_ = nullptr;
};

}  // namespace com
