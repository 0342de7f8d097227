// The answers of the lyric-service simulator: a folder of "Artist - Title.lrc" files
// served as the XML search service, the query-string service with its /51lrc/ folder,
// and LRCLIB's search and get, plus two helpers for transport tests (/echo, /redirect).
#pragma once

#include <filesystem>
#include <string>

namespace lyricsim {

struct Request {
    std::string method;
    std::string path;   // as sent, still percent-encoded
    std::string query;  // after "?", without it
    std::string head;   // the request line and headers as received
    std::string body;
};

struct Answer {
    int status = 200;
    std::string contentType = "text/plain; charset=utf-8";
    std::string location;  // a redirect's target
    std::string body;
};

struct ServiceOptions {
    std::filesystem::path folder;
    int port = 0;         // for the links the answers carry
    bool legacy = false;  // the XML answer and the query page in GBK, as old peers sent them
};

Answer Serve(const Request& request, const ServiceOptions& options);

}  // namespace lyricsim
