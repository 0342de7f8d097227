#include "engine/finder/local_search.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <memory>
#include <vector>

#include "engine/base/text_field.h"
#include "engine/lyric/lyric_files.h"
#include "engine/packs/pack_index.h"
#include "engine/settings/settings_state.h"

namespace {

constexpr const char* kFolderKind = "000";
constexpr std::string_view kTrailingBlanks = " \t\r\n";

std::string TrimEnd(std::string text) {
    size_t end = text.find_last_not_of(kTrailingBlanks);
    text.erase(end == std::string::npos ? 0 : end + 1);
    return text;
}

std::string RecordTitle(const TagRecord& record) {
    return TrimEnd(GetTagField(record, kTagTitle));
}

char Folded(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IsFolder(const std::string& folder, const dirent& entry) {
    if (entry.d_type == DT_DIR) return true;
    if (entry.d_type == DT_REG) return false;
    // Links and file systems that don't type their entries: ask where the name leads.
    struct stat st;
    std::string path = folder + "/" + entry.d_name;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Calls onName(name) for each entry that is not a folder, in the folder's order,
// until it returns false. One read of the folder, a stat only where its entry can't
// tell a file from a folder.
template <typename OnName>
void ForEachFile(const std::string& folder, OnName onName) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.empty() ? "." : folder.c_str()),
                                            closedir);
    if (!dir) return;
    while (const dirent* entry = readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == ".." || IsFolder(folder.empty() ? "." : folder, *entry)) {
            continue;
        }
        if (!onName(name)) return;
    }
}

std::string TitlePattern(const std::string& title) {
    return "*" + title + "*.lrc";
}

// The song's path with its extension replaced; a dot in a folder name is no extension.
std::string WithExtension(const std::string& path, const char* extension) {
    size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return path + "." + extension;
    }
    return path.substr(0, dot + 1) + extension;
}

// Named like the song and holding a timed line. The test parse uses a document of
// its own: the current one belongs to the song until a candidate is chosen.
bool HoldsTimedLine(const std::string& path) {
    ByteBuffer file;
    if (!ReadLyricFile(path, file)) return false;
    auto scratch = std::make_unique<LrcDocument>();
    return ParseLrc(*scratch, file.Data(), file.Size()) > 0;
}

}  // namespace

bool FileNameMatches(std::string_view name, std::string_view pattern) {
    size_t n = 0, p = 0;
    size_t starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || Folded(pattern[p]) == Folded(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            // Let the last star take one byte more and try the rest again.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

int FolderSearch(const std::string& folder, const TagRecord& record, CandidateList& candidates) {
    std::string title = RecordTitle(record);
    title = std::string(WithoutTrackNumber(title));
    if (title.empty()) return 0;
    const std::string pattern = TitlePattern(title);
    const bool hasSeparator = !folder.empty() && (folder.back() == '/' || folder.back() == '\\');
    const std::string prefix = hasSeparator ? folder : folder + "/";
    int found = 0;
    ForEachFile(folder, [&](std::string_view name) {
        if (!FileNameMatches(name, pattern)) return true;
        candidates.push_back(kFolderKind);
        candidates.push_back(prefix + std::string(name));
        return ++found < kMaxFolderMatches;
    });
    return found;
}

int LocalSearch(const std::string& songPath, const TagRecord& record, CandidateList& candidates) {
    const size_t before = candidates.size();
    const size_t slash = songPath.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : songPath.substr(0, slash + 1);
    const std::string title = RecordTitle(record);
    const std::string pattern = TitlePattern(title);

    // One read of the song's folder finds the same-name files, whatever their letter
    // case, and the title's matches.
    const std::string sameName[2] = {WithExtension(songPath, "LRC").substr(folder.size()),
                                     WithExtension(songPath, "TXT").substr(folder.size())};
    std::string sameNameFound[2];
    std::vector<std::string> titleMatches;
    ForEachFile(folder, [&](std::string_view name) {
        for (int i = 0; i < 2; ++i) {
            // The exact spelling wins over another letter case.
            if (name.size() == sameName[i].size() &&
                strncasecmp(name.data(), sameName[i].data(), name.size()) == 0 &&
                (sameNameFound[i].empty() || name == sameName[i])) {
                sameNameFound[i] = name;
            }
        }
        if (!title.empty() && titleMatches.size() < kMaxFolderMatches &&
            FileNameMatches(name, pattern)) {
            titleMatches.emplace_back(name);
        }
        return true;
    });
    for (const std::string& name : sameNameFound) {
        if (!name.empty() && HoldsTimedLine(folder + name)) {
            candidates.push_back(kFolderKind);
            candidates.push_back(folder + name);
        }
    }
    for (const std::string& name : titleMatches) {
        candidates.push_back(kFolderKind);
        candidates.push_back(folder + name);
    }
    for (const std::string& entry : settings::State().searchList) {
        if (entry.size() > 3 && (entry[0] == '0' || entry[0] == '1')) {
            FolderSearch(entry.substr(3), record, candidates);
        }
    }
    SearchPackIndex(record.data(), candidates);
    return static_cast<int>((candidates.size() - before) / 2);
}
