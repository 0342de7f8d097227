/* The engine's lyric window as tools and hosts find and drive it through the
   window table: its class, its lyric view's id and the commands it takes. */
#ifndef VELO_LYRIC_WINDOW_H
#define VELO_LYRIC_WINDOW_H

#define VELO_LYRIC_WINDOW_CLASS "VeloLyricWindow"
#define VELO_LYRIC_VIEW_CLASS "VeloLyricView"
/* The desktop overlay's bar, a top-level window owned by the lyric window. */
#define VELO_OVERLAY_CLASS "VeloOverlay"

/* Child id of the lyric view, whose window text is what the view shows. */
#define VELO_ID_LYRIC_VIEW 1019

/* Questions the lyric view answers (SendMessage to the view, wParam and lParam 0),
   so that a presentation need not read the view text back: the index of the line it
   shows as current, -1 while it shows none; and the number of lines of the lyric it
   shows them from, 0 while no lyric is loaded. The values are WM_USER + 1 and + 2. */
#define VELO_VM_GETCURRENTLINE 0x0401
#define VELO_VM_GETLINECOUNT 0x0402

/* Commands (WM_COMMAND ids). */
#define VELO_CMD_HALF_SECOND_EARLIER 1011
#define VELO_CMD_HALF_SECOND_LATER 1012
#define VELO_CMD_COLLAPSE 1014
#define VELO_CMD_EXPAND 1022
#define VELO_CMD_STORE_TIMING 32787
/* Shows the desktop overlay when hidden, hides it when shown (the menu's "桌面歌词"). */
#define VELO_CMD_OVERLAY 32788

#endif
