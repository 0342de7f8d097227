// The escaping the online services' requests rely on: percent-encoding and XML text
// escaping decode back to their input, and artist and title can't break out of the
// query string or the XML attribute that holds them.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/online/query_service.h"
#include "engine/online/service_connection.h"
#include "engine/online/xml_service.h"
#include "fuzz/reader_sandbox.h"

namespace {

bool IsUnreserved(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Checks the form of percent-encoded text and decodes it.
std::string PercentDecoded(std::string_view encoded) {
    std::string out;
    for (size_t i = 0; i < encoded.size(); ++i) {
        if (encoded[i] != '%') {
            FUZZ_CHECK(IsUnreserved(encoded[i]));
            out += encoded[i];
            continue;
        }
        FUZZ_CHECK(i + 2 < encoded.size());
        const int high = HexValue(encoded[i + 1]), low = HexValue(encoded[i + 2]);
        FUZZ_CHECK(high >= 0 && low >= 0);
        const char c = static_cast<char>(high * 16 + low);
        FUZZ_CHECK(!IsUnreserved(c));  // nothing is escaped that needs no escape
        out += c;
        i += 2;
    }
    return out;
}

// Checks that escaped text holds no markup and decodes its five entities.
std::string XmlDecoded(std::string_view escaped) {
    static constexpr std::string_view kEntities[][2] = {
        {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&apos;", "'"}, {"&quot;", "\""}};
    std::string out;
    for (size_t i = 0; i < escaped.size(); ++i) {
        const char c = escaped[i];
        FUZZ_CHECK(c != '<' && c != '>' && c != '\'' && c != '"');
        if (c != '&') {
            out += c;
            continue;
        }
        bool known = false;
        for (const auto& [entity, text] : kEntities) {
            if (escaped.substr(i, entity.size()) == entity) {
                out += text;
                i += entity.size() - 1;
                known = true;
                break;
            }
        }
        FUZZ_CHECK(known);
    }
    return out;
}

// Reads s from at: skips to the next marker (which must be there) and returns the
// quoted value after it, up to the next quote, leaving at on that quote.
std::string_view ValueAfter(std::string_view s, size_t& at, std::string_view marker) {
    const size_t start = s.find(marker, at);
    FUZZ_CHECK(start != std::string_view::npos);
    const size_t from = start + marker.size();
    at = s.find('\'', from);
    FUZZ_CHECK(at != std::string_view::npos);
    return s.substr(from, at - from);
}

}  // namespace

// ARTIST \0 TITLE \0 REGCODE; missing parts are empty.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    const std::string encoded = PercentEncode(input);
    FUZZ_CHECK(PercentDecoded(encoded) == input);
    FUZZ_CHECK(XmlDecoded(EscapeXmlText(input)) == input);

    std::string parts[3];
    size_t next = 0;
    for (std::string& part : parts) {
        if (next > input.size()) break;
        const size_t zero = std::min(input.find('\0', next), input.size());
        part = std::string(input.substr(next, zero - next));
        next = zero + 1;
    }
    const std::string& artist = parts[0];
    const std::string& title = parts[1];
    const std::string& regCode = parts[2];

    // The query string: exactly its three fields, each decoding to the peer's text.
    const std::string query = QuerySearchObject(artist.c_str(), title.c_str());
    const std::string_view q = query;
    FUZZ_CHECK(q.substr(q.size() - 7) == "&flag=2");
    const size_t gs = q.find("?gs="), gm = q.find("&gm=");
    FUZZ_CHECK(gs != std::string_view::npos && gm != std::string_view::npos && gs < gm);
    FUZZ_CHECK(PercentDecoded(q.substr(gs + 4, gm - gs - 4)) == ToPeerText(artist.c_str()));
    FUZZ_CHECK(PercentDecoded(q.substr(gm + 4, q.size() - 7 - gm - 4)) ==
               ToPeerText(title.c_str()));

    // The XML document: one element, each attribute's value decoding to the peer's text.
    const std::string doc = XmlSearchDocument(artist.c_str(), title.c_str(), regCode);
    size_t opens = 0, closes = 0;
    for (char c : doc) {
        opens += c == '<';
        closes += c == '>';
    }
    FUZZ_CHECK(opens == 2 && closes == 2);
    const std::string_view d = doc;
    size_t at = 0;
    FUZZ_CHECK(XmlDecoded(ValueAfter(d, at, " artist='")) == ToPeerText(artist.c_str()));
    FUZZ_CHECK(d.substr(at, 9) == "' title='");
    FUZZ_CHECK(XmlDecoded(ValueAfter(d, at, "' title='")) == ToPeerText(title.c_str()));
    FUZZ_CHECK(XmlDecoded(ValueAfter(d, at, " RegCode='")) == ToPeerText(regCode.c_str()));
    FUZZ_CHECK(d.substr(at) == "' />");
    return 0;
}
