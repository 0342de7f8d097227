// ZIP packs through minizip, over a memory-mapped view of the file: listing a pack
// then costs one pass over its central directory instead of system calls per entry.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/base/byte_buffer.h"

namespace packs {

struct ZipCloser {
    void operator()(void* zip) const;
};
using ZipPack = std::unique_ptr<void, ZipCloser>;

// Opens path, or failing that path + ".zip"; null when neither opens.
ZipPack OpenZipPack(const std::string& path);

// Hands every entry name (UTF-8: names that are not are decoded from the legacy code
// page) to keep, in archive order; stops early when keep returns false. Writes the
// failure lines of a broken directory. False when the pack can't be opened.
bool ListZipPack(const std::string& path, const std::function<bool(std::string_view)>& keep);

// Reads the entry named name (ASCII case ignored) into out. False when the pack can't
// be opened; out is empty when the entry can't be read or is too large.
bool ReadZipEntry(const std::string& path, const std::string& name, ByteBuffer& out);

}  // namespace packs
