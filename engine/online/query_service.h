// The query-string lyric service: a GET names artist and title, and the page it
// answers names each matching lyric file by a song path attribute; the files lie in
// the service's /51lrc/ folder.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/base/byte_buffer.h"
#include "platform/http/http.h"

// Every byte but an ASCII letter, digit, "-", ".", "_" or "~" as "%XX".
std::string PercentEncode(std::string_view bytes);

// The search's object path and query; artist and title go in the legacy code page.
std::string QuerySearchObject(const char* artist, const char* title);

// Where the service keeps its lyric files: "http://HOST[:PORT]/51lrc/", the port
// named only when it is not 80.
std::string QueryDownloadBase(const std::string& host, int port);

// GETs the search on connection and appends the page, decoded to UTF-8, to out when
// the status is 2xx. -1 for an empty title or an internet failure, else out's size.
int QueryLyricService(http::Connection& connection, ByteBuffer& out, const char* artist,
                      const char* title);

// Appends to list each text between start and the next end after it, in order; a
// text longer than 255 bytes names no file and is passed over. Returns list's size.
int ExtractBetweenMarkers(std::string_view text, std::string_view start, std::string_view end,
                          std::vector<std::string>& list);

// The lyric paths a search page names, in the page's order, without the blanks and
// double quotes around them.
std::vector<std::string> LyricPaths(std::string_view page);

// The search dialog's request, appended to response. -1 for an empty title, -2
// without a connection, else response's size.
int SearchQueryService(const char* songPath, const char* artist, const char* title,
                       ByteBuffer& response);
