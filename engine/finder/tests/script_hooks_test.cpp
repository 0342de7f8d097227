// The smart-search hooks with the real script engine and script files on disk.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/base/product.h"
#include "engine/base/text_field.h"
#include "engine/finder/finder_state_internal.h"
#include "engine/finder/script_hooks.h"
#include "platform/win/message_box.h"
#include "platform/win/module.h"
#include "engine/finder/tests/test_interpreter.h"
#include "testing/temp_dir.h"
#include "velo/script_engine.h"

namespace {

using velotest::NewInterpreter;

// Every script counts its "initsmart" runs in "inits".
const std::string kInitSmart =
    "sub: initsmart\n"
    "baseoption Debug=No\n"
    "set inits=(inits)i\n"
    "end;\n";

// Builds a complete script file: the procedures and variables each in their own region inside the
// outer one that EnsureScript asks for. "initsmart" is put in front of the procedures, so tests
// add only their own.
std::string ScriptText(const std::string& procedures, const std::string& variables = "") {
    return "<search>\n<过程>\n" + kInitSmart + procedures + "</过程>\n<变量>\n" + variables +
           "</变量>\n</search>\n";
}

// Gives each test a reset finder state and a script path in a folder of its own. Tests choose when
// to bind, write and load, because the order of these steps is what many of them check.
class ScriptHooks : public ::testing::Test {
  protected:
    void SetUp() override { finder::ResetState(); }
    void TearDown() override { finder::ReleaseScript(); }

    // A new interpreter bound to the script file's path, nothing loaded.
    void Bind() {
        // A new interpreter has none of the variables set through an earlier one, so counters such
        // as "inits" start empty after each Bind.
        IScriptEngine* script = NewInterpreter();
        ASSERT_NE(script, nullptr);
        finder::BindScript(script, path_);
    }
    // Changes only the file on disk. An interpreter that has already loaded its script keeps the
    // old text until a new one is bound.
    void WriteScript(const std::string& procedures, const std::string& variables = "") {
        dir_.Write("SmartSearch.dat", ScriptText(procedures, variables));
    }
    // Binds and loads a script in one go.
    void Load(const std::string& procedures, const std::string& variables = "") {
        Bind();
        WriteScript(procedures, variables);
        // EnsureScript without a procedure name loads the script but doesn't run "initsmart", so
        // "inits" is still empty when a test begins its own calls.
        ASSERT_EQ(EnsureScript(), 1);
    }
    // Reads a variable straight from the interpreter, past the hooks, and returns a copy that
    // later calls can't change.
    static std::string Var(const char* name) {
        IScriptEngine* s = finder::Script().script;
        return s->lpVtbl->GetVar(s, name);
    }
    static void SetVar(const char* name, const std::string& value) {
        IScriptEngine* s = finder::Script().script;
        s->lpVtbl->SetVar(s, name, value.c_str());
    }
    // Sets the finder's fields, not the script's variables; tests use them to see whether a hook
    // replaced anything.
    static void SetSong(const char* artist, const char* title) {
        FinderState& s = finder::Writable();
        CopyField(s.artist, sizeof s.artist, artist);
        CopyField(s.title, sizeof s.title, title);
    }

    // Must be declared before path_, whose initializer uses it: members are initialized in the
    // order of their declaration.
    velotest::TempDir dir_;
    std::string path_ = dir_.File("SmartSearch.dat");
    // Three pairs, the middle one with a pack's longer kind string. The names stand at indexes 1,
    // 3 and 5 and are offered as candidates 0, 1 and 2.
    const CandidateList candidates_ = {"000",      "/m/a.lrc", "z00/m/p.zip",
                                       "in/b.lrc", "000",      "/l/c.lrc"};
};

// SetUp binds nothing, so the script pointer is null here and each hook must return its fallback
// without touching the song.
TEST_F(ScriptHooks, WithoutAnInterpreterEveryHookDoesNothing) {
    SetSong("Artist", "Title");
    EXPECT_EQ(EnsureScript(), 0);
    EXPECT_EQ(EnsureScript("initsmart"), 0);
    EXPECT_FALSE(BeforeSearchHook("/m/a.mp3", "x", "y"));
    EXPECT_STREQ(finder::State().artist, "Artist");
    EXPECT_STREQ(finder::State().title, "Title");
    EXPECT_EQ(MatchTest("/m/a.mp3", "Artist", "Title", candidates_), -1);
    // "100" is the answer only when no interpreter exists; one that is bound but not loaded gives
    // "", as the next test shows.
    EXPECT_EQ(SelectOnline(), "100");
    RunScriptCommand("help_process", "help");
    EXPECT_EQ(finder::Script().scriptLoaded, 0);
}

TEST_F(ScriptHooks, AScriptFileThatCanNotBeLoadedIsTriedAgainOnEachCall) {
    const std::string procedures =
        "sub: before_search\nset g_titlename=clean\nreturn 1\nend;\n"
        "sub: matchtest\nreturn 0\nend;\n"
        "sub: select_online\nreturn 11\nend;\n";
    Bind();
    SetSong("Artist", "Title");
    // Missing, empty, then with an empty region: every hook acts as without a script.
    for (const char* text : {static_cast<const char*>(nullptr), "", "<search></search>\n"}) {
        if (text) dir_.Write("SmartSearch.dat", text);
        EXPECT_EQ(EnsureScript("initsmart"), 0);
        EXPECT_FALSE(BeforeSearchHook("/m/a.mp3", "Artist", "Title"));
        EXPECT_EQ(MatchTest("/m/a.mp3", "Artist", "Title", candidates_), -1);
        EXPECT_EQ(SelectOnline(), "");
        EXPECT_EQ(finder::Script().scriptLoaded, 0);
    }
    EXPECT_STREQ(finder::State().title, "Title");
    // The same interpreter stays bound, which shows that the failed loads before did not leave it
    // unusable.
    WriteScript(procedures);
    // This call does the loading itself; no EnsureScript call comes between writing the file and
    // using the hook.
    EXPECT_TRUE(BeforeSearchHook("/m/a.mp3", "Artist", "Title"));
    EXPECT_EQ(finder::Script().scriptLoaded, 1);
    EXPECT_STREQ(finder::State().title, "clean");
    EXPECT_EQ(MatchTest("/m/a.mp3", "Artist", "Title", candidates_), 0);
    EXPECT_EQ(SelectOnline(), "11");
    // One "i" each from BeforeSearchHook and MatchTest. The calls made before the script could
    // load add none, and neither does SelectOnline.
    EXPECT_EQ(Var("inits"), "ii");
}

TEST_F(ScriptHooks, TheScriptFileIsReadOnlyOnce) {
    // A procedure finds its argument in "result" when it starts, so "seen" shows both the argument
    // and which version of the file is running.
    Load("sub: record\nset seen=(result)-first\nend;\n", "greeting=hello\n");
    EXPECT_EQ(finder::Script().scriptLoaded, 1);
    WriteScript("sub: record\nset seen=(result)-second\nend;\n", "greeting=bye\n");
    RunScriptCommand("record", "x");
    EXPECT_EQ(Var("seen"), "x-first");
    EXPECT_EQ(Var("greeting"), "hello");
    // Even a file that vanished later leaves the script loaded.
    std::remove(path_.c_str());
    // EnsureScript passes an empty argument, hence "-first" with nothing before the dash.
    EXPECT_EQ(EnsureScript("record"), 1);
    EXPECT_EQ(Var("seen"), "-first");
}

TEST_F(ScriptHooks, EnsureScriptSetsTheApplicationVariablesBeforeRunningTheProcedure) {
    // The script's own values of the application variables do not stay.
    Load("sub: rename\nset g_appname=renamed\nend;\n",
         "g_appname=mine\ng_appversion=v0\ng_appdesc=none\n");
    // The script's variables region says "mine", but EnsureScript sets the application variables
    // after loading it, so the product's value wins.
    EXPECT_EQ(Var("g_appname"), kProductName);
    EXPECT_EQ(Var("g_appversion"), kProductVersion);
    EXPECT_EQ(Var("g_appdesc"), kProductDescription);
    // Without a procedure none runs.
    EXPECT_EQ(Var("inits"), "");
    // The procedure runs after the variables are set, so its change to g_appname is still there
    // afterwards. The next EnsureScript call sets the product's name again.
    EXPECT_EQ(EnsureScript("rename"), 1);
    EXPECT_EQ(Var("g_appname"), "renamed");
    EXPECT_EQ(EnsureScript("initsmart"), 1);
    EXPECT_EQ(Var("g_appname"), kProductName);
    EXPECT_EQ(Var("inits"), "i");
}

// The procedure changes both variables whatever it answers, so a case that expects the old names
// proves that the answer alone decides about copying them.
TEST_F(ScriptHooks, BeforeSearchReplacesArtistAndTitleOnlyWhenItAnswersExactlyOne) {
    const std::string procedure =
        "sub: before_search\n"
        "set seen=(g_pathname)|(g_artistname)|(g_titlename)\n"
        "set g_artistname=New Artist\n"
        "set g_titlename=New Title\n"
        "return (answer)\n"
        "end;\n";
    struct Case {
        const char* answer;
        bool replaced;
    } cases[] = {
        {"1", true}, {"1 ", false}, {" 1", false}, {"11", false}, {"0", false}, {"", false},
    };
    for (const Case& c : cases) {
        // Loading anew for each case gives a new interpreter, which is why "inits" is a single "i"
        // every time.
        Load(procedure);
        // The procedure returns the value of this variable, so one script text serves all cases.
        SetVar("answer", c.answer);
        SetSong("Old Artist", "Old Title");
        EXPECT_EQ(BeforeSearchHook("/m/01 a.mp3", "Old Artist", "Old Title"), c.replaced)
            << '"' << c.answer << '"';
        // Recorded before the procedure sets its new names, so it shows exactly what the hook
        // handed over.
        EXPECT_EQ(Var("seen"), "/m/01 a.mp3|Old Artist|Old Title");
        EXPECT_EQ(Var("inits"), "i");
        EXPECT_STREQ(finder::State().artist, c.replaced ? "New Artist" : "Old Artist");
        EXPECT_STREQ(finder::State().title, c.replaced ? "New Title" : "Old Title");
    }
}

TEST_F(ScriptHooks, BeforeSearchCutsLongAnswersAtTheFieldsOnACharacterBoundary) {
    // The procedure leaves both variables alone, so the long values that the hook passed in come
    // back unchanged and are cut only on their way into the fields.
    Load("sub: before_search\nreturn 1\nend;\n");
    // One byte, then three-byte characters: the widths 1023 and 255 fall inside one.
    std::string artist = "a", title = "a";
    for (int i = 0; i < 400; ++i) artist += "歌";
    for (int i = 0; i < 100; ++i) title += "词";
    EXPECT_TRUE(BeforeSearchHook("/m/a.mp3", artist.c_str(), title.c_str()));
    // 1 + 340 * 3 is 1021 bytes; one more character would need 1024, over the 1023 that fit. For
    // the title, 1 + 84 * 3 is 253, and the next character would need 256, over 255.
    EXPECT_EQ(std::string(finder::State().artist), artist.substr(0, 1 + 340 * 3));
    EXPECT_EQ(std::string(finder::State().title), title.substr(0, 1 + 84 * 3));
}

TEST_F(ScriptHooks, MatchTestOffersCandidatesInOrderUntilAnAnswerChooses) {
    // The candidate's number completes the name of the variable to return, so "answer0" is the
    // answer for candidate 0. Each call also adds its number and name to "trail", which records
    // who was asked and in what order.
    const std::string procedure =
        "sub: matchtest\n"
        "set seen=(g_pathname)|(g_artistname)|(g_titlename)\n"
        "set trail=(trail)(g_lrcfilename_id) (g_lrcfilename),\n"
        "return (answer(g_lrcfilename_id))\n"
        "end;\n";
    // "asked" counts the candidates offered before the loop stops. With answers 1, -2, 0 the first
    // passes, the second chooses number 2 and the third is never asked, so expect is 2 and asked
    // is 2.
    struct Case {
        std::vector<std::string> answers;
        int expect;
        int asked;
    } cases[] = {
        {{"0", "0", "0"}, 0, 1},
        {{"1", "1", "-1"}, 1, 3},
        {{"-5", "0", "0"}, -1, 1},  // a choice beyond the list chooses nothing
        {{"1", "1", "1"}, -1, 3},   // every candidate passed on
        {{"1", "-2", "0"}, 2, 2},   // a candidate other than the one offered
        {{"2", "7", "0"}, 0, 3},    // any answer of at least 1 passes on
        {{" \t-1 and more", "0", "0"}, 1, 1},
        {{"+0", "1", "1"}, 0, 1},
        {{"no number", "1", "1"}, 0, 1},  // counts as 0, as an empty answer does
        {{"-3", "1", "1"}, -1, 1},
        // Numbers past the int range are held at its ends.
        {{"-99999999999", "1", "1"}, -1, 1},
        {{"-2147483648", "1", "1"}, -1, 1},
        {{"99999999999", "-1", "1"}, 1, 2},
    };
    // What "trail" gains for each candidate: its pair's number, a blank, the name and a comma. The
    // kinds must not appear in it.
    const char* offered[] = {"0 /m/a.lrc,", "1 in/b.lrc,", "2 /l/c.lrc,"};
    for (const Case& c : cases) {
        Load(procedure);
        for (size_t k = 0; k < c.answers.size(); ++k) {
            SetVar(("answer" + std::to_string(k)).c_str(), c.answers[k]);
        }
        EXPECT_EQ(MatchTest("/m/01 a.mp3", "Artist", "Title", candidates_), c.expect)
            << c.answers[0] << "," << c.answers[1] << "," << c.answers[2];
        // Only the names reach the script, numbered in list order.
        std::string trail;
        // The expected trail is the first "asked" entries, so a call too many fails the test even
        // when the choice is right.
        for (int k = 0; k < c.asked; ++k) trail += offered[k];
        EXPECT_EQ(Var("trail"), trail) << c.answers[0];
        EXPECT_EQ(Var("seen"), "/m/01 a.mp3|Artist|Title");
        EXPECT_EQ(Var("inits"), "i");
    }
}

TEST_F(ScriptHooks, MatchTestWithoutCandidatesAsksNothingButStillRunsInitSmart) {
    // "asked" is set by any run of the procedure, so its staying empty proves that matchtest was
    // not called.
    Load("sub: matchtest\nset asked=yes\nreturn 0\nend;\n");
    EXPECT_EQ(MatchTest("/m/a.mp3", "A", "T", {}), -1);
    // A kind without its name is no candidate.
    EXPECT_EQ(MatchTest("/m/a.mp3", "A", "T", {"000"}), -1);
    EXPECT_EQ(Var("asked"), "");
    // One run for each of the two MatchTest calls: the script is made ready before the candidates
    // are counted.
    EXPECT_EQ(Var("inits"), "ii");
    // Three strings make one pair, as 3 / 2 is 1, and the kind left over at the end is ignored.
    EXPECT_EQ(MatchTest("/m/a.mp3", "A", "T", {"000", "/m/a.lrc", "000"}), 0);
    EXPECT_EQ(Var("g_lrcfilename"), "/m/a.lrc");
}

TEST_F(ScriptHooks, SelectOnlineAsksAScriptThatIsAlreadyLoadedAndRunsNoInitSmart) {
    Bind();
    WriteScript("sub: select_online\nreturn 01\nend;\n");
    // The interpreter is bound and the file is there, but this hook doesn't load it, so the answer
    // is empty until EnsureScript has run.
    EXPECT_EQ(SelectOnline(), "");
    EXPECT_EQ(EnsureScript(), 1);
    EXPECT_EQ(SelectOnline(), "01");
    EXPECT_EQ(Var("inits"), "");
}

TEST_F(ScriptHooks, RunScriptCommandLoadsTheScriptAndPassesItsArgument) {
    Bind();
    WriteScript("sub: help_process\nset asked=(result) from (g_appname)\nend;\n");
    // The script is not loaded yet, so the menu command has to load it and set g_appname before
    // the procedure reads it.
    RunScriptCommand("help_process", "bugreport");
    EXPECT_EQ(Var("asked"), std::string("bugreport from ") + kProductName);
    EXPECT_EQ(Var("inits"), "");
    // A procedure the script lacks runs nothing.
    RunScriptCommand("nothing", "help");
}

TEST_F(ScriptHooks, MissingOrFailingProceduresLeaveTheSongAndChooseByTheirEmptyAnswer) {
    std::vector<std::string> boxes;
    // Collects the error texts instead of showing boxes and answers OK at once, so a failing
    // script line can't block the test. The presenter refers to the local list, so the previous
    // one is put back before the list goes away.
    auto previous = win::SetMessageBoxPresenter([&](const win::MessageBoxRequest& r) {
        boxes.push_back(r.text);
        return win::IDOK;
    });
    SetSong("Artist", "Title");
    // No procedures at all: the answers are empty.
    Load("");
    EXPECT_FALSE(BeforeSearchHook("/m/a.mp3", "Artist", "Title"));
    // An empty answer counts as 0, which chooses the first candidate on offer.
    EXPECT_EQ(MatchTest("/m/a.mp3", "Artist", "Title", candidates_), 0);
    EXPECT_EQ(SelectOnline(), "");
    // A line that fails ends the procedure with the value it had before the line.
    Load(
        "sub: before_search\nset g_titlename=changed\ntrim_left=xx\nreturn 1\nend;\n"
        "sub: matchtest\nset result=1\ntrim_left=xx\nreturn 1\nend;\n");
    // The failing line comes before "return 1", so the answer is still empty. The script's
    // g_titlename has already changed by then, but the hook doesn't copy it.
    EXPECT_FALSE(BeforeSearchHook("/m/a.mp3", "Artist", "Title"));
    EXPECT_STREQ(finder::State().title, "Title");
    // Here "result" was 1 when the line failed, so each of the three candidates is passed on and
    // none is chosen.
    EXPECT_EQ(MatchTest("/m/a.mp3", "Artist", "Title", candidates_), -1);
    win::SetMessageBoxPresenter(previous);
    // One box per failing run: before_search's, then matchtest's for each candidate.
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes[0], "ERROR ON PROCESS LINE:\ntrim_left=xx");
}

}  // namespace
