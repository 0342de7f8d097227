// The default script's online procedures reading the answers of the simulator, which
// answers in the shape real services do.
#include <gtest/gtest.h>

#include <string>

#include "engine/online/auto_fetch.h"
#include "engine/online/online_search.h"
#include "engine/online/tests/online_fixture.h"

namespace {

using List = std::vector<std::string>;

// Runs the online procedures of SmartSearch.dat in a real script interpreter and checks the text
// they return. SetUp loads the script anew for each test, and Call hands a procedure the song's
// artist and title together with a service's answer. Most tests pass in hand-written answers; list
// procedures reply with alternating lines of name and link, which SplitLinesToList takes apart.
// The last test starts the simulator and goes through AutoFetchXmlService and RunOnlineSearch,
// whose finds are read from the shared online::Results.
class OnlineProcedures : public velotest::OnlineTest {
  protected:
    // The base class goes first, as it resets the settings and writes the song's file. The
    // assertion stops a test whose interpreter could not be made before anything is called on it.
    void SetUp() override {
        OnlineTest::SetUp();
        online::ClearResults();
        ASSERT_NE(LoadScriptFile(kScriptPath), nullptr);
    }
    std::string Call(const char* proc, const std::string& argument) {
        return CallOnlineProc(OnlineScript(), proc, artist.c_str(), title.c_str(), argument);
    }
    // An XML answer holding one fileinfo per (artist, title, link).
    static std::string XmlAnswer(const std::vector<std::array<std::string, 3>>& files) {
        // Values are pasted in unescaped, so callers write entities themselves, as in "Tom &amp;
        // Jerry".
        std::string doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<return result=\"OK\">\n";
        for (const auto& [a, t, link] : files) {
            doc += "<fileinfo filename=\"" + a + " - " + t + ".lrc\" artist=\"" + a +
                   "\" title=\"" + t + "\" album=\"\" link=\"" + link + "\"/>\n";
        }
        return doc + "</return>\n";
    }

    const std::string kScriptPath = VELO_SOURCE_DIR "/data/SmartSearch.dat";
    std::string artist = "Alpha", title = "Song";
};

// Artist and title are compared without regard to case and the first match wins: ALPHA/song at
// a.lrc beats the exactly spelled a2.lrc after it. With no match the first link is taken, its
// &amp; decoded to &. An answer without a link gives empty text.
TEST_F(OnlineProcedures, ProcessXmlDataPrefersTheSongsOwnFile) {
    struct Case {
        const char* name;
        std::string answer;
        std::string expect;
    } cases[] = {
        {"match after others",
         XmlAnswer({{"Beta", "Song", "http://h/b.lrc"},
                    {"ALPHA", "song", "http://h/a.lrc"},
                    {"Alpha", "Song", "http://h/a2.lrc"}}),
         "http://h/a.lrc"},
        {"no match: the first", XmlAnswer({{"Beta", "Song 2", "http://h/b.lrc?x=1&amp;y=2"}}),
         "http://h/b.lrc?x=1&y=2"},
        {"nothing found", "<?xml version=\"1.0\"?>\n<return result=\"NOT_FOUND\">\n</return>\n",
         ""},
        {"not XML", "<html>busy</html>", ""},
        {"fileinfo without link", "<fileinfo artist=\"Alpha\" title=\"Song\"/>", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Call("processxmldata", c.answer), c.expect) << c.name;
}

TEST_F(OnlineProcedures, TheXmlAnswerBecomesPairsOfNameAndLink) {
    const std::string answer = XmlAnswer(
        {{"Alpha", "Song", "http://h/a.lrc"}, {"Tom &amp; Jerry", "Chase", "http://h/t.lrc"}});
    List list;
    SplitLinesToList(list, Call("my_processxml_to_array", answer));
    EXPECT_EQ(list,
              (List{"Alpha - Song", "http://h/a.lrc", "Tom & Jerry - Chase", "http://h/t.lrc"}));
    // Nothing found is empty text, not an empty pair.
    EXPECT_EQ(Call("my_processxml_to_array", "<return result=\"NOT_FOUND\"></return>"), "");
}

// The path is used twice: decoded as the name to show, and still percent-encoded behind the base
// address as the link. Spaces around it are trimmed, and the last song, cut off inside its path,
// is left out.
TEST_F(OnlineProcedures, TheQueryPageBecomesPairsOfPathAndAddress) {
    // Has to be set before the call, which puts this base in front of every path.
    SetVar("g_51lrcbase", "http://q/51lrc/");
    List list;
    SplitLinesToList(list, Call("my_processxml51lrc_to_array",
                                "<song path=\"Alpha%20-%20Song.lrc\" singer=\"Alpha\"></song>\n"
                                "<song path=\" b.lrc \"></song><song path=\"cut"));
    EXPECT_EQ(list, (List{"Alpha - Song.lrc", "http://q/51lrc/Alpha%20-%20Song.lrc", "b.lrc",
                          "http://q/51lrc/b.lrc"}));
}

TEST_F(OnlineProcedures, TheSimulatedServicesAreFoundAndDownloadedThroughTheScript) {
    // Shares the title but not the artist, so a search going by title alone could pick the wrong
    // file.
    lyrics.Write("Beta - Song.lrc", "[00:01.00]not this one\n");
    Start();
    char source[256] = "";
    ByteBuffer lyric;
    // The lower-case artist and upper-case title still find the file, and source receives the link
    // the lyric came from.
    EXPECT_EQ(AutoFetchXmlService(source, sizeof source, "alpha", "SONG", lyric),
              static_cast<int>(kLyric.size()));
    EXPECT_EQ(std::string(lyric.Data(), lyric.Size()), kLyric);
    EXPECT_EQ(source, sim->Url("/lrc/Alpha%20-%20Song.lrc"));

    OnlineSong song{"/m/Alpha - Song.mp3", "Alpha", "Song"};
    // Both services selected: the XML service's list is long enough on its own.
    Script()->lpVtbl->LoadFromText(Script(), "sub: select_online\nreturn 11\nend;\n", 1, "");
    // 2 is the number of strings in the list, a name and a link, so one song was found.
    EXPECT_EQ(RunOnlineSearch(&song), 2);
    EXPECT_EQ(online::Results(), (List{"Alpha - Song", sim->Url("/lrc/Alpha%20-%20Song.lrc")}));

    // Returning 10 in place of 11 brings the list from the query service: the name is now a file
    // name with its ending, and the link lies under /51lrc/.
    Script()->lpVtbl->LoadFromText(Script(), "sub: select_online\nreturn 10\nend;\n", 1, "");
    EXPECT_EQ(RunOnlineSearch(&song), 2);
    // Two strings again, so the second search replaced the first one's results instead of adding
    // to them.
    EXPECT_EQ(online::Results(),
              (List{"Alpha - Song.lrc", sim->Url("/51lrc/Alpha%20-%20Song.lrc")}));
}

}  // namespace
