// The plug-in with the real engine beside it in bin/: a song with its lyric in a folder
// of its own, once reported, is drawn with the current line in red, in this process and
// in the simulated player after registration.
#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <string>

#include "hosts/wmp/effect/velo_vis0.h"
#include "hosts/wmp/player/simulated_core.h"
#include "platform/com/com_ptr.h"
#include "platform/qt/gdi_qt.h"
#include "platform/win/files.h"
#include "platform/win/module.h"
#include "platform/win/window.h"
#include "testing/run_command.h"
#include "testing/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Any shade of red with no green or blue counts, so the dimmed edge of a red letter on black, such
// as (128, 0, 0), is included. White (255, 255, 255), grey and the black background (0, 0, 0) are
// not.
int RedPixels(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qRed(p) > 0 && qGreen(p) == 0 && qBlue(p) == 0) ++n;
        }
    }
    return n;
}

TEST(EffectWithEngine, AFrameInsideALineDrawsThatLineInRed) {
    velotest::TempDir dir;
    // Kept so that the folder can be put back at the end and later tests in this process start
    // from the same one.
    const std::string home = win::CurrentDirectory();
    setenv("VELO_WINDIR", dir.File("settings").c_str(), 1);
    setenv("VELO_VIEW", "none", 1);
    const std::string examples = VELO_SOURCE_DIR "/examples/";
    const std::string song = dir.File("Morning Over the River.mp3");
    // The song and its lyric keep a common base name in the new folder, which holds no other song.
    fs::copy_file(examples + "Morning Over the River.mp3", song);
    fs::copy_file(examples + "Morning Over the River.lrc", dir.File("Morning Over the River.lrc"));

    SimulatedCore sim;
    sim.SetMedia(MediaItem{song, "Morning Over the River", {{"Author", "Velo Demo Band"}}});
    HWND window = win::CreateWindow("Static", "player", 0, 0, 0, 320, 160, nullptr, nullptr,
                                    nullptr, nullptr);
    HMODULE library = win::LoadLibrary(VELO_BIN_DIR "/veloVis0.so");
    ASSERT_NE(library, nullptr);
    {
        auto getClassObject = reinterpret_cast<DllGetClassObjectProc>(
            win::GetProcAddress(library, VELO_DLL_GET_CLASS_OBJECT));
        com::ComPtr<IClassFactory> factory;
        ASSERT_EQ(getClassObject(&CLSID_VeloVis0, &IID_IClassFactory, factory.OutVoid()), S_OK);
        com::ComPtr<IWMPEffects2> effects;
        ASSERT_EQ(factory->lpVtbl->CreateInstance(factory.get(), nullptr, &IID_IWMPEffects2,
                                                  effects.OutVoid()),
                  S_OK);
        IWMPEffects2* e = effects.get();
        // The core is set and the window given before the first frame is asked for.
        ASSERT_EQ(e->lpVtbl->SetCore(e, sim.core()), S_OK);
        ASSERT_EQ(e->lpVtbl->Create(e, window), S_OK);

        QImage image(320, 160, QImage::Format_RGB32);
        // The context draws straight into the image, so RedPixels can read the result without a
        // copy. It is declared after the image and thus destroyed before it.
        win::UniqueDC dc(win::CreateDCForImage(&image));
        RECT area{0, 0, 320, 160};
        // Each frame starts from black, so red left by an earlier one can't be counted again. The
        // position is in seconds, where the player's --at option takes milliseconds.
        const auto renderAt = [&](double seconds) {
            image.fill(Qt::black);
            sim.SetPosition(seconds);
            EXPECT_EQ(e->lpVtbl->Render(e, nullptr, dc.get(), &area), S_OK);
        };
        // At 0 ms the song is not checked yet: no lyric, no current line.
        renderAt(0.0);
        EXPECT_EQ(RedPixels(image), 0);
        // Its picture is not examined. The frame is there to give the plug-in a moment after 0 at
        // which it can check the song, because the frame at 5 s comes too late for that.
        renderAt(1.0);
        // 5 s lies outside the check windows, inside "Light on the water".
        renderAt(5.0);
        EXPECT_GT(RedPixels(image), 20);
        // Takes the core away from the effect while both still exist.
        e->lpVtbl->SetCore(e, nullptr);
    }
    // The block above has ended, so the effect and its factory were released while the library was
    // still loaded. Releasing them later would call through tables in unloaded code.
    win::FreeLibrary(library);
    win::DestroyWindow(window);
    win::SetCurrentDirectory(home);
}

// Registration and playing run as two processes that share nothing but the settings folder, so the
// player can find the effect only through what the first one wrote there.
TEST(EffectWithEngine, TheRegisteredEffectShowsTheLineInThePlayersVisualization) {
    velotest::TempDir dir;
    const std::string examples = VELO_SOURCE_DIR "/examples/";
    fs::copy_file(examples + "Morning Over the River.mp3", dir.File("song.mp3"));
    fs::copy_file(examples + "Morning Over the River.lrc", dir.File("song.lrc"));
    // The change of folder lets song.mp3 and frame.png be given as bare names, while the programs
    // are named by full path. The variables hold just for the program that follows them.
    const std::string env = "cd '" + dir.path().string() + "' && VELO_WINDIR='" +
                            dir.File("settings") + "' VELO_VIEW=none ";
    velotest::CommandResult run = velotest::RunCommand(
        env + "'" VELO_BIN_DIR "/velo-regsvr' -s --entry DllRegisterServer110 '" VELO_BIN_DIR
              "/veloVis0.so' 2>&1");
    ASSERT_EQ(run.exitCode, 0) << run.out;
    // A single --at step makes the run scripted: the clock is set to 2000 ms, one frame is
    // rendered onto black, and the snapshot option writes that frame before the program ends.
    run = velotest::RunCommand(env + "'" VELO_BIN_DIR
                                     "/velo-wmp' --effect VeloVis0 song.mp3 --at 2000 "
                                     "--snapshot frame.png 2>&1");
    ASSERT_EQ(run.exitCode, 0) << run.out;
    const QImage frame(QString::fromStdString(dir.File("frame.png")));
    // A missing or unreadable file gives a null image, which would count 0 red pixels. Checking it
    // first tells a lost snapshot from a frame without the line.
    ASSERT_FALSE(frame.isNull()) << run.out;
    // 2000 ms lies inside "Morning over the river".
    EXPECT_GT(RedPixels(frame), 20) << run.out;
}

}  // namespace
