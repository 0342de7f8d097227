// The lyric list index read from any bytes, in memory and from a file.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/online/list_index.h"
#include "fuzz/reader_sandbox.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::Sandbox();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // libFuzzer's block is exactly size bytes, so a read past it is caught.
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> titles, paths;
    std::string base;
    const int n = ReadLyricListIndex(bytes, titles, paths, base);
    FUZZ_CHECK(n >= -1);
    FUZZ_CHECK(titles.size() == paths.size());
    FUZZ_CHECK(n == -1 ? titles.empty() : static_cast<size_t>(n) == titles.size());
    // Each path is a prefix, the title and a suffix.
    for (size_t i = 0; i < titles.size(); ++i) {
        FUZZ_CHECK(paths[i].find(titles[i]) != std::string::npos);
    }

    const std::string path = fuzzing::Sandbox().Write("0lrcstd.ls", std::string(bytes));
    std::vector<std::string> fileTitles, filePaths;
    std::string fileBase;
    const int fromFile = LoadLyricListIndex(path.c_str(), fileTitles, filePaths, fileBase);
    FUZZ_CHECK(fromFile == n);
    FUZZ_CHECK(fileTitles == titles && filePaths == paths);
    return 0;
}
