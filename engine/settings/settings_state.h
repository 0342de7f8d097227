// The settings as the settings subsystem holds them: other rooms read them here and
// change them only through the operations of settings.h.
#pragma once

#include <string>
#include <vector>

struct SettingsState {
    int enabled = 1;
    int autoDownload = 0;
    std::string fontFace = "华文中宋";
    std::string downloadDir = "./";
    // Entries "000"/"1.." + folder, "z00" + ZIP pack, "r00" + RAR pack; the first is
    // always "000" + downloadDir.
    std::vector<std::string> searchList;
    std::string lastBrowseDir;
    std::string helpUrl = "https://velo-lyrics.example/help";
    // The online sources; an empty host or address switches that source off.
    std::string xmlHost;
    int xmlPort = 1212;
    std::string queryHost;
    int queryPort = 80;
    // The registration code the XML service is sent.
    std::string regCode;
    std::string lrclibUrl = "https://lrclib.net";
    // Check box 6000: the current line fills as it is sung and the column glides.
    int smoothDisplay = 0;
    // A translation line (the second of two lines at one time) shown under its original.
    int showTranslation = 1;
};

namespace settings {

const SettingsState& State();
// Back to the defaults of a fresh process; tests start from them.
void ResetState();

}  // namespace settings
