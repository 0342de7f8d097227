// tagmend: corrects the ID3v1 records of MP3 files, in its dialog or from the command
// line.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "hosts/common/view_choice.h"
#include "platform/qt/window_backend_qt.h"
#include "platform/win/list_view.h"
#include "platform/win/message_queue.h"
#include "platform/win/profile.h"
#include "platform/win/window.h"
#include "tagfix/command_line.h"
#include "tagfix/tag_fixer_dialog.h"

namespace {

std::string ProgramFolder() {
    std::error_code ec;
    // The link points to the running executable, so the icons beside it are found whatever the
    // current directory is. If it can't be read, the current directory stands in.
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : self.parent_path().string();
}

std::string TextOf(HWND dialog, int id) {
    // Text longer than 511 bytes is cut to fit the buffer with its terminator.
    char text[512] = {};
    win::GetDlgItemText(dialog, id, text, sizeof text);
    return text;
}

// Lets the back end catch up with the window table before the picture is taken.
void Settle() {
    MSG msg;
    // Twenty rounds of emptying the queue and sleeping 10 ms give the back end at least about 0.2
    // seconds. PeekMessage does not wait, so an empty queue can't hang the loop.
    for (int round = 0; round < 20; ++round) {
        while (win::PeekMessage(&msg, nullptr, 0, 0, win::PM_REMOVE)) win::DispatchMessage(&msg);
        usleep(10000);
    }
}

// What the dialog shows, as one block on standard output in the form of velo play's.
int TakeSnapshot(HWND dialog, const std::string& png) {
    Settle();
    if (!win::SaveWindowPicture(dialog, png.c_str())) {
        fprintf(stderr, "tagmend: the picture of the dialog could not be written to %s\n",
                png.c_str());
        return tagfix::kExitFailed;
    }
    const auto files =
        win::SendDlgItemMessage(dialog, tagfix::kIdFileList, win::LVM_GETITEMCOUNT, 0, 0);
    char caption[64] = {};
    win::GetWindowText(dialog, caption, sizeof caption);
    const std::string block = "@0\ncaption: " + std::string(caption) +
                              "\ntitle: " + TextOf(dialog, tagfix::kIdTitle) +
                              "\nartist: " + TextOf(dialog, tagfix::kIdArtist) +
                              "\nalbum: " + TextOf(dialog, tagfix::kIdAlbum) +
                              "\nyear: " + TextOf(dialog, tagfix::kIdYear) +
                              "\ncomment: " + TextOf(dialog, tagfix::kIdComment) +
                              "\nrecord: " + TextOf(dialog, tagfix::kIdRecordNumber) + " of " +
                              TextOf(dialog, tagfix::kIdRecordCount) +
                              "\nfiles: " + std::to_string(files) + "\nsnapshot: " + png + "\n--\n";
    // Flushing standard error first keeps earlier messages ahead of the block when both streams go
    // to one place.
    fflush(stderr);
    fwrite(block.data(), 1, block.size(), stdout);
    fflush(stdout);
    return tagfix::kExitDone;
}

int RunDialog(const tagfix::CommandLine& line) {
    const bool snapshot = line.mode == tagfix::Mode::kSnapshot;
    // A picture is drawn off screen, with a display or without one.
    if (snapshot) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (!snapshot && !HasDisplay() && !getenv("QT_QPA_PLATFORM")) {
        fputs(
            "tagmend: no display to show the dialog on; see tagmend --help for the "
            "command-line mode\n",
            stderr);
        return tagfix::kExitUsage;
    }
    tagfix::TagFixerStart start;
    start.programFolder = ProgramFolder();
    start.settingsFolder = win::SettingsFolder();
    if (!line.files.empty()) {
        std::error_code ec;
        // An absolute path keeps naming the same file after the dialog's RunInfoFile changes the
        // current directory. If it can't be formed, song stays empty and the dialog opens without
        // a file.
        start.song = std::filesystem::absolute(line.files.front(), ec).string();
    }
    // The dialog's first messages (a song that is no MP3, say) need the back end.
    bool presented = false;
    // The callback runs inside this call, after the controls exist and before WM_INITDIALOG, so
    // presented is settled on return. It stays false when no window could be made.
    HWND dialog = tagfix::CreateTagFixerDialog(
        start, [&](HWND window) { presented = win::PresentWithQt(window); });
    if (!dialog || !presented) {
        fputs("tagmend: the dialog can't be shown: no display\n", stderr);
        // A window that was created but not presented still owns its dialog object; destroying it
        // frees both.
        if (dialog) win::DestroyWindow(dialog);
        return tagfix::kExitUsage;
    }
    win::ShowWindow(dialog, win::SW_SHOW);
    if (snapshot) {
        const int exit = TakeSnapshot(dialog, line.snapshot);
        // No message loop runs for a snapshot. The presentation ends while its window still
        // exists, and only then is the window destroyed.
        win::EndQtPresentation(dialog);
        win::DestroyWindow(dialog);
        return exit;
    }
    // Runs until WM_QUIT, for which GetMessage returns 0; the dialog posts it from WM_DESTROY when
    // quitOnClose is set. The test > 0 also leaves the loop on the error value -1.
    MSG msg;
    while (win::GetMessage(&msg, nullptr, 0, 0) > 0) win::DispatchMessage(&msg);
    return tagfix::kExitDone;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    std::optional<tagfix::CommandLine> line = tagfix::ParseCommandLine(args, error);
    // A bad command line ends here, before a window is made or a song file is touched.
    if (!line) {
        fprintf(stderr, "tagmend: %s (tagmend --help)\n", error.c_str());
        return tagfix::kExitUsage;
    }
    switch (line->mode) {
        case tagfix::Mode::kHelp:
            tagfix::PrintUsage();
            return tagfix::kExitDone;
        case tagfix::Mode::kDialog:
        case tagfix::Mode::kSnapshot:
            return RunDialog(*line);
        default:
            return tagfix::RunWithoutDialog(*line, win::SettingsFolder());
    }
}
