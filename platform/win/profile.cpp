#include "platform/win/profile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/win/codepage.h"

namespace win {

namespace {

// Larger files are not settings files; refusing them keeps a rewrite from losing data.
constexpr size_t kMaxProfileBytes = 16u << 20;

// Read-modify-write of one file must not interleave between threads of the process.
std::mutex& ProfileMutex() {
    static std::mutex mutex;
    return mutex;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    }
    return true;
}

enum class LineKind { Blank, Comment, Section, Key };

struct Line {
    std::string text;    // without its line ending
    std::string ending;  // "\n", "\r\n" or "" for a last line without one
};

struct ParsedLine {
    LineKind kind;
    std::string_view name;   // section or key name, trimmed
    std::string_view value;  // trimmed; only for a key line with "="
    bool hasValue;
};

ParsedLine Classify(std::string_view text) {
    std::string_view t = Trim(text);
    if (t.empty()) return {LineKind::Blank, {}, {}, false};
    if (t.front() == ';') return {LineKind::Comment, {}, {}, false};
    if (t.front() == '[') {
        std::string_view inner = t.substr(1);
        if (auto close = inner.find(']'); close != std::string_view::npos) {
            inner = inner.substr(0, close);
        }
        return {LineKind::Section, Trim(inner), {}, false};
    }
    auto eq = t.find('=');
    if (eq == std::string_view::npos) return {LineKind::Key, t, {}, false};
    return {LineKind::Key, Trim(t.substr(0, eq)), Trim(t.substr(eq + 1)), true};
}

struct Profile {
    std::vector<Line> lines;
    std::string newline = "\n";  // the ending the file already uses, for added lines
};

enum class LoadResult { Loaded, Missing, Failed };

LoadResult Load(const std::string& path, Profile& profile) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? LoadResult::Missing : LoadResult::Failed;
    std::string bytes;
    char chunk[65536];
    bool ok = true;
    for (;;) {
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        bytes.append(chunk, static_cast<size_t>(n));
        if (bytes.size() > kMaxProfileBytes) {
            ok = false;
            break;
        }
    }
    close(fd);
    if (!ok) return LoadResult::Failed;

    size_t pos = 0;
    bool endingKnown = false;
    while (pos < bytes.size()) {
        size_t nl = bytes.find('\n', pos);
        Line line;
        if (nl == std::string::npos) {
            line.text = bytes.substr(pos);
            pos = bytes.size();
        } else {
            size_t end = (nl > pos && bytes[nl - 1] == '\r') ? nl - 1 : nl;
            line.text = bytes.substr(pos, end - pos);
            line.ending = bytes.substr(end, nl + 1 - end);
            pos = nl + 1;
            if (!endingKnown) {
                profile.newline = line.ending;
                endingKnown = true;
            }
        }
        profile.lines.push_back(std::move(line));
    }
    return LoadResult::Loaded;
}

// Writes a sibling file and renames it over the target, so a crash never leaves
// half a settings file.
bool Save(const std::string& path, const Profile& profile) {
    std::string target = path;
    if (char* real = realpath(path.c_str(), nullptr)) {  // keep a symbolic link a link
        target = real;
        free(real);
    }
    auto cut = target.rfind('/');
    std::string folder = cut == std::string::npos ? "." : target.substr(0, cut + 1);
    std::string base = cut == std::string::npos ? target : target.substr(cut + 1);
    std::string temp = folder + (cut == std::string::npos ? "/." : ".") + base + ".XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) return false;
    struct stat st;
    fchmod(fd, stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644);

    std::string bytes;
    for (const Line& line : profile.lines) bytes += line.text + line.ending;
    bool ok = true;
    for (size_t done = 0; ok && done < bytes.size();) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            ok = false;
        else
            done += static_cast<size_t>(n);
    }
    if (close(fd) != 0) ok = false;
    if (ok && rename(temp.c_str(), target.c_str()) != 0) ok = false;
    if (!ok) unlink(temp.c_str());
    return ok;
}

// Holds an exclusive lock on a folder while this process rewrites a file in it:
// the file is shared by every host on the machine, and a rename-over of one
// process must not drop what another wrote meanwhile.
class FolderLock {
  public:
    explicit FolderLock(const std::string& folder)
        : fd_(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (fd_ >= 0) {
            while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~FolderLock() {
        if (fd_ >= 0) close(fd_);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

  private:
    int fd_;
};

std::string FolderOf(const std::string& path) {
    auto cut = path.rfind('/');
    if (cut == std::string::npos) return ".";
    return cut == 0 ? "/" : path.substr(0, cut);
}

bool MakeFolders(const std::string& folder) {
    if (folder.empty()) return false;
    for (size_t pos = 1; pos <= folder.size(); ++pos) {
        if (pos != folder.size() && folder[pos] != '/') continue;
        std::string prefix = folder.substr(0, pos);
        if (mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    struct stat st;
    return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string_view Unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

DWORD CopyOut(std::string_view text, char* out, DWORD size) {
    size_t n = Utf8PrefixLength(text, size - 1);
    memcpy(out, text.data(), n);
    out[n] = '\0';
    return static_cast<DWORD>(n);
}

// Names each followed by a zero byte and one more zero at the end, cut to fit.
DWORD CopyNameList(const std::vector<std::string_view>& names, char* out, DWORD size) {
    if (size == 1) {
        out[0] = '\0';
        return 0;
    }
    size_t room = size - 1;  // the final zero always fits
    char* p = out;
    for (std::string_view name : names) {
        if (name.size() + 1 >= room) {
            if (room > 0) {
                size_t n = Utf8PrefixLength(name, room - 1);
                memcpy(p, name.data(), n);
                memset(p + n, '\0', room - n);
            }
            out[size - 1] = '\0';
            return size - 2;
        }
        memcpy(p, name.data(), name.size());
        p[name.size()] = '\0';
        p += name.size() + 1;
        room -= name.size() + 1;
    }
    *p = '\0';
    return static_cast<DWORD>(p - out);
}

bool HasLineBreak(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
}

}  // namespace

std::string SettingsFolder() {
    if (const char* dir = getenv("VELO_WINDIR"); dir && *dir) return dir;
    // A relative XDG_CONFIG_HOME is invalid and must be ignored.
    if (const char* xdg = getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') {
        return std::string(xdg) + "/velo";
    }
    std::string home;
    if (const char* h = getenv("HOME"); h && *h) {
        home = h;
    } else {
        char buf[4096];
        passwd pw;
        passwd* found = nullptr;
        if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_dir) {
            home = found->pw_dir;
        }
    }
    if (home.empty()) return {};
    return home + "/.config/velo";
}

std::string ProfileFilePath(const char* fileName) {
    if (!fileName || !*fileName) return {};
    std::string name = fileName;
    if (name.find('/') != std::string::npos) return name;
    std::string folder = SettingsFolder();
    if (folder.empty()) return {};
    return folder + "/" + name;
}

DWORD GetPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                              char* out, DWORD size, const char* fileName) {
    if (!out || size == 0) return 0;
    Profile profile;
    std::string path = ProfileFilePath(fileName);
    {
        std::lock_guard lock(ProfileMutex());
        if (path.empty() || Load(path, profile) != LoadResult::Loaded) profile.lines.clear();
    }

    std::vector<std::string_view> names;
    if (!section) {
        for (const Line& line : profile.lines) {
            ParsedLine p = Classify(line.text);
            if (p.kind != LineKind::Section) continue;
            bool seen = false;
            for (auto n : names) seen = seen || SameName(n, p.name);
            if (!seen) names.push_back(p.name);
        }
        return CopyNameList(names, out, size);
    }

    std::string_view wantSection = Trim(section);
    bool inSection = false;
    std::string_view wantKey = key ? Trim(key) : std::string_view{};
    for (const Line& line : profile.lines) {
        ParsedLine p = Classify(line.text);
        if (p.kind == LineKind::Section) {
            inSection = SameName(p.name, wantSection);
            continue;
        }
        if (!inSection || p.kind != LineKind::Key) continue;
        if (!key) {
            names.push_back(p.name);
        } else if (SameName(p.name, wantKey)) {
            if (p.hasValue) return CopyOut(Unquote(p.value), out, size);
            break;
        }
    }
    if (!key) return CopyNameList(names, out, size);

    std::string_view fallback = defaultValue ? defaultValue : "";
    while (!fallback.empty() && fallback.back() == ' ') fallback.remove_suffix(1);
    return CopyOut(fallback, out, size);
}

UINT GetPrivateProfileInt(const char* section, const char* key, int defaultValue,
                          const char* fileName) {
    char buf[64];
    if (GetPrivateProfileString(section, key, "", buf, sizeof buf, fileName) == 0) {
        return static_cast<UINT>(defaultValue);
    }
    std::string_view v = Trim(buf);
    bool negative = false;
    if (!v.empty() && (v.front() == '-' || v.front() == '+')) {
        negative = v.front() == '-';
        v.remove_prefix(1);
    }
    unsigned base = 10;
    if (v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) {
        base = 16;
        v.remove_prefix(2);
    }
    UINT result = 0;
    for (char c : v) {
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (base == 16 && AsciiLower(c) >= 'a' && AsciiLower(c) <= 'f')
            digit = static_cast<unsigned>(AsciiLower(c) - 'a' + 10);
        else
            break;
        result = result * base + digit;
    }
    return negative ? 0u - result : result;
}

BOOL WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const char* fileName) {
    if (!section || !fileName || !*fileName) return FALSE;
    std::string_view wantSection = Trim(section);
    std::string_view wantKey = key ? Trim(key) : std::string_view{};
    // Names that would read back as something else are refused rather than written.
    if (HasLineBreak(wantSection) || wantSection.find(']') != std::string_view::npos) return FALSE;
    if (key &&
        (wantKey.empty() || HasLineBreak(wantKey) || wantKey.find('=') != std::string_view::npos ||
         wantKey.front() == '[' || wantKey.front() == ';')) {
        return FALSE;
    }
    std::string_view newValue = value ? value : "";
    newValue = newValue.substr(0, newValue.find_first_of("\r\n"));

    bool bare = std::string_view(fileName).find('/') == std::string_view::npos;
    std::string path = ProfileFilePath(fileName);
    if (path.empty()) return FALSE;

    std::lock_guard lock(ProfileMutex());
    FolderLock folderLock(FolderOf(path));
    Profile profile;
    LoadResult loaded = Load(path, profile);
    if (loaded == LoadResult::Failed) return FALSE;

    auto& lines = profile.lines;
    bool changed = false;
    if (!key || !value) {
        // Deleting: a null key removes every block of the section with its lines.
        bool inSection = false;
        for (size_t i = 0; i < lines.size();) {
            ParsedLine p = Classify(lines[i].text);
            if (p.kind == LineKind::Section) inSection = SameName(p.name, wantSection);
            bool drop =
                inSection && (!key || (p.kind == LineKind::Key && SameName(p.name, wantKey)));
            if (drop) {
                lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
                changed = true;
            } else {
                ++i;
            }
        }
        if (!changed) return TRUE;
    } else {
        std::string entry;
        bool inSection = false;
        size_t firstSectionEnd = SIZE_MAX;  // where a new key goes: after the section's last line
        bool replaced = false;
        for (size_t i = 0; i < lines.size() && !replaced; ++i) {
            ParsedLine p = Classify(lines[i].text);
            if (p.kind == LineKind::Section) {
                if (inSection && firstSectionEnd == SIZE_MAX) firstSectionEnd = i;
                inSection = SameName(p.name, wantSection);
                continue;
            }
            if (!inSection) continue;
            if (p.kind == LineKind::Key && SameName(p.name, wantKey)) {
                lines[i].text = std::string(p.name) + "=" + std::string(newValue);
                replaced = true;
            }
        }
        if (!replaced) {
            if (inSection && firstSectionEnd == SIZE_MAX) firstSectionEnd = lines.size();
            Line added{std::string(wantKey) + "=" + std::string(newValue), profile.newline};
            if (firstSectionEnd != SIZE_MAX) {
                size_t at =
                    firstSectionEnd;  // skip back over the blank lines before the next section
                while (at > 0 && Classify(lines[at - 1].text).kind == LineKind::Blank) --at;
                if (at == lines.size() && lines.back().ending.empty()) {
                    lines.back().ending = profile.newline;
                }
                lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(added));
            } else {
                if (!lines.empty() && lines.back().ending.empty()) {
                    lines.back().ending = profile.newline;
                }
                lines.push_back({"[" + std::string(wantSection) + "]", profile.newline});
                lines.push_back(std::move(added));
            }
        }
        changed = true;
    }

    if (loaded == LoadResult::Missing && bare && !MakeFolders(FolderOf(path))) return FALSE;
    return Save(path, profile) ? TRUE : FALSE;
}

}  // namespace win
