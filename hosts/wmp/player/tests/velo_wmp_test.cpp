// velo-wmp as the plug-ins meet it: a test UI plug-in and a test effect, registered
// with velo-regsvr in a settings folder of the test's own, write down every call the
// player makes and what they read from its core.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/run_command.h"
#include "testing/call_log.h"
#include "testing/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// These must equal kUiClass and kEffectClass in the plug-in library, in the upper-case form with
// braces that the player prints.
const std::string kUi = "{7B0E3C51-2F0A-4C8E-9D55-0A61F2C4E101}";
const std::string kEffect = "{7B0E3C51-2F0A-4C8E-9D55-0A61F2C4E102}";

// An MP3 whose ID3v1 record holds title and artist.
std::string Tagged(const std::string& title, const std::string& artist) {
    // The record is the last 128 bytes of the file: "TAG", 30 bytes of title, then 30 of artist.
    // Growing to 33 bytes pads the title with zeros, so "A" lands at offset 33 even when the title
    // is just "T"; a longer title is cut at 30.
    std::string record = "TAG" + title;
    record.resize(33, '\0');
    record += artist;
    record.resize(128, '\0');
    return std::string(300, 'a') + record;
}

// Each test gets a new folder with its own settings, songs and call log, so no registration or
// line carries over from one test to another.
class VeloWmp : public ::testing::Test {
  protected:
    VeloWmp() {
        // In a folder of its own, so that its res:// names are found in the current folder.
        fs::create_directories(dir_.path() / "plugins");
        fs::copy_file(VELO_WMP_TEST_PLUGINS, dir_.path() / "plugins/wmp_test_plugins.so");
        velotest::CommandResult reg = velotest::RunCommand(
            "VELO_WINDIR=" + dir_.File("settings") + " " VELO_BIN_DIR "/velo-regsvr -s " +
            dir_.File("plugins/wmp_test_plugins.so") + " 2>&1");
        // EXPECT and not ASSERT, whose early return is not allowed in a constructor.
        EXPECT_EQ(reg.exitCode, 0) << reg.out;
        // One song has tags and the other has none, so that both the tag and the file name can be
        // seen as the source of a title. The full paths are kept because the core reports them
        // even when a song is given as "a.mp3".
        a_ = dir_.Write("plugins/a.mp3", Tagged("T", "A"));
        b_ = dir_.Write("plugins/b.mp3", std::string(300, 'b'));
    }

    // Runs velo-wmp without a display from the plug-ins' folder; standard output only
    // unless err is given, which gets standard error.
    std::string Run(const std::string& args, std::string* err = nullptr) {
        // The cd lets the tests name songs and snapshots by file name alone. Standard error goes
        // to a file, so that a test can compare standard output exactly and still look into the
        // messages.
        const std::string command =
            "cd " + dir_.File("plugins") +
            " && env -u DISPLAY -u WAYLAND_DISPLAY VELO_WINDIR=" + dir_.File("settings") +
            " VELO_WMP_TEST_LOG=" + dir_.File("calls.log") + " " VELO_BIN_DIR "/velo-wmp " + args +
            " 2>" + dir_.File("err.txt");
        velotest::CommandResult run = velotest::RunCommand(command);
        status_ = run.exitCode;
        if (err) *err = velotest::ReadFile(dir_.File("err.txt"));
        return run.out;
    }
    // Takes the lines out of the log as it reads them. The plug-ins only append, so tests that run
    // several cases rely on this to see just the latest run.
    std::vector<std::string> Calls() { return velotest::TakeLogLines(dir_.File("calls.log")); }

    velotest::TempDir dir_;
    std::string a_, b_;
    int status_ = -1;
};

TEST_F(VeloWmp, ListShowsEachRegisteredPlugInWithItsClassAndResolvedName) {
    // Missing is listed like the others, since its name and class id come from the registry and
    // nothing has to be made.
    EXPECT_EQ(Run("--list"),
              "UI plug-in " + kUi + ": Test UI 插件\n" +
                  "effect Missing {7B0E3C51-2F0A-4C8E-9D55-0A61F2C4E1FF}: Missing\n" +
                  "effect TestEffect " + kEffect + ": Test effect\n");
    EXPECT_EQ(status_, 0);
    // The library is loaded for its names only: no object is made.
    EXPECT_EQ(Calls(), std::vector<std::string>{"library unloaded"});
}

TEST_F(VeloWmp, PlugInsAreMadeGivenTheCoreTickedRenderedAndTornDownInOrder) {
    // Two stops 500 ms apart with a key and two clicks between them, to show that steps run
    // strictly in the order given.
    const std::string out = Run(
        "--effect TestEffect a.mp3 --at 1500 --key + --click 390,190 --click 5,6,right --at 2000");
    EXPECT_EQ(status_, 0);
    const std::string media = a_ + "|T|T|A";
    EXPECT_EQ(out,
              "@1500\ncaption: \n\neffect: TestEffect\n--\n"
              "click 390,190: down S_FALSE, up S_OK\n"
              "click 5,6 right: down S_FALSE, up S_FALSE\n"
              "@2000\ncaption: \n\neffect: TestEffect\n--\n");
    // The effect is made first and torn down last. Each plug-in is destroyed, then loses its core,
    // then is released. In the log 13 is the state for opened media and 43 is the character code
    // of "+". Each --at brings one tick and one frame, with no extra ticks from the 100 ms timer.
    EXPECT_EQ(Calls(), (std::vector<std::string>{
                           "effect SetCore core",
                           "effect Create window 400x200",
                           "ui SetCore core",
                           "ui Create parent 400x200",
                           // The first item opens once every plug-in listens.
                           "effect open 13",
                           "ui open 13",
                           "ui tick 1500 " + media,
                           "effect Render 1500 " + media + " 400x200",
                           "effect key 43",
                           "ui key 43",
                           "effect message 0x0201 1 at 390,190",
                           "effect message 0x0202 0 at 390,190",
                           "effect message 0x0204 2 at 5,6",
                           "effect message 0x0205 0 at 5,6",
                           "ui tick 2000 " + media,
                           "effect Render 2000 " + media + " 400x200",
                           "ui Destroy",
                           "ui SetCore null",
                           "ui Release",
                           "effect Destroy",
                           "effect SetCore null",
                           "effect Release",
                           "library unloaded",
                       }));
}

TEST_F(VeloWmp, EachItemOpensWithItsTagsOrTheGivenOnesOrItsFileName) {
    struct Case {
        std::string args;
        std::vector<std::string> ticks;
    };
    // A given title replaces the name as well as the title tag, and applies to every item. In the
    // last case the missing second "ui open 13" shows that --next did not open the item again.
    const Case cases[] = {
        {"a.mp3 b.mp3 --at 0 --next --at 100",
         {"ui tick 0 " + a_ + "|T|T|A", "ui open 13", "ui tick 100 " + b_ + "|b|b|"}},
        {"--title Given --author Someone a.mp3 b.mp3 --at 0 --next --at 100",
         {"ui tick 0 " + a_ + "|Given|Given|Someone", "ui open 13",
          "ui tick 100 " + b_ + "|Given|Given|Someone"}},
        // Past the last item the playlist stays where it is.
        {"b.mp3 --next --at 0", {"ui tick 0 " + b_ + "|b|b|"}},
    };
    for (const Case& c : cases) {
        Run(c.args);
        EXPECT_EQ(status_, 0) << c.args;
        // With no effect, three lines open the run and four close it: Destroy, SetCore null,
        // Release and the unloading. The first case writes ten lines, which leaves its three
        // steps.
        std::vector<std::string> calls = Calls();
        ASSERT_GE(calls.size(), 3u) << c.args;
        // Between the opening (made, given the core, opened) and the teardown.
        std::vector<std::string> steps(calls.begin() + 3, calls.end() - 4);
        EXPECT_EQ(steps, c.ticks) << c.args;
    }
}

TEST_F(VeloWmp, SnapshotWritesTheFrameTheEffectRendered) {
    const std::string out = Run("--effect TestEffect a.mp3 --at 0 --snapshot frame.png");
    EXPECT_EQ(status_, 0);
    const std::string png = dir_.File("plugins/frame.png");
    EXPECT_NE(out.find("snapshot: " + png + "\n"), std::string::npos) << out;
    QImage frame(QString::fromStdString(png));
    // An image that failed to load has no pixels to ask for, so the size is asserted before the
    // two reads below.
    ASSERT_EQ(frame.size(), QSize(400, 200));
    // 2,2 lies in the effect's white square of 10 by 10 pixels, and 200,100 well outside it.
    EXPECT_EQ(frame.pixel(2, 2), qRgb(255, 255, 255));
    EXPECT_EQ(frame.pixel(200, 100), qRgb(0, 0, 255));
}

TEST_F(VeloWmp, OnTheClockPlugInsTickFromTheirOwnTimersAndFramesComeUntilTheSongEnds) {
    // No step is given, so the run goes by the clock, and --length ends the song after 600 ms.
    Run("--effect TestEffect --length 600 a.mp3");
    EXPECT_EQ(status_, 0);
    int ticks = 0, frames = 0;
    const std::vector<std::string> calls = Calls();
    for (const std::string& call : calls) {
        // rfind with position 0 matches only at the start of the line, and the comparison adds 1
        // or 0.
        ticks += call.rfind("ui tick ", 0) == 0;
        frames += call.rfind("effect Render ", 0) == 0;
    }
    // A 100 ms timer and 20 frames a second over 600 ms, with room for a slow machine.
    EXPECT_GE(ticks, 2);
    // 600 ms would ideally bring 6 ticks and 12 frames, so both bounds ask for a third of that.
    EXPECT_GE(frames, 4);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), "library unloaded");
}

TEST_F(VeloWmp, BadArgumentsAndEffectsThatCannotRunAreRefusedBeforeAnythingIsMade) {
    struct Case {
        std::string args;
        int status;
        std::string error;
    };
    // Status 2 stands for a command line that cannot be used, status 1 for a valid one whose
    // effect cannot be had. The error is only a part of the expected message.
    const Case cases[] = {
        {"--effect Nope a.mp3 --at 0", 1, "no effect is registered as \"Nope\""},
        {"--effect Missing a.mp3 --at 0", 1,
         "the effect \"Missing\" ({7B0E3C51-2F0A-4C8E-9D55-0A61F2C4E1FF}) could not be made: "
         "0x80040154"},
        {"", 2, "no song given"},
        {"--list a.mp3", 2, "--list takes no song"},
        {"a.mp3 --click 5", 2, "--click takes X,Y"},
        {"a.mp3 --click 5,6,middle", 2, "--click takes X,Y"},
        {"a.mp3 --at 0 --click 1,1 --snapshot x.png", 2, "--snapshot comes right after an --at"},
        {"a.mp3 --effect", 2, "--effect"},
        {"a.mp3 --bogus", 2, "unknown option --bogus"},
    };
    for (const Case& c : cases) {
        std::string err;
        EXPECT_EQ(Run(c.args, &err), "") << c.args;
        EXPECT_EQ(status_, c.status) << c.args;
        EXPECT_NE(err.find(c.error), std::string::npos) << c.args << "\n" << err;
        // Not even "library unloaded" may appear: the run has to be refused before the plug-in
        // library is loaded.
        EXPECT_TRUE(Calls().empty()) << c.args;
    }
}

}  // namespace
