// The pack fuzz programs: the input is a pack's bytes in a file; the index is built
// over it as the engine builds it, then every entry the reader lists is read back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/byte_buffer.h"
#include "engine/packs/pack_index_internal.h"
#include "engine/packs/pack_support.h"
#include "fuzz/service_fuzz_setup.h"

namespace fuzzsetup {

// Entries read per input: enough to reach the later ones of a small pack, few enough
// that a pack of many entries, each read by a walk from the first, stays quick.
inline constexpr size_t kMaxEntriesRead = 16;

using EntryLister = bool (*)(const std::string&, const std::function<bool(std::string_view)>&);
using EntryReader = bool (*)(const std::string&, const std::string&, ByteBuffer&);

// kind is the search list's pack letter ('z' or 'r').
inline void FuzzPack(const uint8_t* data, size_t size, char kind, const char* fileName,
                     EntryLister list, EntryReader read) {
    const std::string path =
        WriteFile(fileName, std::string_view(reinterpret_cast<const char*>(data), size));
    packs::PackIndex index;
    packs::BuildPackIndex({std::string(1, kind) + "00" + path}, index);
    for (size_t k = 0; k < index.size(); ++k) {
        // The index keeps only whole lyric names of no folder.
        if (!packs::IsLyricEntry(index.Name(k)) || index.Name(k).size() > packs::kMaxEntryName)
            abort();
    }
    std::vector<std::string> names;
    list(path, [&](std::string_view name) {
        names.emplace_back(name);
        return names.size() < kMaxEntriesRead;
    });
    for (const std::string& name : names) {
        ByteBuffer out;
        read(path, name, out);
        if (static_cast<size_t>(out.Size()) > packs::kMaxEntryBytes) abort();
    }
}

}  // namespace fuzzsetup
