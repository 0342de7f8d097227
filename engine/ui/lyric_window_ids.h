// Control and command ids of the lyric window, shared by its buttons and menu items.
#pragma once

#include "velo/lyric_window.h"

enum LyricWindowId : int {
    kIdHelp = 1009,
    kIdHalfSecondEarlier = VELO_CMD_HALF_SECOND_EARLIER,  // "加半秒"
    kIdHalfSecondLater = VELO_CMD_HALF_SECOND_LATER,      // "减半秒"
    kIdChooseDownloadDir = 1013,
    kIdCollapse = VELO_CMD_COLLAPSE,
    kIdSearchList = 1015,
    kIdAddFolder = 1016,
    kIdAddPack = 1017,
    kIdDeleteEntry = 1018,
    kIdLyricView = VELO_ID_LYRIC_VIEW,
    kIdExpand = VELO_CMD_EXPAND,  // hidden marker below the lyric view; also the expand command
    kIdSmoothDisplay = 6000,
    kIdDownloadDirEdit = 6002,
    kIdAutoDownload = 6003,
    kIdStoreTiming = VELO_CMD_STORE_TIMING,  // "保存当前时间状态"
    kIdOverlay = VELO_CMD_OVERLAY,           // "桌面歌词", the desktop overlay
};

inline constexpr const char* kLyricWindowClass = VELO_LYRIC_WINDOW_CLASS;
inline constexpr const char* kLyricViewClass = VELO_LYRIC_VIEW_CLASS;
