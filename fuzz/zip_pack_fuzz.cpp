// The ZIP pack reader over arbitrary bytes: listing, the index and reading entries.
#include "engine/packs/zip_pack.h"
#include "fuzz/pack_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsetup::QuietProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsetup::FuzzPack(data, size, 'z', "pack.zip", packs::ListZipPack, packs::ReadZipEntry);
    return 0;
}
