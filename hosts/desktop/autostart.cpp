/*
 * Builds the text of a desktop entry and writes it to, or removes it from, the autostart folder.
 * SetAutostart takes its path from AutostartEntryPath and, when switching on, creates the folder
 * before handing AutostartEntry's text to win::ReplaceFile.
 */
#include "hosts/desktop/autostart.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/win/files.h"

namespace {

// Exec values are quoted as the desktop entry format asks, so a path with blanks
// or quotes stays one argument.
std::string QuotedExec(const std::string& path) {
    std::string out = "\"";
    for (char c : path) {
        // These four characters keep a special meaning inside double quotes, so /opt/a$b is
        // written as "/opt/a\$b".
        if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

}  // namespace

std::string AutostartEntryPath() {
    // AppFolder names Velo's own folder below the configuration folder.
    const std::string velo = win::AppFolder("XDG_CONFIG_HOME", ".config");
    if (velo.empty()) return {};
    // The autostart folder is a sibling of Velo's own, so the last part is dropped first.
    return std::filesystem::path(velo).parent_path().string() + "/autostart/velo.desktop";
}

std::string AutostartEntry(const std::string& programPath) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Velo lyrics\n"
           "Comment=Shows the lyric of the song your player plays\n"
           "Exec=" +
           QuotedExec(programPath) +
           " follow\n"
           "Icon=velo\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

bool SetAutostart(bool on, const std::string& programPath, std::string& why) {
    const std::string path = AutostartEntryPath();
    if (path.empty()) {
        why = "no home folder";
        return false;
    }
    if (!on) {
        if (std::remove(path.c_str()) == 0 || errno == ENOENT) return true;
        why = strerror(errno);
        return false;
    }
    std::error_code ec;
    // A folder that already exists leaves ec clear, so switching on again goes straight to
    // replacing the entry.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    if (ec) {
        why = ec.message();
        return false;
    }
    return win::ReplaceFile(path, AutostartEntry(programPath), why);
}
