/*
 * Walks the headers of a RAR 4 or RAR 5 volume without unpacking anything, and works out the next
 * volume's name. ScanVolume finds the marker and hands over to Scan4 or Scan5, which fetch each
 * header through FileWindow, check its CRC, decode it with Cursor and jump over the data by its
 * stored size. Views from FileWindow point into its one buffer, so the next Get may invalidate
 * them; values needed later are copied out first. The entry list carries a split file from one
 * volume to the next, so the volumes of a set must be scanned in order with the same list.
 */
#include "platform/unrar/rar_headers.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

#include "platform/unrar/unrar.h"

namespace unrar {

namespace {

// A self-extracting archive's program comes first; its marker is looked for this far.
constexpr size_t kSfxSearch = 1 << 20;
// A longer comment is treated as absent, which bounds what a header's size field can make us
// allocate.
constexpr size_t kMaxCommentBytes = 1 << 16;
// The lengths are given because the markers contain zero bytes. Without its final zero the RAR 4
// marker would be a prefix of the RAR 5 one and match there too.
constexpr std::string_view kMarker4("Rar!\x1a\x07\x00", 7);
constexpr std::string_view kMarker5("Rar!\x1a\x07\x01\x00", 8);

// Reads a file at offsets, a block at a time, so a walk over small headers costs few
// system calls.
class FileWindow {
  public:
    FileWindow(int fd, uint64_t size) : fd_(fd), size_(size) {}
    uint64_t size() const { return size_; }

    // The n bytes at offset, or empty when the file ends first.
    std::string_view Get(uint64_t offset, size_t n) {
        // Compares by subtraction so that a huge n can't wrap the sum: with size_ 100 and offset
        // 90, an n of 11 is refused because 11 > 10.
        if (offset > size_ || n > size_ - offset) return {};
        // Refills unless the whole range is buffered already. Views returned earlier are dead
        // after this.
        if (offset < start_ || offset + n > start_ + buf_.size()) {
            // Reads a full block even for a small n, but not past the end of the file: 7 bytes
            // asked for at offset 0 of a 100 KiB file bring in 65,536.
            size_t want = static_cast<size_t>(
                std::min<uint64_t>(std::max<size_t>(n, kBlock), size_ - offset));
            buf_.resize(want);
            size_t got = 0;
            while (got < want) {
                ssize_t r =
                    pread(fd_, buf_.data() + got, want - got, static_cast<off_t>(offset + got));
                // A read error, or a file that has shrunk since its size was taken, ends the loop
                // with fewer bytes than wanted.
                if (r <= 0) break;
                got += static_cast<size_t>(r);
            }
            // Keeps just the bytes that arrived; otherwise a later Get would hand out the zero
            // filler from the first resize as file content.
            buf_.resize(got);
            start_ = offset;
            if (got < n) return {};
        }
        return std::string_view(buf_).substr(static_cast<size_t>(offset - start_), n);
    }

  private:
    static constexpr size_t kBlock = 64 * 1024;
    int fd_;
    uint64_t size_;
    uint64_t start_ = 0;
    std::string buf_;
};

// The length is narrowed to uInt, which is enough for the single headers passed here.
uint32_t Crc32(std::string_view bytes) {
    return static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// Little-endian fields and RAR 5 variable-length integers out of one header.
class Cursor {
  public:
    explicit Cursor(std::string_view bytes) : bytes_(bytes) {}
    // Failure is sticky, so a caller can read a whole row of fields and check once at the end.
    bool ok() const { return ok_; }
    size_t pos() const { return pos_; }
    // Clamping keeps pos_ within the bytes even after a failure; Le and Take rely on that when
    // they subtract it from the size.
    void Seek(size_t pos) {
        if (pos > bytes_.size()) ok_ = false;
        pos_ = std::min(pos, bytes_.size());
    }
    // Reads n bytes, at most 8, lowest first: 34 12 gives 0x1234. When too few are left it returns
    // 0 and stays where it is.
    uint64_t Le(size_t n) {
        if (bytes_.size() - pos_ < n) {
            ok_ = false;
            return 0;
        }
        uint64_t v = 0;
        for (size_t i = 0; i < n; ++i) {
            v |= uint64_t{static_cast<uint8_t>(bytes_[pos_ + i])} << (8 * i);
        }
        pos_ += n;
        return v;
    }
    // Each byte carries seven bits, lowest group first, and a set top bit means more follow: 96 01
    // gives 0x16 + (1 << 7) = 150. A number still unfinished after ten bytes, or at the end of the
    // header, is a failure.
    uint64_t Vint() {
        uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (pos_ >= bytes_.size()) break;
            auto b = static_cast<uint8_t>(bytes_[pos_++]);
            v |= uint64_t{b & 0x7Fu} << shift;
            if (!(b & 0x80)) return v;
        }
        ok_ = false;
        return 0;
    }
    std::string_view Take(size_t n) {
        if (bytes_.size() - pos_ < n) {
            ok_ = false;
            return {};
        }
        std::string_view s = bytes_.substr(pos_, n);
        pos_ += n;
        return s;
    }

  private:
    std::string_view bytes_;
    size_t pos_ = 0;
    bool ok_ = true;
};

// The first comment wins, and one that is too long or cut off leaves scan as it was. The Get here
// may move the window, so callers must not touch their header views afterwards.
void StoreComment(FileWindow& file, uint64_t offset, uint64_t size, VolumeScan& scan) {
    if (scan.hasComment || size > kMaxCommentBytes) return;
    std::string_view text = file.Get(offset, static_cast<size_t>(size));
    if (text.size() != size) return;
    scan.hasComment = true;
    scan.comment.assign(text);
}

// A part of a file: a new entry, or the rest of the one the previous part began.
void AddPart(std::vector<ScannedEntry>& entries, ScannedEntry entry, bool splitBefore) {
    // A continuation with no open entry before it, as when the walk starts in the middle of a set,
    // becomes an entry of its own.
    if (splitBefore && !entries.empty() && entries.back().splitAfter) {
        ScannedEntry& first = entries.back();
        // Name, attributes and size stay those of the first part. Taking over splitAfter lets a
        // third part join as well, or closes the entry.
        first.splitAfter = entry.splitAfter;
        first.hasCrc = entry.hasCrc;
        first.crc = entry.crc;
        return;
    }
    entries.push_back(std::move(entry));
}

// --- RAR 4: CRC16 (2), type (1), flags (2), size (2), then the type's fields ---

constexpr uint32_t kLongBlock = 0x8000;

// pos is just past the marker. Only a bad main header is an error; a later header that fails its
// check simply ends the walk with kOk.
ScanResult Scan4(FileWindow& file, uint64_t pos, VolumeScan& scan,
                 std::vector<ScannedEntry>& entries) {
    scan.version = 4;
    // The header's CRC16 is the low half of the CRC32 of its bytes from the type on.
    auto header = [&](uint64_t at, std::string_view& out) {
        std::string_view base = file.Get(at, 7);
        if (base.size() != 7) return false;
        // Copied out before the second Get, which may replace the buffer under base.
        size_t size = static_cast<uint8_t>(base[5]) | static_cast<uint8_t>(base[6]) << 8;
        if (size < 7) return false;
        out = file.Get(at, size);
        if (out.size() != size) return false;
        uint32_t stored = static_cast<uint8_t>(out[0]) | static_cast<uint8_t>(out[1]) << 8;
        return (Crc32(out.substr(2)) & 0xFFFF) == stored;
    };
    std::string_view h;
    if (!header(pos, h) || static_cast<uint8_t>(h[2]) != 0x73) {
        return ScanResult::kBrokenMainHeader;
    }
    Cursor main(h);
    main.Seek(3);
    // The low nine bits of the RAR 4 flags are used as ROADF_* bits without translation; Scan5 has
    // to map its own.
    scan.flags = static_cast<uint32_t>(main.Le(2)) & 0x1FF;
    bool ended = false;
    pos += h.size();
    // With encrypted headers nothing past the main header can be read, so the result is kOk with
    // no entries.
    while (!(scan.flags & ROADF_ENCHEADERS) && header(pos, h)) {
        Cursor c(h);
        c.Seek(2);
        auto type = static_cast<uint8_t>(c.Le(1));
        auto flags = static_cast<uint32_t>(c.Le(2));
        c.Le(2);
        bool fileLike = type == 0x74 || type == 0x7a;  // these always carry a data size
        uint64_t dataSize = (fileLike || (flags & kLongBlock)) ? c.Le(4) : 0;
        uint64_t dataAt = pos + h.size();
        if (fileLike) {  // file, or a service block such as the comment
            ScannedEntry e;
            e.unpackedSize = c.Le(4);
            e.windowsHost = c.Le(1) <= 2;  // MS-DOS, OS/2, Win32
            e.crc = static_cast<uint32_t>(c.Le(4));
            e.hasCrc = true;
            c.Le(4 + 1);
            uint64_t method = c.Le(1);
            size_t nameSize = static_cast<size_t>(c.Le(2));
            e.attributes = static_cast<uint32_t>(c.Le(4));
            if (flags & 0x100) {  // sizes of 4 GiB and more
                // The high halves sit before the name, so they must be read here even if unused. A
                // low half of 0x10 with a high half of 1 makes 0x100000010.
                dataSize |= c.Le(4) << 32;
                e.unpackedSize |= c.Le(4) << 32;
            }
            std::string_view name = c.Take(nameSize);
            // One check covers all the fields above, including a name length that runs past the
            // header.
            if (!c.ok()) break;
            if (type == 0x7a) {
                // Method 0x30 means stored; a packed comment is passed over.
                if (name == "CMT" && method == 0x30) StoreComment(file, dataAt, dataSize, scan);
            } else {
                // A Unicode name follows the legacy one after a zero byte.
                size_t zero = name.find('\0');
                e.legacyName = !(flags & 0x200);
                // Without a zero byte find gives npos, and substr then takes the whole name.
                e.name.assign(name.substr(0, zero));
                // A directory has all three bits set; a file may have one or two of them, so a
                // test for nonzero would be wrong.
                e.directory = (flags & 0xE0) == 0xE0;
                e.encrypted = flags & 0x04;
                e.splitAfter = flags & 0x02;
                AddPart(entries, std::move(e), flags & 0x01);
            }
        } else if (type == 0x7b) {  // end of archive
            scan.moreVolumes = flags & 0x01;
            ended = true;
            break;
        }
        // The header was read whole, so dataAt is within the file and the subtraction can't wrap.
        // The entry is already added by now, so a file cut in its data is still listed.
        if (dataSize > file.size() - dataAt) break;
        pos = dataAt + dataSize;
    }
    // Without an end block there is no word on a next volume, so any member of a volume set is
    // assumed to have one.
    if (!ended) scan.moreVolumes = scan.flags & ROADF_VOLUME;
    if (scan.hasComment) scan.flags |= ROADF_COMMENT;
    return ScanResult::kOk;
}

// --- RAR 5: CRC32 (4), size (vint), then type, flags and the type's fields ---

// The largest header RAR 5 allows.
constexpr uint64_t kMaxHeader5 = 2 * 1024 * 1024;

// Fills the same results as Scan4, but the flags are translated bit by bit and new-style volume
// naming is taken for granted.
ScanResult Scan5(FileWindow& file, uint64_t pos, VolumeScan& scan,
                 std::vector<ScannedEntry>& entries) {
    scan.version = 5;
    scan.flags = ROADF_NEWNUMBERING;
    // The header at pos and the offset just past it.
    auto header = [&](uint64_t at, std::string_view& out, uint64_t& end) {
        std::string_view start = file.Get(at, 4 + 3);
        // Fewer than seven bytes may remain at the end of the file, and a short last header fits
        // in them.
        if (start.size() != 7) start = file.Get(at, static_cast<size_t>(file.size() - at));
        if (start.size() < 5) return false;
        Cursor c(start.substr(4));
        uint64_t size = c.Vint();
        if (!c.ok() || size == 0 || size > kMaxHeader5) return false;
        // The size counts from after its own field: a size of 10 held in one byte makes 4 + 1 + 10
        // = 15 bytes. This Get may invalidate start, and from c only the position is used
        // afterwards.
        std::string_view whole = file.Get(at, 4 + c.pos() + static_cast<size_t>(size));
        if (whole.empty()) return false;
        Cursor crc(whole);
        // The checksum covers the size field too, that is everything after the checksum itself.
        if (crc.Le(4) != Crc32(whole.substr(4))) return false;
        out = whole.substr(4 + c.pos());
        end = at + whole.size();
        return true;
    };
    std::string_view h;
    uint64_t end = 0;
    if (!header(pos, h, end)) return ScanResult::kBrokenMainHeader;
    Cursor main(h);
    uint64_t type = main.Vint();
    if (type == 4) {  // archive encryption: every header after this is encrypted
        scan.flags |= ROADF_ENCHEADERS;
        return ScanResult::kOk;
    }
    if (type != 1) return ScanResult::kBrokenMainHeader;
    uint64_t headerFlags = main.Vint();
    // The sizes of the extra area and data area are read just to get past them to the archive
    // flags.
    if (headerFlags & 0x01) main.Vint();
    if (headerFlags & 0x02) main.Vint();
    uint64_t archiveFlags = main.Vint();
    // The number is stored only when flagged; its absence counts as 0, which marks the first
    // volume.
    uint64_t volumeNumber = (archiveFlags & 0x02) ? main.Vint() : 0;
    if (archiveFlags & 0x01) scan.flags |= ROADF_VOLUME;
    if ((archiveFlags & 0x01) && volumeNumber == 0) scan.flags |= ROADF_FIRSTVOLUME;
    if (archiveFlags & 0x04) scan.flags |= ROADF_SOLID;
    if (archiveFlags & 0x08) scan.flags |= ROADF_RECOVERY;
    if (archiveFlags & 0x10) scan.flags |= ROADF_LOCK;
    bool ended = false;
    pos = end;
    while (header(pos, h, end)) {
        Cursor c(h);
        type = c.Vint();
        headerFlags = c.Vint();
        uint64_t extraSize = (headerFlags & 0x01) ? c.Vint() : 0;
        uint64_t dataSize = (headerFlags & 0x02) ? c.Vint() : 0;
        if (type == 2 || type == 3) {  // file, or a service header such as the comment
            ScannedEntry e;
            uint64_t fileFlags = c.Vint();
            e.unpackedSize = c.Vint();
            e.attributes = static_cast<uint32_t>(c.Vint());
            if (fileFlags & 0x02) c.Le(4);
            e.hasCrc = fileFlags & 0x04;
            if (e.hasCrc) e.crc = static_cast<uint32_t>(c.Le(4));
            uint64_t compression = c.Vint();
            e.windowsHost = c.Vint() == 0;
            std::string_view name = c.Take(static_cast<size_t>(c.Vint()));
            // An extra area larger than the header would make the substr start below wrap and
            // throw.
            if (!c.ok() || extraSize > h.size()) break;
            // Extra records: size, type, data; type 1 is file encryption.
            Cursor extra(h.substr(h.size() - static_cast<size_t>(extraSize)));
            while (extra.ok() && extra.pos() < extraSize) {
                uint64_t recordSize = extra.Vint();
                size_t next = extra.pos() + static_cast<size_t>(recordSize);
                // A malformed record ends the search for encryption, but the entry itself is kept.
                if (!extra.ok() || recordSize == 0 || next > extraSize) break;
                if (extra.Vint() == 0x01) e.encrypted = true;
                // Jumps by the record's size, whatever was read of it: a one-byte size of 5 at
                // position 0 puts the next record at 6.
                extra.Seek(next);
            }
            if (type == 3) {
                // Bits 7 to 9 hold the method, 0 meaning stored: a value of 0x80 gives method 1,
                // so that comment is skipped.
                bool stored = ((compression >> 7) & 7) == 0;
                if (name == "CMT" && stored && !e.encrypted) {
                    StoreComment(file, end, dataSize, scan);
                }
            } else {
                e.name.assign(name);
                e.directory = fileFlags & 0x01;
                e.splitAfter = headerFlags & 0x10;
                AddPart(entries, std::move(e), headerFlags & 0x08);
            }
        } else if (type == 5) {  // end of archive
            scan.moreVolumes = c.Vint() & 0x01;
            ended = true;
            break;
        }
        if (dataSize > file.size() - end) break;
        pos = end + dataSize;
    }
    if (!ended) scan.moreVolumes = scan.flags & ROADF_VOLUME;
    if (scan.hasComment) scan.flags |= ROADF_COMMENT;
    return ScanResult::kOk;
}

}  // namespace

// Expects a fresh scan, since a comment left in it would keep this volume's own from being stored.
ScanResult ScanVolume(int fd, VolumeScan& scan, std::vector<ScannedEntry>& entries) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return ScanResult::kNotRar;
    FileWindow file(fd, static_cast<uint64_t>(st.st_size));
    std::string_view head =
        file.Get(0, static_cast<size_t>(std::min<uint64_t>(file.size(), kSfxSearch)));
    size_t at4 = head.find(kMarker4);
    size_t at5 = head.find(kMarker5);
    if (at4 == std::string_view::npos && at5 == std::string_view::npos) {
        return ScanResult::kNotRar;
    }
    // npos is the largest value, so min picks the marker that was found, or the earlier of the
    // two.
    scan.start = std::min(at4, at5);
    if (at5 < at4) return Scan5(file, at5 + kMarker5.size(), scan, entries);
    return Scan4(file, at4 + kMarker4.size(), scan, entries);
}

std::string NextVolumeName(const std::string& path, bool newNaming) {
    std::string name = path;
    size_t base = name.rfind('/') + 1;  // npos + 1 == 0
    size_t dot = name.rfind('.');
    // A dot in a folder name, as in "/p.1/a", is no extension; the new part then goes at the end.
    if (dot == std::string::npos || dot < base) dot = name.size();
    if (!newNaming) {
        // a.rar -> a.r00; a.r00 -> a.r01 ... a.r99 -> a.s00
        std::string ext = name.substr(dot);
        // Only a dot, one character and two digits count as an old-style number; any other
        // extension starts the series.
        if (ext.size() != 4 || !isdigit(static_cast<unsigned char>(ext[2])) ||
            !isdigit(static_cast<unsigned char>(ext[3]))) {
            bool upper = ext.size() > 1 && isupper(static_cast<unsigned char>(ext[1]));
            return name.substr(0, dot) + (upper ? ".R00" : ".r00");
        }
        int n = (ext[2] - '0') * 10 + (ext[3] - '0') + 1;
        // After 99 the letter moves on and the digits restart.
        if (n == 100) {
            ++name[dot + 1];
            n = 0;
        }
        name[dot + 2] = static_cast<char>('0' + n / 10);
        name[dot + 3] = static_cast<char>('0' + n % 10);
        return name;
    }
    // The last run of digits before the extension counts up, growing when it must.
    size_t last = dot;
    while (last > base && !isdigit(static_cast<unsigned char>(name[last - 1]))) --last;
    // No digit in the file name: "a.rar" becomes "a1.rar". Digits in folder names are left alone
    // because the search stops at base.
    if (last == base) return name.substr(0, dot) + "1" + name.substr(dot);
    size_t i = last;
    while (i > base && isdigit(static_cast<unsigned char>(name[i - 1]))) {
        --i;
        // Adds one with carry: in "part09" the 9 turns to 0 and the 0 before it to 1, giving
        // "part10".
        if (name[i] != '9') {
            ++name[i];
            return name;
        }
        name[i] = '0';
    }
    // Reached only when every digit was a 9: "part9" has become "part0", and the 1 put before it
    // makes "part10".
    name.insert(i, "1");
    return name;
}

}  // namespace unrar
