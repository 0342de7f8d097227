/*
 * Asks an XML search service for a song's lyrics and, for the automatic fetch, downloads the one
 * the script picks from the answer. Both entry points hand PostXmlSearch to the shared service
 * helpers, which check title and host, open the connection and then call it. Text is UTF-8 inside
 * the program and is converted to the peer's code page only for the request and back for the
 * answer. Host, port and registration code are read from the settings at each call, so a change
 * takes effect with the next search.
 */
#include "engine/online/xml_service.h"

#include <string>

#include "engine/base/text_field.h"
#include "engine/online/auto_fetch.h"
#include "engine/online/online_script.h"
#include "engine/online/service_connection.h"
#include "engine/settings/settings_state.h"
#include "platform/win/codepage.h"

namespace {

// The script's answer names no lyric when it is this short.
constexpr size_t kMinUrlLength = 20;

int Ask(const char* artist, const char* title, ByteBuffer& answer) {
    const SettingsState& s = settings::State();
    return AskService(s.xmlHost, s.xmlPort, PostXmlSearch, artist, title, answer);
}

}  // namespace

std::string EscapeXmlText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // One pass over the bytes, so the ampersand of an inserted entity is not escaped again.
    // Running on GBK text is sound because the five characters lie below 0x40, where the second
    // byte of a two-byte character starts.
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
            case '\'':
                out += "&apos;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string XmlSearchDocument(const char* artist, const char* title, const std::string& regCode) {
    // The service expects this client's name and versions; they are part of the protocol.
    std::string doc = "<?xml version='1.0' encoding='gb2312'?>";
    doc += "<search filetype='lyrics' ";
    doc += "artist='" + EscapeXmlText(ToPeerText(artist)) + "' title='" +
           EscapeXmlText(ToPeerText(title)) + "'";
    // The client name is UTF-8 in the source, so this piece needs the conversion too, or the line
    // would mix two encodings.
    doc += ToPeerText(" ProtoVer='0.9' ClientVer='3.1.1141' ClientName='迷你歌词 for Winamp2'");
    doc += " RegCode='" + EscapeXmlText(ToPeerText(regCode.c_str())) + "' />";
    return doc;
}

int PostXmlSearch(http::Connection& connection, ByteBuffer& out, const char* artist,
                  const char* title) {
    // The service helpers refuse an empty title before they connect; this check covers direct
    // calls.
    if (!title || !*title) return -1;
    try {
        auto request = connection.OpenRequest("POST", kXmlSearchObject);
        if (!request) return out.Size();
        const std::string doc = XmlSearchDocument(artist, title, settings::State().regCode);
        // The body is collected apart from out because it is still in the peer's encoding, while
        // out may already hold UTF-8 text.
        ByteBuffer raw;
        // The false turns the status check off, so an answer sent with an error status is read as
        // well. If sending fails, raw stays empty and out keeps its size.
        if (request->SendRequest(doc)) ReadBodyByContentLength(*request, raw, false);
        request->Close();
        const std::string text = FromPeerText(raw);
        // Nothing is added to out before this point, so an internet failure leaves it as it was.
        out.Append(text.data(), static_cast<int>(text.size()));
        return out.Size();
    } catch (const http::InternetError&) {
        return -1;
    }
}

// The song's path is not used; the service is asked by artist and title alone.
int SearchXmlService(const char*, const char* artist, const char* title, ByteBuffer& response) {
    const SettingsState& s = settings::State();
    return SearchService(s.xmlHost, s.xmlPort, PostXmlSearch, artist, title, response);
}

int AutoFetchXmlService(char* sourceName, size_t sourceSize, const char* artist, const char* title,
                        ByteBuffer& lyric) {
    ByteBuffer answer;
    const int result = Ask(artist, title, answer);
    if (result < 0) return result;
    if (answer.Size() > 0) {
        IScriptEngine* script = OnlineScript();
        // Without a script the URL is empty and fails the length test below, so nothing is
        // downloaded.
        const std::string url =
            script ? CallOnlineProc(script, "processxmldata", artist, title, answer.Data()) : "";
        if (url.size() > kMinUrlLength) {
            // Written before the download, so the source names the address even when the download
            // fails.
            if (sourceName && sourceSize > 0) CopyField(sourceName, sourceSize, url);
            // A download starts from an empty buffer, so nothing the caller left there
            // ends up in front of the lyric.
            lyric.Free();
            FetchUrl(lyric, url.c_str(), nullptr);
        }
    }
    // The result of FetchUrl is not passed on. A failed download leaves the emptied buffer as it
    // is and so gives 0, while negative codes come from the search alone.
    return lyric.Size();
}
