#include "engine/settings/settings.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/core/engine_state.h"
#include "engine/core/lyric_engine.h"
#include "platform/win/codepage.h"
#include "platform/win/message_box.h"
#include "platform/win/profile.h"

namespace {

// The keys of the settings section.
constexpr const char* kKeyEnabled = "BEN";
constexpr const char* kKeyAutoDownload = "AUTO_DOWN";
constexpr const char* kKeyFontFace = "GC_SHOWFONTFACE";
constexpr const char* kKeyDownloadDir = "DOWNLOAD_PATH";
constexpr const char* kKeyPathCount = "GC_PATH_NUM";
constexpr const char* kKeyPathFormat = "GC_PATH%d";

constexpr const char* kDefaultFontFace = "华文中宋";
constexpr const char* kDefaultDownloadDir = "./";
constexpr const char* kFolderKind = "000";
// Text values are read as at most 200 characters.
constexpr int kValueLimit = 201;
// fontFace is a 32-byte field.
constexpr size_t kFontFaceLimit = 31;

std::string ReadString(const char* key, const char* fallback) {
    char value[kValueLimit];
    win::GetPrivateProfileString(kSettingsSection, key, fallback, value, sizeof value,
                                 kSettingsFile);
    return value;
}

int ReadInt(const char* key, int fallback) {
    return static_cast<int>(
        win::GetPrivateProfileInt(kSettingsSection, key, fallback, kSettingsFile));
}

void Write(const char* key, const std::string& value) {
    win::WritePrivateProfileString(kSettingsSection, key, value.c_str(), kSettingsFile);
}

std::string PathKey(int i) {
    char key[32];
    snprintf(key, sizeof key, kKeyPathFormat, i);
    return key;
}

std::string Trim(const std::string& s) {
    const char* blanks = " \t\r\n\v\f";
    size_t first = s.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

bool EndsWithNoCase(const std::string& s, const char* tail) {
    size_t n = strlen(tail);
    return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, tail) == 0;
}

void RestartPackIndex() {
    if (CLyricEngine* e = State().engine.get()) e->ops->StartSearchThread(e);
}

}  // namespace

void LoadSettings() {
    EngineState& s = State();
    s.enabled = ReadInt(kKeyEnabled, s.enabled);
    s.autoDownload = ReadInt(kKeyAutoDownload, s.autoDownload);
    std::string face = ReadString(kKeyFontFace, kDefaultFontFace);
    s.fontFace = face.substr(0, win::Utf8PrefixLength(face, kFontFaceLimit));
    s.downloadDir = ReadString(kKeyDownloadDir, kDefaultDownloadDir);
    int count = ReadInt(kKeyPathCount, 0);
    s.searchList.clear();
    s.searchList.push_back(kFolderKind + s.downloadDir);
    // The count comes from a file anyone may edit; keys past what a list can hold are not read.
    count = std::clamp(count, 0, 4096);
    for (int i = 1; i <= count; ++i) {
        std::string entry = Trim(ReadString(PathKey(i).c_str(), ""));
        if (entry.size() > 3) s.searchList.push_back(entry);
    }
}

void SaveSettings() {
    EngineState& s = State();
    Write(kKeyEnabled, std::to_string(s.enabled));
    Write(kKeyAutoDownload, std::to_string(s.autoDownload));
    Write(kKeyFontFace, s.fontFace);
    if (s.downloadDir.size() < 2) s.downloadDir = kDefaultDownloadDir;
    Write(kKeyDownloadDir, s.downloadDir);
    const std::string downloadEntry = kFolderKind + s.downloadDir;
    int written = 0;
    for (const std::string& entry : s.searchList) {
        if (entry != downloadEntry) Write(PathKey(++written).c_str(), entry);
    }
    Write(kKeyPathCount, std::to_string(written));
}

void ChooseDownloadFolder(const std::string& folder) {
    State().downloadDir = folder;
    AddLyricFolder(folder);
}

void AddLyricFolder(const std::string& folder) {
    State().searchList.push_back(kFolderKind + folder);
}

bool AddLyricPack(HWND owner, const std::string& path) {
    std::string entry;
    if (EndsWithNoCase(path, "zip")) {
        entry = "z00" + path;
    } else if (EndsWithNoCase(path, "rar") || EndsWithNoCase(path, "exe")) {
        entry = "r00" + path;
    } else {
        win::MessageBox(owner, "请选择ZIP/RAR文件", "提示", win::MB_OK);
        return false;
    }
    State().searchList.push_back(entry);
    RestartPackIndex();
    return true;
}

bool DeleteSearchEntry(const std::string& entry) {
    auto& list = State().searchList;
    auto it = std::find(list.begin(), list.end(), entry);
    if (it == list.end()) return false;
    list.erase(it);
    if (!entry.empty() && (entry[0] == 'z' || entry[0] == 'r')) RestartPackIndex();
    return true;
}
