/*
 * Cuts text at whole UTF-8 characters for fixed-size fields and strips leading track numbers; the
 * views returned point into the caller's text.
 */
#include "engine/base/text_field.h"

#include <cstring>

#include "platform/win/codepage.h"

std::string_view CutText(std::string_view text, size_t maxBytes) {
    return text.substr(0, win::Utf8PrefixLength(text, maxBytes));
}

void CopyField(char* field, size_t size, std::string_view text) {
    // Without this, size - 1 would wrap to a huge limit.
    if (size == 0) return;
    std::string_view cut = CutText(text, size - 1);
    memcpy(field, cut.data(), cut.size());
    field[cut.size()] = 0;
}

std::string_view WithoutTrackNumber(std::string_view title) {
    const size_t start = title.find_first_not_of("0123456789_,.-");
    return start == std::string_view::npos ? title : title.substr(start);
}
