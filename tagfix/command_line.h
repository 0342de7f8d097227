// tagmend's command line: the batch work of the dialog without a display, and the
// choice between that, the dialog and a picture of the dialog.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tagfix/tag_operations.h"

namespace tagfix {

enum class Mode { kDialog, kShow, kSet, kRename, kInfo, kSingers, kSnapshot, kHelp };

struct CommandLine {
    Mode mode = Mode::kDialog;
    std::vector<std::string> files;
    int record = 1;
    BatchEdit edit;
    std::string pattern;
    std::string infoFile;
    std::string snapshot;
    WriteOptions options;
};

// Exit codes: every file done, some failed, the command line or the display wrong.
enum : int { kExitDone = 0, kExitFailed = 1, kExitUsage = 2 };

std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args,
                                            std::string& error);

void PrintUsage();

// Runs --show, --set, --rename, --info or --singers; messages go to standard error.
int RunWithoutDialog(const CommandLine& line, const std::string& settingsFolder);

}  // namespace tagfix
