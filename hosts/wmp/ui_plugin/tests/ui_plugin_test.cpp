// wmp_velo.so as the media player drives it, in process: registered, made through the
// registry, handed the simulated core and ticked through its own window, with a
// recording engine beside it that writes down every call it gets.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "hosts/wmp/player/simulated_core.h"
#include "platform/com/activation.h"
#include "platform/com/com_ptr.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/module.h"
#include "platform/win/string_resource.h"
#include "platform/win/timer.h"
#include "platform/win/window.h"
#include "testing/run_command.h"
#include "testing/call_log.h"
#include "testing/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Calls = std::vector<std::string>;

// Written out in full, so a changed class id in the plug-in makes CoCreateInstance fail here.
const CLSID kClass = {0xA922A9A0, 0x0212, 0x498A, {0x9B, 0x4C, 0xAA, 0xA0, 0x0C, 0x1C, 0xBF, 0x1D}};
constexpr UINT_PTR kTimerId = 1111;
constexpr const char* kPageCaption = "wmp_velo Properties";

// The name differs from the title on purpose: if the plug-in reported the item's name, "name of
// ..." would show up in the log.
MediaItem Song(const std::string& url, const std::string& title = "T",
               const std::string& author = "A") {
    return {url, "name of " + url, {{"Title", title}, {"Author", author}}};
}

// Sets up a plug-in folder, a settings folder and a player window for each test. Make, Open and
// Tick then take the plug-in through the player's steps, and TakeCalls tells what reached the
// engine.
class UiPlugin : public ::testing::Test {
  protected:
    // The links put the plug-in and the recording engine side by side in one temporary folder,
    // which the plug-in searches first. The variables are set before anything is loaded, because
    // the plug-in binds its engine library from a constructor that runs at load time.
    UiPlugin() {
        fs::create_directories(dir_.path() / "plugin");
        fs::create_symlink(VELO_BIN_DIR "/wmp_velo.so", PluginPath());
        fs::create_symlink(VELO_RECORDING_ENGINE, dir_.path() / "plugin/velocore0.so");
        setenv("VELO_WINDIR", dir_.File("settings").c_str(), 1);
        setenv("VELO_RECORDING_LOG", dir_.File("calls.log").c_str(), 1);
        player_ = win::CreateWindowEx(0, "Static", "player", win::WS_OVERLAPPED, 0, 0, 400, 300,
                                      nullptr, nullptr, nullptr, nullptr);
    }
    // Takes things down from the inside out: the core connection, the window, the last reference
    // and then the library. After a test that already called Destroy, the second call merely
    // answers E_UNEXPECTED, which is ignored here.
    ~UiPlugin() override {
        if (plugin_) {
            plugin_->lpVtbl->SetCore(plugin_.get(), nullptr);
            plugin_->lpVtbl->Destroy(plugin_.get());
            plugin_.Reset();
        }
        com::CoFreeUnusedLibraries();
        // Unloaded once nothing of it is alive, so the next test loads it afresh.
        if (void* still = dlopen(PluginPath().c_str(), RTLD_NOW | RTLD_NOLOAD)) {
            // RTLD_NOLOAD gives a handle only for a library that is still loaded. That handle
            // counts as one more reference, so it is closed again.
            ADD_FAILURE() << "wmp_velo.so stayed loaded";
            dlclose(still);
        }
        // After the plug-in is gone, since the plug-in's window is a child of this one.
        win::DestroyWindow(player_);
        // A test's presenter refers to that test's local variables, so it must not outlive the
        // test.
        win::SetMessageBoxPresenter({});
        unsetenv("VELO_RECORDING_REFUSE");
        unsetenv("VELO_RECORDING_LOG");
        unsetenv("VELO_WINDIR");
    }

    std::string PluginPath() const { return dir_.File("plugin/wmp_velo.so"); }
    std::string Registry() const { return velotest::ReadFile(dir_.File("settings/registry.txt")); }

    // Registers the library and makes an object of its class, as the player does.
    void Make() {
        // An ASSERT leaves just this helper, not the test that called it.
        ASSERT_EQ(com::CallRegistrationEntry(PluginPath(), VELO_DLL_REGISTER_SERVER).result, S_OK);
        ASSERT_EQ(com::CoCreateInstance(&kClass, nullptr, CLSCTX_INPROC_SERVER, &IID_IWMPPluginUI,
                                        plugin_.OutVoid()),
                  S_OK);
    }
    // Made, handed the core and asked for its window; the calls so far are forgotten.
    HWND Open() {
        // The checks below are EXPECTs because ASSERT needs a function that returns void.
        Make();
        EXPECT_EQ(ui()->lpVtbl->SetCore(ui(), core_.core()), S_OK);
        HWND window = nullptr;
        EXPECT_EQ(ui()->lpVtbl->Create(ui(), player_, &window), S_OK);
        TakeCalls();
        return window;
    }
    IWMPPluginUI* ui() const { return plugin_.get(); }

    // What the engine was asked since the last look.
    Calls TakeCalls() { return velotest::TakeLogLines(dir_.File("calls.log")); }
    // SendMessage runs the window procedure directly, so the tick is over when it returns. Ticks
    // of the real timer wait in the queue, which most tests do not empty, so the log holds this
    // one tick's calls.
    Calls Tick(HWND window) {
        win::SendMessage(window, win::WM_TIMER, kTimerId, 0);
        return TakeCalls();
    }

    velotest::TempDir dir_;
    SimulatedCore core_;
    com::ComPtr<IWMPPluginUI> plugin_;
    HWND player_ = nullptr;
};

// Covers the 500 ms limit, the missing position and the truncation. 0.4995 s is 499.5 ms, so the
// song is checked and 499 is passed on; 0.5 s is exactly 500 ms and is not checked. No position
// counts as -1 s, which is below the limit and gives -1000. 125.0019 s is 125001.9 ms and is cut
// to 125001.
TEST_F(UiPlugin, ATickPassesThePositionAndChecksTheSongBelow500Ms) {
    struct Case {
        std::optional<double> seconds;
        Calls calls;
    };
    const Case cases[] = {
        {0.4995, {"SongChanged /a/one.mp3|T|A", "SetPosition 499"}},
        {0.5, {"SetPosition 500"}},
        {std::nullopt, {"SongChanged /a/three.mp3|T|A", "SetPosition -1000"}},
        {125.0019, {"SetPosition 125001"}},
    };
    // A new path for each case, so a missing SongChanged means that the song was not looked at,
    // not that it was already known.
    const char* urls[] = {"/a/one.mp3", "/a/two.mp3", "/a/three.mp3", "/a/four.mp3"};
    HWND window = Open();
    for (size_t i = 0; i < std::size(cases); ++i) {
        core_.SetMedia(Song(urls[i]));
        core_.SetPosition(cases[i].seconds);
        EXPECT_EQ(Tick(window), cases[i].calls) << urls[i];
    }
}

// The steps build on one another through the stored path. After "/a/song.mp3.wma" is reported,
// "/a/song.mp3" and the empty path both begin it and are not new, and they do not replace it.
// "/a/b.mp3x" is longer than the stored "/a/b.mp3", so it does not begin it and is reported. After
// a tick without an item, the same "/a/b.mp3x" is reported once more.
TEST_F(UiPlugin, ANewSongIsAPathThatDoesNotBeginTheOneReportedLast) {
    struct Step {
        std::optional<MediaItem> media;
        Calls calls;
    };
    const Step steps[] = {
        {Song("/a/song.mp3.wma"), {"SongChanged /a/song.mp3.wma|T|A", "SetPosition 0"}},
        {Song("/a/song.mp3"), {"SetPosition 0"}},
        {Song(""), {"SetPosition 0"}},
        {Song("/a/b.mp3"), {"SongChanged /a/b.mp3|T|A", "SetPosition 0"}},
        {Song("/a/b.mp3x"), {"SongChanged /a/b.mp3x|T|A", "SetPosition 0"}},
        // No item: the stored path is emptied and the position not passed on.
        {std::nullopt, {}},
        {Song("/a/b.mp3x"), {"SongChanged /a/b.mp3x|T|A", "SetPosition 0"}},
    };
    HWND window = Open();
    // Zero lies below 500 ms, so every tick in this test reaches the song check.
    core_.SetPosition(0.0);
    for (const Step& step : steps) {
        core_.SetMedia(step.media);
        EXPECT_EQ(Tick(window), step.calls) << (step.media ? step.media->url : "no item");
    }
}

// The title comes from the Title attribute even when that is empty or absent, and the item's name
// does not fill the gap. Attribute names match without regard to case, as "title" shows.
TEST_F(UiPlugin, TheSongIsReportedWithItsTitleAttributeAndAuthorCutAt255Bytes) {
    const std::string wide = "歌";  // three bytes
    std::string longTitle = "a";
    // 1 + 100 * 3 = 301 bytes, well above the limit of 255.
    for (int i = 0; i < 100; ++i) longTitle += wide;
    std::string cut = "a";
    for (int i = 0; i < 84; ++i) cut += wide;  // 253 bytes: one more would make 256
    struct Case {
        MediaItem media;
        std::string reported;
    };
    const Case cases[] = {
        {{"/s/1.mp3", "Name", {{"Title", ""}, {"Author", "Au"}}}, "/s/1.mp3||Au"},
        {{"/s/2.mp3", "Name", {{"Author", "Au"}}}, "/s/2.mp3||Au"},
        {{"/s/3.mp3", "Name", {{"title", "Small"}}}, "/s/3.mp3|Small|"},
        {{"/s/4.mp3", longTitle, {{"Title", longTitle}, {"Author", longTitle}}},
         "/s/4.mp3|" + cut + "|" + cut},
    };
    HWND window = Open();
    core_.SetPosition(0.1);
    for (const Case& c : cases) {
        core_.SetMedia(c.media);
        // 0.1 s is 100 ms: low enough for the song check, and the number passed on.
        EXPECT_EQ(Tick(window), (Calls{"SongChanged " + c.reported, "SetPosition 100"}));
    }
    // The path is cut as well, and the cut path still names the same song.
    const std::string longPath = "/" + longTitle;
    // The slash adds a byte: 2 + 84 * 3 = 254 bytes remain, and one more character would make 257.
    core_.SetMedia(Song(longPath));
    EXPECT_EQ(Tick(window), (Calls{"SongChanged /" + cut + "|T|A", "SetPosition 100"}));
    // The path is cut before it is compared, so it equals the stored one and no second report
    // follows.
    EXPECT_EQ(Tick(window), (Calls{"SetPosition 100"}));
}

// Follows one object through two windows: connecting the core, the first window with its real
// timer, Destroy, a second window, and disconnecting.
TEST_F(UiPlugin, TheWindowIsAHiddenChildWhoseTimerTicksAndEachCreateAttachesAFreshInterface) {
    Make();
    ASSERT_EQ(ui()->lpVtbl->SetCore(ui(), core_.core()), S_OK);
    EXPECT_EQ(core_.SinkCount(), 1u);
    // A second core replaces the first; the sink stays advised once.
    ASSERT_EQ(ui()->lpVtbl->SetCore(ui(), core_.core()), S_OK);
    EXPECT_EQ(core_.SinkCount(), 1u);
    // The event reaches a handler that does nothing, so the engine must hear nothing of it.
    core_.FireOpenStateChange(wmposMediaOpen);
    EXPECT_EQ(TakeCalls(), Calls{});

    HWND window = nullptr;
    ASSERT_EQ(ui()->lpVtbl->Create(ui(), player_, &window), S_OK);
    // One request for the interface, then Attach with the engine's module, no host window and 1
    // for its lyric window.
    EXPECT_EQ(TakeCalls(), (Calls{"Vev_erozu", "Attach module null 1"}));
    EXPECT_EQ(win::GetParent(window), player_);
    EXPECT_EQ(win::InternalGetWindowText(window), "wmp_velo Plugin");
    EXPECT_FALSE(win::IsWindowVisible(window));

    // The timer's ticks arrive through the queue.
    core_.SetPosition(2.0);
    Calls seen;
    // Limits the wait, so a timer that does not tick fails the test instead of hanging it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (seen.empty() && std::chrono::steady_clock::now() < deadline) {
        MSG msg{};
        while (win::PeekMessage(&msg, nullptr, 0, 0, win::PM_REMOVE)) win::DispatchMessage(&msg);
        seen = TakeCalls();
    }
    ASSERT_FALSE(seen.empty());
    // One look may collect several ticks, so the first call is checked. No item has been set, but
    // at 2000 ms none is asked for and the position still goes through.
    EXPECT_EQ(seen.front(), "SetPosition 2000");

    EXPECT_EQ(ui()->lpVtbl->Destroy(ui()), S_OK);
    EXPECT_FALSE(win::IsWindow(window));
    // The window's WM_DESTROY saves the settings first and releases the interface last.
    EXPECT_EQ(TakeCalls(), (Calls{"SaveSettings", "Release"}));
    EXPECT_EQ(ui()->lpVtbl->Destroy(ui()), E_UNEXPECTED);

    ASSERT_EQ(ui()->lpVtbl->Create(ui(), player_, &window), S_OK);
    // The first interface was released with the first window, so the second Create has to ask for
    // another.
    EXPECT_EQ(TakeCalls(), (Calls{"Vev_erozu", "Attach module null 1"}));
    EXPECT_EQ(Tick(window), Calls{"SetPosition 2000"});

    EXPECT_EQ(ui()->lpVtbl->SetCore(ui(), nullptr), S_OK);
    EXPECT_EQ(core_.SinkCount(), 0u);
}

// The order of the checks decides which code a caller gets, so calls are made both without and
// with a window.
TEST_F(UiPlugin, CallsWithoutAWindowOrWithNullArgumentsAnswerTheirCodes) {
    Make();
    MSG msg{};
    EXPECT_EQ(ui()->lpVtbl->Create(ui(), player_, nullptr), E_UNEXPECTED);
    EXPECT_EQ(ui()->lpVtbl->Destroy(ui()), E_UNEXPECTED);
    // Without a window this code is given even for a valid message.
    EXPECT_EQ(ui()->lpVtbl->TranslateAccelerator(ui(), &msg), E_UNEXPECTED);
    EXPECT_EQ(ui()->lpVtbl->SetProperty(ui(), u"DefaultWidth", nullptr), E_NOTIMPL);
    HWND window = nullptr;
    ASSERT_EQ(ui()->lpVtbl->Create(ui(), player_, &window), S_OK);
    EXPECT_EQ(ui()->lpVtbl->TranslateAccelerator(ui(), nullptr), E_POINTER);
    EXPECT_EQ(ui()->lpVtbl->TranslateAccelerator(ui(), &msg), S_OK);
    // A single request and Attach in the log: the Create with a null pointer failed before it
    // reached the engine.
    EXPECT_EQ(TakeCalls(), (Calls{"Vev_erozu", "Attach module null 1"}));

    // withValue tells whether a VARIANT is passed or null.
    struct Case {
        const WCHAR* name;
        bool withValue;
        HRESULT result;
    };
    const Case cases[] = {
        {u"defaultwidth", true, S_OK},
        {u"DEFAULTHEIGHT", true, S_OK},
        {u"DefaultWidth", false, E_POINTER},
        {u"DefaultDepth", true, E_NOTIMPL},
        {u"", true, E_NOTIMPL},
        {nullptr, true, E_NOTIMPL},
    };
    for (const Case& c : cases) {
        VARIANT value{};
        EXPECT_EQ(ui()->lpVtbl->GetProperty(ui(), c.name, c.withValue ? &value : nullptr),
                  c.result);
        if (c.result == S_OK) {
            EXPECT_EQ(value.vt, VT_I4);
            EXPECT_EQ(value.lVal, 100);
        } else {
            // The value began as zeros, which is VT_EMPTY, so this shows that a refused call did
            // not write to it.
            EXPECT_EQ(value.vt, VT_EMPTY);
        }
    }
}

// The engine library is there but hands out no interface. The window must work regardless, and
// neither the tick nor Destroy may try to call an engine.
TEST_F(UiPlugin, WithoutAnInterfaceTheWindowIsMadeAndTicksReportNothing) {
    // Set before Open, where Create asks for the interface.
    setenv("VELO_RECORDING_REFUSE", "1", 1);
    HWND window = Open();
    ASSERT_TRUE(win::IsWindow(window));
    core_.SetMedia(Song("/a/x.mp3"));
    core_.SetPosition(0.0);
    EXPECT_EQ(Tick(window), Calls{});
    EXPECT_EQ(ui()->lpVtbl->Destroy(ui()), S_OK);
    // With no interface held, there is nothing to save or release.
    EXPECT_EQ(TakeCalls(), Calls{});
}

TEST_F(UiPlugin, NoCoreOrNoControlsOpensOneDiagnosticBoxAndReportsNothing) {
    HWND window = Open();
    std::vector<win::MessageBoxRequest> boxes;
    // Stands in for the box on the screen and answers at once. It refers to boxes and window, so
    // it is taken away again before the test ends.
    win::SetMessageBoxPresenter([&](const win::MessageBoxRequest& box) {
        boxes.push_back(box);
        // The timer goes on while the box is open; its ticks open no further box.
        if (boxes.size() == 1) win::SendMessage(window, win::WM_TIMER, kTimerId, 0);
        return win::IDOK;
    });
    core_.SetMedia(Song("/a/x.mp3"));
    core_.SetPosition(0.0);
    struct Case {
        bool core;
        bool controls;
        std::string text;
    };
    const Case cases[] = {
        {false, true, " m_pPlugin->m_spCore == NULL "},
        {true, false, " pCtrl == NULL "},
    };
    for (const Case& c : cases) {
        // A null core gives the first text. With a core but no controls the tick gets one step
        // further and gives the second.
        ui()->lpVtbl->SetCore(ui(), c.core ? core_.core() : nullptr);
        core_.SetControlsAvailable(c.controls);
        // A box closed lets the next tick open one again.
        for (int tick = 0; tick < 2; ++tick) {
            boxes.clear();
            EXPECT_EQ(Tick(window), Calls{}) << c.text;
            // An ASSERT, because boxes[0] is read below.
            ASSERT_EQ(boxes.size(), 1u) << c.text;
            EXPECT_EQ(boxes[0].owner, nullptr);
            EXPECT_EQ(boxes[0].text, c.text);
            EXPECT_EQ(boxes[0].caption, "MSG NULL");
            EXPECT_EQ(boxes[0].style, win::MB_OK);
        }
    }
    core_.SetControlsAvailable(true);
    win::SetMessageBoxPresenter({});
    // The earlier ticks returned before the song check, so the item is still new and is reported
    // now.
    EXPECT_EQ(Tick(window), (Calls{"SongChanged /a/x.mp3|T|A", "SetPosition 0"}));
}

// Acts on the property page once its loop runs, through a thread timer of its own.
std::function<void(HWND)> gOnPage;
// A thread timer repeats until it is killed, so it is killed first and acts once. The dialog's own
// loop dispatches it, so gOnPage runs while DisplayPropertyPage is still waiting.
void VELO_STDCALL ActOnPage(HWND, UINT, UINT_PTR id, DWORD) {
    win::KillTimer(nullptr, id);
    gOnPage(win::FindWindow(nullptr, kPageCaption));
}

// The cases form a chain: shown is what the case before it left stored. The first OK stores 259 of
// the 300 characters, Cancel and closing keep them, an empty text on OK is stored as empty, and
// the last case finds it so.
TEST_F(UiPlugin, ThePropertyPageKeepsUpTo259CharactersOnOkAndNothingOnCancel) {
    Make();
    struct Case {
        std::string shown;
        std::string typed;
        int button;  // 0: the page is closed
    };
    const std::string long300(300, 'x');
    const Case cases[] = {
        {"wmp_velo Plugin", long300, win::IDOK},
        {long300.substr(0, 259), "changed", win::IDCANCEL},
        {long300.substr(0, 259), "closed", 0},
        {long300.substr(0, 259), "", win::IDOK},
        {"", "again", win::IDOK},
    };
    for (const Case& c : cases) {
        std::string shown;
        bool ownerEnabled = true;
        gOnPage = [&](HWND page) {
            // Leaves just this function, since an ASSERT returns from the lambda it stands in.
            ASSERT_NE(page, nullptr);
            // Larger than 300, so a text that was stored too long would be seen in full and not
            // cut by this read.
            char text[400] = {};
            win::GetDlgItemText(page, 1000, text, sizeof text);
            shown = text;
            // Read while the page is open, when the owner must be disabled.
            ownerEnabled = win::IsWindowEnabled(player_);
            win::SetDlgItemText(page, 1000, c.typed.c_str());
            if (c.button) {
                win::SendMessage(win::GetDlgItem(page, c.button), win::BM_CLICK, 0, 0);
            } else {
                win::SendMessage(page, win::WM_CLOSE, 0, 0);
            }
        };
        // Started before the page is shown, because the next call does not return until the page
        // is finished.
        ASSERT_NE(win::SetTimer(nullptr, 0, 10, ActOnPage), 0u);
        EXPECT_EQ(ui()->lpVtbl->DisplayPropertyPage(ui(), player_), S_OK);
        EXPECT_EQ(shown, c.shown) << c.typed;
        EXPECT_FALSE(ownerEnabled) << c.typed;
        EXPECT_TRUE(win::IsWindowEnabled(player_)) << c.typed;
        EXPECT_EQ(win::FindWindow(nullptr, kPageCaption), nullptr) << c.typed;
    }
}

TEST_F(UiPlugin, RegisteringTellsRunningPlayersAndTheLibraryCarriesItsTexts) {
    const UINT addRemove = win::RegisterWindowMessage("WMPlayer_PluginAddRemove");
    // Counts the broadcasts waiting for the player's window, which receives them as a top-level
    // window. Reading removes them, so the next count starts from zero.
    const auto told = [&] {
        int count = 0;
        MSG msg{};
        while (win::PeekMessage(&msg, player_, 0, 0, win::PM_REMOVE)) {
            if (msg.message == addRemove && msg.wParam == 0 && msg.lParam == 0) ++count;
        }
        return count;
    };
    // Registering and removing each post the message exactly once.
    for (const char* entry : {VELO_DLL_REGISTER_SERVER, VELO_DLL_UNREGISTER_SERVER}) {
        const com::EntryCall call = com::CallRegistrationEntry(PluginPath(), entry);
        EXPECT_EQ(call.outcome, com::EntryCall::Called);
        EXPECT_EQ(call.result, S_OK);
        EXPECT_EQ(told(), 1) << entry;
    }

    HMODULE module = win::LoadLibrary(PluginPath().c_str());
    ASSERT_NE(module, nullptr);
    char text[256];
    win::LoadString(module, 102, text, sizeof text);
    EXPECT_STREQ(text, "Velo 歌词插件窗口");
    win::LoadString(module, 103, text, sizeof text);
    EXPECT_STREQ(text, "Velo 歌词插件窗口\nBrenmoor 制作");
    // Gives back the reference taken above; otherwise the fixture would find the library still
    // loaded.
    win::FreeLibrary(module);
}

// velo-regsvr, as a person registers the plug-in.
TEST_F(UiPlugin, RegistrationReplacesItsTwoKeysWholeAndRemovalKeepsTheirParents) {
    // Without the closing bracket, so that the longer keys below can be built from it.
    const std::string uiPlugins =
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\MediaPlayer\\UIPlugins";
    // Another plug-in's key, which must come through both registering and removal unchanged.
    const std::string other = uiPlugins +
                              "\\{11111111-2222-3333-4444-555555555555}]\n"
                              "\"FriendlyName\"=\"other\"\n";
    const std::string parents =
        "VELO REGISTRY 1\n"
        "[HKEY_CLASSES_ROOT\\CLSID]\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE]\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft]\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\MediaPlayer]\n" +
        uiPlugins + "]\n";
    const std::string classKey =
        "[HKEY_CLASSES_ROOT\\CLSID\\{A922A9A0-0212-498A-9B4C-AAA00C1CBF1D}";
    const std::string pluginKey = uiPlugins + "\\{A922A9A0-0212-498A-9B4C-AAA00C1CBF1D}]\n";
    // Left over from an earlier registration: replaced, not merged.
    dir_.Write("settings/registry.txt", parents + other + classKey + "]\n" + classKey + "\\Old]\n" +
                                            pluginKey + "\"Stale\"=\"x\"\n");
    // Runs the tool as its own process on the same settings folder. The option is put before the
    // library, and -s keeps the output quiet.
    const auto regsvr = [&](const std::string& option) {
        return velotest::RunCommand("VELO_WINDIR='" + dir_.File("settings") +
                                    "' '" VELO_BIN_DIR "/velo-regsvr' -s " + option + " '" +
                                    PluginPath() + "'")
            .exitCode;
    };

    ASSERT_EQ(regsvr(""), 0);
    // "Old" and "Stale" are missing from this text: both keys were deleted with their contents
    // before the new values were written.
    const std::string registered =
        "VELO REGISTRY 1\n"
        "[HKEY_CLASSES_ROOT\\CLSID]\n" +
        classKey + "]\n@=\"Wmp_velo Class\"\n" + classKey + "\\InprocServer32]\n@=\"" +
        PluginPath() +
        "\"\n"
        "\"ThreadingModel\"=\"Apartment\"\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE]\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft]\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\MediaPlayer]\n" +
        uiPlugins + "]\n" + other + pluginKey +
        "\"FriendlyName\"=\"res://wmp_velo.dll/RT_STRING/#102\"\n"
        "\"Description\"=\"res://wmp_velo.dll/RT_STRING/#103\"\n"
        "\"Capabilities\"=dword:c0000002\n";
    EXPECT_EQ(Registry(), registered);

    ASSERT_EQ(regsvr("-u"), 0);
    // The class key and the plug-in's key are gone, while the parents and the other plug-in
    // remain.
    EXPECT_EQ(Registry(), parents + other);
    // Removing what is not there is no failure.
    ASSERT_EQ(regsvr("-u"), 0);
    EXPECT_EQ(Registry(), parents + other);
}

}  // namespace

// The plug-in as velo-wmp plays with it: registered with velo-regsvr, made through the
// registry and ticked by the player's scripted clock.
TEST_F(UiPlugin, VeloWmpAttachesTheEngineAndReportsTheSongAndItsPositions) {
    const std::string song = dir_.Write("plugin/song.mp3", std::string(300, 'a'));
    // Both commands share one settings folder and one log, so a call made to the engine while
    // registering would show up in the list at the end.
    const std::string env = "VELO_WINDIR='" + dir_.File("settings") + "' VELO_RECORDING_LOG='" +
                            dir_.File("calls.log") + "' ";
    const velotest::CommandResult reg =
        velotest::RunCommand(env + "'" VELO_BIN_DIR "/velo-regsvr' -s '" + PluginPath() + "'");
    ASSERT_EQ(reg.exitCode, 0);
    // Started in the song's folder with a relative name and without a display.
    const velotest::CommandResult run = velotest::RunCommand(
        "cd '" + dir_.File("plugin") + "' && env -u DISPLAY -u WAYLAND_DISPLAY " + env +
        "'" VELO_BIN_DIR "/velo-wmp' --title T --author A song.mp3 --at 0 --at 2000 2>&1");
    EXPECT_EQ(run.exitCode, 0) << run.out;
    // The song is reported by its full path. At 0 ms the song check runs and at 2000 ms it does
    // not, so there is one SongChanged; the last two calls come from the window being destroyed.
    EXPECT_EQ(TakeCalls(),
              (Calls{"Vev_erozu", "Attach module null 1", "SongChanged " + song + "|T|A",
                     "SetPosition 0", "SetPosition 2000", "SaveSettings", "Release"}));
}
