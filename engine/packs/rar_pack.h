// RAR packs through the UnRAR-shaped calls of platform/unrar.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/base/byte_buffer.h"
#include "platform/win/types.h"

namespace packs {

// Hands the name of every entry that carries the archive attribute to keep, in
// archive order, writing the archive report and failure lines; stops early when keep
// returns false. Returns the entries handed over, -1 when the pack can't be opened.
int ListRarPack(const std::string& path, const std::function<bool(std::string_view)>& keep);

// Reads the entry named name (case ignored) into out by testing it. False when the
// pack can't be opened; out is empty when the entry can't be read or is too large.
bool ReadRarEntry(const std::string& path, const std::string& name, ByteBuffer& out);

// What the reader tells the archive library's events: volumes and passwords are asked
// at the terminal (given up without one), tested bytes go to the buffer of userData.
int WINAPI RarCallback(UINT event, LPARAM userData, LPARAM p1, LPARAM p2);

}  // namespace packs
