#include "hosts/desktop/play_options.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/win/files.h"

namespace {

bool ParseInt(const std::string& text, int& out) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    long v = strtol(text.c_str(), &end, 10);
    if (*end != 0 || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
    out = static_cast<int>(v);
    return true;
}

}  // namespace

std::optional<PlayOptions> ParsePlayOptions(const std::vector<std::string>& args,
                                            std::string& error) {
    PlayOptions o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        int n = 0;
        if (a == "--verbose") {
            o.verbose = true;
        } else if (a == "--terminal") {
            o.terminal = true;
        } else if (a == "--snapshot") {
            if (!value(v)) return std::nullopt;
            if (o.steps.empty() || o.steps.back().kind != PlayStep::Position) {
                error = "--snapshot comes right after an --at";
                return std::nullopt;
            }
            o.steps.back().snapshot = v;
        } else if (a == "--title") {
            if (!value(o.title)) return std::nullopt;
        } else if (a == "--artist") {
            if (!value(o.artist)) return std::nullopt;
        } else if (a == "--length" || a == "--at" || a == "--command") {
            if (!value(v)) return std::nullopt;
            if (!ParseInt(v, n) || (a == "--length" && n <= 0)) {
                error = a + " needs a number, not \"" + v + "\"";
                return std::nullopt;
            }
            if (a == "--length") o.lengthMs = n;
            if (a == "--at") o.steps.push_back({PlayStep::Position, n, {}});
            if (a == "--command") o.steps.push_back({PlayStep::Command, n, {}});
        } else if (a == "--key") {
            if (!value(v)) return std::nullopt;
            if (v.size() != 1) {
                error = "--key takes one character, not \"" + v + "\"";
                return std::nullopt;
            }
            o.steps.push_back({PlayStep::Key, static_cast<unsigned char>(v[0]), {}});
        } else if (a.rfind("--", 0) == 0) {
            error = "unknown option " + a;
            return std::nullopt;
        } else {
            o.songs.push_back(a);
        }
    }
    if (o.songs.empty()) {
        error = "no song given";
        return std::nullopt;
    }
    return o;
}

bool PlayOptions::TakesSnapshots() const {
    for (const PlayStep& step : steps) {
        if (!step.snapshot.empty()) return true;
    }
    return false;
}

bool MakeSongPathsAbsolute(PlayOptions& options, std::string& error) {
    std::string folder;
    auto makeAbsolute = [&](std::string& path, const char* whose) {
        if (path.empty() || path[0] == '/') return true;
        if (folder.empty()) folder = win::CurrentDirectory();
        if (folder.empty()) {
            // Resolving against nothing would name a file under "/".
            int err = errno;
            error =
                std::string("the current folder can't be read (") +
                (err == ERANGE || err == ENAMETOOLONG ? "its path is too long" : strerror(err)) +
                "); give the " + whose + " full path";
            return false;
        }
        path = folder + "/" + path;
        return true;
    };
    for (std::string& song : options.songs) {
        if (!makeAbsolute(song, "song's")) return false;
    }
    for (PlayStep& step : options.steps) {
        if (!makeAbsolute(step.snapshot, "snapshot's")) return false;
    }
    return true;
}
