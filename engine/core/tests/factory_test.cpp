// The engine library loaded by name, as a host loads it.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "engine/core/engine_state.h"
#include "engine/core/lyric_engine.h"
#include "platform/win/files.h"
#include "platform/win/module.h"
#include "testing/temp_dir.h"
#include "velo/lyric_engine.h"

// Defined in the C host. It returns -100 to -102 when a step before the position report fails,
// otherwise the result of SetPosition.
extern "C" int CHostRun(VevErozuProc factory, int positionMs);
// The factory of the engine linked into this test, whose operations a test may swap.
extern "C" int VELO_STDCALL Vev_erozu(const char* request, void* out);

namespace {

// Loads the engine by its DLL name and looks up the exported factory, so these tests reach the
// engine only as a host can.
class EngineLibrary : public ::testing::Test {
  protected:
    void SetUp() override {
        // Set before the load, so that the library sees the temporary folder from its first
        // moment.
        setenv("VELO_WINDIR", settings_.path().c_str(), 1);
        // The name loaded next carries no folder, so the build folder is made current first.
        ASSERT_TRUE(win::SetCurrentDirectory(VELO_BIN_DIR));
        module_ = win::LoadLibrary("velocore0.dll");
        ASSERT_NE(module_, nullptr);
        factory_ = reinterpret_cast<VevErozuProc>(win::GetProcAddress(module_, VELO_FACTORY_NAME));
        ASSERT_NE(factory_, nullptr);
    }
    void TearDown() override {
        // TearDown also runs after a failed ASSERT in SetUp, when there may be no module to free.
        if (module_) win::FreeLibrary(module_);
    }
    // Each interface handed out here must be released by the test itself; TearDown frees only the
    // library.
    ILyricEngine* Request() {
        ILyricEngine* e = nullptr;
        EXPECT_EQ(factory_(VELO_REQUEST_ENGINE, &e), 1);
        EXPECT_NE(e, nullptr);
        return e;
    }

    velotest::TempDir settings_;
    HMODULE module_ = nullptr;
    VevErozuProc factory_ = nullptr;
};

TEST_F(EngineLibrary, IsTheSharedObjectInTheBuildFolder) {
    // The factory's address identifies the module that contains it, which shows that the .dll name
    // was resolved to the .so file.
    EXPECT_EQ(win::ModuleFileNameOf(reinterpret_cast<const void*>(factory_)),
              std::string(VELO_BIN_DIR) + "/velocore0.so");
}

// Needs a process that has not loaded the engine yet: the re-executed death test.
TEST(EngineLibraryLoad, MakesTheEngineFolderCurrent) {
    // A plain fork would inherit a library that an earlier test had loaded; this style starts the
    // test binary anew.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            win::SetCurrentDirectory("/");
            HMODULE m = win::LoadLibrary(VELO_BIN_DIR "/velocore0.dll");
            exit(m && win::CurrentDirectory() == VELO_BIN_DIR ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(EngineLibrary, VersionBlockHasThreeBoundedFieldsWithoutAnEngine) {
    char block[VELO_VERSION_BLOCK_SIZE];
    // The filler is not zero, so a field left unwritten or unterminated shows up in the
    // comparisons.
    memset(block, 'Z', sizeof block);
    EXPECT_EQ(factory_(VELO_REQUEST_VERSION, block), 1);
    EXPECT_STREQ(block + VELO_VERSION_NAME_OFFSET, "Velo 霁川歌词");
    EXPECT_STREQ(block + VELO_VERSION_VERSION_OFFSET, "v1.07a");
    // Read by width and not up to a terminator: the text must fill exactly
    // VELO_VERSION_DESCRIPTION_WIDTH bytes.
    EXPECT_EQ(std::string(block + VELO_VERSION_DESCRIPTION_OFFSET, VELO_VERSION_DESCRIPTION_WIDTH),
              "mp3/wma/asf 智能歌词同步显示插件 \nBrenmoor 制作");
    EXPECT_EQ(factory_(VELO_REQUEST_VERSION, nullptr), 0);
}

TEST_F(EngineLibrary, RequestNamesAreCaseSensitive) {
    // A recognisable value that is never dereferenced; the last check uses it to prove that no
    // refused request wrote to out.
    ILyricEngine* sentinel = reinterpret_cast<ILyricEngine*>(0x1234);
    ILyricEngine* out = sentinel;
    EXPECT_EQ(factory_("VELO_MP3LRC", &out), 0);
    EXPECT_EQ(factory_("velo_mp3lrc version", &out), 0);
    EXPECT_EQ(factory_("", &out), 0);
    EXPECT_EQ(factory_(nullptr, &out), 0);
    EXPECT_EQ(factory_(VELO_REQUEST_ENGINE, nullptr), 0);
    EXPECT_EQ(out, sentinel);
}

TEST_F(EngineLibrary, GetInfoCopiesBoundedTextsAndAcceptsNulls) {
    ILyricEngine* e = Request();
    EXPECT_EQ(e->lpVtbl->GetInfo(e, nullptr, nullptr, nullptr), 1);
    // GetInfo is told no sizes, so the buffers must have room for the longest text it may write.
    char name[100], version[20], description[255];
    EXPECT_EQ(e->lpVtbl->GetInfo(e, name, version, description), 1);
    EXPECT_STREQ(name, "Velo 霁川歌词");
    EXPECT_STREQ(version, "v1.07a");
    EXPECT_STREQ(description, "mp3/wma/asf 智能歌词同步显示插件 \nBrenmoor 制作");
    e->lpVtbl->Release(e);
}

TEST_F(EngineLibrary, EngineLivesUntilTheLastInterfaceIsReleased) {
    ILyricEngine* a = Request();
    ILyricEngine* b = Request();
    EXPECT_NE(a, b);
    a->lpVtbl->Release(a);
    // Interface a made the first request and is already gone, so these calls show that b keeps the
    // engine alive by itself. Success values differ by slot: 0 from SetPosition, 1 from Attach.
    EXPECT_EQ(b->lpVtbl->SetPosition(b, 1000), 0);
    EXPECT_EQ(b->lpVtbl->Attach(b, module_, nullptr, 0), 1);
    EXPECT_EQ(b->lpVtbl->HandleMouse(b, VELO_MOUSE_OTHER, nullptr), 0);
    b->lpVtbl->Release(b);

    // A later request makes a fresh engine.
    ILyricEngine* c = Request();
    EXPECT_EQ(c->lpVtbl->SaveSettings(c), 0);
    EXPECT_EQ(c->lpVtbl->SongChanged(c, "/x.mp3", "t", "a"), 1);
    c->lpVtbl->Release(c);
}

TEST_F(EngineLibrary, HostWrittenInCWorksAgainstTheTable) {
    // Zero means that every step of the C host passed and that SetPosition itself returned 0.
    EXPECT_EQ(CHostRun(factory_, 500), 0);
}

// The three replacements throw bad_alloc, another standard exception and a plain int; a handler
// for std::exception alone would let the int through.
int VELO_STDCALL RunsOutOfMemory(CLyricEngine*, const char*, const char*, const char*) {
    throw std::bad_alloc();
}
int VELO_STDCALL FailsOnPosition(CLyricEngine*, int) {
    throw std::runtime_error("position");
}
int VELO_STDCALL ThrowsAnything(CLyricEngine*) {
    throw 42;
}

TEST(EngineEntries, AnExceptionInsideASlotStopsThereAsItsFailureValue) {
    velotest::TempDir settings;
    setenv("VELO_WINDIR", settings.path().c_str(), 1);
    ILyricEngine* e = nullptr;
    // The linked-in factory is used because State() must name the same engine whose table is
    // swapped below.
    ASSERT_EQ(Vev_erozu(VELO_REQUEST_ENGINE, &e), 1);
    CLyricEngine* engine = State().engine.get();
    const CLyricEngineOps* real = engine->ops;
    // Only a copy is altered, so the slots not replaced keep working and the real table can be put
    // back.
    CLyricEngineOps failing = *real;
    failing.OnSongChanged = RunsOutOfMemory;
    failing.OnPosition = FailsOnPosition;
    failing.OnConfigure = ThrowsAnything;
    engine->ops = &failing;
    EXPECT_EQ(e->lpVtbl->SongChanged(e, "/x.mp3", "t", "a"), -1);
    EXPECT_EQ(e->lpVtbl->SetPosition(e, 1000), -1);
    EXPECT_EQ(e->lpVtbl->Configure(e), -1);
    EXPECT_EQ(e->lpVtbl->HandleMouse(e, VELO_MOUSE_CONFIGURE, nullptr), 0);
    // Must come before the end of the test: failing is a local, and the engine would be left
    // pointing at a dead table.
    engine->ops = real;
    EXPECT_EQ(e->lpVtbl->SetPosition(e, 1000), 0);  // the engine goes on
    e->lpVtbl->Release(e);
}

}  // namespace
