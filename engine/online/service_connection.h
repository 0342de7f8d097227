// The HTTP operations the online sources share: a whole-URL download, the connection
// to a lyric service, and the reading of a service's answer. Each opens its own
// session and leaves what arrived in the caller's ByteBuffer, appended to what is
// there; internet failures end as result values here, never as exceptions.
#pragma once

#include <memory>
#include <string>

#include "engine/base/byte_buffer.h"
#include "platform/http/http.h"

// GETs url (http or https only) with the extra header lines in headers (null or empty:
// none) and appends the body when the status is 2xx. Returns out's size afterwards, 0
// when the URL can't be opened, -1 on an internet failure.
int FetchUrl(ByteBuffer& out, const char* url, const char* headers);

// A connection to host and port, or null after showing why in a message box (and a
// diagnostic line for a failure that is not the internet's).
std::unique_ptr<http::Connection> OpenServiceConnection(http::Session& session,
                                                        const std::string& host, int port);
// Lets go of the connection; the session keeps nothing open between requests.
void CloseServiceConnection(std::unique_ptr<http::Connection>& connection);

// Appends the answer's body, Content-Length bytes at most, and closes the request.
// Nothing is read when the answer has no Content-Length, or when checkStatus is set
// and the status is not 2xx. Returns the count appended.
int ReadBodyByContentLength(http::HttpFile& request, ByteBuffer& out, bool checkStatus);

// A search of one lyric service on an open connection: appends the answer to out and
// returns out's size, or -1.
using ServiceSearch = int (*)(http::Connection& connection, ByteBuffer& out, const char* artist,
                              const char* title);

// Asks the service at host and port with search into answer, and writes a non-empty
// answer to the diagnostics. -1 for an empty title; -2 when the host is empty (the
// service is not asked, without a message) or no connection could be made; else
// answer's size.
int AskService(const std::string& host, int port, ServiceSearch search, const char* artist,
               const char* title, ByteBuffer& answer);

// The search dialog's form of AskService: a fresh answer is appended to response.
// Returns AskService's failure, else response's size.
int SearchService(const std::string& host, int port, ServiceSearch search, const char* artist,
                  const char* title, ByteBuffer& response);

// Text for a peer that speaks the legacy code page: encoded to it, or left as UTF-8
// when a character has no mapping there.
std::string ToPeerText(const char* text);

// The answer's bytes as text of the system: lines that are not UTF-8 are decoded
// from the legacy code page.
std::string FromPeerText(ByteBuffer& answer);
