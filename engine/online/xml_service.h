// The XML lyric search service: a small XML document naming artist and title is
// POSTed to the service, and the smart-search script reads its answer.
#pragma once

#include <string>
#include <string_view>

#include "engine/base/byte_buffer.h"
#include "platform/http/http.h"

inline constexpr const char* kXmlSearchObject = "/searchlyrics.htm";

// & < > ' " as their entities; every other byte as it is.
std::string EscapeXmlText(std::string_view text);

// The search document as the service is sent it: one line, in the legacy code page
// its declaration names.
std::string XmlSearchDocument(const char* artist, const char* title, const std::string& regCode);

// POSTs the search on connection and appends the answer, decoded to UTF-8, to out.
// -1 for an empty title or an internet failure, else out's size.
int PostXmlSearch(http::Connection& connection, ByteBuffer& out, const char* artist,
                  const char* title);

// The search dialog's request: the answer replaces nothing and is appended to
// response. -1 for an empty title, -2 without a connection, else response's size.
int SearchXmlService(const char* songPath, const char* artist, const char* title,
                     ByteBuffer& response);
