#include "engine/packs/zip_pack.h"

#include <minizip/unzip.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/packs/pack_support.h"
#include "platform/win/files.h"
#include "platform/win/load_on_use.h"

namespace packs {
namespace {

// Work area of one read, as the entry is unpacked.
constexpr unsigned kReadPiece = 8192;
// Case-insensitive, as unzStringFileNameCompare counts it.
constexpr int kIgnoreCase = 2;
// General-purpose flag bit of an encrypted entry.
constexpr uLong kEncrypted = 1;

// The stream minizip reads through: the whole file mapped read-only.
struct MappedFile {
    const char* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
    ~MappedFile() {
        if (data) munmap(const_cast<char*>(data), size);
    }
};

uint64_t Little(const char* p, int bytes) {
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
    return v;
}

// Where the central directory starts, from the end record (and its ZIP64 form); the
// file's size when none is found.
size_t CentralDirectoryStart(const char* data, size_t size) {
    constexpr size_t kEndRecord = 22;
    constexpr size_t kLocator = 20;
    constexpr size_t kLongestComment = 0xFFFF;
    if (size < kEndRecord) return size;
    size_t lowest = size > kEndRecord + kLongestComment ? size - kEndRecord - kLongestComment : 0;
    for (size_t at = size - kEndRecord + 1; at-- > lowest;) {
        if (memcmp(data + at, "PK\x05\x06", 4) != 0) continue;
        uint64_t start = Little(data + at + 16, 4);
        if (start == 0xFFFFFFFF && at >= kLocator &&
            memcmp(data + at - kLocator, "PK\x06\x07", 4) == 0) {
            uint64_t record = Little(data + at - kLocator + 8, 8);
            if (record + 56 <= size && memcmp(data + record, "PK\x06\x06", 4) == 0) {
                start = Little(data + record + 48, 8);
            }
        }
        return start < size ? static_cast<size_t>(start) : size;
    }
    return size;
}

// Maps the pages of the central directory at once: minizip walks all of it, and one
// fault per page costs more than the walk.
void Prefault(const char* data, size_t size) {
    constexpr size_t kPage = 4096;
    size_t start = CentralDirectoryStart(data, size) / kPage * kPage;
    if (start < size) madvise(const_cast<char*>(data) + start, size - start, MADV_POPULATE_READ);
}

voidpf OpenMapped(voidpf, const void* filename, int mode) {
    if (!filename || (mode & ZLIB_FILEFUNC_MODE_WRITE)) return nullptr;
    std::string why;
    win::FileHandle fd = win::OpenRegularFile(static_cast<const char*>(filename), why);
    struct stat st {};
    if (!fd || fstat(fd.get(), &st) != 0) return nullptr;
    auto file = std::make_unique<MappedFile>();
    if (st.st_size > 0) {
        void* p =
            mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd.get(), 0);
        if (p == MAP_FAILED) return nullptr;
        file->data = static_cast<const char*>(p);
        file->size = static_cast<size_t>(st.st_size);
        Prefault(file->data, file->size);
    }
    return file.release();
}

__attribute__((noinline)) uLong ReadMappedRun(MappedFile* f, void* buf, uLong size) {
    const size_t n = std::min<size_t>(size, f->size - f->pos);
    // An empty file is not mapped at all.
    if (n != 0) memcpy(buf, f->data + f->pos, n);
    f->pos += n;
    return static_cast<uLong>(n);
}

// minizip reads a directory record a byte at a time, twice per entry: the single byte
// is the listing's inner loop and stays free of calls and saved registers.
uLong ReadMapped(voidpf, voidpf stream, void* buf, uLong size) {
    auto* f = static_cast<MappedFile*>(stream);
    const size_t pos = f->pos;
    if (size != 1 || pos >= f->size) return ReadMappedRun(f, buf, size);
    *static_cast<char*>(buf) = f->data[pos];
    f->pos = pos + 1;
    return 1;
}

uLong WriteMapped(voidpf, voidpf, const void*, uLong) {
    return 0;
}

ZPOS64_T TellMapped(voidpf, voidpf stream) {
    return static_cast<MappedFile*>(stream)->pos;
}

long SeekMapped(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto* f = static_cast<MappedFile*>(stream);
    ZPOS64_T base = origin == ZLIB_FILEFUNC_SEEK_CUR   ? f->pos
                    : origin == ZLIB_FILEFUNC_SEEK_END ? f->size
                                                       : 0;
    if (offset > f->size || base > f->size - offset) return -1;
    f->pos = static_cast<size_t>(base + offset);
    return 0;
}

int CloseMapped(voidpf, voidpf stream) {
    std::unique_ptr<MappedFile> owned(static_cast<MappedFile*>(stream));
    return 0;
}

int ErrorMapped(voidpf, voidpf) {
    return 0;
}

unzFile OpenMappedZip(const std::string& path) {
    zlib_filefunc64_def functions{OpenMapped, ReadMapped,  WriteMapped, TellMapped,
                                  SeekMapped, CloseMapped, ErrorMapped, nullptr};
    return unzOpen2_64(path.c_str(), &functions);
}

// The current entry's information and name: a view of buf, or of decoded when the
// stored name is not UTF-8; NUL-terminated either way. False (with its line) on an
// error; tooLong for a name too long to keep whole.
bool CurrentEntry(unzFile zip, unz_file_info64& info, char (&buf)[kMaxEntryName + 1],
                  std::string& decoded, std::string_view& name, bool& tooLong) {
    int err = unzGetCurrentFileInfo64(zip, &info, buf, sizeof buf, nullptr, 0, nullptr, 0);
    if (err != UNZ_OK) {
        Report("error %d with zipfile in unzGetCurrentFileInfo", err);
        return false;
    }
    tooLong = info.size_filename > kMaxEntryName;
    if (tooLong) return true;
    buf[info.size_filename] = '\0';
    name = EntryNameUtf8(std::string_view(buf, info.size_filename), decoded);
    return true;
}

}  // namespace

void ZipCloser::operator()(void* zip) const {
    unzClose(zip);
}

ZipPack OpenZipPack(const std::string& path) {
    // minizip is loaded by the first pack opened; without it no pack opens.
    if (!win::LoadOnUse(VELO_MINIZIP_SONAME)) return nullptr;
    for (const std::string& p : {path, path + ".zip"}) {
        if (unzFile zip = OpenMappedZip(p)) {
            Report("%s opened", p.c_str());
            return ZipPack(zip);
        }
    }
    return nullptr;
}

bool ListZipPack(const std::string& path, const std::function<bool(std::string_view)>& keep) {
    ZipPack zip = OpenZipPack(path);
    if (!zip) {
        Report("Cannot open %s or %s.zip", path.c_str(), path.c_str());
        return false;
    }
    unz_global_info64 global{};
    int err = unzGetGlobalInfo64(zip.get(), &global);
    if (err != UNZ_OK) Report("error %d with zipfile in unzGetGlobalInfo ", err);
    // The directory is walked to its end rather than counted: a 16-bit count in a pack
    // of more than 65,535 entries would stop the walk early.
    // Past a count of 0xFFFF the directory's end shows as a broken header.
    char buf[kMaxEntryName + 1];
    std::string decoded;
    std::string_view name;
    ZPOS64_T seen = 0;
    if (global.number_entry == 0) return true;
    for (err = unzGoToFirstFile(zip.get()); err == UNZ_OK; err = unzGoToNextFile(zip.get())) {
        unz_file_info64 info{};
        bool tooLong = false;
        if (!CurrentEntry(zip.get(), info, buf, decoded, name, tooLong)) return true;
        if (!tooLong && !keep(name)) return true;
        ++seen;
    }
    if (err != UNZ_END_OF_LIST_OF_FILE && seen < global.number_entry) {
        Report("error %d with zipfile in unzGoToNextFile", err);
    }
    return true;
}

bool ReadZipEntry(const std::string& path, const std::string& name, ByteBuffer& out) {
    out.SetLength(0);
    ZipPack zip = OpenZipPack(path);
    if (!zip) return false;
    bool found = false;
    char buf[kMaxEntryName + 1];
    std::string decoded;
    std::string_view current;
    unz_file_info64 info{};
    for (int err = unzGoToFirstFile(zip.get()); err == UNZ_OK; err = unzGoToNextFile(zip.get())) {
        bool tooLong = false;
        if (!CurrentEntry(zip.get(), info, buf, decoded, current, tooLong)) return true;
        found =
            !tooLong && unzStringFileNameCompare(current.data(), name.c_str(), kIgnoreCase) == 0;
        PumpOneMessage();
        if (found) break;
    }
    if (!found) {
        Report("file %s not found in the zipfile", name.c_str());
        return true;
    }
    // Without a password an encrypted entry unpacks to noise.
    if (info.flag & kEncrypted) {
        Report("%s is encrypted", name.c_str());
        return true;
    }
    if (info.uncompressed_size > kMaxEntryBytes) {
        Report("%s is too large for a lyric", name.c_str());
        return true;
    }
    std::vector<char> piece;
    try {
        piece.resize(kReadPiece);
    } catch (const std::bad_alloc&) {
        Report("Error allocating memory");
        return true;
    }
    int err = unzOpenCurrentFilePassword(zip.get(), nullptr);
    if (err != UNZ_OK) Report("error %d with zipfile in unzOpenCurrentFilePassword", err);
    Report(" extracting: %s", name.c_str());
    int n;
    while ((n = unzReadCurrentFile(zip.get(), piece.data(), kReadPiece)) > 0) {
        // The size in the directory may lie; the bytes themselves are counted too.
        if (static_cast<size_t>(out.Size()) + static_cast<size_t>(n) > kMaxEntryBytes) {
            Report("%s is too large for a lyric", name.c_str());
            out.SetLength(0);
            break;
        }
        if (out.Append(piece.data(), n) < 0) {
            out.SetLength(0);
            break;
        }
    }
    if (n < 0) Report("error %d with zipfile in unzReadCurrentFile", n);
    err = unzCloseCurrentFile(zip.get());
    if (n == 0 && err != UNZ_OK) Report("error %d with zipfile in unzCloseCurrentFile", err);
    // Bytes of a damaged entry are no lyric: a CRC error shows only at the close.
    if (n < 0 || err != UNZ_OK) out.SetLength(0);
    return true;
}

}  // namespace packs
