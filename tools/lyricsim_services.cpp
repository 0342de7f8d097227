/*
 * Turns one parsed request into one answer without touching a socket. Serve picks a handler by
 * path; the handler takes its search terms from the query or the XML body, looks for matching
 * files and formats them for its service. The folder is read anew for each lookup and nothing is
 * kept between requests, so a changed file shows in the next answer. Text is handled as UTF-8
 * inside, and legacy mode re-encodes only the finished XML and query pages.
 */
#include "tools/lyricsim_services.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/win/codepage.h"

namespace lyricsim {

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// ReadLyric cuts a longer file here instead of refusing it.
constexpr size_t kMaxLyricBytes = size_t{1} << 20;

struct Lyric {
    std::string file;  // the name in the folder
    std::string artist;
    std::string title;
};

// Changes ASCII letters only; bytes from 0x80 up pass through, so UTF-8 characters stay whole.
std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(c < 0x80 ? tolower(c) : c); });
    return out;
}

// An empty needle is found in everything, which is how a search without an artist matches all
// artists.
bool Contains(std::string_view haystack, std::string_view needle) {
    return Lower(haystack).find(Lower(needle)) != std::string::npos;
}

// Returns -1 for anything but a hex digit, so PercentDecode can test and convert with the same
// call.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// plusIsBlank: in a query, '+' stands for a blank as forms send it.
std::string PercentDecode(std::string_view text, bool plusIsBlank) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A '%' without two hex digits behind it is kept as it is: "%41" becomes "A", while "100%"
        // stays "100%".
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
            HexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += plusIsBlank && text[i] == '+' ? ' ' : text[i];
        }
    }
    return out;
}

// Works on bytes, so a blank becomes %20 and a two-byte UTF-8 character becomes two escapes, such
// as %C3%A9.
std::string PercentEncode(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        if (isalnum(c) || strchr("-._~", c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

// Query parameters, decoded to UTF-8 (peers that speak GBK send GBK bytes).
std::map<std::string, std::string> ParseQuery(std::string_view query) {
    std::map<std::string, std::string> params;
    while (!query.empty()) {
        size_t end = query.find('&');
        std::string_view pair = query.substr(0, end);
        query = end == std::string_view::npos ? std::string_view{} : query.substr(end + 1);
        size_t eq = pair.find('=');
        // Decoding comes after the split at '&' and '=', so an encoded %26 or %3D inside a value
        // does not end it.
        std::string name = PercentDecode(pair.substr(0, eq), true);
        std::string value =
            eq == std::string_view::npos ? "" : PercentDecode(pair.substr(eq + 1), true);
        // emplace keeps the first value when a name is repeated. A name without '=' gets an empty
        // value.
        params.emplace(std::move(name), win::ToUtf8(value));
    }
    return params;
}

// Both quote marks are escaped as well because the results are placed inside quoted attributes.
std::string XmlEscape(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Each entity is replaced once and its result is not looked at again, so "&amp;lt;" becomes "&lt;"
// and not "<". Entities outside the table stay as they are.
std::string XmlUnescape(std::string_view text) {
    static const std::pair<std::string_view, char> kEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&apos;", '\''}, {"&quot;", '"'}};
    std::string out;
    for (size_t i = 0; i < text.size();) {
        bool replaced = false;
        for (const auto& [entity, c] : kEntities) {
            if (text.substr(i, entity.size()) == entity) {
                out += c;
                i += entity.size();
                replaced = true;
                break;
            }
        }
        if (!replaced) out += text[i++];
    }
    return out;
}

// The attributes of the first element named tag, values unescaped and decoded.
std::map<std::string, std::string> XmlAttributes(std::string_view doc, std::string_view tag) {
    std::map<std::string, std::string> attrs;
    // The closing bracket is not part of the search, since attributes follow the name.
    size_t at = doc.find("<" + std::string(tag));
    if (at == std::string_view::npos) return attrs;
    size_t i = at + 1 + tag.size();
    while (i < doc.size()) {
        while (i < doc.size() && isspace(static_cast<unsigned char>(doc[i]))) ++i;
        size_t eq = doc.find('=', i);
        // The end of the tag, or text with no further '=', ends the list. The attributes read so
        // far are kept.
        if (i >= doc.size() || doc[i] == '/' || doc[i] == '>' || eq == std::string_view::npos ||
            eq + 1 >= doc.size()) {
            break;
        }
        const char quote = doc[eq + 1];
        // The value runs to the next quote of the same kind, so title="Don't" keeps its
        // apostrophe.
        size_t close = doc.find(quote, eq + 2);
        if ((quote != '\'' && quote != '"') || close == std::string_view::npos) break;
        std::string name(doc.substr(i, eq - i));
        attrs[name] = win::ToUtf8(XmlUnescape(doc.substr(eq + 2, close - eq - 2)));
        i = close + 1;
    }
    return attrs;
}

std::vector<Lyric> ListLyrics(const fs::path& folder) {
    std::vector<Lyric> lyrics;
    std::error_code ec;
    // With ec, a folder that cannot be opened gives an empty list instead of an exception.
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        // The length test has to come before the substr, whose start would wrap around for a
        // shorter name and make it throw.
        if (!entry.is_regular_file(ec) || name.size() < 4 ||
            Lower(name.substr(name.size() - 4)) != ".lrc") {
            continue;
        }
        const std::string stem = name.substr(0, name.size() - 4);
        // The first separator counts: "A - B - C.lrc" is artist "A" with title "B - C". Without
        // one, the whole stem is the title and the artist stays empty.
        const size_t dash = stem.find(" - ");
        if (dash == std::string::npos) {
            lyrics.push_back({name, "", stem});
        } else {
            lyrics.push_back({name, stem.substr(0, dash), stem.substr(dash + 3)});
        }
    }
    // Directory order is unspecified; sorting by file name gives the same answer for the same
    // folder every time.
    std::sort(lyrics.begin(), lyrics.end(),
              [](const Lyric& a, const Lyric& b) { return a.file < b.file; });
    return lyrics;
}

std::vector<Lyric> Find(const fs::path& folder, std::string_view artist, std::string_view title) {
    std::vector<Lyric> found;
    // Without this an empty title would match every file. An empty artist, in contrast, is allowed
    // and matches all.
    if (title.empty()) return found;
    // The temporary list lives until the loop ends, so its elements can be moved out.
    for (Lyric& lyric : ListLyrics(folder)) {
        if (Contains(lyric.title, title) && Contains(lyric.artist, artist))
            found.push_back(std::move(lyric));
    }
    return found;
}

std::optional<std::string> ReadLyric(const fs::path& folder, const std::string& name) {
    // Joining an absolute name would replace the folder, and ".." would leave it, so only a plain
    // entry name gets as far as the open.
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
        return std::nullopt;
    std::ifstream in(folder / name, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes;
    bytes.resize(kMaxLyricBytes);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // gcount is the number of bytes really read, so a short file loses the unused rest of the
    // buffer.
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

// What LRCLIB tells of a lyric: the file's text split into timed and plain lyrics.
struct LyricText {
    std::string album;
    double duration = 0;
    std::string synced;  // empty when the file has no time tag
    std::string plain;
};

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// "m:ss" as seconds.
double Seconds(std::string_view text) {
    // "3:45" gives 3 * 60 + 45 = 225. Text without a colon gives 0, and a part that is not a
    // number counts as 0.
    size_t colon = text.find(':');
    if (colon == std::string_view::npos) return 0;
    return atoi(std::string(text.substr(0, colon)).c_str()) * 60 +
           atoi(std::string(text.substr(colon + 1)).c_str());
}

// The leading digit separates "00:12.50" from tags such as "al:Name", which have a colon too.
bool IsTimeTag(std::string_view tag) {
    return !tag.empty() && isdigit(static_cast<unsigned char>(tag[0])) &&
           tag.find(':') != std::string_view::npos;
}

// Goes through the text line by line, stripping the tags at the start of each line.
// "[00:12.00][00:45.00]Hello" adds "Hello" to plain once, while synced later receives the full
// text with all its tags.
LyricText ReadLyricText(std::string_view bytes) {
    LyricText out;
    const std::string text = win::ToUtf8(bytes);
    bool anyTimed = false;
    std::string_view rest(text);
    while (!rest.empty()) {
        size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        bool timed = false, meta = false;
        while (!line.empty() && line.front() == '[') {
            size_t close = line.find(']');
            // A bracket that is never closed is ordinary text and stays in the line.
            if (close == std::string_view::npos) break;
            std::string_view tag = line.substr(1, close - 1);
            if (IsTimeTag(tag)) {
                timed = true;
            } else {
                meta = true;
                if (StartsWith(tag, "al:")) out.album = tag.substr(3);
                if (StartsWith(tag, "length:")) out.duration = Seconds(tag.substr(7));
            }
            line.remove_prefix(close + 1);
        }
        anyTimed = anyTimed || timed;
        // A line with nothing but tags like "[al:Name]" describes the file and is left out of the
        // plain lyrics, as is any text behind such tags. Lines without tags are kept, blank ones
        // included.
        if (meta && !timed) continue;
        out.plain.append(line);
        out.plain += '\n';
    }
    if (anyTimed) out.synced = text;
    while (!out.plain.empty() && out.plain.back() == '\n') out.plain.pop_back();
    return out;
}

// A stable number for a file name (FNV-1a), so a get finds what a search listed.
int64_t IdOf(std::string_view name) {
    // Unsigned arithmetic wraps at 32 bits, as the hash requires.
    uint32_t hash = 2166136261u;
    for (unsigned char c : name) hash = (hash ^ c) * 16777619u;
    // Dropping the top bit keeps the id within the positive range of a signed 32-bit number.
    return hash & 0x7FFFFFFF;
}

json LrclibRecord(const fs::path& folder, const Lyric& lyric) {
    // A file that has vanished since it was listed counts as empty, so the record is still made,
    // with null lyrics and instrumental set.
    const LyricText text = ReadLyricText(ReadLyric(folder, lyric.file).value_or(""));
    json record = {{"id", IdOf(lyric.file)},
                   {"name", lyric.title},
                   {"trackName", lyric.title},
                   {"artistName", lyric.artist},
                   {"albumName", text.album},
                   {"duration", text.duration},
                   {"instrumental", text.plain.empty()}};
    // Missing lyrics are sent as null rather than as an empty string.
    record["plainLyrics"] = text.plain.empty() ? json(nullptr) : json(text.plain);
    record["syncedLyrics"] = text.synced.empty() ? json(nullptr) : json(text.synced);
    return record;
}

Answer JsonAnswer(int status, const json& value) {
    // File names and lyrics may hold bytes that are not valid UTF-8. The replace handler puts a
    // substitute character there, where the default one would throw.
    return {status, "application/json", "",
            value.dump(-1, ' ', false, json::error_handler_t::replace)};
}

Answer JsonError(int status, const std::string& name, const std::string& message) {
    return JsonAnswer(status, {{"code", status}, {"name", name}, {"message", message}});
}

// Text that cannot be converted is sent unchanged, in UTF-8.
std::string Legacy(const std::string& text, bool legacy) {
    return legacy ? win::Utf8ToLegacy(text).value_or(text) : text;
}

// POST /searchlyrics.htm: <search ... artist='A' title='T' .../> answered with one
// fileinfo per match.
Answer XmlSearch(const Request& request, const ServiceOptions& options) {
    const auto attrs = XmlAttributes(request.body, "search");
    // A missing attribute reads as empty: without a title nothing is found, without an artist all
    // artists match.
    auto get = [&](const char* name) {
        auto it = attrs.find(name);
        return it == attrs.end() ? std::string() : it->second;
    };
    const auto found = Find(options.folder, get("artist"), get("title"));
    std::string doc = std::string("<?xml version=\"1.0\" encoding=\"") +
                      (options.legacy ? "GB2312" : "UTF-8") + "\"?>\n";
    doc += found.empty() ? "<return result=\"NOT_FOUND\">\n" : "<return result=\"OK\">\n";
    // The links lead back to this server's /lrc/ path, so options.port must be the port really
    // listened on.
    const std::string base = "http://127.0.0.1:" + std::to_string(options.port) + "/lrc/";
    for (const Lyric& lyric : found) {
        const LyricText text = ReadLyricText(ReadLyric(options.folder, lyric.file).value_or(""));
        doc += "<fileinfo filename=\"" + XmlEscape(lyric.file) + "\" artist=\"" +
               XmlEscape(lyric.artist) + "\" title=\"" + XmlEscape(lyric.title) + "\" album=\"" +
               XmlEscape(text.album) + "\" link=\"" + XmlEscape(base + PercentEncode(lyric.file)) +
               "\"/>\n";
    }
    doc += "</return>\n";
    return {200, options.legacy ? "text/xml; charset=gbk" : "text/xml; charset=utf-8", "",
            Legacy(doc, options.legacy)};
}

// GET /player/111getlrc1122.asp?gs=ARTIST&gm=TITLE&flag=2: a page naming each match
// by song path="..." relative to /51lrc/.
Answer QueryPage(const Request& request, const ServiceOptions& options) {
    auto params = ParseQuery(request.query);
    std::string page = std::string("<html><head><meta charset=\"") +
                       (options.legacy ? "gbk" : "utf-8") + "\"></head><body>\n";
    // A parameter that was not sent is created empty by the [] lookup and then follows the rules
    // of Find.
    for (const Lyric& lyric : Find(options.folder, params["gs"], params["gm"])) {
        // The percent-encoded path is plain ASCII, so it names the same file whether or not the
        // page is re-encoded for legacy mode.
        page += "<song path=\"" + PercentEncode(lyric.file) + "\" singer=\"" +
                XmlEscape(lyric.artist) + "\" name=\"" + XmlEscape(lyric.title) + "\"></song>\n";
    }
    page += "</body></html>\n";
    return {200, options.legacy ? "text/html; charset=gbk" : "text/html; charset=utf-8", "",
            Legacy(page, options.legacy)};
}

Answer LyricFile(std::string_view encodedName, const ServiceOptions& options) {
    // In a path '+' is an ordinary character, hence false: "A+B.lrc" names just that file. The
    // name is decoded before ReadLyric checks it, so an encoded slash is seen there as a slash.
    auto bytes = ReadLyric(options.folder, PercentDecode(encodedName, false));
    if (!bytes) return {404, "text/plain; charset=utf-8", "", "no such lyric\n"};
    // The file's bytes go out as stored, in legacy mode too.
    return {200, "application/octet-stream", "", std::move(*bytes)};
}

// GET /api/search?track_name=T&artist_name=A (or q=WORDS): a JSON array of records.
Answer LrclibSearch(const Request& request, const ServiceOptions& options) {
    auto params = ParseQuery(request.query);
    json records = json::array();
    // The presence of track_name decides, not its value: an empty one gives 200 with an empty
    // array, while an empty q falls through to the 400 answer.
    if (params.count("track_name")) {
        for (const Lyric& lyric :
             Find(options.folder, params["artist_name"], params["track_name"])) {
            records.push_back(LrclibRecord(options.folder, lyric));
        }
    } else if (params.count("q") && !params["q"].empty()) {
        for (const Lyric& lyric : ListLyrics(options.folder)) {
            // The words of q have to appear in one piece, as in "artist title"; the same words in
            // another order do not match.
            if (Contains(lyric.artist + " " + lyric.title, params["q"])) {
                records.push_back(LrclibRecord(options.folder, lyric));
            }
        }
    } else {
        return JsonError(400, "QueryParamsMissing", "track_name or q is required");
    }
    return JsonAnswer(200, records);
}

// GET /api/get/ID: one record, or a 404 record.
Answer LrclibGet(std::string_view id, const ServiceOptions& options) {
    for (const Lyric& lyric : ListLyrics(options.folder)) {
        // Ids are compared as text, so leading zeros or trailing characters in the request match
        // nothing.
        if (std::to_string(IdOf(lyric.file)) == id)
            return JsonAnswer(200, LrclibRecord(options.folder, lyric));
    }
    return JsonError(404, "TrackNotFound", "Failed to find specified track");
}

}  // namespace

// The XML search insists on POST, and other methods on its path end in the final 404; the
// remaining routes do not look at the method. The substr offsets below are the lengths of the
// prefixes just tested, for example 7 for "/51lrc/".
Answer Serve(const Request& request, const ServiceOptions& options) {
    const std::string_view path = request.path;
    if (path == "/searchlyrics.htm" && request.method == "POST") return XmlSearch(request, options);
    if (path == "/player/111getlrc1122.asp") return QueryPage(request, options);
    if (StartsWith(path, "/51lrc/")) return LyricFile(path.substr(7), options);
    if (StartsWith(path, "/lrc/")) return LyricFile(path.substr(5), options);
    if (path == "/api/search") return LrclibSearch(request, options);
    if (StartsWith(path, "/api/get/")) return LrclibGet(path.substr(9), options);
    // For transport tests: the request as it arrived, and a redirect to ?to=URL.
    if (path == "/echo") return {200, "text/plain; charset=utf-8", "", request.head + request.body};
    if (path == "/redirect") {
        auto params = ParseQuery(request.query);
        // Without a to parameter the location is empty and the answer is still a 302.
        return {302, "text/plain; charset=utf-8", params["to"], "moved\n"};
    }
    return {404, "text/plain; charset=utf-8", "", "not found\n"};
}

}  // namespace lyricsim
