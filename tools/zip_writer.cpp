/*
 * Builds an archive in one call, taking entries in list order through open, write and close until
 * one fails.
 */
#include "tools/zip_writer.h"

#include <minizip/zip.h>
#include <zlib.h>

namespace zipwrite {

bool Write(const std::string& path, const std::vector<Entry>& entries) {
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip) return false;
    bool ok = true;
    for (const Entry& e : entries) {
        zip_fileinfo info{};
        const char* password = e.password.empty() ? nullptr : e.password.c_str();
        // With a password, minizip puts part of this CRC in the encryption header, so it must be
        // known before the data is written.
        uLong crc = crc32(0, reinterpret_cast<const Bytef*>(e.data.data()),
                          static_cast<uInt>(e.data.size()));
        int method = e.deflate ? Z_DEFLATED : 0;
        int large = e.data.size() >= 0xFFFFFFFFu ? 1 : 0;
        // Negative window bits give raw deflate without a zlib header, as ZIP requires.
        ok = zipOpenNewFileInZip3_64(zip, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                     method, Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                     Z_DEFAULT_STRATEGY, password, crc, large) == ZIP_OK &&
             zipWriteInFileInZip(zip, e.data.data(), static_cast<unsigned>(e.data.size())) ==
                 ZIP_OK &&
             zipCloseFileInZip(zip) == ZIP_OK;
        if (!ok) break;
    }
    // zipClose stands first so that it still runs when ok is false.
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

}  // namespace zipwrite
