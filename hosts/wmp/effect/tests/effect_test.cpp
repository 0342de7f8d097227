// The effect plug-in as the player drives it, in this process: a copy of veloVis0.so in
// a folder of its own (so each test loads a fresh library), the recording engine beside
// it writing down every call, and the simulated core as the player.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "hosts/wmp/effect/velo_vis0.h"
#include "hosts/wmp/player/simulated_core.h"
#include "platform/com/automation.h"
#include "platform/com/com_ptr.h"
#include "platform/qt/gdi_qt.h"
#include "platform/win/files.h"
#include "platform/win/message_box.h"
#include "platform/win/module.h"
#include "platform/win/window.h"
#include "testing/run_command.h"
#include "testing/call_log.h"
#include "testing/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The size of the window, the image and the drawn area. The "300x200" in Draw and the corner
// points in the mouse test are written out for these values.
constexpr int kWidth = 300;
constexpr int kHeight = 200;

// Packs a point as mouse messages carry it, y in the high word and x in the low, for coordinates
// from 0 to 65535.
LPARAM At(int x, int y) {
    return static_cast<LPARAM>((static_cast<uint32_t>(y) << 16) | static_cast<uint32_t>(x));
}

// Takes over the string: it is freed here, so a caller must not use the BSTR afterwards.
std::string Text(BSTR text) {
    std::string utf8 = com::Utf8FromBstr(text);
    com::SysFreeString(text);
    return utf8;
}

// Holds one loaded plug-in and one effect object per test. SetUp prepares the surroundings without
// loading anything, so a test can choose Load, with or without an engine, or Start, which also
// connects the core and the window.
class EffectPlugin : public ::testing::Test {
  protected:
    void SetUp() override {
        // Loading the plug-in changes the current folder of the whole process, so the old one is
        // kept for TearDown.
        home_ = win::CurrentDirectory();
        fs::create_directories(dir_.path() / "plugin");
        fs::copy_file(VELO_BIN_DIR "/veloVis0.so", plugin_);
        // Set before the engine is loaded, so that its calls are written to this test's own
        // folder.
        setenv("VELO_RECORDING_LOG", dir_.File("calls.log").c_str(), 1);
        // In place before Load, because the plug-in can show a box while it is being loaded.
        // Answering at once keeps the test from waiting for a person.
        win::SetMessageBoxPresenter([this](const win::MessageBoxRequest& box) {
            boxes_.push_back(box);
            return win::IDOK;
        });
        window_ = win::CreateWindow("Static", "player", 0, 0, 0, kWidth, kHeight, nullptr, nullptr,
                                    nullptr, nullptr);
        // A known background, so that a test can tell from a pixel that nothing was drawn.
        image_.fill(Qt::black);
        dc_.reset(win::CreateDCForImage(&image_));
        sim_.SetMedia(MediaItem{"/music/song.mp3", "Song", {{"Author", "Singer"}}});
    }
    void TearDown() override {
        // The object lets go of the simulated core first, and is itself released before the
        // library is freed, since its code lives there.
        if (effects_) effects_->lpVtbl->SetCore(effects_.get(), nullptr);
        effects_.Reset();
        if (library_) win::FreeLibrary(library_);
        win::DestroyWindow(window_);
        // The presenter captures this fixture, so it must not outlive it.
        win::SetMessageBoxPresenter({});
        win::SetCurrentDirectory(home_);
    }

    // The recording engine beside the plug-in, or none; then the plug-in loads and one
    // object of its class is made.
    void Load(bool engine = true) {
        // The copy comes before LoadLibrary because the plug-in looks for its engine while
        // loading, not when an object is made.
        if (engine) fs::copy_file(VELO_RECORDING_ENGINE, dir_.path() / "plugin/velocore0.so");
        library_ = win::LoadLibrary(plugin_.c_str());
        ASSERT_NE(library_, nullptr);
        auto getClassObject = reinterpret_cast<DllGetClassObjectProc>(
            win::GetProcAddress(library_, VELO_DLL_GET_CLASS_OBJECT));
        ASSERT_NE(getClassObject, nullptr);
        com::ComPtr<IClassFactory> factory;
        ASSERT_EQ(getClassObject(&CLSID_VeloVis0, &IID_IClassFactory, factory.OutVoid()), S_OK);
        ASSERT_EQ(factory->lpVtbl->CreateInstance(factory.get(), nullptr, &IID_IWMPEffects2,
                                                  effects_.OutVoid()),
                  S_OK);
    }
    // Load, then the player hands over its core and the window.
    void Start() {
        Load();
        ASSERT_EQ(effects_->lpVtbl->SetCore(effects_.get(), sim_.core()), S_OK);
        ASSERT_EQ(effects_->lpVtbl->Create(effects_.get(), window_), S_OK);
        // Empties the log of the lines Create wrote, so a test sees just the calls it causes
        // itself.
        Calls();
    }

    HRESULT Render() {
        RECT area{0, 0, kWidth, kHeight};
        return effects_->lpVtbl->Render(effects_.get(), nullptr, dc_.get(), &area);
    }
    HRESULT RenderAt(int ms) {
        // A quarter millisecond on, so the truncation to whole milliseconds is exact.
        sim_.SetPosition((ms + 0.25) / 1000.0);
        return Render();
    }
    std::vector<std::string> Calls() { return velotest::TakeLogLines(dir_.File("calls.log")); }
    // The log line expected of a draw at ms, which is the time after the key offset is added.
    static std::string Draw(int ms) {
        return "DrawLyric " + std::to_string(ms) + " window 300x200 dc";
    }

    // Declared ahead of plugin_, whose initial value is built from this folder.
    velotest::TempDir dir_;
    std::string plugin_ = dir_.File("plugin/veloVis0.so");
    std::string home_;
    HMODULE library_ = nullptr;
    com::ComPtr<IWMPEffects2> effects_;
    SimulatedCore sim_;
    HWND window_ = nullptr;
    // Declared ahead of dc_, so the device context is destroyed before the image it draws on.
    QImage image_{kWidth, kHeight, QImage::Format_RGB32};
    win::UniqueDC dc_;
    std::vector<win::MessageBoxRequest> boxes_;
};

// Path, title and author of the media item from SetUp, as the engine logs them.
const std::string kCheck = "SongChanged /music/song.mp3|Song|Singer";

TEST_F(EffectPlugin, TheEngineIsAskedForAtCreateWithItsWindowHiddenAndReleasedAtUnload) {
    Load();
    // Loading alone has moved the process into the plug-in's folder.
    EXPECT_EQ(win::CurrentDirectory() + "/", dir_.File("plugin/"));
    // The library is bound by now, but its factory has not been called.
    EXPECT_TRUE(Calls().empty());
    ASSERT_EQ(effects_->lpVtbl->Create(effects_.get(), window_), S_OK);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Vev_erozu", "Attach module window 0"}));
    // A second window finds the interface there; Destroy keeps it.
    ASSERT_EQ(effects_->lpVtbl->Destroy(effects_.get()), S_OK);
    ASSERT_EQ(effects_->lpVtbl->Create(effects_.get(), window_), S_OK);
    auto canUnload = reinterpret_cast<DllCanUnloadNowProc>(
        win::GetProcAddress(library_, VELO_DLL_CAN_UNLOAD_NOW));
    // The class factory was released at the end of Load, so the effect object is what still holds
    // the library.
    EXPECT_EQ(canUnload(), S_FALSE);
    effects_.Reset();
    EXPECT_EQ(canUnload(), S_OK);
    // Cleared in the same step, or TearDown would free the library a second time.
    win::FreeLibrary(std::exchange(library_, nullptr));
    // Freeing the library runs its unload step, which gives the engine back. A single line shows
    // that the second Create took no further interface.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Release"}));
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(EffectPlugin, RenderChecksTheSongOnlyInsideTheCheckWindowsAndDrawsEveryFrame) {
    Start();
    // The cases sit on the edges of the windows: 0 is not above zero, 3999 ends the opening
    // stretch, 8000 and 8999 bound the next second that checks, and 13500 falls in the one after
    // it.
    const struct {
        int ms;
        bool check;
    } cases[] = {{0, false},   {1, true},    {3999, true},  {4000, false},
                 {8000, true}, {8999, true}, {9000, false}, {13500, true}};
    for (const auto& c : cases) {
        EXPECT_EQ(RenderAt(c.ms), S_OK);
        std::vector<std::string> expected;
        // Order matters: the song is reported before the same frame is drawn.
        if (c.check) expected.push_back(kCheck);
        expected.push_back(Draw(c.ms));
        EXPECT_EQ(Calls(), expected) << c.ms;
    }
}

TEST_F(EffectPlugin, PlusAndMinusShiftTheDrawingTimeByHalfASecondAndCClearsIt) {
    Start();
    const struct {
        SHORT key;
        int drawnAt;
    } steps[] = {{'+', 4500}, {'+', 4000}, {'x', 4000}, {'c', 5000}, {'-', 5500}, {'C', 5500}};
    // The steps build on each other: two "+" make -1000, "x" changes nothing, "c" returns to zero
    // and "-" makes +500. The capital "C" is not a command, so 5500 stays.
    for (const auto& s : steps) {
        sim_.FireKeyPress(s.key);
        // Second 5 lies outside the check windows, which leaves the draw as the frame's one line.
        RenderAt(5000);
        EXPECT_EQ(Calls(), std::vector<std::string>{Draw(s.drawnAt)}) << char(s.key);
    }
}

TEST_F(EffectPlugin, OpenStatesMediaOpenAnd18CheckTheSong) {
    Start();
    for (LONG state : {wmposMediaOpen, LONG{18}, wmposMediaChanging, wmposPlaylistChanged}) {
        sim_.FireOpenStateChange(state);
        // 13 is wmposMediaOpen. The other two states pass without a call to the engine.
        EXPECT_EQ(Calls(), state == 13 || state == 18 ? std::vector<std::string>{kCheck}
                                                      : std::vector<std::string>{})
            << state;
    }
    // Without a media item nothing is reported.
    sim_.SetMedia(std::nullopt);
    // The same state that reported the song above, so the silence comes from the absent media
    // item.
    sim_.FireOpenStateChange(wmposMediaOpen);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(EffectPlugin, TextsFromThePlayerAreCutTo255BytesOnACharacterBoundary) {
    Start();
    // 85 three-byte characters are 255 bytes; one more would be cut whole.
    const std::string name = std::string("a") + [] {
        std::string s;
        for (int i = 0; i < 90; ++i) s += "歌";
        return s;
    }();
    std::string cut = "a";
    // The "a" puts the limit inside a character: 1 + 84 * 3 is 253 bytes, and one more would reach
    // 256, so the text ends two bytes short of 255.
    for (int i = 0; i < 84; ++i) cut += "歌";
    const std::string path(300, 'p');
    // The key is in lower case while the plug-in asks for "Author"; the simulated player finds it
    // all the same.
    sim_.SetMedia(MediaItem{path, name, {{"author", "A"}}});
    sim_.FireOpenStateChange(wmposMediaOpen);
    EXPECT_EQ(Calls(),
              std::vector<std::string>{"SongChanged " + path.substr(0, 255) + "|" + cut + "|A"});
}

TEST_F(EffectPlugin, WithoutControlsARenderShowsOneBoxAndDrawsNothing) {
    Start();
    sim_.SetControlsAvailable(false);
    // 2000 ms is inside a check window, yet the frame ends at the box, before the song is looked
    // at.
    EXPECT_EQ(RenderAt(2000), S_OK);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].owner, nullptr);
    EXPECT_EQ(boxes_[0].text, "Help me pCtrl == NULL ");
    EXPECT_EQ(boxes_[0].caption, "test");
    EXPECT_EQ(boxes_[0].style, win::MB_OK);
    // An open-state event checks nothing either.
    sim_.FireOpenStateChange(wmposMediaOpen);
    EXPECT_TRUE(Calls().empty());

    // While the box waits, the player's further frames return at once.
    win::SetMessageBoxPresenter([this](const win::MessageBoxRequest& box) {
        boxes_.push_back(box);
        // Drawn from within the box. If this frame were not turned away it would open another box,
        // whose presenter would render again, without end.
        Render();
        return win::IDOK;
    });
    RenderAt(2000);
    EXPECT_EQ(boxes_.size(), 2u);

    // Without a core: no box, nothing drawn.
    effects_->lpVtbl->SetCore(effects_.get(), nullptr);
    // The controls are still unavailable, so a frame that got past the null core would add a third
    // box.
    RenderAt(2000);
    EXPECT_EQ(boxes_.size(), 2u);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(EffectPlugin, MouseMessagesReachTheEngineByPlaceAndButton) {
    Start();
    // With a 40 by 20 corner in a 300 by 200 window, x must lie between 260 and 300 and y between
    // 180 and 200, the bounds themselves excluded; 261, 181 is the first point inside. The engine
    // sees code 1 for the corner click, 2 for the right button and 999 for other messages.
    const struct {
        UINT message;
        LPARAM at;
        HRESULT result;
        std::vector<std::string> calls;
    } cases[] = {
        {win::WM_LBUTTONUP, At(290, 190), S_OK, {"HandleMouse 1 window"}},
        {win::WM_LBUTTONUP, At(261, 181), S_OK, {"HandleMouse 1 window"}},
        {win::WM_LBUTTONUP, At(260, 190), S_FALSE, {}},
        {win::WM_LBUTTONUP, At(290, 180), S_FALSE, {}},
        {win::WM_LBUTTONUP, At(300, 190), S_FALSE, {}},
        {win::WM_LBUTTONUP, At(10, 10), S_FALSE, {}},
        {win::WM_RBUTTONUP, At(10, 10), S_OK, {"HandleMouse 2 window"}},
        {win::WM_MOUSEMOVE, At(290, 190), S_FALSE, {"HandleMouse 999 window"}},
        {win::WM_LBUTTONDOWN, At(290, 190), S_FALSE, {"HandleMouse 999 window"}},
    };
    for (const auto& c : cases) {
        // An arbitrary mark that shows the plug-in leaves the message result untouched, even when
        // it takes the message.
        LRESULT result = 77;
        EXPECT_EQ(effects_->lpVtbl->OnWindowMessage(effects_.get(), c.message, 0, c.at, &result),
                  c.result)
            << c.message << " " << c.at;
        EXPECT_EQ(result, 77);
        EXPECT_EQ(Calls(), c.calls) << c.message << " " << c.at;
    }
}

TEST_F(EffectPlugin, TitlesPresetsAndCapabilitiesAnswerWithTheirCodes) {
    Start();
    IWMPEffects2* e = effects_.get();
    BSTR text = nullptr;
    ASSERT_EQ(e->lpVtbl->GetTitle(e, &text), S_OK);
    EXPECT_EQ(Text(text), "recording");
    ASSERT_EQ(e->lpVtbl->GetPresetTitle(e, 0, &text), S_OK);
    EXPECT_EQ(Text(text), "recording v0");
    // Preset 0 is the one preset there is, so index 1 is refused.
    EXPECT_EQ(e->lpVtbl->GetPresetTitle(e, 1, &text), E_INVALIDARG);
    EXPECT_EQ(e->lpVtbl->GetTitle(e, nullptr), E_POINTER);
    EXPECT_EQ(e->lpVtbl->GetPresetTitle(e, 0, nullptr), E_POINTER);

    // Starts at a value neither getter answers, so the 0 and the 1 below must have been written by
    // the calls.
    LONG value = -1;
    EXPECT_EQ(e->lpVtbl->SetCurrentPreset(e, 2), E_INVALIDARG);
    EXPECT_EQ(e->lpVtbl->SetCurrentPreset(e, 0), S_OK);
    EXPECT_EQ(e->lpVtbl->GetCurrentPreset(e, &value), S_OK);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(e->lpVtbl->GetPresetCount(e, &value), S_OK);
    EXPECT_EQ(value, 1);
    DWORD capabilities = 0;
    EXPECT_EQ(e->lpVtbl->GetCapabilities(e, &capabilities), S_OK);
    EXPECT_EQ(capabilities, EFFECT_HASPROPERTYPAGE);
    EXPECT_EQ(e->lpVtbl->GetCapabilities(e, nullptr), E_POINTER);
    EXPECT_EQ(e->lpVtbl->GoFullscreen(e, TRUE), E_NOTIMPL);
    EXPECT_EQ(e->lpVtbl->RenderFullScreen(e, nullptr), E_NOTIMPL);
    EXPECT_EQ(e->lpVtbl->DisplayPropertyPage(e, window_), S_OK);
    // Two GetInfo lines for the two titles that were answered: the null pointers and the bad index
    // were refused without asking the engine. Configure comes from the property page.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"GetInfo", "GetInfo", "Configure"}));
}

TEST_F(EffectPlugin, RenderWindowedDrawsIntoThePlayerWindowOnceItHasOne) {
    Load();
    IWMPEffects2* e = effects_.get();
    ASSERT_EQ(e->lpVtbl->SetCore(e, sim_.core()), S_OK);
    // The core alone is not enough; the window arrives with Create.
    EXPECT_EQ(e->lpVtbl->RenderWindowed(e, nullptr, TRUE), E_UNEXPECTED);
    ASSERT_EQ(e->lpVtbl->Create(e, window_), S_OK);
    // A window with no surface has no device context.
    EXPECT_EQ(e->lpVtbl->RenderWindowed(e, nullptr, TRUE), E_FAIL);
    ASSERT_TRUE(win::AttachWindowSurface(window_));
    // Second 6 is outside the check windows, so a draw is the one call expected.
    sim_.SetPosition(6.0);
    // Drops what Create logged, as this test uses Load and not Start.
    Calls();
    EXPECT_EQ(e->lpVtbl->RenderWindowed(e, nullptr, TRUE), S_OK);
    EXPECT_EQ(Calls(), std::vector<std::string>{Draw(6000)});
    win::DetachWindowSurface(window_);
}

TEST_F(EffectPlugin, ForegroundColourReadsAsCapitalHexAndTakesOnlySevenCharacters) {
    Load();
    // A second interface of the same object. As a local it is released before TearDown frees the
    // library.
    auto colour = effects_.As<IVeloVis0>(IID_IVeloVis0);
    ASSERT_TRUE(colour);
    IVeloVis0* c = colour.get();
    BSTR text = nullptr;
    ASSERT_EQ(c->lpVtbl->get_foregroundColor(c, &text), S_OK);
    // The colour of a new object, before anything is set.
    EXPECT_EQ(Text(text), "#FF0000");
    // The rows run in order on one object: a refused text must leave the colour of the last
    // accepted row, here "#0A0B0C". The "x" row shows that the first character is not looked at.
    const struct {
        const char* text;
        HRESULT result;
        const char* after;
    } cases[] = {
        {"#00ff80", S_OK, "#00FF80"},          {"x0A0b0C", S_OK, "#0A0B0C"},
        {"00ff80", E_INVALIDARG, "#0A0B0C"},   {"#00ff8g", E_INVALIDARG, "#0A0B0C"},
        {"#00ff800", E_INVALIDARG, "#0A0B0C"}, {"", E_INVALIDARG, "#0A0B0C"},
    };
    for (const auto& k : cases) {
        com::Bstr value(k.text);
        EXPECT_EQ(c->lpVtbl->put_foregroundColor(c, value.get()), k.result) << k.text;
        ASSERT_EQ(c->lpVtbl->get_foregroundColor(c, &text), S_OK);
        EXPECT_EQ(Text(text), k.after) << k.text;
    }
    // A null pointer has its own code, apart from the E_INVALIDARG of a malformed text.
    EXPECT_EQ(c->lpVtbl->put_foregroundColor(c, nullptr), E_POINTER);
    EXPECT_EQ(c->lpVtbl->get_foregroundColor(c, nullptr), E_POINTER);
}

TEST_F(EffectPlugin, ForegroundColourIsFoundAndSetByNameThroughIDispatch) {
    Load();
    auto dispatch = effects_.As<IDispatch>(IID_IDispatch);
    ASSERT_TRUE(dispatch);
    IDispatch* d = dispatch.get();
    // In capitals, to show that the name is matched without regard to case.
    std::u16string name = u"FOREGROUNDCOLOR";
    OLECHAR* names[] = {name.data()};
    DISPID id = 0;
    ASSERT_EQ(d->lpVtbl->GetIDsOfNames(d, &IID_NULL, names, 1, 0, &id), S_OK);
    EXPECT_EQ(id, DISPID_VELOVIS0_FOREGROUNDCOLOR);
    std::u16string other = u"backgroundColor";
    names[0] = other.data();
    EXPECT_EQ(d->lpVtbl->GetIDsOfNames(d, &IID_NULL, names, 1, 0, &id), DISP_E_UNKNOWNNAME);

    VARIANT value;
    com::VariantInit(&value);
    value.vt = VT_BSTR;
    value.bstrVal = com::BstrFromUtf8("#00ff80");
    // Automation passes the new value of a property as an argument named DISPID_PROPERTYPUT.
    DISPID named = DISPID_PROPERTYPUT;
    // Holds a pointer to value, not a copy, so the change of type further down reaches the second
    // Invoke through the same put.
    DISPPARAMS put{&value, &named, 1, 1};
    EXPECT_EQ(d->lpVtbl->Invoke(d, DISPID_VELOVIS0_FOREGROUNDCOLOR, &IID_NULL, 0,
                                DISPATCH_PROPERTYPUT, &put, nullptr, nullptr, nullptr),
              S_OK);
    // Frees the string while the type still says VT_BSTR; once vt is changed, nothing would.
    com::VariantClear(&value);
    value.vt = VT_I4;
    value.lVal = 5;
    // Preset to a number that is no argument index here, so the 0 below proves the plug-in named
    // the argument at fault.
    UINT badArgument = 9;
    EXPECT_EQ(d->lpVtbl->Invoke(d, DISPID_VELOVIS0_FOREGROUNDCOLOR, &IID_NULL, 0,
                                DISPATCH_PROPERTYPUT, &put, nullptr, nullptr, &badArgument),
              DISP_E_TYPEMISMATCH);
    EXPECT_EQ(badArgument, 0u);

    VARIANT result;
    com::VariantInit(&result);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    // Both flags together, as callers send them that cannot tell a property read from a method
    // call.
    ASSERT_EQ(
        d->lpVtbl->Invoke(d, DISPID_VELOVIS0_FOREGROUNDCOLOR, &IID_NULL, 0,
                          DISPATCH_METHOD | DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr),
        S_OK);
    ASSERT_EQ(result.vt, VT_BSTR);
    // Still the colour of the first put: the one with the wrong type changed nothing.
    EXPECT_EQ(com::Utf8FromBstr(result.bstrVal), "#00FF80");
    com::VariantClear(&result);
    // The object has no member numbered 2.
    EXPECT_EQ(d->lpVtbl->Invoke(d, 2, &IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr,
                                nullptr),
              DISP_E_MEMBERNOTFOUND);
}

TEST_F(EffectPlugin, WithoutAnEngineTheLoadSaysSoAndTheTitlesComeFromTheStringTable) {
    // A library search ends in the folder of velowin.so, where the engine is built, so
    // this test runs again in a process that takes velowin.so from a folder of its own.
    if (!getenv("VELO_EFFECT_TEST_NO_ENGINE")) {
        fs::create_directories(dir_.path() / "lib");
        fs::copy_file(VELO_BIN_DIR "/velowin.so", dir_.path() / "lib/velowin.so");
        const velotest::CommandResult run = velotest::RunCommand(
            "VELO_EFFECT_TEST_NO_ENGINE=1 LD_LIBRARY_PATH='" + dir_.File("lib") + "' '" +
            fs::read_symlink("/proc/self/exe").string() +
            "' --gtest_filter='EffectPlugin.WithoutAnEngine*' 2>&1");
        EXPECT_EQ(run.exitCode, 0) << run.out;
        // The exit code is not enough: a filter that matches no test also ends with 0, so the
        // output must say that one test passed.
        EXPECT_NE(run.out.find("[  PASSED  ] 1 test"), std::string::npos) << run.out;
        return;
    }
    Load(/*engine=*/false);
    // Makes sure the copied velowin.so is in use; with the built one, the engine beside it could
    // be found and the test would prove nothing.
    ASSERT_NE(win::ModuleFileNameOf(reinterpret_cast<const void*>(&win::LoadLibrary)),
              VELO_BIN_DIR "/velowin.so");
    // The plug-in tries twice, before and after entering its folder, and reports once when both
    // have failed.
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].owner, nullptr);
    EXPECT_EQ(boxes_[0].text, "错误，无法载入 velocore0.dll !");
    EXPECT_EQ(boxes_[0].caption, "严重错误:");
    EXPECT_EQ(boxes_[0].style, win::MB_OK | win::MB_SYSTEMMODAL);

    IWMPEffects2* e = effects_.get();
    ASSERT_EQ(e->lpVtbl->SetCore(e, sim_.core()), S_OK);
    // Create succeeds even when there is no engine to attach.
    ASSERT_EQ(e->lpVtbl->Create(e, window_), S_OK);
    BSTR text = nullptr;
    // With no engine to ask, the name and the preset title are the plug-in's own texts 101 and
    // 102.
    ASSERT_EQ(e->lpVtbl->GetTitle(e, &text), S_OK);
    EXPECT_EQ(Text(text), "Velo 歌词 Vis0");
    ASSERT_EQ(e->lpVtbl->GetPresetTitle(e, 0, &text), S_OK);
    EXPECT_EQ(Text(text), "霁川歌词");

    // Success is returned although no page opens; the user learns of it from the box, which this
    // time belongs to the player's window.
    EXPECT_EQ(e->lpVtbl->DisplayPropertyPage(e, window_), S_OK);
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[1].owner, window_);
    EXPECT_EQ(boxes_[1].text, "无法启动插件 [velo 歌词] !");
    EXPECT_EQ(boxes_[1].caption, "信息提示");
    EXPECT_EQ(boxes_[1].style, win::MB_ICONINFORMATION | win::MB_OK);

    // Frames still play, and draw nothing.
    EXPECT_EQ(RenderAt(2000), S_OK);
    // The right button counts as taken even with no engine to receive it, and the result pointer
    // may be null.
    EXPECT_EQ(effects_->lpVtbl->OnWindowMessage(e, win::WM_RBUTTONUP, 0, At(5, 5), nullptr), S_OK);
    EXPECT_EQ(boxes_.size(), 2u);
    // The middle of the image still has the black from SetUp.
    EXPECT_EQ(image_.pixel(150, 100), qRgb(0, 0, 0));
}

}  // namespace
