// tagmend's one dialog: a list of MP3 files, the record of the selected file in five
// boxes, batch edits, renaming by a pattern, info files and the singer list. A window
// of the table, shown through whichever back end presents it.
#pragma once

#include <functional>
#include <string>

#include "platform/win/types.h"

namespace tagfix {

enum TagFixerId : int {
    kIdExit = 2,  // the standard cancel command closes the program
    kIdTitle = 1001,
    kIdArtist = 1002,
    kIdAlbum = 1003,
    kIdYear = 1004,
    kIdComment = 1005,
    kIdBatchMode = 1014,
    kIdSingleMode = 1015,
    kIdUseTitle = 1016,  // 1016 to 1020 enable the edits 1001 to 1005
    kIdUseArtist = 1017,
    kIdUseAlbum = 1018,
    kIdUseYear = 1019,
    kIdUseComment = 1020,
    kIdSingerText = 1021,  // the singer box: its text, and 1022 its sorted list
    kIdSingerList = 1022,
    kIdFileList = 1023,
    kIdApply = 1026,
    kIdTitleFromName = 1027,
    kIdRename = 1030,
    kIdArtistInName = 1031,
    kIdAutoAddSinger = 1033,
    kIdClearReadOnly = 1035,
    kIdRecordUp = 1036,  // the record spin as two buttons
    kIdRecordDown = 1037,
    kIdRecordCount = 1038,
    kIdRecordNumber = 1039,
    kIdMapFile = 1040,
    kIdPattern = 1041,
    kIdOperationMenu = 1042,
    kIdOpen = 32771,
    kIdClose = 32772,
    kIdAddSinger = 32773,
    kIdCloseAll = 32775,
    kIdArtistFromTitle = 32776,
};

inline constexpr const char* kTagFixerClass = "VeloTagFixerDialog";

struct TagFixerStart {
    std::string song;            // the file to select; empty when started without one
    std::string programFolder;   // where the toolbar's icons are
    std::string settingsFolder;  // the program's own files, the singer list among them
    bool quitOnClose = true;     // closing ends the thread's message loop
};

// Makes the dialog, initialised and hidden; null when it can't be made. The singer
// list is the settings folder's when started without a song, else "Singer.lst" in the
// current folder; it is only read when started without a song.
// beforeInit, when given, sees the window with its controls before it is initialised.
HWND CreateTagFixerDialog(const TagFixerStart& start,
                          const std::function<void(HWND)>& beforeInit = {});

// The path of the singer list the dialog uses.
std::string SingerListPath(const TagFixerStart& start);

}  // namespace tagfix
