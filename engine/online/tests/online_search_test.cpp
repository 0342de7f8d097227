// The online search dialog's search: which services the script selects, and how their
// answers become the result list.
#include "engine/online/online_search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/online/tests/online_fixture.h"

namespace {

using List = std::vector<std::string>;

// Each procedure answers a variable the test sets, and counts its calls.
const std::string kScript =
    "sub: select_online\n"
    "baseoption Debug=No\n"
    "return (mode)\n"
    "end;\n"
    "sub: my_processxml_to_array\n"
    "set xmlcalls=(xmlcalls)x\n"
    "return (xmllines)\n"
    "end;\n"
    "sub: my_processxml51lrc_to_array\n"
    "set querycalls=(querycalls)x\n"
    "return (querylines)\n"
    "end;\n";

// SplitLinesToList appends to the list it is given, so every case starts with one entry that must
// survive. A final line feed closes the last line without opening another ("a\n" gives one entry),
// but a lone carriage return after it does open one: "a\nb\n\r" gives "a", "b" and an empty entry.
TEST(SplitLines, EachLineFeedEndsAnEntryAndCarriageReturnsGo) {
    struct Case {
        const char* text;
        List expect;
    } cases[] = {
        {"", {}},           {"a", {"a"}},
        {"a\n", {"a"}},     {"a\r\n\r\nb\r\r", {"a", "", "b"}},
        {"\n\n", {"", ""}}, {"a\nb\n\r", {"a", "b", ""}},
    };
    for (const Case& c : cases) {
        List list{"kept"};
        // The result is the size of the whole list, old entry included, so empty text gives 1
        // rather than 0.
        EXPECT_EQ(SplitLinesToList(list, c.text), static_cast<int>(c.expect.size() + 1)) << c.text;
        list.erase(list.begin());
        EXPECT_EQ(list, c.expect) << c.text;
    }
}

// Runs searches for one fixed song with a script whose three procedures answer from variables, so
// a test steers a search by setting mode, xmllines and querylines.
class OnlineSearch : public velotest::OnlineTest {
  protected:
    void SetUp() override {
        OnlineTest::SetUp();
        // The result list outlives a single search, and one test depends on that, so each test has
        // to begin with an empty one.
        online::ClearResults();
        Start();
        LoadScript(kScript);
        // Four lines make two title and URL pairs, so a search that takes this answer returns 4.
        SetVar("xmllines", "X1\nhttp://x/1.lrc\nX2\nhttp://x/2.lrc");
        SetVar("querylines", "Q1\nhttp://q/1.lrc");
    }
    int Search() { return RunOnlineSearch(&song); }
    // Both checks read the simulator's request log, so they tell whether a request arrived, not
    // whether its answer was used.
    bool AskedXml() const { return Requests().find("POST /searchlyrics.htm") != std::string::npos; }
    bool AskedQuery() const { return Requests().find("GET /player/") != std::string::npos; }

    OnlineSong song{"/music/Alpha - Song.mp3", "Alpha", "Song"};
};

// The first character of mode selects the query service and the second the XML service; an empty
// mode acts like "01". With "11" the query service is only a fallback: it is asked when the XML
// answer gives fewer than two lines. With "01" there is no fallback, so the single line "X1" stays
// as the result.
TEST_F(OnlineSearch, TheScriptsSelectionDecidesWhichServicesAreAsked) {
    struct Case {
        const char* mode;
        const char* xmlLines;
        bool xml, query;
        List expect;
    } cases[] = {
        {"", "X1\nhttp://x/1.lrc", true, false, {"X1", "http://x/1.lrc"}},
        {"01", "X1\nhttp://x/1.lrc", true, false, {"X1", "http://x/1.lrc"}},
        {"10", "X1\nhttp://x/1.lrc", false, true, {"Q1", "http://q/1.lrc"}},
        {"00", "X1\nhttp://x/1.lrc", false, false, {}},
        {"11", "X1\nhttp://x/1.lrc", true, false, {"X1", "http://x/1.lrc"}},
        // One XML line is no entry: the query service's pairs replace it.
        {"11", "X1", true, true, {"Q1", "http://q/1.lrc"}},
        {"01", "X1", true, false, {"X1"}},
    };
    for (const Case& c : cases) {
        // A fresh simulator for each case keeps the requests of earlier cases out of the log that
        // AskedXml and AskedQuery search.
        Start();
        SetVar("mode", c.mode);
        SetVar("xmllines", c.xmlLines);
        const std::string name = std::string("mode '") + c.mode + "', xml " + c.xmlLines;
        EXPECT_EQ(Search(), static_cast<int>(c.expect.size())) << name;
        EXPECT_EQ(online::Results(), c.expect) << name;
        EXPECT_EQ(AskedXml(), c.xml) << name;
        EXPECT_EQ(AskedQuery(), c.query) << name;
    }
}

// The line feed after "C" ends that entry and adds no sixth one. The missing URL is not filled in
// here, unlike when LRCLIB's records follow.
TEST_F(OnlineSearch, FiveLinesGiveFiveEntriesTheLastWithoutUrl) {
    SetVar("mode", "01");
    SetVar("xmllines", "A\nhttp://x/a\nB\nhttp://x/b\nC\n");
    EXPECT_EQ(Search(), 5);
    EXPECT_EQ(online::Results(), (List{"A", "http://x/a", "B", "http://x/b", "C"}));
}

TEST_F(OnlineSearch, AnXmlServiceThatAnswersNothingEndsTheSearchAndKeepsTheLastList) {
    SetVar("mode", "11");
    ASSERT_EQ(Search(), 4);
    // The fault covers the XML search path alone. An answer without Content-Length is read as
    // empty, which is how the service comes to answer nothing.
    Start({"--no-content-length", "--fault-path", "/searchlyrics.htm"});
    EXPECT_EQ(Search(), 0);
    EXPECT_EQ(online::Results().size(), 4u);
    EXPECT_FALSE(AskedQuery());
    // The procedure adds one x per call, and this one stems from the first search.
    EXPECT_EQ(Var("xmlcalls"), "x") << "the script is not asked about an empty answer";
}

TEST_F(OnlineSearch, WithoutAnEngineNothingIsAsked) {
    EXPECT_EQ(RunOnlineSearch(nullptr), 0);
    EXPECT_EQ(Requests(), "");
}

// Without a script nobody can choose, so the XML service is asked as for an empty mode, but no
// procedure is there to turn its answer into lines.
TEST_F(OnlineSearch, WithoutAScriptOnlyTheXmlServiceIsAskedAndNothingIsListed) {
    SetOnlineScriptHook(nullptr);
    EXPECT_EQ(Search(), 0);
    EXPECT_TRUE(AskedXml());
    EXPECT_FALSE(AskedQuery());
}

TEST_F(OnlineSearch, LrclibsRecordsFollowTheServicesPairs) {
    settings::Writable().lrclibUrl = sim->Url("");
    SetVar("mode", "01");
    SetVar("xmllines", "A\nhttp://x/a\nB");
    // Three service lines, one empty URL as filler and one LRCLIB pair make 3 + 1 + 2 = 6.
    EXPECT_EQ(Search(), 6);
    const List& list = online::Results();
    EXPECT_EQ(List(list.begin(), list.begin() + 4), (List{"A", "http://x/a", "B", ""}))
        << "an odd line gets an empty URL, so LRCLIB's pairs stay pairs";
    EXPECT_NE(list[4].find("Alpha - Song"), std::string::npos) << list[4];
    EXPECT_EQ(list[5].rfind(sim->Url("/api/get/"), 0), 0u) << list[5];

    // When the services find nothing, the last search's entries make way for LRCLIB's.
    settings::Writable().xmlHost = "";
    // Only LRCLIB's pair is left, so the six entries of the first search must be gone.
    EXPECT_EQ(Search(), 2);
    EXPECT_EQ(online::Results()[1].rfind(sim->Url("/api/get/"), 0), 0u);
}

}  // namespace
