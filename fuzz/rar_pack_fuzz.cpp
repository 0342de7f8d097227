// The RAR pack reader over arbitrary bytes: listing, the index and reading entries.
#include "engine/packs/rar_pack.h"
#include "fuzz/pack_fuzz.h"

namespace {

// The lister's count of entries as the shared driver takes it.
bool ListRar(const std::string& path, const std::function<bool(std::string_view)>& keep) {
    return packs::ListRarPack(path, keep) >= 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsetup::QuietProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsetup::FuzzPack(data, size, 'r', "pack.rar", ListRar, packs::ReadRarEntry);
    return 0;
}
