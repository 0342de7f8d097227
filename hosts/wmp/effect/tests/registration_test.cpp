// The plug-in's registry entries, written and removed by velo-regsvr through the
// registration entry the installer calls by name, and the texts they point to.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/com/activation.h"
#include "platform/win/message_queue.h"
#include "platform/win/registry.h"
#include "platform/win/string_resource.h"
#include "platform/win/window.h"
#include "platform/wmp/wmp.h"
#include "testing/run_command.h"
#include "testing/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The key path is spelt with 43AE, while the classid value checked in the first test is written
// with 43ae. That value is compared as exact text, so the two spellings can't be swapped.
const std::string kClassKey = "CLSID\\{68B541AC-49D4-43AE-A9B4-16FB18681B99}";
const std::string kEffectKey = WMP_EFFECTS_KEY "\\VeloVis0";

class EffectRegistration : public ::testing::Test {
  protected:
    void SetUp() override {
        // Regsvr hands the same folder to the tool it starts, so what the child process writes can
        // be read back here through KeyExists and Value.
        setenv("VELO_WINDIR", dir_.File("settings").c_str(), 1);
        fs::create_directories(dir_.path() / "plugin");
        // The plug-in runs from a copy in the temporary folder, with the recording engine beside
        // it as velocore0.so. The path expected under InprocServer32 is therefore the copy's, not
        // the one in the build folder.
        fs::copy_file(VELO_BIN_DIR "/veloVis0.so", plugin_);
        fs::copy_file(VELO_RECORDING_ENGINE, dir_.path() / "plugin/velocore0.so");
    }
    // Both paths are in single quotes, so they may hold spaces but no single quote. The arguments
    // are left unquoted so that one string can carry several words. Error output is merged into
    // the result, which lets a failing assertion print it.
    velotest::CommandResult Regsvr(const std::string& arguments) {
        return velotest::RunCommand("VELO_WINDIR='" + dir_.File("settings") +
                                    "' '" VELO_BIN_DIR "/velo-regsvr' " + arguments + " '" +
                                    plugin_ + "' 2>&1");
    }
    // A key without values still counts as existing, which Value alone could not tell.
    static bool KeyExists(win::HKEY root, const std::string& path) {
        win::HKEY key = nullptr;
        if (win::RegOpenKeyEx(root, path.c_str(), &key) != win::ERROR_SUCCESS) return false;
        win::RegCloseKey(key);
        return true;
    }
    static std::string Value(win::HKEY root, const std::string& path, const char* name) {
        return win::RegGetString(root, path.c_str(), name).value_or("<none>");
    }

    velotest::TempDir dir_;
    // Built from dir_, so it has to stay declared after it: members are initialized in the order
    // of their declaration.
    std::string plugin_ = dir_.File("plugin/veloVis0.so");
};

TEST_F(EffectRegistration, WritesItsKeysWholeAndRemovesThemWithoutTheirParents) {
    // Left-overs of an older registration go; a neighbour stays.
    win::RegistryEdit old;
    // Three seeds for three outcomes: a subkey below the class key and a value directly in the
    // effect's key must both vanish on registration, and another effect's key must survive
    // registration and removal alike.
    old.SetString(win::HKEY_CLASSES_ROOT, kClassKey + "\\Old", "", "x")
        .SetString(win::HKEY_LOCAL_MACHINE, kEffectKey, "stale", "x")
        .SetString(win::HKEY_LOCAL_MACHINE, WMP_EFFECTS_KEY "\\Other\\Properties", "classid", "y");
    ASSERT_EQ(old.Commit(), win::ERROR_SUCCESS);

    velotest::CommandResult run = Regsvr("--entry DllRegisterServer110");
    ASSERT_EQ(run.exitCode, 0) << run.out;
    const win::HKEY classes = win::HKEY_CLASSES_ROOT;
    const win::HKEY machine = win::HKEY_LOCAL_MACHINE;
    EXPECT_EQ(Value(classes, kClassKey, ""), "VeloVis0 Class");
    EXPECT_EQ(Value(classes, kClassKey + "\\InprocServer32", ""), plugin_);
    EXPECT_EQ(Value(classes, kClassKey + "\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_EQ(Value(classes, kClassKey + "\\TypeLib", ""),
              "{2924A250-8F6B-4fcc-A675-42A6B2CF55AB}");
    EXPECT_FALSE(KeyExists(classes, kClassKey + "\\Old"));
    const std::string properties = kEffectKey + "\\Properties";
    EXPECT_EQ(Value(machine, properties, "classid"), "{68B541AC-49D4-43ae-A9B4-16FB18681B99}");
    EXPECT_EQ(Value(machine, properties, "name"), "res://veloVis0.dll/RT_STRING/#101");
    EXPECT_EQ(Value(machine, properties, "description"), "res://veloVis0.dll/RT_STRING/#105");
    EXPECT_EQ(Value(machine, kEffectKey, "stale"), "<none>");

    // The plain entry name is not the registration entry.
    run = Regsvr("");
    EXPECT_EQ(run.exitCode, 4) << run.out;

    run = Regsvr("-u");
    ASSERT_EQ(run.exitCode, 0) << run.out;
    EXPECT_FALSE(KeyExists(classes, kClassKey));
    EXPECT_FALSE(KeyExists(machine, kEffectKey));
    EXPECT_TRUE(KeyExists(classes, "CLSID"));
    EXPECT_TRUE(KeyExists(machine, WMP_EFFECTS_KEY "\\Other\\Properties"));
    // Removing again finds nothing and still succeeds.
    EXPECT_EQ(Regsvr("-u").exitCode, 0);
}

TEST_F(EffectRegistration, BothEntriesTellRunningPlayersAndTheNamesReadFromTheLibrary) {
    HWND player =
        win::CreateWindow("Static", "player", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    const UINT told = win::RegisterWindowMessage(WMP_PLUGIN_ADD_REMOVE_MESSAGE);
    // Empties the player's queue and counts only the registered message with both parameters 0.
    // Since each call drains what it counts, the second count of 1 belongs to the unregistration
    // alone.
    const auto tellings = [&] {
        int n = 0;
        MSG msg;
        while (win::PeekMessage(&msg, player, 0, 0, win::PM_REMOVE)) {
            if (msg.message == told && msg.wParam == 0 && msg.lParam == 0) ++n;
        }
        return n;
    };
    // Called in this process instead of through the tool, so the window made above is there to be
    // told.
    com::EntryCall call = com::CallRegistrationEntry(plugin_, "DllRegisterServer110");
    ASSERT_EQ(call.outcome, com::EntryCall::Called) << call.error;
    EXPECT_EQ(call.result, S_OK);
    EXPECT_EQ(tellings(), 1);
    call = com::CallRegistrationEntry(plugin_, VELO_DLL_UNREGISTER_SERVER);
    EXPECT_EQ(call.result, S_OK);
    EXPECT_EQ(tellings(), 1);
    win::DestroyWindow(player);

    // The player reads the registered names by library name, as veloVis0.dll.
    EXPECT_EQ(win::ResolveStringReference("res://veloVis0.dll/RT_STRING/#101"), "Velo 歌词 Vis0");
    EXPECT_EQ(win::ResolveStringReference("res://veloVis0.dll/RT_STRING/#105"),
              "Velo 歌词同步 Vis0 插件 \r\nBrenmoor 制作\r\n"
              " 本插件在播放的音乐的同时，同时显示歌词，实现数字化的卡拉OK!");
    EXPECT_EQ(win::ResolveStringReference("res://veloVis0.dll/RT_STRING/#102"), "霁川歌词");
}

}  // namespace
