// setupvelo: installs the media player plug-ins from the folder it sits in, in its
// dialog or from the command line.
#include <QFont>
#include <QGuiApplication>
#include <QIcon>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "hosts/common/absolute_path.h"
#include "hosts/common/view_choice.h"
#include "platform/qt/window_backend_qt.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/module.h"
#include "platform/win/window.h"
#include "setup/installer.h"
#include "setup/setup_dialog.h"

namespace {

// kExitUsage also answers a dialog that has no display to appear on; kExitFailed covers, among
// others, a missing engine and an install that did not reach kInstalled.
enum : int { kExitDone = 0, kExitFailed = 1, kExitUsage = 2 };

constexpr const char* kUsage =
    "usage: setupvelo                              opens the installer's dialog\n"
    "       setupvelo --install [--winamp DIR]     installs without a display\n"
    "       setupvelo --version                    the version of the package's engine\n"
    "--install registers the media player effect plug-in of the package folder (the\n"
    "folder setupvelo is in); with --winamp it also copies the Winamp plug-in into\n"
    "DIR/Plugins (velo-winamp's own folder is the package folder). It prints the dialog's\n"
    "title, its result line and the state, and exits 0 only when installed.\n";
constexpr const char* kIconFile = "setupvelo_icon.png";
constexpr const char* kFontFace = "宋体";
constexpr int kFontPixels = 11;

enum class Mode { kDialog, kInstall, kVersion, kHelp };

struct CommandLine {
    Mode mode = Mode::kDialog;
    std::optional<std::string> winamp;
};

// Reads the arguments from left to right; nullopt means refused, with the reason in error. A mode
// can be set once: in "--install --version" the second finds mode no longer kDialog, falls through
// to the last branch and is refused as "unexpected --version". --help ends the reading at once, so
// what follows it isn't checked.
std::optional<CommandLine> Parse(const std::vector<std::string>& args, std::string& error) {
    CommandLine line;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--install" && line.mode == Mode::kDialog) {
            line.mode = Mode::kInstall;
        } else if (arg == "--version" && line.mode == Mode::kDialog) {
            line.mode = Mode::kVersion;
        } else if (arg == "--help" || arg == "-h") {
            line.mode = Mode::kHelp;
            return line;
        } else if (arg == "--winamp" && i + 1 < args.size() && !line.winamp) {
            // The next argument is taken as the folder whatever it looks like. A --winamp at the
            // very end, or a second one, matches no branch but the last.
            line.winamp = args[++i];
            if (!MakeAbsolutePath(*line.winamp, "Winamp folder's", error)) return std::nullopt;
        } else {
            error = "unexpected " + arg;
            return std::nullopt;
        }
    }
    // Checked after the loop so that the two options may come in either order.
    if (line.winamp && line.mode != Mode::kInstall) {
        error = "--winamp goes with --install";
        return std::nullopt;
    }
    return line;
}

// The link names the running binary itself, so starting setupvelo through a symlink still gives
// the folder the real file is in. When the link can't be read, the current folder stands in.
std::string ProgramFolder() {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : self.parent_path().string();
}

// The engine is bound by its name in the package folder before anything else, as a
// library linked at load time would be; it stays loaded until the program ends.
VevErozuProc BindEngine(const std::string& packageFolder) {
    const std::string name = packageFolder + "/velocore0.dll";
    HMODULE engine = win::LoadLibrary(name.c_str());
    // A library that won't load and one that lacks the factory end alike: null, with one message.
    // The handle isn't kept, as nothing unloads the engine and the factory must stay callable.
    auto factory =
        engine ? reinterpret_cast<VevErozuProc>(win::GetProcAddress(engine, VELO_FACTORY_NAME))
               : nullptr;
    if (!factory) {
        fprintf(stderr, "setupvelo: the engine %s is missing from %s\n",
                win::NativeLibraryName("velocore0.dll").c_str(), packageFolder.c_str());
    }
    return factory;
}

int RunInstall(const CommandLine& line, const std::string& package, VevErozuProc engine) {
    const std::string version = setup::EngineVersion(engine);
    setup::Installation installation(package, version);
    std::optional<setup::InstallOutcome> outcome = installation.Install(line.winamp);
    if (!outcome) {
        // As the dialog's box, on standard error; the dialog would stay as it was.
        win::MessageBox(nullptr, setup::kMissingSourceText, setup::kProgramName, win::MB_OK);
        // A fresh outcome has state kReady and no text, so the block reads as the untouched dialog
        // would and the exit code is kExitFailed.
        outcome.emplace();
        outcome->title = setup::OpeningTitle(version);
    }
    // Reported apart from the state: an install whose Winamp copy failed still ends in kInstalled
    // and exit code 0.
    if (!outcome->winampProblem.empty()) {
        fprintf(stderr, "setupvelo: the Winamp plug-in was not copied: %s\n",
                outcome->winampProblem.c_str());
    }
    // A batch run finds the script's work done when setupvelo returns.
    if (outcome->state == setup::InstallState::kInstalled) installation.RunFinishingScript(true);
    const std::string block = "@0\ncaption: " + outcome->title + "\ntext: " + outcome->text +
                              "\nstate: " + setup::StateName(outcome->state) + "\n--\n";
    // Flushed first, so that messages come ahead of the block when both streams go to one place.
    fflush(stderr);
    fwrite(block.data(), 1, block.size(), stdout);
    fflush(stdout);
    return outcome->state == setup::InstallState::kInstalled ? kExitDone : kExitFailed;
}

int RunDialog(const std::string& package, VevErozuProc engine) {
    if (!HasDisplay() && !getenv("QT_QPA_PLATFORM")) {
        fputs(
            "setupvelo: no display to show the dialog on; see setupvelo --help for "
            "--install\n",
            stderr);
        return kExitUsage;
    }
    setup::SetupStart start;
    start.packageFolder = package;
    start.engine = engine;
    HWND dialog = setup::CreateSetupDialog(start);
    if (!dialog || !win::PresentWithQt(dialog)) {
        fputs("setupvelo: the dialog can't be shown: no display\n", stderr);
        // Destroying the window also frees the SetupDialog behind it, which CreateSetupDialog
        // handed over to the window.
        if (dialog) win::DestroyWindow(dialog);
        return kExitUsage;
    }
    QGuiApplication::setWindowIcon(QIcon(QString::fromStdString(package + "/" + kIconFile)));
    // The description fills its box at this size, as it does in the dialog's own face;
    // where that face is missing, a close CJK face with tight lines stands in.
    QFont font;
    font.setFamilies({kFontFace, "WenQuanYi Zen Hei Sharp"});
    font.setPixelSize(kFontPixels);
    QGuiApplication::setFont(font);
    win::ShowWindow(dialog, win::SW_SHOW);
    // GetMessage gives 0 for the quit message, which the dialog posts from WM_DESTROY as
    // quitOnClose is left at true, and a negative value on error; either ends the loop. The exit
    // code is kExitDone whatever the dialog installed.
    MSG msg;
    while (win::GetMessage(&msg, nullptr, 0, 0) > 0) win::DispatchMessage(&msg);
    return kExitDone;
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    std::optional<CommandLine> line = Parse(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!line) {
        fprintf(stderr, "setupvelo: %s\n%s", error.c_str(), kUsage);
        return kExitUsage;
    }
    if (line->mode == Mode::kHelp) {
        fputs(kUsage, stdout);
        return kExitDone;
    }
    const std::string package = ProgramFolder();
    VevErozuProc engine = BindEngine(package);
    // Every mode but --help needs the engine, and this comes before the display check, so a
    // missing engine gives 1 rather than 2 even without a display.
    if (!engine) return kExitFailed;
    switch (line->mode) {
        case Mode::kInstall:
            return RunInstall(*line, package, engine);
        case Mode::kVersion: {
            const std::string version = setup::EngineVersion(engine);
            printf("%s\n", version.c_str());
            return version.empty() ? kExitFailed : kExitDone;
        }
        // Only kDialog gets here, as kHelp has already returned.
        default:
            return RunDialog(package, engine);
    }
}
