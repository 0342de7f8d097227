// setupvelo --install run from a package folder of its own in a temp folder: the block
// it prints in each state, what it copies, what it leaves alone and the finishing script.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "setup/tests/package_fixture.h"
#include "testing/run_command.h"

namespace {

namespace fs = std::filesystem;
using velotest::ReadFile;

// Each test gets a fresh package folder and runs the real setupvelo from it as a separate process;
// the tests look at its standard output, its exit code and the files it leaves.
class SetupCommandLine : public ::testing::Test {
  protected:
    // The installer and the engine with the libraries they link, as the package has them.
    void SetUp() override {
        package_.AddFinishingScript();
        // A real copy, not a link: setupvelo finds its package through /proc/self/exe, which would
        // lead a link back to VELO_BIN_DIR. The engine below can be a link, because it is opened
        // by its path in the package.
        fs::copy_file(VELO_BIN_DIR "/setupvelo", Package() + "/setupvelo");
        for (const auto& entry : fs::directory_iterator(VELO_BIN_DIR)) {
            // The effect plug-in is the stand-in unless a test puts the real one there.
            if (entry.path().extension() == ".so" && entry.path().filename() != "veloVis0.so") {
                fs::create_symlink(entry.path(),
                                   Package() + "/" + entry.path().filename().string());
            }
        }
    }
    // Runs setupvelo without a display from the temp folder; standard error kept apart.
    velotest::CommandResult Run(const std::string& args, const std::string& env = "") {
        // The cd makes relative arguments such as "winamp" resolve in the temp folder. env comes
        // after the fixed settings, so a case can add variables of its own. Standard error goes to
        // a file, which leaves only standard output in out.
        return velotest::RunCommand("cd " + package_.dir().path().string() +
                                    " && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "
                                    "VELO_TEST_PLUGIN_LOG=" +
                                    package_.Log() + " " + env + " " + Package() + "/setupvelo " +
                                    args + " 2>" + package_.dir().File("stderr"));
    }
    // Holds what the latest Run wrote, since each run starts the file anew.
    std::string Errors() const { return ReadFile(package_.dir().File("stderr")); }
    std::string Package() const { return package_.Package(); }

    velotest::PackageFolder package_;
};

std::string Block(const std::string& caption, const std::string& text, const std::string& state) {
    return "@0\ncaption: " + caption + "\ntext: " + text + "\nstate: " + state + "\n--\n";
}

// The version is the one the engine from VELO_BIN_DIR gives, so a new engine version means
// changing the expected texts in these tests.
constexpr const char* kSuccessText = "恭喜您！Velo v1.07a 已成功安装！";

TEST_F(SetupCommandLine, EachOutcomeHasItsTitleTextStateAndExitCode) {
    // kNone makes a Winamp folder with Plugins all the same but leaves --winamp out, which shows
    // that nothing is copied there unasked.
    enum class Winamp { kNone, kWithPlugins, kWithPluginsSlash, kWithoutPlugins };
    struct Case {
        const char* name;
        const char* env;
        Winamp winamp;
        const char* caption;
        const char* text;
        const char* state;
        int exit;
        bool copied;
        bool finished;
    };
    // The two refusals differ in their value, 0x80004005 and 1, because any answer but zero has to
    // fail. The first of them also names a usable Winamp folder and expects no copy, as the copy
    // comes after registration.
    const Case cases[] = {
        {"box cleared", "", Winamp::kNone, "Velo v1.07a 霁川歌词安装成功!", kSuccessText,
         "Installed", 0, false, true},
        {"Winamp folder", "", Winamp::kWithPlugins, "Velo v1.07a 霁川歌词安装成功!", kSuccessText,
         "Installed", 0, true, true},
        {"trailing slash", "", Winamp::kWithPluginsSlash, "Velo v1.07a 霁川歌词安装成功!",
         kSuccessText, "Installed", 0, true, true},
        {"no Plugins folder", "", Winamp::kWithoutPlugins,
         "Velo v1.07a 霁川歌词安装 Winamp安装失败,WMP成功!", kSuccessText, "Installed", 0, false,
         true},
        {"registration refused", "VELO_TEST_REGISTER_RESULT=0x80004005", Winamp::kWithPlugins,
         "Velo v1.07a 霁川歌词安装错误退出!", "ERROR 安装中出现错误!", "Failed", 1, false, false},
        {"registration answers 1", "VELO_TEST_REGISTER_RESULT=1", Winamp::kNone,
         "Velo v1.07a 霁川歌词安装错误退出!", "ERROR 安装中出现错误!", "Failed", 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // What the case before left behind would pass for this case's copy or script run.
        fs::remove_all(package_.dir().File("winamp"));
        fs::remove_all(package_.dir().File("bare_winamp"));
        fs::remove(package_.Marker());
        const std::string winamp = package_.Winamp(c.winamp != Winamp::kWithoutPlugins);
        std::string args = "--install";
        if (c.winamp != Winamp::kNone) args += " --winamp " + winamp;
        if (c.winamp == Winamp::kWithPluginsSlash) args += "/";
        velotest::CommandResult run = Run(args, c.env);
        EXPECT_EQ(run.out, Block(c.caption, c.text, c.state));
        EXPECT_EQ(run.exitCode, c.exit);
        EXPECT_EQ(fs::exists(winamp + "/Plugins/gen_velo.so"), c.copied);
        if (c.copied) {
            EXPECT_EQ(ReadFile(winamp + "/Plugins/gen_velo.so"), velotest::kPluginBytes);
        }
        // A folder without Plugins is not given one.
        EXPECT_EQ(fs::exists(winamp + "/Plugins"), c.winamp != Winamp::kWithoutPlugins);
        // The script runs after a success only, with no arguments, in the package folder.
        EXPECT_EQ(ReadFile(package_.Marker()), c.finished ? "0 " + Package() + "\n" : "");
    }
}

TEST_F(SetupCommandLine, TheRealEffectPlugInRegistersItselfFromThePackage) {
    fs::remove(Package() + "/veloVis0.so");
    fs::create_symlink(VELO_BIN_DIR "/veloVis0.so", Package() + "/veloVis0.so");
    // VELO_WINDIR turns the registry into a file under the temp folder, and velo-wmp below is
    // given the same folder to read it back.
    const std::string windows = package_.dir().File("windows");
    fs::create_directories(windows);
    velotest::CommandResult run = Run("--install", "VELO_WINDIR=" + windows);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.out.find("state: Installed\n"), std::string::npos);
    const std::string registry = ReadFile(windows + "/registry.txt");
    // The registered path is the one in the package, not the place its link leads to.
    EXPECT_NE(registry.find("\\InprocServer32]\n@=\"" + Package() + "/veloVis0.so\"\n"),
              std::string::npos)
        << registry;
    EXPECT_NE(registry.find("\\Effects\\VeloVis0\\Properties]\n"), std::string::npos);
    // The media player finds the effect where the installer put it.
    velotest::CommandResult list =
        velotest::RunCommand("VELO_WINDIR=" + windows + " " VELO_BIN_DIR "/velo-wmp --list 2>&1");
    EXPECT_EQ(list.exitCode, 0);
    EXPECT_NE(
        list.out.find("effect VeloVis0 {68B541AC-49D4-43ae-A9B4-16FB18681B99}: Velo 歌词 Vis0"),
        std::string::npos)
        << list.out;
}

TEST_F(SetupCommandLine, ACopyReplacesAnOldPlugInAndACopyThatFailsLeavesItWhole) {
    const std::string winamp = package_.Winamp(true);
    const std::string target = package_.dir().Write("winamp/Plugins/gen_velo.so", "old plug-in");
    EXPECT_EQ(Run("--install --winamp winamp").exitCode, 0);
    EXPECT_EQ(ReadFile(target), velotest::kPluginBytes);

    package_.dir().Write("winamp/Plugins/gen_velo.so", "old plug-in");
    // Renaming over a file depends on its folder's permissions, not its own, so this expects
    // ReplaceFile to refuse a read-only target by itself.
    chmod(target.c_str(), 0444);
    velotest::CommandResult run = Run("--install --winamp winamp");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.out.find("caption: Velo v1.07a 霁川歌词安装 Winamp安装失败,WMP成功!\n"),
              std::string::npos);
    EXPECT_EQ(ReadFile(target), "old plug-in");
    EXPECT_NE(Errors().find("the Winamp plug-in was not copied"), std::string::npos);
    // Nothing of the failed copy is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(winamp + "/Plugins"), {}), 1);

    // The package without its Winamp plug-in fails the same way.
    fs::remove(Package() + "/Plugins/gen_velo.so");
    // Writable again, so that the missing source is the sole reason for the next failure.
    chmod(target.c_str(), 0644);
    run = Run("--install --winamp winamp");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.out.find("Winamp安装失败,WMP成功!"), std::string::npos);
    EXPECT_EQ(ReadFile(target), "old plug-in");
}

TEST_F(SetupCommandLine, WithoutTheEffectPlugInItSaysSoAndInstallsNothing) {
    fs::remove(Package() + "/veloVis0.so");
    const std::string winamp = package_.Winamp(true);
    velotest::CommandResult run = Run("--install --winamp winamp");
    // Install gave nullopt, so the block shows the opening title with its dots, no text and Ready.
    // The plug-in is loaded before anything is copied or started, hence no copy and no marker.
    EXPECT_EQ(run.out, Block("Velo v1.07a 霁川歌词安装...", "", "Ready"));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(Errors().find("[setupvelo] ＥＲＲＯＲ安装错误!\n找不到安装源文件!"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(winamp + "/Plugins/gen_velo.so"));
    EXPECT_FALSE(fs::exists(package_.Marker()));
}

TEST_F(SetupCommandLine, APackageWithoutAFinishingScriptSaysNothingOfIt) {
    fs::remove(Package() + "/FinishOk.sh");
    velotest::CommandResult run = Run("--install");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(Errors(), "");
}

TEST_F(SetupCommandLine, VersionComesFromTheEngineWhichMustBeThere) {
    velotest::CommandResult run = Run("--version");
    EXPECT_EQ(run.out, "v1.07a\n");
    EXPECT_EQ(run.exitCode, 0);

    fs::remove(Package() + "/velocore0.so");
    // The empty entry asks for the dialog. With no display that alone would exit with 2; the 1
    // shows that the engine is looked for first.
    for (const char* args : {"--version", "--install", ""}) {
        SCOPED_TRACE(args);
        run = Run(args);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(Errors().find("the engine velocore0.so is missing from " + Package()),
                  std::string::npos);
    }
    EXPECT_EQ(ReadFile(package_.Log()), "");
}

TEST_F(SetupCommandLine, ACommandLineItDoesNotKnowIsRefused) {
    // In turn: --winamp without --install, --winamp without its folder, and an unknown option.
    // Parse refuses them before the engine is bound, hence the empty log.
    for (const char* args : {"--winamp x", "--install --winamp", "--install --bogus"}) {
        SCOPED_TRACE(args);
        velotest::CommandResult run = Run(args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_NE(Errors().find("usage: setupvelo"), std::string::npos);
    }
    EXPECT_EQ(ReadFile(package_.Log()), "");
}

}  // namespace
