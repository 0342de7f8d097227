#include "engine/settings/settings.h"

#include <strings.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>

#include "engine/settings/settings_state_internal.h"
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
constexpr const char* kKeyXmlHost = "LRC_XML_HOST";
constexpr const char* kKeyXmlPort = "LRC_XML_PORT";
constexpr const char* kKeyQueryHost = "LRC_QUERY_HOST";
constexpr const char* kKeyQueryPort = "LRC_QUERY_PORT";
constexpr const char* kKeyRegCode = "LRC_REGCODE";
constexpr const char* kKeyLrclibUrl = "LRC_LRCLIB_URL";
constexpr const char* kKeySmooth = "GC_SMOOTH";
constexpr const char* kKeyTranslation = "GC_TRANSLATION";
// Host names and addresses are short; the limit only bounds what a file can make us hold.
constexpr size_t kAddressLimit = 1024;

constexpr const char* kDefaultFontFace = "华文中宋";
constexpr const char* kDefaultDownloadDir = "./";
constexpr const char* kFolderKind = "000";
constexpr size_t kKindLength = 3;
// The font face is read as at most 200 characters, then cut to its 32-byte field.
constexpr size_t kFontFaceReadLimit = 200;
constexpr size_t kFontFaceLimit = 31;
// Folders are read whole up to the longest path the system takes, so a save never cuts one.
constexpr size_t kPathLimit = PATH_MAX;
// At most this many search entries are read: the count comes from a file anyone may edit.
constexpr int kMaxSearchEntries = 4096;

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

// A port no connection can use falls back to the service's usual one.
int ReadPort(int value, int fallback) {
    return value >= 1 && value <= 65535 ? value : fallback;
}

PackListChanged gPackListChanged = nullptr;

void RestartPackIndex() {
    if (gPackListChanged) gPackListChanged();
}

// Set once the kept file below is gone: the library's unload saves after that.
bool gKeptFileGone = false;

// The settings file as the last load read it, so that a save which changes nothing
// needs no second read.
struct KeptFile {
    std::mutex mutex;
    std::string path;
    std::optional<win::ProfileFile> file;
    ~KeptFile() { gKeptFileGone = true; }
};

KeptFile& Kept() {
    static KeptFile kept;
    return kept;
}

}  // namespace

void LoadSettings() {
    // One read and one parse for every key.
    win::ProfileFile file = win::ProfileFile::Open(kSettingsFile);
    auto readInt = [&](const char* key, int fallback) {
        return static_cast<int>(file.GetInt(kSettingsSection, key, fallback));
    };
    SettingsState& s = settings::Writable();
    s.enabled = readInt(kKeyEnabled, s.enabled);
    s.autoDownload = readInt(kKeyAutoDownload, s.autoDownload);
    std::string face =
        file.Get(kSettingsSection, kKeyFontFace, kDefaultFontFace, kFontFaceReadLimit);
    s.fontFace = face.substr(0, win::Utf8PrefixLength(face, kFontFaceLimit));
    s.downloadDir = file.Get(kSettingsSection, kKeyDownloadDir, kDefaultDownloadDir, kPathLimit);
    const SettingsState defaults;
    s.xmlHost = Trim(file.Get(kSettingsSection, kKeyXmlHost, "", kAddressLimit));
    s.xmlPort = ReadPort(readInt(kKeyXmlPort, defaults.xmlPort), defaults.xmlPort);
    s.queryHost = Trim(file.Get(kSettingsSection, kKeyQueryHost, "", kAddressLimit));
    s.queryPort = ReadPort(readInt(kKeyQueryPort, defaults.queryPort), defaults.queryPort);
    s.regCode = Trim(file.Get(kSettingsSection, kKeyRegCode, "", kAddressLimit));
    s.lrclibUrl =
        Trim(file.Get(kSettingsSection, kKeyLrclibUrl, defaults.lrclibUrl.c_str(), kAddressLimit));
    s.smoothDisplay = readInt(kKeySmooth, defaults.smoothDisplay) != 0;
    s.showTranslation = readInt(kKeyTranslation, defaults.showTranslation) != 0;
    int count = std::clamp(readInt(kKeyPathCount, 0), 0, kMaxSearchEntries);
    s.searchList.clear();
    s.searchList.push_back(kFolderKind + s.downloadDir);
    for (int i = 1; i <= count; ++i) {
        std::string entry =
            Trim(file.Get(kSettingsSection, PathKey(i).c_str(), "", kKindLength + kPathLimit));
        if (entry.size() > kKindLength) s.searchList.push_back(entry);
    }
    if (gKeptFileGone) return;
    KeptFile& kept = Kept();
    std::lock_guard lock(kept.mutex);
    kept.path = win::ProfileFilePath(kSettingsFile);
    kept.file = std::move(file);
}

void SaveSettings() {
    // Every key in one rewrite, so that two hosts saving at once never mix their lists.
    std::optional<win::ProfileFile> opened;
    std::unique_lock<std::mutex> lock;
    win::ProfileFile* kept = nullptr;
    if (!gKeptFileGone) {
        KeptFile& k = Kept();
        lock = std::unique_lock(k.mutex);
        if (k.file && k.path == win::ProfileFilePath(kSettingsFile)) kept = &*k.file;
    }
    win::ProfileFile& file = kept ? *kept : opened.emplace(win::ProfileFile::Open(kSettingsFile));
    auto write = [&](const char* key, const std::string& value) {
        file.Set(kSettingsSection, key, value.c_str());
    };
    SettingsState& s = settings::Writable();
    write(kKeyEnabled, std::to_string(s.enabled));
    write(kKeyAutoDownload, std::to_string(s.autoDownload));
    write(kKeyFontFace, s.fontFace);
    if (s.downloadDir.size() < 2) s.downloadDir = kDefaultDownloadDir;
    write(kKeyDownloadDir, s.downloadDir);
    write(kKeyXmlHost, s.xmlHost);
    write(kKeyXmlPort, std::to_string(s.xmlPort));
    write(kKeyQueryHost, s.queryHost);
    write(kKeyQueryPort, std::to_string(s.queryPort));
    write(kKeyRegCode, s.regCode);
    write(kKeyLrclibUrl, s.lrclibUrl);
    // Files written before these keys existed get them only once they differ.
    const SettingsState defaults;
    auto writeOptional = [&](const char* key, int value, int fallback) {
        constexpr const char* kAbsent = "\x01";
        if (value != fallback || file.Get(kSettingsSection, key, kAbsent, 8) != kAbsent)
            write(key, std::to_string(value));
    };
    writeOptional(kKeySmooth, s.smoothDisplay, defaults.smoothDisplay);
    writeOptional(kKeyTranslation, s.showTranslation, defaults.showTranslation);
    const std::string downloadEntry = kFolderKind + s.downloadDir;
    int written = 0;
    for (const std::string& entry : s.searchList) {
        if (entry != downloadEntry) write(PathKey(++written).c_str(), entry);
    }
    // Keys numbered past the count stay from earlier saves; nothing reads them.
    write(kKeyPathCount, std::to_string(written));
    // A failed save keeps its changes; the next save sets every key anew from a fresh read.
    if (!file.Save() && kept) Kept().file.reset();
}

void SetPackListChangedHook(PackListChanged hook) {
    gPackListChanged = hook;
}

void SetAutoDownload(int on) {
    settings::Writable().autoDownload = on;
}

void SetSmoothDisplay(int on) {
    settings::Writable().smoothDisplay = on != 0;
}

void SetShowTranslation(int on) {
    settings::Writable().showTranslation = on != 0;
}

void SetLastBrowseDir(const std::string& folder) {
    settings::Writable().lastBrowseDir = folder;
}

void ChooseDownloadFolder(const std::string& folder) {
    settings::Writable().downloadDir = folder;
    AddLyricFolder(folder);
}

void AddLyricFolder(const std::string& folder) {
    settings::Writable().searchList.push_back(kFolderKind + folder);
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
    settings::Writable().searchList.push_back(entry);
    RestartPackIndex();
    return true;
}

bool DeleteSearchEntry(const std::string& entry) {
    auto& list = settings::Writable().searchList;
    auto it = std::find(list.begin(), list.end(), entry);
    if (it == list.end()) return false;
    list.erase(it);
    if (!entry.empty() && (entry[0] == 'z' || entry[0] == 'r')) RestartPackIndex();
    return true;
}

void ChooseFontFace(const std::string& face) {
    settings::Writable().fontFace = face;
}
