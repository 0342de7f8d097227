// setupvelo's one dialog: the product's description, the choice of a Winamp folder and
// the install button; a window of the table, shown through whichever back end presents it.
#pragma once

#include <string>

#include "platform/win/types.h"
#include "velo/lyric_engine.h"

namespace setup {

enum SetupId : int {
    kIdInstall = 1,  // the dialog's OK command
    kIdCancel = 2,
    kIdChooseFolder = 1000,
    kIdWinampFolder = 1001,
    kIdSupportWinamp = 1002,
    kIdDescription = 1004,
    kIdSeparator = 1008,  // hidden; its top edge places the line
    kIdResult = 1009,
    kIdPicture = 1010,  // no id in the template; this one lets the picture be found
    kIdLine = 1011,     // the line across the dialog, a control of its own here
};

inline constexpr const char* kSetupClass = "VeloSetupDialog";

struct SetupStart {
    std::string packageFolder;      // what is installed from, the picture and icon among it
    VevErozuProc engine = nullptr;  // the engine's factory, asked for the version
    bool quitOnClose = true;        // closing ends the thread's message loop
};

// Makes the dialog, initialised and hidden; null when it can't be made. The effect
// plug-in it loads stays loaded until the window is destroyed.
HWND CreateSetupDialog(const SetupStart& start);

}  // namespace setup
