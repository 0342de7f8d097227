// The engine's settings: one section of the shared settings file, read when a host
// attaches and written on request, when the lyric window closes and when the engine dies.
#pragma once

#include <string>

#include "platform/win/types.h"

inline constexpr const char* kSettingsFile = "winamp.ini";
inline constexpr const char* kSettingsSection = "Velo 歌词同步显示";

void LoadSettings();
void SaveSettings();

// The lyric's face from the next repaint on; saved with the other settings.
void ChooseFontFace(const std::string& face);

// Called when a pack joins or leaves the search list, so that whoever keeps the pack
// index (the roof, until the packs arrive) rebuilds it; null calls nothing.
using PackListChanged = void (*)();
void SetPackListChangedHook(PackListChanged hook);

// The settings panel's operations; each changes the settings in memory at once.
// A newly chosen download folder; the old one's entry stays as an ordinary folder.
void ChooseDownloadFolder(const std::string& folder);
void AddLyricFolder(const std::string& folder);
// A ZIP, RAR or self-extracting RAR (.exe) pack; anything else is refused with a
// message box owned by owner. Returns whether it was added.
bool AddLyricPack(HWND owner, const std::string& path);
// Removes the first entry equal to entry; false when there is none.
bool DeleteSearchEntry(const std::string& entry);
// The panel's "download automatically" box.
void SetAutoDownload(int on);
// Check box 6000, the smooth display.
void SetSmoothDisplay(int on);
// Whether translation lines are shown under their originals.
void SetShowTranslation(int on);
// Where the folder browser opens next time; not stored in the file.
void SetLastBrowseDir(const std::string& folder);
