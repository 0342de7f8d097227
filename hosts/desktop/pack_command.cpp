// velo pack: the engine's pack index of the packs named, or the candidates a song
// change would take from them, so a user can check a pack before adding it.
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "hosts/common/engine_binding.h"
#include "hosts/common/output_routing.h"
#include "hosts/desktop/tool_commands.h"
#include "hosts/desktop/usage.h"
#include "velo/pack_report.h"

namespace {

struct PackArgs {
    std::vector<std::string> packs;
    std::string title;
    std::string artist;
    bool haveTitle = false;
    bool verbose = false;
};

bool Parse(const std::vector<std::string>& args, PackArgs& out, std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--title" || a == "--artist") {
            if (i + 1 == args.size()) {
                error = a + " needs a value";
                return false;
            }
            (a == "--title" ? out.title : out.artist) = args[++i];
            out.haveTitle |= a == "--title";
        } else if (a == "--verbose") {
            out.verbose = true;
        } else if (a.size() > 1 && a[0] == '-') {
            error = "unknown option " + a;
            return false;
        } else {
            out.packs.push_back(a);
        }
    }
    if (out.packs.empty()) error = "no pack given";
    if (!out.haveTitle && !out.artist.empty()) error = "--artist needs --title";
    return error.empty();
}

// The search-list entry of a pack: RAR by its ending (a self-extractor is one too),
// ZIP otherwise, which also lets a ZIP be named without its ".zip".
std::string SourceEntry(const std::string& path) {
    std::error_code ec;
    std::string full = std::filesystem::absolute(path, ec).string();
    if (ec) full = path;
    auto endsWith = [&](const char* tail) {
        size_t n = strlen(tail);
        return full.size() >= n && strcasecmp(full.c_str() + full.size() - n, tail) == 0;
    };
    return (endsWith("rar") || endsWith("exe") ? "r00" : "z00") + full;
}

void PrintPair(void* context, const char* source, const char* name) {
    auto* out = static_cast<FILE*>(context);
    // One lock a line: a pack prints a hundred thousand of them.
    flockfile(out);
    fputs_unlocked(source + 3, out);
    fputc_unlocked('\t', out);
    fputs_unlocked(name, out);
    fputc_unlocked('\n', out);
    funlockfile(out);
}

}  // namespace

int RunPack(const std::vector<std::string>& args) {
    PackArgs options;
    std::string error;
    if (!Parse(args, options, error)) return UsageError("pack", error);
    std::vector<std::string> sources;
    for (const std::string& p : options.packs) sources.push_back(SourceEntry(p));
    std::vector<const char*> sourcePointers;
    for (const std::string& s : sources) sourcePointers.push_back(s.c_str());

    OutputRouting routing(options.verbose);
    EngineBinding binding;
    if (!BindEngine(binding, reinterpret_cast<const void*>(&RunPack))) {
        fprintf(stderr, "velo: the engine library velocore0 could not be loaded\n");
        return 1;
    }
    VeloPackReport report{};
    report.sources = sourcePointers.data();
    report.sourceCount = static_cast<int>(sourcePointers.size());
    report.title = options.haveTitle ? options.title.c_str() : nullptr;
    report.artist = options.artist.c_str();
    report.onPair = PrintPair;
    report.context = stdout;
    int filled = binding.factory(VELO_REQUEST_PACK_REPORT, &report);
    UnbindEngine(binding);
    if (!filled) {
        fprintf(stderr, "velo: the engine gave no pack report\n");
        return 1;
    }
    printf("%d %s\n", report.count, options.haveTitle ? "candidates" : "lyric entries");
    return 0;
}
