// The XML lyric search service against the simulator, with a real script reading
// its answer.
#include "engine/online/xml_service.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/online/auto_fetch.h"
#include "engine/online/tests/online_fixture.h"
#include "platform/win/codepage.h"

namespace {

// processxmldata answers the variable url, and leaves what it saw behind.
const std::string kScript =
    "sub: processxmldata\n"
    "baseoption Debug=No\n"
    "set seen=(_safe result)\n"
    "set seenartist=(g_artistname)\n"
    "set calls=(calls)x\n"
    "return (url)\n"
    "end;\n";

// Runs the automatic fetch with a script that returns whatever URL the test chose. The variables
// seen, seenartist and calls then show what the script was given and whether it was asked.
class XmlService : public velotest::OnlineTest {
  protected:
    // AutoFetchXmlService with the script answering url.
    int Fetch(const char* artist, const char* title, const std::string& url) {
        // Loaded on first use, so that a test which bypasses Fetch can run without any script.
        if (!Script()) LoadScript(kScript);
        SetVar("url", url);
        return AutoFetchXmlService(source, sizeof source, artist, title, lyric);
    }
    std::string LyricText() { return std::string(lyric.Data(), lyric.Size()); }

    char source[256] = "untouched";
    ByteBuffer lyric;
};

// The text is not searched for entities that are already there, so "&amp;" has its ampersand
// escaped again. Blanks and multi-byte characters pass unchanged.
TEST(XmlServiceText, EscapeReplacesTheFiveMarkupCharactersOnly) {
    struct Case {
        const char* in;
        const char* expect;
    } cases[] = {
        {"", ""},
        {"AC&DC", "AC&amp;DC"},
        {"<a>'b'\"c\"", "&lt;a&gt;&apos;b&apos;&quot;c&quot;"},
        {"  歌手 &amp; ", "  歌手 &amp;amp; "},
    };
    for (const Case& c : cases) EXPECT_EQ(EscapeXmlText(c.in), c.expect) << c.in;
}

// Markup in all three values is escaped, and empty values keep their attributes. The client name
// is compared in the legacy code page, as the declaration promises.
TEST(XmlServiceText, TheSearchDocumentIsOneLineInTheLegacyCodePage) {
    const std::string doc = XmlSearchDocument("AC&DC", "Don't", "R<1>");
    EXPECT_EQ(doc,
              "<?xml version='1.0' encoding='gb2312'?><search filetype='lyrics' "
              "artist='AC&amp;DC' title='Don&apos;t' ProtoVer='0.9' ClientVer='3.1.1141' "
              "ClientName='" +
                  *win::Utf8ToLegacy("迷你歌词") + " for Winamp2' RegCode='R&lt;1&gt;' />");
    EXPECT_NE(
        XmlSearchDocument("", "歌", "").find("artist='' title='" + *win::Utf8ToLegacy("歌") + "'"),
        std::string::npos);
}

TEST_F(XmlService, TheServiceIsSentTheDocumentAndItsAnswerGoesToTheScript) {
    Start();
    const std::string url = sim->Url("/lrc/Alpha%20-%20Song.lrc");
    EXPECT_EQ(Fetch("Alpha", "Song", url), static_cast<int>(kLyric.size()));
    EXPECT_EQ(LyricText(), kLyric);
    EXPECT_STREQ(source, url.c_str());
    EXPECT_NE(Requests().find("POST /searchlyrics.htm HTTP/1.1\r\n"), std::string::npos);
    // The blank line in front ties the document to the start of the request body, with nothing
    // between it and the headers.
    EXPECT_NE(Requests().find("\r\n\r\n" + XmlSearchDocument("Alpha", "Song", "")),
              std::string::npos)
        << Requests();
    EXPECT_NE(Var("seen").find("<fileinfo filename=\"Alpha - Song.lrc\""), std::string::npos);
    EXPECT_EQ(Var("seenartist"), "Alpha");
}

// The limit is exclusive: 20 characters are refused and 21 are accepted. In the second case the
// source is written before the download fails, and the failure shows as 0 with no message box.
TEST_F(XmlService, AUrlOfTwentyCharactersOrFewerIsNotDownloaded) {
    Start();
    const std::string twenty = "http://127.0.0.1:1/x";
    ASSERT_EQ(twenty.size(), 20u);
    EXPECT_EQ(Fetch("Alpha", "Song", twenty), 0);
    EXPECT_STREQ(source, "untouched");
    // One more character makes it a download (of a port where nothing listens).
    EXPECT_EQ(Fetch("Alpha", "Song", twenty + "y"), 0);
    EXPECT_EQ(source, twenty + "y");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(XmlService, AUrlOfTheScriptThatIsNotHttpReadsNothing) {
    Start();
    lyrics.Write("secret.lrc", kLyric);
    EXPECT_EQ(Fetch("Alpha", "Song", "file://" + lyrics.File("secret.lrc")), 0);
    EXPECT_EQ(lyric.Size(), 0);
}

// FetchUrl appends, so without emptying the buffer first the 16 bytes of junk would stand in front
// of the lyric.
TEST_F(XmlService, ADownloadReplacesWhatTheLyricBufferHeld) {
    Start();
    lyric.AssignText("junk from before");
    EXPECT_EQ(Fetch("Alpha", "Song", sim->Url("/lrc/Alpha%20-%20Song.lrc")),
              static_cast<int>(kLyric.size()));
    EXPECT_EQ(LyricText(), kLyric);
}

// The missing length empties the search answer itself, so the automatic fetch stops before the
// script and the dialog's search returns 0.
TEST_F(XmlService, AnAnswerWithoutContentLengthIsEmptyOnBothPaths) {
    Start({"--no-content-length"});
    EXPECT_EQ(Fetch("Alpha", "Song", sim->Url("/lrc/Alpha%20-%20Song.lrc")), 0);
    EXPECT_EQ(Var("calls"), "") << "the script is not asked about an empty answer";
    ByteBuffer response;
    EXPECT_EQ(SearchXmlService("/m/song.mp3", "Alpha", "Song", response), 0);
}

// The search reads the body whatever the status, so a 503 that carries a result is still used.
// What the response held stays in front and is counted.
TEST_F(XmlService, TheSearchReturnsTheAnswerEvenWithAnErrorStatus) {
    Start({"--status", "503"});
    ByteBuffer response;
    response.AssignText("old:");
    const int size = SearchXmlService("/m/song.mp3", "Alpha", "Song", response);
    const std::string text(response.Data(), response.Size());
    EXPECT_EQ(size, static_cast<int>(text.size()));
    EXPECT_EQ(text.rfind("old:<?xml", 0), 0u) << text;
    EXPECT_NE(text.find("result=\"OK\""), std::string::npos);
}

// -1 stands for the title and -2 for the host or connection, the same on both paths. The two
// message boxes at the end come from the two attempts on the dead port.
TEST_F(XmlService, FailuresBeforeTheSearchGiveTheirCodes) {
    Start();
    LoadScript(kScript);
    EXPECT_EQ(AutoFetchXmlService(source, sizeof source, "Alpha", "", lyric), -1);
    ByteBuffer response;
    EXPECT_EQ(SearchXmlService("", "Alpha", "", response), -1);
    EXPECT_EQ(Requests(), "") << "an empty title sends nothing";

    settings::Writable().xmlHost = "";
    EXPECT_EQ(AutoFetchXmlService(source, sizeof source, "Alpha", "Song", lyric), -2);
    EXPECT_TRUE(boxes.empty()) << "a service without a host is not asked";

    settings::Writable().xmlHost = "127.0.0.1";
    settings::Writable().xmlPort = velotest::DeadPort();
    EXPECT_EQ(AutoFetchXmlService(source, sizeof source, "Alpha", "Song", lyric), -2);
    EXPECT_EQ(SearchXmlService("", "Alpha", "Song", response), -2);
    EXPECT_EQ(boxes.size(), 2u);
}

// The search itself needs no script, so the request still goes out; only the choice of a URL is
// lost.
TEST_F(XmlService, WithoutAScriptNothingIsDownloaded) {
    Start();
    EXPECT_EQ(AutoFetchXmlService(source, sizeof source, "Alpha", "Song", lyric), 0);
    EXPECT_NE(Requests().find("POST /searchlyrics.htm"), std::string::npos);
}

// The empty URL ends the fetch after the script has run, which is enough here. The request is
// compared in legacy bytes and the script's copy in UTF-8, so both directions of the conversion
// are covered.
TEST_F(XmlService, ALegacyPeerIsSpokenToInGbkAndItsAnswerReadAsUtf8) {
    lyrics.Write("歌手 - 晴天.lrc", kLyric);
    Start({"--legacy"});
    Fetch("歌手", "晴天", "");
    EXPECT_NE(Requests().find("artist='" + *win::Utf8ToLegacy("歌手") + "'"), std::string::npos);
    EXPECT_NE(Var("seen").find("artist=\"歌手\" title=\"晴天\""), std::string::npos) << Var("seen");
}

}  // namespace
