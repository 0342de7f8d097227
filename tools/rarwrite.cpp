// velo-rarwrite: writes a RAR archive with the "store" method, for test fixtures.
//   velo-rarwrite [--rar5] [--gbk] [--volume-data N] [--comment TEXT] [--encrypted]
//                 OUT.rar NAME[=FILE]...
// NAME is the stored name; its bytes come from FILE, or from the file NAME itself.
// A NAME ending in "/" is a folder entry. --gbk stores names in the legacy code page
// (RAR 4 only); --volume-data splits the data over volumes NAME.partN.rar.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/win/codepage.h"
#include "tools/rar_writer.h"

namespace {

int Usage() {
    fprintf(stderr,
            "usage: velo-rarwrite [--rar5] [--gbk] [--volume-data N] [--comment TEXT] "
            "[--encrypted] OUT.rar NAME[=FILE]...\n");
    return 2;
}

bool ReadWhole(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
    rarwrite::Options options;
    bool gbk = false;
    bool encrypted = false;
    int i = 1;
    for (; i < argc && strncmp(argv[i], "--", 2) == 0; ++i) {
        std::string opt = argv[i];
        bool hasValue = i + 1 < argc;
        if (opt == "--rar5") {
            options.version = 5;
        } else if (opt == "--gbk") {
            gbk = true;
        } else if (opt == "--encrypted") {
            encrypted = true;
        } else if (opt == "--volume-data" && hasValue) {
            options.volumeData = strtoul(argv[++i], nullptr, 10);
        } else if (opt == "--comment" && hasValue) {
            options.comment = argv[++i];
        } else {
            return Usage();
        }
    }
    if (argc - i < 2) return Usage();
    const std::string out = argv[i++];
    std::vector<rarwrite::Entry> entries;
    for (; i < argc; ++i) {
        std::string arg = argv[i];
        size_t eq = arg.find('=');
        rarwrite::Entry e;
        e.name = arg.substr(0, eq);
        e.encrypted = encrypted;
        if (!e.name.empty() && e.name.back() == '/') {
            e.name.pop_back();
            e.directory = true;
        } else if (!ReadWhole(eq == std::string::npos ? arg : arg.substr(eq + 1), e.data)) {
            fprintf(stderr, "velo-rarwrite: cannot read %s\n", arg.c_str());
            return 1;
        }
        if (gbk) {
            auto legacy = win::Utf8ToLegacy(e.name);
            if (!legacy) {
                fprintf(stderr, "velo-rarwrite: %s has no legacy encoding\n", e.name.c_str());
                return 1;
            }
            e.name = *legacy;
        }
        entries.push_back(std::move(e));
    }
    std::vector<std::string> written = rarwrite::Write(out, entries, options);
    if (written.empty()) {
        fprintf(stderr, "velo-rarwrite: cannot write %s\n", out.c_str());
        return 1;
    }
    for (const std::string& name : written) printf("%s\n", name.c_str());
    return 0;
}
